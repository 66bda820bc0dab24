// Dialogs 942 (planning tool) and 926 (analysis modes): "Parameters For Optimizing Time To Equilibrium".
// Both hold the same controls; they differ in the label of radio 924 and in the meaning and place of check 640.
#include <array>

#include "resources/resources.h"

namespace {

// Marks the start of a group. 832 opens the set that 924 joins, 621 the one of 620, and 624 the
// one of 625. The check boxes 640, 615 and 626 carry it to end the set before them.
constexpr unsigned G = kStyleGroup;
// The five edits with these styles share one position and size, which does no harm while they are
// hidden.
constexpr unsigned kOff = kStyleHidden | kStyleDisabled;
// The limit applies to the hidden edits as well, since they are built with the same value.
constexpr int kText = 14; // the transfer block keeps 15 characters per text

// A label and the edit field to its right, in the column that starts at x.
constexpr TControlDef Label(int x, int y, const char* pszText, int cy = 10) {
    // A cy of 18 gives room for two lines. Such a label starts 4 above the row of its field, so
    // that the field sits near its middle: the label at 104 spans 104 to 122 and the field for row
    // 108 spans 106 to 118.
    return {TControlKind::Static, -1, pszText, x + 6, y, 112, cy};
}
// Both helpers take the left edge of the column, so label and field move together. In the first
// column the label ends at 6 + 6 + 112 = 124 and the field starts at 128. fStyle serves one field,
// 420, which is visible but disabled.
constexpr TControlDef Field(int x, int y, int nId, unsigned fStyle = 0) {
    return {TControlKind::Edit, nId, "", x + 122, y - 2, 60, 12, fStyle, kText};
}

// The steps of 196 are the box width of 190 plus a gap of 6. The last column ends at 398 + 190 =
// 588, again 6 short of the dialog width.
constexpr int kCol1 = 6, kCol2 = 202, kCol3 = 398;

// The flag picks the text of 924, the form of 640 and the height of the last box, but adds or
// drops no entry, so a control has the same index in both dialogs. With true, 640 sits in the
// first column and the box ends at 104. With false, 640 moves to y 102 in the third column, and
// the box grows to end at 120 and enclose it. The outer braces belong to std::array, the inner
// ones to the array it wraps.
constexpr std::array<TControlDef, 67> KivaControls(bool bPlanningTool) {
    return {{
        // Run Parameters
        {TControlKind::GroupBox, -1, "Run Parameters", kCol1, 4, 190, 84},
        Label(kCol1, 18, "final EQ (rpm)"),
        Field(kCol1, 18, 639),
        {TControlKind::RadioButton, 832, "iniital EQ at (rpm)", kCol1 + 6, 32, 112, 10, G},
        Field(kCol1, 32, 612),
        {TControlKind::RadioButton, 924,
         bPlanningTool ? "continue rpm(t) history" : "continue current rpm(t) history", kCol1 + 6, 46, 176, 10},
        {TControlKind::Static, -1, "up to [sec]", kCol1 + 18, 60, 100, 10},
        Field(kCol1, 60, 421),
        bPlanningTool
            ? TControlDef{TControlKind::CheckBox, 640, "load new initial speedsteps", kCol1 + 6, 74, 176, 10, G}
            : TControlDef{TControlKind::CheckBox, 640, "just run a rotor speed params file", kCol3 + 6, 102, 176,
                          10, G},

        // Solution Column
        {TControlKind::GroupBox, -1, "Solution Column", kCol1, 92, 190, 78},
        Label(kCol1, 104, "meniscus (cm) or volume (ul) (12 mm CP)", 18),
        Field(kCol1, 108, 627),
        Label(kCol1, 126, "bottom (cm)"),
        Field(kCol1, 126, 628),
        Label(kCol1, 140, "initial step (cm) "),
        Field(kCol1, 140, 407),
        {TControlKind::Static, -1, "or 0 for uniform loading", kCol1 + 6, 154, 176, 10},

        // EQ Criteria
        {TControlKind::GroupBox, -1, "EQ Criteria", kCol1, 174, 190, 66},
        Label(kCol1, 186, "consider up to right fitting limit at (cm)", 18),
        Field(kCol1, 190, 616),
        Label(kCol1, 208, "target rmsd/loading signal"),
        Field(kCol1, 208, 617),
        Label(kCol1, 222, "max overconc at bottom"),
        Field(kCol1, 222, 614),

        // Sedimentation Parameters
        {TControlKind::GroupBox, -1, "Sedimentation Parameters", kCol2, 4, 190, 146},
        {TControlKind::RadioButton, 621, "use s (S)", kCol2 + 6, 18, 112, 10, G},
        Field(kCol2, 18, 412),
        {TControlKind::RadioButton, 620, "use ff0", kCol2 + 6, 32, 112, 10},
        Field(kCol2, 32, 413),
        Label(kCol2, 46, "molar mass (Da)"),
        Field(kCol2, 46, 428),
        Label(kCol2, 60, "vbar (ml/g)"),
        Field(kCol2, 60, 426),
        {TControlKind::CheckBox, 615, "with 2nd species, fraction", kCol2 + 6, 76, 112, 10, G},
        Field(kCol2, 76, 406),
        {TControlKind::RadioButton, 624, "use s2 (S)", kCol2 + 6, 92, 112, 10, G},
        Field(kCol2, 92, 405),
        {TControlKind::RadioButton, 625, "use ff02", kCol2 + 6, 106, 112, 10},
        Field(kCol2, 106, 427),
        Label(kCol2, 120, "molar mass (Da)"),
        Field(kCol2, 120, 414),
        Label(kCol2, 134, "vbar (ml/g)"),
        Field(kCol2, 134, 420, kStyleDisabled),

        // Solvent
        {TControlKind::GroupBox, -1, "Solvent", kCol2, 154, 190, 58},
        Label(kCol2, 166, "temperature (C)"),
        Field(kCol2, 166, 629),
        Label(kCol2, 180, "density (g/ml)"),
        Field(kCol2, 180, 834),
        Label(kCol2, 194, "viscosity (cP)"),
        Field(kCol2, 194, 835),

        // Optimization Parameters
        {TControlKind::GroupBox, -1, "Optimization Parameters", kCol3, 4, 190, bPlanningTool ? 100 : 116},
        Label(kCol3, 18, "overspeed time (h)"),
        Field(kCol3, 18, 643),
        Label(kCol3, 32, "# of parameters"),
        Field(kCol3, 32, 619),
        {TControlKind::CheckBox, 626, "exponential parameterization", kCol3 + 6, 46, 176, 10, G},
        Label(kCol3, 60, "# of repeats"),
        Field(kCol3, 60, 618),
        {TControlKind::CheckBox, 623, "save scan files for best prediction", kCol3 + 6, 74, 176, 10, G},
        {TControlKind::CheckBox, 833, "save in ZIV EQ Methods format", kCol3 + 6, 88, 176, 10, G},

        // Unused controls, kept hidden and disabled.
        {TControlKind::Edit, 613, "", kCol3 + 6, 130, 10, 10, kOff, kText},
        {TControlKind::Edit, 622, "", kCol3 + 6, 130, 10, 10, kOff, kText},
        {TControlKind::Edit, 630, "", kCol3 + 6, 130, 10, 10, kOff, kText},
        {TControlKind::Edit, 641, "", kCol3 + 6, 130, 10, 10, kOff, kText},
        {TControlKind::Edit, 419, "", kCol3 + 6, 130, 10, 10, kOff, kText},

        {TControlKind::DefPushButton, kIdOk, "OK", 228, 224, 60, 14},
        {TControlKind::PushButton, kIdCancel, "Cancel", 306, 224, 60, 14},
    }};
}

constexpr const char* kCaption = "Parameters For Optimizing Time To Equilibrium";

// Being constexpr, the list is built at compile time, which is what lets the static_assert below
// read its last entry.
constexpr auto kControls942 = KivaControls(true);
constexpr auto kControls926 = KivaControls(false);
// Too many entries for the 67 fail to compile by themselves, but too few would leave default
// entries at the end without an error. Cancel must therefore stay last in the list. Testing one
// array is enough, because both come from the same function and have the same length.
static_assert(kControls942.back().nId == kIdCancel, "the control count of KivaControls is out of date");

} // namespace

// Both dialogs share one size, since the flag moves controls only within the columns and leaves
// the buttons at 224 to 238.
const TDialogDef DIALOG_942{942, kCaption, 594, 246, kControls942};
const TDialogDef DIALOG_926{926, kCaption, 594, 246, kControls926};
