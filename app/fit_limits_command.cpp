// The command "Set fit limits for meniscus & bottom" and Update.
#include "app/help.h"
#include "app/matrix_box.h"
#include "display/commands/paint.h"
#include "app/txla_window.h"
#include "data/radial_grid.h"
#include "data/scan_set.h"
#include "fitting/fit_limits.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "numerics/services/services.h"

namespace {
constexpr int kHelpContextFitLimits = 321;
constexpr float kAutoHalfWidth = 0.02f; // cm, the range that a 0 ("auto") answer gives
} // namespace

void TXLAWindow::CmSetMeniscusBottomLimits() {
    if (OfferHelpInsteadOfCommand(this, kHelpContextFitLimits)) return;
    const TResultValuesWatch watch; // a cell or range moved here is not that of the rmsd shown
    if (!bElectrophoresisGeometry) {
        static const char* const kRow1[] = {nullptr, "meniscus", "low limit (0=auto)", "up limit (0=auto)"};
        static const char* const kRow2[] = {nullptr, "bottom", "low limit (0=auto)", "up limit (0=auto)"};
        static const char* const* const kLabels[] = {nullptr, kRow1, kRow2};
        // The ranges offered hold the meniscus and bottom in force.
        const TFitRange meniscus =
            ProposedFitRange(fMeniscus, fMinMeniscus, fMaxMeniscus, MeniscusHalfWidth());
        const TFitRange bottom = ProposedFitRange(fBottom, fMinBottom, fMaxBottom, BottomHalfWidth());
        float afRow1[4] = {0, fMeniscus, meniscus.fLow, meniscus.fHigh};
        float afRow2[4] = {0, fBottom, bottom.fLow, bottom.fHigh};
        float* aRows[3] = {nullptr, afRow1, afRow2};
        if (!RunGetMatrixBox(this, 2, 3, aRows, kLabels, "set meniscus+limits")) return;
        SetSlot(13, afRow1[1]); // fMeniscus with its slot: the next Run starts from it
        fMinMeniscus = afRow1[2] > 0.0f ? afRow1[2] : fMeniscus - kAutoHalfWidth;
        fMaxMeniscus = afRow1[3] > 0.0f ? afRow1[3] : fMeniscus + kAutoHalfWidth;
        SetSlot(14, afRow2[1]); // fBottom
        fMinBottom = afRow2[2] > 0.0f ? afRow2[2] : fBottom - kAutoHalfWidth;
        fMaxBottom = afRow2[3] > 0.0f ? afRow2[3] : fBottom + kAutoHalfWidth;
        bUserFitLimits = 1;
        if (nScans > 0) PlaceFitLimitsInTheCell();
    } else {
        const char* pszCaption = "SET RANGE FOR MENISCUS VARIATION";
        // The range asked before, while it holds the meniscus in force.
        const TFitRange before = ProposedFitRange(fMeniscus, fMinMeniscus, fMaxMeniscus, kAutoHalfWidth);
        const float fOfferedMax = bMeniscusFitWarned ? before.fHigh : fMeniscus + kAutoHalfWidth;
        AskPositiveFloat(fMaxMeniscus, fOfferedMax, true, "enter upper limit (0 for auto default)",
                         pszCaption);
        if (fMaxMeniscus > 0.0f) {
            const float fOfferedMin = bMeniscusFitWarned ? before.fLow : fMeniscus - kAutoHalfWidth;
            AskPositiveFloat(fMinMeniscus, fOfferedMin, true, "enter lower limit (0 for auto default)",
                             pszCaption);
        }
        if (fMaxMeniscus <= 0.0f || fMinMeniscus <= 0.0f) {
            bUserFitLimits = 0;
            SetDefaultMeniscusBottomLimits();
        } else {
            bUserFitLimits = 1;
        }
    }
    Repaint(this);
}

void TXLAWindow::CmUpdate() {
    if (OfferHelpInsteadOfCommand(this)) return;
    Invalidate(true);
}
