// The model-parameter dialog: its controls, its transfer buffer and its close check.
#include "app/params_box.h"

#include <cmath>
#include <cstdio>

#include "data/scan_file.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "numerics/services/paths.h"
#include "numerics/services/services.h"
#include "numerics/services/sounds.h"
#include "resources/resources.h"

const std::array<int, kParamsBoxControlCount> kParamsBoxOrder = {
    401, 402, 403, 404, 405, 406, 407, // species 1
    408, 409, 410, 411, 412, 413, 414, // species 2
    415, 416, 417, 418, 419, 420, 421, // species 3
    422, 423, 424, 425, 426, 427, 428, // species 4
    429, 430, 431, 455, 432, 433, 434, 435, 436, 437, 438, 439, 440, 441,
    442, 443, 444, 445, 446, 447, 448, 449, 450, 451, 452, 453, 454};

std::size_t TParamsBoxTransfer::IndexOf(int nControl) {
    for (std::size_t k = 0; k < kParamsBoxOrder.size(); ++k)
        if (kParamsBoxOrder[k] == nControl) return k;
    return 0;
}

void InitParamsBoxBuffer(TParamsBoxTransfer& buffer) {
    buffer = TParamsBoxTransfer{};
    for (int j = 0; j < 4; ++j) {
        buffer.State(401 + 7 * j) = true;
        buffer.State(402 + 7 * j) = true;
        buffer.State(403 + 7 * j) = false;
        buffer.State(404 + 7 * j) = true;
    }
    buffer.State(430) = true;
    buffer.State(431) = true;
    buffer.State(441) = true;
}

namespace {

const TDialogDef& ResourceOf(int nResource) {
    const TDialogDef* pDef = ParamsBoxDialog(nResource);
    return pDef ? *pDef : *ParamsBoxDialog(306);
}

// The edits in the order of the close check, each a number (false) or a non-negative number (true).
struct TEditCheck {
    int nControl;
    bool bNonNegative;
};
constexpr TEditCheck kEditChecks[] = {{405, false}, {412, false}, {419, false}, {406, false},
                                      {413, true},  {420, false}, {407, false}, {414, false},
                                      {421, false}, {433, false}, {435, false}, {437, false},
                                      {438, true},  {439, true},  {440, true},  {443, false}};
// Not tested in the buffer-mismatch variant of the discrete-species model, where they hold "buffer".
constexpr TEditCheck kFourthColumnChecks[] = {{426, true}, {428, false}, {427, false}};

// The buffer viscosity of the continuous models' dialogs (the edit of the fourth concentration elsewhere).
constexpr int kViscosityEdit = 426;
constexpr const char* kViscosityLabel = "buffer viscosity (Poise)";

bool Passes(const std::string& text, const TEditCheck& check) {
    return check.bNonNegative ? IsNonNegativeNumber(text.c_str()) : IsNumber(text.c_str());
}

} // namespace

TParamsBox::TParamsBox(TWindow* parent, int nResource, TParamsBoxTransfer& buffer)
    : TDialog(parent, ResourceOf(nResource)) {
    for (int nControl : kParamsBoxOrder) {
        if (ParamsBoxControlIsEdit(nControl))
            BindEdit(nControl, buffer.Text(nControl));
        else
            BindCheck(nControl, buffer.State(nControl));
    }
}

void TParamsBox::SetupWindow() {
    TDialog::SetupWindow();
    if (HasControl(kParamsMofsText)) SetControlText(kParamsMofsText, "M(s) (kDa/S) in " + szMofsPath);
}

bool TParamsBox::CanClose() {
    if (bDlsData && bModelDiscreteSpecies) {
        for (int j = 0; j < 4; ++j)
            if (IsChecked(404 + 7 * j) && IsChecked(403 + 7 * j)) {
                MessageBox(this, "linear dependent floating parameters for modeling DLS data",
                           "Parameter Error");
                return false;
            }
    }
    // A text that is no number is refused below as every field is, not as a diffusion coefficient of 0.
    const std::string diffusion = GetControlText(419);
    if (bModelInvariantD && IsNumber(diffusion.c_str()) && !(TextToFloat(diffusion.c_str()) > 0.0f)) {
        MessageBox(this, "diffusion coefficient must be positive", "Parameter Error");
        return false;
    }
    int nInvalid = 0; // the first field that fails, in the order of the checks
    for (const TEditCheck& c : kEditChecks)
        if (!nInvalid && !Passes(GetControlText(c.nControl), c)) nInvalid = c.nControl;
    const bool bBufferMismatchVariant = bModelDiscreteSpecies && bBufferMismatch;
    if (!bBufferMismatchVariant)
        for (const TEditCheck& c : kFourthColumnChecks)
            if (!nInvalid && !Passes(GetControlText(c.nControl), c)) nInvalid = c.nControl;
    if (nInvalid) {
        PlayErrorSound();
        MessageBox(this, InvalidEntryText(nInvalid), kInputErrorCaption);
        return false;
    }
    if (!bElectrophoresisGeometry && !bDlsData &&
        RefuseMeniscusNotBelowBottom(this, TextToFloat(GetControlText(435).c_str()),
                                     TextToFloat(GetControlText(437).c_str()))) {
        PlayErrorSound();
        return false;
    }
    if (bModelContinuous && (RefuseTooFewGridPoints() || RefuseReversedGridRange())) {
        PlayErrorSound();
        return false;
    }
    // A viscosity of 0 gives no sedimentation and no diffusion: no distribution can be computed from it.
    if (bModelContinuous && IsControlVisible(kViscosityEdit) && IsControlEnabled(kViscosityEdit) &&
        ControlLabel(kViscosityEdit) == kViscosityLabel &&
        !(TextToFloat(GetControlText(kViscosityEdit).c_str()) > 0.0f)) {
        PlayErrorSound();
        MessageBox(this, InvalidEntryText(kViscosityEdit), kInputErrorCaption);
        return false;
    }
    return true;
}

// The resolution of a continuous distribution's grid (405): the grid needs at least two points.
bool TParamsBox::RefuseTooFewGridPoints() {
    if (!IsControlVisible(405)) return false;
    const std::string text = GetControlText(405);
    if (std::floor(TextToFloat(text.c_str())) >= 2.0f) return false;
    const std::string label = ControlLabel(405);
    MessageBox(this, (label.empty() ? "resolution" : label) + " (" + text + "): the grid needs at least 2 points",
               "Parameter Error");
    return true;
}

// The limits of a continuous distribution's grid (406 and 407, "s min" and "s max" or their kin) reversed or
// equal: a grid of one value.
bool TParamsBox::RefuseReversedGridRange() {
    const std::string lo = GetControlText(406), hi = GetControlText(407);
    if (TextToFloat(lo.c_str()) < TextToFloat(hi.c_str())) return false;
    const std::string loLabel = ControlLabel(406), hiLabel = ControlLabel(407);
    MessageBox(this,
               (loLabel.empty() ? "lower limit" : loLabel) + " (" + lo + ") must be smaller than " +
                   (hiLabel.empty() ? "upper limit" : hiLabel) + " (" + hi + ")",
               "Parameter Error");
    return true;
}

bool RefuseMeniscusNotBelowBottom(TWindow* owner, float meniscus, float bottom) {
    if (meniscus == 0.0f || bottom == 0.0f || meniscus < bottom) return false;
    char text[120];
    std::snprintf(text, sizeof text, "meniscus (%.4f cm) must be smaller than bottom (%.4f cm)", double(meniscus),
                  double(bottom));
    MessageBox(owner, text, "Parameter Error");
    return true;
}
