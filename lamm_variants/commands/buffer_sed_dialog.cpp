/*
 * Carries the buffer mismatch settings between the model state and a dialog and applies what the
 * user changed. One table describes the controls, and filling, reading, binding and the close
 * check all loop over it. Accepting the dialog writes straight into the model state, so the menu
 * command saves the old values first and compares afterwards. It then checks compatibility if the
 * model was just switched on, updates the fit flags, and completes a switch-off where needed.
 */
#include "lamm_variants/commands/buffer_sed_dialog.h"

#include <cmath>
#include <cstdio>

#include "app/txla_window.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "display/commands/panel_overlays.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "lamm_variants/buffer_mismatch.h"
#include "numerics/hydro/solvent.h"
#include "numerics/serial_fit_state.h"
#include "numerics/services/services.h"
#include "numerics/services/sounds.h"
#include "resources/command_ids.h"
#include "resources/resources.h"

namespace {

constexpr double kRTAt20C = 2.436002e10; // erg/mol, 8.314e7 x 293

// Controls of kind kHidden are neither bound nor transferred, because the loops over the table act
// on checks and edits only.
enum class Kind { kHidden, kCheck, kEdit };
enum class Rule { kNone, kNumber, kNonNegative };

// One control of the dialog: a check box with its flag, or an edit with its value, format and close check.
struct TBufferSedControl {
    int nControl;
    Kind kind;
    bool (*get)() = nullptr;        // check box
    void (*set)(bool) = nullptr;
    double* (*value)() = nullptr;   // edit; null: the buffer signal (its sign is the excess side)
    const char* pszFormat = nullptr;
    Rule rule = Rule::kNone;
    bool bAbsolute = false; // read back as the absolute value (D; not Mb)
};

TBufferMismatchRecord& M() { return BufferMismatchModel; }

bool ByMass() { return bSpeciesByMolarMass != 0; }

// The lambdas run at each access, so the edits 556 and 568 show Mb or D as bSpeciesByMolarMass
// stands at that moment. Index 2 of pbFit has no row; the fit box of the signal, 561, uses
// bFitBufferSignal.
const TBufferSedControl kBufferSedTable[] = {
    {553, Kind::kCheck, [] { return bBufferMismatch != 0; }, [](bool b) { bBufferMismatch = b; }},
    {554, Kind::kHidden},
    {555, Kind::kHidden},
    {556, Kind::kEdit, nullptr, nullptr, [] { return ByMass() ? &M().dBufferM : &M().dBufferD; }, "%.3f ",
     Rule::kNonNegative, true},
    {557, Kind::kCheck, [] { return M().pbFit[0] != 0; }, [](bool b) { M().pbFit[0] = b; }},
    {558, Kind::kEdit, nullptr, nullptr, [] { return &M().dBufferS; }, "%.4f ", Rule::kNumber},
    {559, Kind::kCheck, [] { return M().pbFit[1] != 0; }, [](bool b) { M().pbFit[1] = b; }},
    {560, Kind::kEdit, nullptr, nullptr, nullptr, "%.3f ", Rule::kNumber},
    {561, Kind::kCheck, [] { return bFitBufferSignal != 0; }, [](bool b) { bFitBufferSignal = b; }},
    {562, Kind::kCheck, [] { return M().bMeniscusMismatch != 0; }, [](bool b) { M().bMeniscusMismatch = b; }},
    {563, Kind::kEdit, nullptr, nullptr, [] { return &M().dMeniscusDifference; }, "%.4f ", Rule::kNumber},
    {564, Kind::kCheck, [] { return M().pbFit[3] != 0; }, [](bool b) { M().pbFit[3] = b; }},
    {565, Kind::kEdit, nullptr, nullptr, [] { return &M().dRelativeConcentration; }, "%.3f ", Rule::kNumber},
    {566, Kind::kCheck, [] { return M().pbFit[4] != 0; }, [](bool b) { M().pbFit[4] = b; }},
    {567, Kind::kCheck, [] { return M().bReferenceBuffer != 0; }, [](bool b) { M().bReferenceBuffer = b; }},
    {568, Kind::kEdit, nullptr, nullptr, [] { return ByMass() ? &M().dReferenceM : &M().dReferenceD; }, "%.3f ",
     Rule::kNonNegative, true},
    {569, Kind::kCheck, [] { return M().pbFit[5] != 0; }, [](bool b) { M().pbFit[5] = b; }},
    {570, Kind::kEdit, nullptr, nullptr, [] { return &M().dReferenceS; }, "%.4f ", Rule::kNumber},
    {571, Kind::kCheck, [] { return M().pbFit[6] != 0; }, [](bool b) { M().pbFit[6] = b; }},
};
// Stops the build when a row is added or removed without adapting kBufferSedControls.
static_assert(sizeof kBufferSedTable / sizeof kBufferSedTable[0] == kBufferSedControls);

std::string Format(const char* format, double value) {
    char text[64];
    // A very large value can need more than 63 characters in %f format; snprintf then cuts the
    // text instead of writing past the array.
    std::snprintf(text, sizeof text, format, value);
    return text;
}

double TextValue(const std::string& text) {
    return TextToDouble(text.c_str());
}

double SignedBufferSignal() {
    return M().bBufferExcessInReference ? -M().dBufferSignal : M().dBufferSignal;
}

void FillTransfer(TBufferSedTransfer& t) {
    for (const TBufferSedControl& c : kBufferSedTable) {
        if (c.kind == Kind::kCheck) t.State(c.nControl) = c.get();
        if (c.kind == Kind::kEdit) t.Text(c.nControl) = Format(c.pszFormat, c.value ? *c.value() : SignedBufferSignal());
    }
}

void ReadTransfer(TBufferSedTransfer& t) {
    for (const TBufferSedControl& c : kBufferSedTable) {
        if (c.kind == Kind::kCheck) c.set(t.State(c.nControl));
        if (c.kind != Kind::kEdit) continue;
        const double v = TextValue(t.Text(c.nControl));
        if (!c.value) {
            TBufferMismatchRecord& m = M();
            // Entering -0.3 stores a signal of 0.3, the excess in the reference side and a sign of
            // -1, and SignedBufferSignal turns that back into -0.3. An entry of 0 counts as excess
            // in the sample.
            const bool excessInSample = v >= 0;
            m.dBufferSignal = std::fabs(v);
            m.bBufferExcessInSample = excessInSample;
            m.bBufferExcessInReference = !excessInSample;
            m.dBufferSignalSign = excessInSample ? 1.0 : -1.0;
            continue;
        }
        const bool bIsD = c.bAbsolute && !ByMass();
        *c.value() = bIsD ? std::fabs(v) : v;
    }
}

bool TextPasses(const TBufferSedControl& c, const std::string& text) {
    if (c.rule == Rule::kNumber) return IsNumber(text.c_str());
    if (c.rule == Rule::kNonNegative) return IsNonNegativeNumber(text.c_str());
    return true;
}

bool Quiet() {
    return bQuietBatch != 0;
}

void Note(TXLAWindow* window, const char* text) {
    if (!Quiet()) MessageBox(window, text, "Attention");
}

} // namespace

