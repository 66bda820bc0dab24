// The Options commands that choose the optimiser of the fits and the settings of simulated annealing.
#include <cmath>

#include "app/preferences.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "fitting/fit_state.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "platform/dialogs.h"
#include "resources/command_ids.h"

namespace {

constexpr int kEntryAlgorithm = 12;  // "tolvexparams.ini": 1 simplex, 2 annealing, 3 Marquardt-Levenberg
constexpr const char* kAnnealingTitle = "Fit With Simulated Annealing";
constexpr float kMaxAnnealingCount = 1e6f; // temperature steps, iterations per temperature: 0 .. this

void SelectFitAlgorithm(TXLAWindow* pWindow, bool bSimplex, bool bAnnealing, bool bMarquardt)
{
    bAlgorithmSimplex = bSimplex;
    bAlgorithmAnnealing = bAnnealing;
    bAlgorithmMarquardt = bMarquardt;
    pWindow->CheckMenuItem(CM_SIMPLEX_ALGORITHM, bSimplex);
    pWindow->CheckMenuItem(CM_SIMULATED_ANNEALING, bAnnealing);
    pWindow->CheckMenuItem(CM_MARQUARDT_LEVENBERG, bMarquardt);
}

}  // namespace

void TXLAWindow::CmSimplexAlgorithm()
{
    SelectFitAlgorithm(this, true, false, false);
    OfferSavePreference(this, kEntryAlgorithm, 1);
}

void TXLAWindow::CmSimulatedAnnealing()
{
    SelectFitAlgorithm(this, false, true, false);
    float fValue = 0.0f;
    if (AskFloatInWindow(this, fValue, SAmaxTemp, true, "starting 'temperature' (rel increase glob.chisq)",
                         kAnnealingTitle)) {
        SAmaxTemp = fValue;
        fSATemperature = fValue;
    }
    if (AskFloatInRange(this, fValue, float(nSANumberOfTemps), true, "# of temperature steps",
                        kAnnealingTitle, 0.0f, kMaxAnnealingCount))
        nSANumberOfTemps = int(std::floor(fValue));
    if (AskFloatInRange(this, fValue, float(nSAItMax), true, "# of iterations per temperature",
                        kAnnealingTitle, 0.0f, kMaxAnnealingCount))
        nSAItMax = int(std::floor(fValue));
    if (iUserInterfaceMode != 0) return;  // the planning tool has no final stage and no default question
    float fCurrent = bSAFinalML ? 1.0f : bSAFinalSimplex ? 2.0f : 0.0f;
    if (AskFloatInWindow(this, fValue, fCurrent, true, "final ML (1), Simplex (2), or none (0)", kAnnealingTitle)) {
        bSAFinalML = fValue == 1.0f;
        bSAFinalSimplex = fValue == 2.0f;
    }
    OfferSavePreference(this, kEntryAlgorithm, 2);
}
