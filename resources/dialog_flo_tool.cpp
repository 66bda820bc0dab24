// Dialog 916 "Tools For Fitting Fluorescence AUC data": every fluorescence detection correction on one page.
// The depletion controls are hidden and disabled; their values pass through the transfer block.
#include "resources/resources.h"

namespace {

// Both styles are needed: a control that is only disabled would still be drawn, grey, in the
// detector box, where this row lies at y 194.
constexpr unsigned kHiddenOff = kStyleHidden | kStyleDisabled;

// Most rows read from left to right as a check box without text at x 10, an edit at 24, its unit
// or label at 78 and a captioned check box at 162. The tops differ so that the centers agree: in
// the first row 16 + 5, 15 + 6 and 17 + 4 all give 21. The edits 619 and 627 have no check box on
// their left. Entries do not strictly follow the rows, as 834 and 450 come before 832 and 449, so
// find a control by its id and not by its index. On Windows the order also sets the tab order.
const TControlDef kFloTool916[] = {
    {TControlKind::GroupBox, -1, "magnification", 4, 4, 332, 76},
    {TControlKind::CheckBox, 613, "", 10, 16, 10, 10},
    {TControlKind::Edit, 612, "", 24, 15, 50, 12, 0, 15},
    {TControlKind::Static, -1, "1+da/dr", 78, 17, 40, 8},
    {TControlKind::CheckBox, 615, "with radial magnification gradient", 162, 16, 160, 10},
    {TControlKind::CheckBox, 621, "with temporal linear magnification drift", 162, 30, 160, 10},
    {TControlKind::CheckBox, 620, "", 10, 30, 10, 10},
    {TControlKind::Edit, 614, "", 24, 29, 50, 12, 0, 15},
    {TControlKind::Static, -1, "% per h", 78, 31, 40, 8},
    {TControlKind::CheckBox, 835, "exponential photophysical intensity change", 162, 44, 160, 10},
    {TControlKind::Edit, 834, "", 24, 43, 50, 12, 0, 15},
    {TControlKind::Edit, 450, "", 24, 57, 50, 12, 0, 15},
    {TControlKind::CheckBox, 832, "", 10, 44, 10, 10},
    {TControlKind::CheckBox, 449, "", 10, 58, 10, 10},
    {TControlKind::Static, -1, "rate (per h)", 78, 45, 50, 8},
    {TControlKind::Static, -1, "limiting level %", 78, 59, 50, 8},
    {TControlKind::GroupBox, -1, "detection cone", 4, 84, 332, 62},
    {TControlKind::CheckBox, 622, "", 10, 96, 10, 10},
    {TControlKind::Edit, 616, "", 24, 95, 50, 12, 0, 15},
    {TControlKind::Static, -1, "cm", 78, 97, 20, 8},
    {TControlKind::CheckBox, 623, "with excitation shadow", 162, 96, 160, 10},
    {TControlKind::CheckBox, 624, "", 10, 112, 10, 10},
    {TControlKind::Edit, 617, "", 24, 111, 50, 12, 0, 15},
    {TControlKind::Static, -1, "cm", 78, 113, 20, 8},
    {TControlKind::Edit, 619, "", 24, 127, 50, 12, 0, 15},
    {TControlKind::Static, -1, "calculate Gaussian within # std", 78, 129, 110, 8},
    {TControlKind::CheckBox, 625, "with radial convolution from detection cone", 162, 112, 160, 10},
    {TControlKind::GroupBox, -1, "detector", 4, 150, 332, 62},
    {TControlKind::CheckBox, 626, "with nonlinear detection", 162, 162, 160, 10},
    {TControlKind::Edit, 618, "", 24, 161, 50, 12, 0, 15},
    {TControlKind::Static, -1, "power coefficient d(log(a))/dc", 78, 163, 80, 16},
    {TControlKind::Edit, 627, "", 24, 177, 50, 12, 0, 15},
    {TControlKind::Static, -1, "baseline for tranform", 78, 179, 80, 8},
    {TControlKind::CheckBox, 630, "", 10, 162, 10, 10},
    {TControlKind::CheckBox, 640, "show transformed", 162, 178, 160, 10},
    {TControlKind::CheckBox, 401, "with JO depletion", 130, 194, 80, 10, kHiddenOff},
    {TControlKind::Edit, 414, "", 214, 194, 20, 10, kHiddenOff, 15},
    {TControlKind::Edit, 413, "", 236, 194, 20, 10, kHiddenOff, 15},
    {TControlKind::Edit, 405, "", 258, 194, 20, 10, kHiddenOff, 15},
    {TControlKind::Edit, 412, "", 280, 194, 14, 10, kHiddenOff, 15},
    {TControlKind::CheckBox, 404, "JO s (S)", 10, 194, 28, 10, kHiddenOff},
    {TControlKind::CheckBox, 403, "JO D", 40, 194, 28, 10, kHiddenOff},
    {TControlKind::CheckBox, 402, "JO amp", 70, 194, 28, 10, kHiddenOff},
    {TControlKind::CheckBox, 409, "JO ks", 100, 194, 28, 10, kHiddenOff},
    {TControlKind::DefPushButton, kIdOk, "OK", 100, 218, 50, 14},
    {TControlKind::PushButton, kIdCancel, "Cancel", 190, 218, 50, 14},
};

} // namespace

// The height is the sum of the stacked parts: boxes from 4 to 80, 84 to 146 and 150 to 212, then
// buttons from 218 to 232 and a margin of 4. A row added to one box shifts everything below it.
// Ids are unique only within a dialog: 622 is a check box here, a hidden edit in 942 and 926 and a
// radio button in 631.
const TDialogDef DIALOG_916{916, "Tools For Fitting Fluorescence AUC data", 340, 236, kFloTool916};