void InitBufferSedTransfer(TBufferSedTransfer& buffer) {
    buffer = TBufferSedTransfer{};
    // Installs the hook of SwitchOffBufferSedimentationState, so that a switch-off during a model
    // evaluation also clears the check mark. The main window is looked up when the hook runs and
    // may be absent then.
    pfnBufferSedimentationSwitchedOff = [] {
        if (TApplication* app = GetApplication())
            if (TFrameWindow* w = app->GetMainWindow()) w->CheckMenuItem(CM_BUFFER_SEDIMENTATION, false);
    };
}

TBufferSedBox::TBufferSedBox(TWindow* parent, const TDialogDef& resource, TBufferSedTransfer& buffer)
    : TDialog(parent, resource) {
    for (const TBufferSedControl& c : kBufferSedTable) {
        if (c.kind == Kind::kCheck) BindCheck(c.nControl, buffer.State(c.nControl));
        if (c.kind == Kind::kEdit) BindEdit(c.nControl, buffer.Text(c.nControl));
    }
}

// The first invalid edit in table order ends the check, so the user gets one message at a time.
// The edit text itself is tested, before ReadTransfer converts it to a number.
bool TBufferSedBox::CanClose() {
    for (const TBufferSedControl& c : kBufferSedTable) {
        if (c.kind != Kind::kEdit || TextPasses(c, GetControlText(c.nControl))) continue;
        PlayInfoSound();
        MessageBox(this, InvalidEntryText(c.nControl), kInputErrorCaption);
        return false;
    }
    return true;
}

