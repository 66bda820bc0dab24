// Subtraction of the fitted systematic noise (time-invariant, radially invariant, both) and of the buffer-
// mismatch estimate from the raw data, for presentation; the restore of the subtracted time-invariant noise.
#include "display/display_state.h"
#include "app/help.h"
#include "display/commands/paint.h"
#include "app/txla_window.h"
#include "data/radial_grid.h"
#include "data/scan_set.h"
#include "distributions/distribution_kernels.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/systematic_noise.h"
#include "lamm_variants/buffer_mismatch.h"
#include "lamm_variants/buffer_sedimentation.h"
#include "lamm_variants/commands/buffer_sed_dialog.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "platform/dialogs.h"
#include "plot/screen_button.h"

namespace {

// The advice of a presentation-only subtraction, unless wizard messages are off or the realtime update runs.
void Advise(TXLAWindow* pWindow, const char* text) {
    // The box only informs: its result is not used, so the subtraction goes ahead however it is
    // closed.
    if (bWizardMessages && !bRealtimeActive) MessageBox(pWindow, text, "ATTENTION");
}

} // namespace

// Ends silently without scans or while TI noise is not part of the fit. The advice comes before
// the raw data are changed, and Repaint only marks the window, so the new curves appear at the
// next paint.
void TXLAWindow::CmSubtractTINoise() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (nScans < 1 || !bFitTINoise) return;
    Advise(this, "This operation subtracts the current calculated TI noise from the raw data.\nThis is for "
                 "presentation purpose, the analysis is invariant to this.\nHowever, all subsquent analyses must "
                 "include TI noise calculation, otherwise a bias is introduced.");
    SubtractTINoiseFromRawData();
    Repaint(this);
}

// Follows the same steps as the TI command, but depends on bFitRINoise.
void TXLAWindow::CmSubtractRINoise() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (nScans < 1 || !bFitRINoise) return;
    Advise(this, "This operation subtracts the current calculated RI noise from the raw data.\nThis is for "
                 "presentation purpose, the analysis is invariant to this.\nHowever, all subsquent analyses must "
                 "include RI noise (jitter) calculation, otherwise a bias is introduced.");
    SubtractRINoiseFromRawData();
    Repaint(this);
}

void TXLAWindow::CmSubtractAllNoise() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (nScans < 1 || !bFitRINoise) return;
    // The two toggles cancel out, so the button ends in the state it started in; the delay keeps
    // the pressed look on the screen for a moment. Without a button the subtraction goes on all
    // the same.
    if (pRemoveNoiseButton) { // a visible press of the on-screen button
        pRemoveNoiseButton->Toggle();
        pRemoveNoiseButton->Show(this);
        Delay(0.1f);
        pRemoveNoiseButton->Toggle();
        pRemoveNoiseButton->Show(this);
    }
    Advise(this, "This operation subtracts the current calculated systematic (TI and RI) noise from the raw "
                 "data.\nThis is for presentation purpose, the analysis is invariant to this.\nHowever, all "
                 "subsquent analyses must include TI and RI noise (jitter) calculation, otherwise a bias is "
                 "introduced.");
    SubtractAllNoiseFromRawData();
    Repaint(this);
}

// Works under the same condition as the subtraction: once bFitTINoise is off, the command does
// nothing.
void TXLAWindow::CmRestoreTINoise() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (nScans < 1 || !bFitTINoise) return;
    RestoreOriginalTINoise();
    Repaint(this);
}

void TXLAWindow::CmSubtractBufferEstimate() {
    if (nScans < 1 || !bBufferMismatch) return;
    Advise(this, "This operation subtracts the current estimate of the buffer mismatch from the raw data.\nThis "
                 "is for presentation purpose and inspection after finalizing the analysis.\nIf the data are "
                 "subject to further analysis a bias may be introduced from the current estimate of the buffer "
                 "mismatch");
    // The flag is raised only around this one setup call. Left at 1, it would still be set for any
    // later setup of the buffer sedimentation.
    BufferMismatchModel.bSubtractBufferFromData = 1;
    SetupBufferSedimentation(this);
    BufferMismatchModel.bSubtractBufferFromData = 0;
    SwitchOffBufferSedimentation(this);
    // The grid is rebuilt after the data have changed and before the mean profile and the data
    // range are worked out. The profile function is a pointer that may be null, in which case that
    // step is skipped.
    BuildRadialGrid();
    if (pfnComputeMeanScanProfile) pfnComputeMeanScanProfile();
    CmDataRange();
}
