/*
 * Moves the main window into and out of the transform display and runs the c(M) calculation that
 * supplies its smoothed curves. Opening registers a callback through which the display can request
 * smoothing; smoothing closes the display, switches the model, calculates, and reopens the display
 * through the same entry. Choices travel in shared model flags, grid limits and the flags of
 * eqTransforms, so the order of these steps matters.
 */
#include "equilibrium/commands/equilibrium_modes.h"

#include <algorithm>
#include <cmath>

#include "app/continuous_model_steps.h"
#include "app/menu_state.h"
#include "display/commands/paint.h"
#include "app/txla_window.h"
#include "data/scan_set.h"
#include "equilibrium/equilibrium_transforms.h"
#include "equilibrium/transform_display.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "numerics/polling.h"
#include "numerics/serial_fit_state.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "platform/dialogs.h"
#include "resources/command_ids.h"

namespace {

// Adapts the callback's window type. The cast is unchecked, so the window handed over must really
// be a TXLAWindow.
void StartCMSmoothingFromDisplay(TFrameWindow* pWindow) {
    StartCMSmoothing(static_cast<TXLAWindow*>(pWindow));
}

} // namespace

void StartMStarTransform(TXLAWindow* pWindow) {
    SetEqCMSmoothingStarter(&StartCMSmoothingFromDisplay);
    OpenTransformDisplay(pWindow);
    Repaint(pWindow);
}

void LeaveMStarDisplay(TXLAWindow* pWindow) {
    CloseTransformDisplay();
    Repaint(pWindow);
}

void LeaveLnCDisplay(TXLAWindow* pWindow) {
    CloseTransformDisplay();
    RemoveEquilibriumCopyItems(pWindow);
    Repaint(pWindow);
}

void StartCMSmoothing(TXLAWindow* pWindow) {
    EquilibriumTransforms& t = eqTransforms;
    if (nScans < 1) return;
    float fGridMinWanted = fGridMin, fGridMaxWanted = fGridMax; // set with their slots once c(M) is chosen
    if (t.bAskCMMassRange) {
        float fMin = 0.0f, fMax = 0.0f;
        CMMassRangeDefault(fMin, fMax);
        float answer = 0.0f;
        // A question that returns false leaves the default limit in place.
        if (AskFloat(answer, fMin, true, "min Mw (kDa)", "M* transformation")) fMin = answer;
        if (AskFloat(answer, fMax, true, "max Mw (kDa)", "M* transformation")) fMax = answer;
        // The answers are in kDa and the grid is a thousand times finer: 5 kDa becomes 5000.
        fGridMinWanted = 1000.0f * fMin;
        fGridMaxWanted = 1000.0f * fMax;
    }
    // Remembered because answering No below clears the flag for this calculation only; it is put
    // back afterwards.
    const uint8_t bRINoiseBefore = bFitRINoise;
    if (nScans == 1) bFitTINoise = 0;
    if (nScans > 1 && bFitRINoise) {
        MessageBox(pWindow, "recalculating individual baselines from c(M)", "M* transformation");
    } else if (MessageBox(pWindow, "determine Baseline from c(M)?", "M* transformation", TBoxButtons::YesNo) ==
               kIdYes) {
        SetModelValue(bFloatBaseline, 1);
        bFitBaseline = 1;
    } else {
        SetModelValue(bFloatBaseline, 0);
        bFitBaseline = 0;
        bFitRINoise = 0;
    }

    CloseTransformDisplay();
    pWindow->CmContinuousCM();
    SetGridLimits(fGridMinWanted, fGridMaxWanted);
    bTikhonovRegularization = true;
    bMaxEntRegularization = false;
    bShowBothRegularizations = false;
    pWindow->CheckMenuItem(CM_REGULARIZATION_SECOND_DERIVATIVE, true);
    pWindow->CheckMenuItem(CM_REGULARIZATION_MAX_ENT, false);
    pWindow->CheckMenuItem(CM_SHOW_BOTH_REGULARIZATIONS, false);
    SetConfidenceLevel(1.01f);

    // Set just around the calculation and cleared after it; bAbort is reset first so that an
    // earlier interrupt does not carry over.
    bQuietBatch = 1;
    bAbort = 0;
    ShowWaitCursor();
    if (nScans == 1) {
        pWindow->CmRun();
    } else {
        SetModelValue(bFitBottom, 1);
        pWindow->CmFit();
    }
    bQuietBatch = 0;
    ShowArrowCursor();
    bFitRINoise = bRINoiseBefore;
    Repaint(pWindow);
    // Both flags must be set before the restart, since opening the display already computes the
    // transforms.
    t.bCMSmoothing = 1;
    t.bAskCMSmoothing = 0;
    StartMStarTransform(pWindow);
}
