// Menus, accelerator tables, icons and dialogs of the program, as tables for the platform layer.
#pragma once

#include <vector>

#include "platform/resource_tables.h"
#include "resources/command_ids.h"

// Menus of the four user-interface modes.
extern const TMenuDef MENU_KIVA;     // planning tool
extern const TMenuDef MENU_1;        // full analysis
extern const TMenuDef MENU_MSTAR;    // equilibrium M* analysis
extern const TMenuDef MENU_LSGRAMP;  // ls-g*(s) analysis

// Accelerator tables: 303 for the analysis modes, 939 for the planning tool.
extern const TAccelTableDef ACCEL_303;
extern const TAccelTableDef ACCEL_939;

// Icons: 304 (large) and 305 (small) for the analysis modes, 930 (large) and 931 (small) for the planning tool.
extern const TIconDef ICON_304;
extern const TIconDef ICON_305;
extern const TIconDef ICON_930;
extern const TIconDef ICON_931;

// Dialog 302: the warranty disclaimer, shown at the first start and by About.
// Its buttons return kIdOk ("agree") and kIdCancel ("don't agree"); the close box counts as "don't agree".
extern const TDialogDef DIALOG_302;
constexpr int IDC_DISCLAIMER_TEXT = 3021;     // the disclaimer text
constexpr int IDC_DISCLAIMER_VERSION = 3022;  // program name and version

// Dialog 631: the numerical settings of the Lamm equation solution (LammPBox). Control ids are the
// settings' own (612 to 643, 832 to 835, 924, 944, 948); see lamm/lamm_settings.h.
extern const TDialogDef DIALOG_631;

// Dialogs 942 (planning tool) and 926 (analysis modes): "Parameters For Optimizing Time To Equilibrium"
// (TimeToEQPBox, planning/kiva_dialog.h). The same controls in both; check 640 means "load new initial
// speedsteps" in 942 and "just run a rotor speed params file" in 926.
extern const TDialogDef DIALOG_942;
extern const TDialogDef DIALOG_926;
extern const TDialogDef DIALOG_916; // fluorescence tools

// Dialog 776: "Generate Prior Probability From Peaks" (TMCDPriorParamsBox, distributions/commands/prior_commands.h): file name
// 777, peak checks 778-787, locations 788-797, widths 798-807, amplitudes 808-817, "Use Prior" 818, sources
// 819 (file), 820 (peaks typed in), 823 (peaks of the distribution), "Load New Prior File" 821, "GJT file" 822.
extern const TDialogDef DIALOG_776;

// Dialog 866: "Inhomogeneous Solvent Parameters" (TMCDDensgradParamsBox,
// lamm_variants/commands/densgrad_dialog.h), controls 838 to 865.
extern const TDialogDef DIALOG_866;

// Dialogs 572 (components by D) and 575 (by buoyant molar mass): "Buffer Mismatch" (TBufferSedBox,
// lamm_variants/commands/buffer_sed_dialog.h), controls 553 to 571.
extern const TDialogDef DIALOG_572;
extern const TDialogDef DIALOG_575;

// Dialogs 1086 (at most 4 rows), 1097 (5 or 6 rows) and 1096 (7 or more rows): the frames of the matrix
// entry dialog (app/matrix_box.h), OK and Cancel only; the cells are added by the dialog.
extern const TDialogDef DIALOG_1086;
extern const TDialogDef DIALOG_1097;
extern const TDialogDef DIALOG_1096;

// Dialogs of the model parameters (TParamsBox, app/params_box.h): 47 resources over one set of 55
// controls, 401 to 455 (edits 405-407, 412-414, 419-421, 426-428, 433, 435, 437-440 and 443; the others
// check boxes). Each resource lists the controls it shows with their labels (kStyleDisabled where shown
// greyed); all others are hidden and disabled. An edit's label is a static text with id ParamsLabelId.
struct TParamsControlDef {
    int nId;
    const char* pszLabel; // check box text, or the static label of an edit ("" none)
    unsigned fStyle;      // 0 or kStyleDisabled
};
struct TParamsBoxDef {
    int nId;
    const char* pszCaption;
    std::span<const TParamsControlDef> controls;
};
constexpr int kParamsMofsText = 460; // 588: the static text that names the M(s) table file
constexpr int ParamsLabelId(int nEditId) {
    return nEditId + 1000;
}
std::span<const TParamsBoxDef> ParamsBoxResources();
bool ParamsBoxControlIsEdit(int nId);
// The controls of a resource laid out in dialog units, with the client size it needs.
std::vector<TControlDef> ParamsBoxLayout(const TParamsBoxDef& def, int& nWidth, int& nHeight);
// The dialog of a resource id (built on first use, kept for the run); null for an unknown id.
const TDialogDef* ParamsBoxDialog(int nId);
