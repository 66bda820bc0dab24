// Dialogs 572 (buffer component by D) and 575 (by buoyant molar mass Mb): "Buffer Mismatch", the buffer
// mismatch model of interference data (lamm_variants/commands/buffer_sed_dialog.h). The same controls
// 553 to 571 in both; the labels of the D/Mb rows and of the meniscus difference differ.
#include "resources/resources.h"

namespace {

// Hiding takes a control out of view and disabling keeps it from taking input. 554 and 555 carry
// both styles, so the rows at y 20 and 34 stay blank.
constexpr unsigned kHiddenOff = kStyleHidden | kStyleDisabled;
// One less than those 15, which leaves room for the terminating zero.
constexpr int kText = 14; // the transfer block keeps 15 characters per number

// y is the row shared with the check box to the right, not the top of the edit itself. Starting 2
// higher with a height of 12 makes both end together: for row 50 the edit spans 48 to 60 and the
// check box 50 to 60.
constexpr TControlDef Field(int y, int nId) {
    return {TControlKind::Edit, nId, "", 10, y - 2, 50, 12, 0, kText};
}
constexpr TControlDef Check(int x, int y, int nId, const char* pszText, unsigned fStyle = 0) {
    return {TControlKind::CheckBox, nId, pszText, x, y, 170, 10, fStyle};
}

// A macro, because it has to expand to a list of initializers inside the braces of two arrays. It
// therefore ends without a comma, and each new line needs its backslash. An id changed here
// changes in both dialogs.
#define BUFFER_SED_CONTROLS(BUFFER_MD, MENISCUS, REFERENCE_MD)                                              \
    Check(10, 6, 553, "turn on buffer mismatch model"),                                                     \
    Check(10, 20, 554, "excess signal in sample side", kHiddenOff),                                         \
    Check(10, 34, 555, "excess signal in reference side", kHiddenOff),                                      \
    Field(50, 556), Check(66, 50, 557, BUFFER_MD),                                                          \
    Field(66, 558), Check(66, 66, 559, "buffer s (sample side)"),                                           \
    Field(82, 560), Check(66, 82, 561, "buffer signal"),                                                    \
    Check(10, 100, 562, "with meniscus mismatch"),                                                          \
    Field(116, 563), Check(66, 116, 564, MENISCUS),                                                         \
    Field(132, 565), Check(66, 132, 566, "relative concentration s/r"),                                     \
    Check(10, 150, 567, "different buffer in reference"),                                                   \
    Field(166, 568), Check(66, 166, 569, REFERENCE_MD),                                                     \
    Field(182, 570), Check(66, 182, 571, "reference s"),                                                    \
    {TControlKind::DefPushButton, kIdOk, "OK", 40, 204, 50, 14},                                            \
    {TControlKind::PushButton, kIdCancel, "Cancel", 120, 204, 50, 14}

const TControlDef kBufferSed572[] = {
    BUFFER_SED_CONTROLS("buffer D (sample side)", "float meniscus difference (s-r)", "reference D")};
const TControlDef kBufferSed575[] = {
    BUFFER_SED_CONTROLS("buffer Mb (sample side)", "meniscus difference (s-r)", "reference Mb")};

#undef BUFFER_SED_CONTROLS

} // namespace

// The height leaves 6 units below the buttons, which end at 204 + 14 = 218, so a row added above
// them moves both the buttons and this number.
const TDialogDef DIALOG_572{572, "Buffer Mismatch", 250, 224, kBufferSed572};
const TDialogDef DIALOG_575{575, "Buffer Mismatch", 250, 224, kBufferSed575};