bool RunBufferSedDialog(TXLAWindow* window) {
    TBufferSedTransfer& t = window->BufferSedTransfer;
    FillTransfer(t);
    TBufferSedBox box(window, ByMass() ? DIALOG_575 : DIALOG_572, t);
    // Any other result leaves the model state untouched, because up to here only the transfer
    // record has been filled.
    if (box.Execute() != kIdOk) return false;
    ReadTransfer(t);
    TBufferMismatchRecord& m = M();
    // Switching an option off also fixes parameters: 3 and 4 are the fit flags of the meniscus
    // difference and the relative concentration, 5 and 6 those of the reference component's D (or
    // Mb) and s.
    if (!m.bMeniscusMismatch) m.pbFit[3] = m.pbFit[4] = 0;
    if (!m.bReferenceBuffer) m.pbFit[5] = m.pbFit[6] = 0;
    // Without scans fRT is set for 20 C, because the conversions below need a value.
    if (nScans == 0) {
        fRT = float(kRTAt20C);
        MessageBox(nullptr, "assuming t = 20 'C", "");
    }
    const double rt = double(fRT);
    if (ByMass()) {
        // A mass of 0 gives a D of 0 instead of a division by zero. At 20 C, s = 0.2 and Mb = 50
        // give D = 4872 / 50, about 97.4. The clamps are applied later, by DeriveBufferDOrMass
        // during an evaluation.
        m.dBufferD = m.dBufferM != 0 ? std::fabs(m.dBufferS) * 1e-6 * rt / std::fabs(m.dBufferM) : 0;
        m.dReferenceD = m.dReferenceM != 0 ? std::fabs(m.dReferenceS) * 1e-6 * rt / std::fabs(m.dReferenceM) : 0;
        // The sign of s follows that of Mb: Mb = 50 with s = -0.2 makes s 0.2. If either is 0, s
        // stays as entered.
        if ((m.dBufferM < 0) != (m.dBufferS < 0) && m.dBufferM != 0 && m.dBufferS != 0) m.dBufferS = -m.dBufferS;
    } else {
        // Here the mass takes the sign of s, as D is positive when it is used as divisor.
        m.dBufferM = m.dBufferD > 0 ? m.dBufferS * 1e-6 * rt / m.dBufferD : 0;
        m.dReferenceM = m.dReferenceD > 0 ? m.dReferenceS * 1e-6 * rt / m.dReferenceD : 0;
    }
    if (bModelContinuous && !bFitBufferSignal && !(bFitTINoise && bFitRINoise)) {
        MessageBox(window, "fixed buffer concentration in c(s) only implemented with TI and RI noise - floating c now",
                   "Attention");
        bFitBufferSignal = 1;
    }
    return true;
}

bool CheckBufferSedimentationCompatibility(TXLAWindow* window) {
    if (BufferModelRefusal()) {
        if (!Quiet())
            MessageBox(window, "buffer sedimentation model is incompatible with this model\nswitching buffer "
                               "sedimentation off",
                       "Attention");
        SwitchOffBufferSedimentation(window);
        return false;
    }
    TBufferMismatchRecord& m = M();
    // This note concerns the kind of data, not the model, so the buffer model stays on. The flag
    // keeps the note from coming up again each time the model is switched on.
    if (!bInterferenceData && !m.bBufferNoteShown) {
        m.bBufferNoteShown = 1;
        Note(window, "Note: buffer sedimentation model is intended only for interference data");
    }
    bool bComponent4Cleared = false;
    // The result can be ignored, since a refusal has already returned above.
    PrepareBufferSedimentationSlot(&bComponent4Cleared);
    if (bComponent4Cleared)
        Note(window, "Note: Component 4 of non-interacting model cannot be used with buffer sedimentation "
                     "model.\nSwitching off Component 4.");
    return true;
}

void SwitchOffBufferSedimentation(TXLAWindow* window) {
    // The state goes off first, hook included. The line after it clears the mark on the given
    // window, which works even when no hook is installed.
    SwitchOffBufferSedimentationState();
    if (window) window->CheckMenuItem(CM_BUFFER_SEDIMENTATION, false);
}

void TXLAWindow::CmBufferSedimentation() {
    // Tested before the dialog opens, so that nothing has been changed when the command is turned
    // down.
    if (bModelCofSff0 || bModelCofSff0Discrete) {
        PlayInfoSound();
        MessageBox(this, "c(s,ff0) model does not work in buffer mismatch mode", "ERROR");
        return;
    }
    const bool bWasOn = bBufferMismatch != 0;
    const int bFitSignalBefore = bFitBufferSignal;
    const char bMeniscusMismatchBefore = BufferMismatchModel.bMeniscusMismatch;
    if (!RunBufferSedDialog(this)) return;
    const bool bSwitchedOn = bBufferMismatch && !bWasOn;
    // The check runs only on the change from off to on; a model that was already on is not checked
    // again here.
    if (bSwitchedOn && !CheckBufferSedimentationCompatibility(this)) bBufferMismatch = 0;
    // New values of s, D or Mb alone need no update, as they are not kept in the species slot. A
    // changed signal fit flag or a fresh switch-on alters what the parameter vector has to hold.
    if (bBufferMismatch && (bFitBufferSignal != bFitSignalBefore || bSwitchedOn)) UpdateBufferSedimentationFlags();
    // Clearing the check box has only reset the switch, so the species slot and its fit flags
    // still have to be cleared here.
    if (!bBufferMismatch && bWasOn) SwitchOffBufferSedimentation(this);
    CheckMenuItem(CM_BUFFER_SEDIMENTATION, bBufferMismatch != 0);
    // A reference meniscus switched on or off: the full range with it, and the whole window painted again.
    if (bBufferMismatch && BufferMismatchModel.bMeniscusMismatch != bMeniscusMismatchBefore)
        ShowFullRangeWithReferenceMeniscus(this);
}
