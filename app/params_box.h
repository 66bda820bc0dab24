// TParamsBox: the dialog of the model parameters. One set of 55 controls (401 to 455) bound to one transfer
// buffer that the main window keeps for the whole run; the 47 dialog resources (resources/dialog_params.cpp)
// give them labels, positions and visibility per model. The Parameters command fills the buffer from the
// parameter store, runs the dialog on the resource of the current model and reads the buffer back.
#pragma once

#include <array>
#include <string>

#include "platform/dialogs.h"

constexpr int kParamsBoxControlCount = 55;
// The controls in the order of the buffer: per species column j = 0..3 the check boxes 401+7j to 404+7j
// and the edits 405+7j to 407+7j; then 429, 430, 431, 455, 432, 433, 434, 435, 436, 437, 438, 439, 440,
// 441, 442, 443 and 444 to 454.
extern const std::array<int, kParamsBoxControlCount> kParamsBoxOrder;

// The transfer buffer: the state (check boxes and radio buttons) or the text (edits) of every control, in
// the order of kParamsBoxOrder. Texts are kept whole.
struct TParamsBoxTransfer {
    struct TField {
        bool bState = false;
        std::string sText;
    };
    std::array<TField, kParamsBoxControlCount> fields;

    bool& State(int nControl) { return fields[IndexOf(nControl)].bState; }
    bool State(int nControl) const { return fields[IndexOf(nControl)].bState; }
    std::string& Text(int nControl) { return fields[IndexOf(nControl)].sText; }
    const std::string& Text(int nControl) const { return fields[IndexOf(nControl)].sText; }
    static std::size_t IndexOf(int nControl); // position in kParamsBoxOrder (0 for an unknown id)
};

// The first states: included 1, concentration floated 1, M or D floated 0, s floated 1 in all four
// columns; every text empty; 429 = 0, 430 = 1; TI noise 1, RI noise 0; baseline, meniscus and bottom not
// floated; 441 = 1; 442 and 444 to 454 = 0.
void InitParamsBoxBuffer(TParamsBoxTransfer& buffer);

// A cell whose meniscus (cm) is not left of its bottom, both set (non-zero): shows "meniscus (%.4f cm) must
// be smaller than bottom (%.4f cm)" (caption "Parameter Error", owned by owner) and returns true. False for a
// cell in order or a value not set.
bool RefuseMeniscusNotBelowBottom(TWindow* owner, float meniscus, float bottom);

class TParamsBox : public TDialog {
  public:
    // nResource: one of the 47 resources (an unknown id falls back to 306). buffer (not owned) must
    // outlive the dialog.
    TParamsBox(TWindow* parent, int nResource, TParamsBoxTransfer& buffer);

    void SetupWindow() override; // 588: the real path of the M(s) table
    // The close check, in this order, stopping at the first failure with the dialog open and the entries as
    // typed: light-scattering data with the discrete-species model and both the s and the R fit box of a
    // species checked ("linear dependent floating parameters for modeling DLS data", "Parameter Error");
    // c(s) with invariant D and edit 419 not positive ("diffusion coefficient must be positive"); then
    // every edit must hold a number or a non-negative number (error sound, "Invalid Entry", "Input Error");
    // then the meniscus (435) must be left of the bottom (437) unless 437 is the electrophoresis cell's
    // length or the data are light-scattering data (error sound, RefuseMeniscusNotBelowBottom); then, for
    // the continuous models, the grid's resolution (405) must give at least 2 points (error sound, "<label of
    // 405> (<text>): the grid needs at least 2 points", "Parameter Error"), its lower limit (406) must lie
    // below its upper limit (407) (error sound, "<label of 406> (<text>) must be smaller than <label of 407>
    // (<text>)", "Parameter Error"), and a buffer viscosity shown (426) must be above 0 (error sound,
    // "Invalid Entry: buffer viscosity (Poise)", "Input Error").
    bool CanClose() override;

  private:
    bool RefuseTooFewGridPoints(); // the boxes above; true when one was shown
    bool RefuseReversedGridRange();
};
