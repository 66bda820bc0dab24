// Menus of the four user-interface modes.
//
// The planning tool's menu is complete. The analysis menus hold only the items that every mode shares
// (About, Exit) until the analysis commands are added.
#include "resources/resources.h"

namespace {

const TMenuItemDef kKivaItems[] = {
    MenuPopup("&File"),
        MenuItem("load rotor speed profile \t^L", CM_LOAD_ROTOR_SPEED_PROFILE),
        MenuItem("load parameter file ", CM_LOAD_PARAMETER_FILE),
        MenuSeparator(),
        MenuItem("save results files", CM_SAVE_RESULTS_FILES),
        MenuItem("save parameter files", CM_SAVE_PARAMETER_FILES),
        MenuSeparator(),
        MenuItem("convert speed file <-> EQU methods file", CM_CONVERT_SPEED_FILE),
    MenuEnd(),
    MenuItem("&Copy", CM_COPY_SCREENSHOT),
    MenuItem("&Parameters", CM_KIVA_PARAMETERS),
    MenuPopup("&Run"),
        MenuItem("&Run speed profile ^R", CM_RUN_SPEED_PROFILE),
        MenuItem("&Run constant speed", CM_RUN_CONSTANT_SPEED),
    MenuEnd(),
    MenuItem("&Optimize", CM_OPTIMIZE_SPEED_PROFILE),
    MenuPopup("Options"),
        MenuItem("Simplex Algorithm", CM_SIMPLEX_ALGORITHM),
        MenuItem("Simulated Annealing", CM_SIMULATED_ANNEALING),
    MenuEnd(),
    MenuPopup("Plot"),
        MenuItem("WEXAL simulated approach to SE scans \t^G", CM_WEXAL_SIMULATED_SCANS),
    MenuEnd(),
    MenuItem("About", CM_ABOUT),
    MenuItem("Exit", CM_EXIT),
};

// The analysis menus grow with their commands; for now each has the help items and the shared items.
const TMenuItemDef kAnalysisItems[] = {
    MenuPopup("Data"),
        MenuItem("Restore Time and w^2t Entries", CM_RESTORE_TIME_AND_W2T),
    MenuEnd(),
    MenuPopup("Help"),
        MenuItem("&How to Get Help", CM_HOW_TO_GET_HELP),
        MenuItem("Keyboard Shortcuts", CM_KEYBOARD_SHORTCUTS),
        MenuItem("Diagnostics Output to Files", CM_DIAGNOSTICS_OUTPUT),
    MenuEnd(),
    MenuItem("About", CM_ABOUT),
    MenuItem("Exit", CM_EXIT),
};

} // namespace

const TMenuDef MENU_KIVA{"MENU_KIVA", kKivaItems};
const TMenuDef MENU_1{"MENU_1", kAnalysisItems};
const TMenuDef MENU_MSTAR{"MENU_MSTAR", kAnalysisItems};
const TMenuDef MENU_LSGRAMP{"MENU_LSGRAMP", kAnalysisItems};
