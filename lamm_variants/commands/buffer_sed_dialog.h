// The buffer mismatch command (552, Ctrl+B) and its dialog "Buffer Mismatch" (572, or 575 when the species
// are given by molar mass), and the checks that switch the model on and off with their boxes.
// The dialog is driven by one table (kBufferSedControls in the source): which control shows which value,
// in which format, and how the close check tests it.
#pragma once

#include <string>

#include "platform/dialogs.h"

class TXLAWindow;

constexpr int kBufferSedFirstControl = 553, kBufferSedLastControl = 571;
constexpr int kBufferSedControls = kBufferSedLastControl - kBufferSedFirstControl + 1;

// The transfer block of the dialog, by control (index = id - 553): edit texts and check states.
struct TBufferSedTransfer {
    std::string aszText[kBufferSedControls];
    bool abState[kBufferSedControls] = {};
    std::string& Text(int nControl) { return aszText[nControl - kBufferSedFirstControl]; }
    bool& State(int nControl) { return abState[nControl - kBufferSedFirstControl]; }
};

// Clears the block (the main window's constructor) and installs the check-mark hook of the switch-off.
void InitBufferSedTransfer(TBufferSedTransfer& buffer);

class TBufferSedBox : public TDialog {
  public:
    TBufferSedBox(TWindow* parent, const TDialogDef& resource, TBufferSedTransfer& buffer);
    // 556 and 568 must be numbers not below 0, 558, 560, 563, 565 and 570 numbers; otherwise the info
    // sound and "Invalid Entry" (caption "Input Error"), and the dialog stays open.
    bool CanClose() override;
};

// Fills the block, runs the dialog and applies its values (Cancel changes nothing); false on Cancel.
bool RunBufferSedDialog(TXLAWindow* window);

// True when the current model allows the buffer model (the buffer slot is prepared); false after switching
// it off with "buffer sedimentation model is incompatible with this model\nswitching buffer sedimentation
// off". The notes on non-interference data (once per program run) and on Component 4. In a quiet batch no
// box is shown.
bool CheckBufferSedimentationCompatibility(TXLAWindow* window);
// Unchecks 552; with the discrete-species model the buffer slot is no longer included and not fitted.
void SwitchOffBufferSedimentation(TXLAWindow* window);
