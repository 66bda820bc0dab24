// Dialog 631: numerical control of the Lamm equation solution.
#include "resources/resources.h"

namespace {

// Set on the first radio button of a set and on the control that follows its last one. It is also
// on the check boxes, which keeps each of them out of a radio set.
constexpr unsigned G = kStyleGroup;

// Two radio sets depend on the order here: 622, 624 and 625, ended by 640, and 620, 621 and 944,
// ended by 924. A further choice has to go before the ending check box and without G. Check boxes
// that share a row with an edit are narrower than the usual 176: 626 and 641 end at 12 + 128 =
// 140, just before their edits at 142, and 613 ends at 318, before 614 at 322. The edits start
// with empty text, so the numbers to show must come from code.
const TControlDef kLammControls[] = {
    // Finite element algorithm
    {TControlKind::GroupBox, -1, "Finite Element Algorithm", 6, 4, 190, 62},
    {TControlKind::RadioButton, 622, "automatic finite element algorithm", 12, 16, 176, 10, G},
    {TControlKind::RadioButton, 624, "Claverie algorithm", 12, 28, 176, 10},
    {TControlKind::RadioButton, 625, "moving hat algorithm", 12, 40, 176, 10},
    {TControlKind::CheckBox, 640, "optimize time-invariant grid spacing", 12, 52, 176, 10, G},

    // Spatial discretization
    {TControlKind::GroupBox, -1, "Finite Element Spatial Discretization", 6, 70, 190, 150},
    {TControlKind::CheckBox, 615, "automatic dynamic grid size", 12, 82, 176, 10, G},
    {TControlKind::Static, -1, "default FE grid size", 12, 96, 128, 10},
    {TControlKind::Edit, 616, "", 142, 94, 46, 12, 0, 15},
    {TControlKind::Static, -1, "points per sigma", 12, 110, 128, 10},
    {TControlKind::Edit, 617, "", 142, 108, 46, 12, 0, 15},
    {TControlKind::Static, -1, "lower limit", 12, 124, 128, 10},
    {TControlKind::Edit, 618, "", 142, 122, 46, 12, 0, 15},
    {TControlKind::Static, -1, "upper limit ", 12, 138, 128, 10},
    {TControlKind::Edit, 619, "", 142, 136, 46, 12, 0, 15},
    {TControlKind::Static, -1, "normalized s for automatic change", 12, 152, 128, 10},
    {TControlKind::Edit, 612, "", 142, 150, 46, 12, 0, 15},
    {TControlKind::Static, -1, "when optimized", 12, 166, 128, 10},
    {TControlKind::Edit, 639, "", 142, 164, 46, 12, 0, 15},
    {TControlKind::CheckBox, 626, "automatic s_grid", 12, 180, 128, 10, G},
    {TControlKind::Edit, 627, "", 142, 178, 46, 12, 0, 15},
    {TControlKind::CheckBox, 641, "dynamically truncate grid", 12, 194, 128, 10, G},
    {TControlKind::Edit, 643, "", 142, 192, 46, 12, 0, 15},
    {TControlKind::CheckBox, 630, "Experimental Initial Distribution", 12, 206, 176, 10, G},

    // Temporal discretization
    {TControlKind::GroupBox, -1, "Temporal Discretization", 202, 4, 190, 130},
    {TControlKind::RadioButton, 620, "times from wwt", 208, 16, 176, 10, G},
    {TControlKind::RadioButton, 621, "ramp rotor speed", 208, 28, 176, 10},
    {TControlKind::RadioButton, 944, "using speedsteps", 208, 40, 176, 10},
    {TControlKind::CheckBox, 924, "check rotor acceleration", 208, 52, 176, 10, G},
    {TControlKind::CheckBox, 623, "fix Lamm Eq. simulation timestep", 208, 64, 176, 10, G},
    {TControlKind::Static, -1, "Tolerance", 208, 80, 110, 10},
    {TControlKind::Edit, 628, "", 322, 78, 60, 12, 0, 15},
    {TControlKind::Static, -1, "max dc/c", 208, 94, 110, 10},
    {TControlKind::Edit, 629, "", 322, 92, 60, 12, 0, 15},
    {TControlKind::Static, -1, "Variable Speed D shut off at x-fold grid dist", 208, 106, 110, 20},
    {TControlKind::Edit, 948, "", 322, 108, 60, 12, 0, 15},

    // Back-diffusion
    {TControlKind::GroupBox, -1, "Shut Off Diffusion", 202, 138, 190, 36},
    {TControlKind::CheckBox, 613, "shut off back-diffusion", 208, 150, 110, 10, G},
    {TControlKind::Static, -1, "level", 208, 162, 60, 10},
    {TControlKind::Edit, 614, "", 322, 158, 60, 12, 0, 15},

    // Finite resolution of absorbance scans
    {TControlKind::GroupBox, -1, "Account for Finite Resolution in ABS", 202, 178, 190, 70},
    {TControlKind::CheckBox, 832, "simulate time resolution", 208, 190, 176, 10, G},
    {TControlKind::CheckBox, 833, "simulate radial resolution", 208, 202, 176, 10, G},
    {TControlKind::Static, -1, "scan velocity (cm/min)", 208, 218, 110, 10},
    {TControlKind::Edit, 835, "", 322, 216, 60, 12, 0, 15},
    {TControlKind::Static, -1, "radial range of convolution (cm)", 208, 232, 110, 10},
    {TControlKind::Edit, 834, "", 322, 230, 60, 12, 0, 15},

    {TControlKind::DefPushButton, kIdOk, "OK", 130, 256, 60, 14},
    {TControlKind::PushButton, kIdCancel, "Cancel", 208, 256, 60, 14},
};

} // namespace

// The width is two boxes of 190 with gaps of 6: the left ones span 6 to 196 and the right ones 202
// to 392. The right column is the taller one, ending at 178 + 70 = 248 against 220 on the left, so
// it decides where the buttons can start. They span 256 to 270, which leaves 6 units to the bottom
// edge. Growing a box on the right means moving the buttons and raising the height by the same
// amount.
const TDialogDef DIALOG_631{631, "Numerical Control of Lamm Equation Solution", 398, 276, kLammControls};
