// Dialog 866: "Inhomogeneous Solvent Parameters", the settings of the compressible solvent and of the
// sedimenting cosolute (lamm_variants/commands/densgrad_dialog.h).
#include "resources/resources.h"

namespace {

// On Windows a group starts at a control with this style and runs, in array order, to the next one
// that has it. Radio buttons exclude each other only within such a group.
constexpr unsigned G = kStyleGroup;
// Typing cannot change a field with these styles, so its text has to be put there by code.
constexpr unsigned kGrey = kStyleDisabled | kStyleReadOnly;
constexpr int kText = 14;  // the transfer block keeps 15 characters per number
// As with kText, one character is left for the terminating zero.
constexpr int kPath = 999; // and 1000 per file name

// The default width of 150 lets a label at x 10 end exactly where its field starts, at 160. Labels
// indented to x 20 pass 136 instead and end at 156; with the default they would run under the
// field to 170.
constexpr TControlDef Label(int x, int y, const char* pszText, int cx = 150) {
    return {TControlKind::Static, -1, pszText, x, y, cx, 10};
}
constexpr TControlDef Field(int x, int y, int nId) {
    return {TControlKind::Edit, nId, "", x, y - 2, 50, 12, 0, kText};
}
// The width of 170 is far too small to show 999 characters, so the limit, not the visible width,
// decides how long a path may be.
constexpr TControlDef PathField(int x, int y, int nId) {
    return {TControlKind::Edit, nId, "", x, y - 2, 170, 12, kGrey, kPath};
}

// The order of the entries forms the radio sets. 840 opens the first and 844, without G, joins it
// across the labels, fields and group box between them. 863 opens a second set with 847 and 850.
// The check boxes 858 and 859 stand between those two and must stay without G, or 850 would drop
// out of the set and could be selected together with 863 or 847. 852 ends the set.
const TControlDef kDensgrad866[] = {
    {TControlKind::CheckBox, 857, "Use Inhomogeneous Solvent Model", 8, 6, 180, 10, G},
    {TControlKind::GroupBox, -1, "Macromolecule", 4, 20, 212, 48},
    Label(10, 34, "vbar (macromolecule)"),
    Field(160, 34, 838),
    {TControlKind::CheckBox, 839, "fit vbar (requires strong density gradients)", 10, 50, 200, 10, G},
    {TControlKind::GroupBox, -1, "Static Gradient", 4, 72, 212, 64},
    {TControlKind::RadioButton, 840, "compressible solvent (static gradient)", 10, 84, 200, 10, G},
    Label(10, 98, "compressibility [1e-4/MPa]"),
    Field(160, 98, 841),
    Label(10, 112, "buffer density at 1 atm [g/ml]"),
    Field(160, 112, 842),
    Label(10, 126, "buffer viscosity at 1 atm [Poise]"),
    Field(160, 126, 843),
    {TControlKind::GroupBox, -1, "Dynamic Gradient", 4, 140, 212, 150},
    {TControlKind::RadioButton, 844, "sedimenting cosolute (dynamic gradient)", 10, 152, 200, 10},
    Label(10, 166, "vbar (macromolecule including solvation)"),
    Field(160, 166, 845),
    Label(10, 180, "cosolute loading concentration [M]"),
    Field(160, 180, 846),
    {TControlKind::RadioButton, 863, "ideally sedimenting cosolute", 10, 194, 200, 10, G},
    Label(20, 208, "apparent s [S]", 136),
    Field(160, 208, 864),
    Label(20, 222, "apparent D [1e-7 cm^2/sec]", 136),
    Field(160, 222, 865),
    {TControlKind::RadioButton, 847, "nonideal cosolute", 10, 236, 200, 10},
    {TControlKind::CheckBox, 858, "Load New Nonideal D(c) File", 20, 250, 110, 10},
    PathField(40, 262, 848),
    {TControlKind::CheckBox, 859, "Load New Nonideal s(c) File", 20, 274, 110, 10},
    PathField(40, 286, 849),
    {TControlKind::RadioButton, 850, "CsCl at 25C (literature data)", 10, 298, 200, 10},
    {TControlKind::GroupBox, -1, "Cosolute Simulation", 222, 20, 220, 84},
    Label(228, 34, "radial grid size"),
    Field(380, 34, 851),
    {TControlKind::CheckBox, 852, "plot cosolute data", 228, 50, 200, 10, G},
    {TControlKind::CheckBox, 853, "save cosolute data in ", 228, 64, 90, 10},
    PathField(228, 80, 862),
    {TControlKind::GroupBox, -1, "Solution Properties", 222, 108, 220, 130},
    Label(228, 120, "density(c) coefficients [g/ml], (c in [M])", 210),
    PathField(228, 134, 854),
    {TControlKind::CheckBox, 860, "Load New DENSITY(c) File", 228, 150, 200, 10, G},
    Label(228, 166, "viscosity(c) coefficients [Poise], (c in [M])", 210),
    PathField(228, 180, 855),
    {TControlKind::CheckBox, 861, "Load New VISCOSITY(c) File", 228, 196, 200, 10},
    {TControlKind::CheckBox, 856, "add H2O compressibility", 228, 212, 200, 10},
    {TControlKind::DefPushButton, kIdOk, "OK", 280, 300, 50, 14},
    {TControlKind::PushButton, kIdCancel, "Cancel", 350, 300, 50, 14},
};

} // namespace

// The width follows from the right column: its boxes start at 222 and are 220 wide, so they end at
// 442 and leave a margin of 6.
const TDialogDef DIALOG_866{866, "Inhomogeneous Solvent Parameters", 448, 320, kDensgrad866};
