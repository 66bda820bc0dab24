// The Options commands that choose the optimiser of the fits and the settings of simulated annealing, and
// the plots redrawn while a fit runs.
#include <cmath>

#include "app/preferences.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "fitting/fit_state.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "numerics/services/sounds.h"
#include "platform/dialogs.h"
#include "resources/command_ids.h"

namespace {

constexpr int kEntryAlgorithm = 12;  // "tolvexparams.ini": 1 simplex, 2 annealing, 3 Marquardt-Levenberg
constexpr const char* kAnnealingTitle = "Fit With Simulated Annealing";
constexpr const char* kUpdateCaption = "UPDATE DURING FIT";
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

bool AskUpdate(TXLAWindow* pWindow, const char* pszQuestion)
{
    return MessageBox(pWindow, pszQuestion, kUpdateCaption, TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes;
}

}  // namespace

void TXLAWindow::CmSimplexAlgorithm()
{
    SelectFitAlgorithm(this, true, false, false);
    OfferSavePreference(this, kEntryAlgorithm, 1);
}

void TXLAWindow::CmMarquardtLevenberg()
{
    SelectFitAlgorithm(this, false, false, true);
    OfferSavePreference(this, kEntryAlgorithm, 3);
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

// Which panels RedrawDuringFit replays, and how often at most. The whole preferences file is written
// whatever the answers, so the choice holds for the next start.
void TXLAWindow::CmFitUpdatingPreferences()
{
    bPreference4 = AskUpdate(this, "data and fit plot?");
    bUpdateResidualsPlot = AskUpdate(this, "residuals plot?");
    bUpdateResidualsBitmap = AskUpdate(this, "residuals bitmap?");
    bPreference5 = AskUpdate(this, "distribution plot?");
    float fValue = 0.0f;
    if ((bPreference4 || bUpdateResidualsPlot || bUpdateResidualsBitmap || bPreference5) &&
        AskFloatInRange(nullptr, fValue, fPreference15, true, "max updating interval (sec)", kUpdateCaption,
                        kMinUpdatingInterval, kMaxUpdatingInterval))
        fPreference15 = fValue;
    PlayOkSound();
    WritePreferences(this);
}
