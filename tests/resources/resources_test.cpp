// Structure of the menu and accelerator tables: every popup closed, every accelerator reaching an item
// of its menu, no key bound twice, and the planning tool's keys as its users know them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "resources/resources.h"
#include "tolvex_config.h"

namespace {

// Collects the command ids of a menu's Item entries, so that tests can ask whether a command is
// present. A set merges duplicates: a command listed twice looks the same as one listed once, so
// tests that care about "exactly once" count entries themselves.
std::set<int> CommandIds(const TMenuDef& menu)
{
    std::set<int> ids;
    // Popup, End and Separator entries share the same flat list and carry no command, so they are
    // filtered out by kind.
    for (const TMenuItemDef& item : menu.items)
        if (item.kind == TMenuItemKind::Item) ids.insert(item.nCommandId);
    return ids;
}

// A command item with the popups it sits in, joined by '/' ("Options/Fitting Options").
struct TPlacedItem {
    // The command id is not a unique key here: an id that stands twice in a menu yields two
    // TPlacedItem values, which lets the callers detect the duplicate.
    int nId;
    std::string sPath;
    std::string sText;
};

// Rebuilds the nesting of a flat menu table in one pass: a Popup entry opens a level, End closes
// it, and an Item takes the path of the levels open at that moment. The result keeps table order.
// Popup and Item entries need a non-null pszText, because a std::string is built from it.
std::vector<TPlacedItem> PlacedItems(const TMenuDef& menu)
{
    std::vector<TPlacedItem> placed;
    // Used as a stack of the open popups, outermost first. After "Options" and then "Fitting
    // Options" it holds both, giving "Options/Fitting Options"; one End later an item gets just
    // "Options".
    std::vector<std::string> popups;
    for (const TMenuItemDef& item : menu.items) {
        if (item.kind == TMenuItemKind::Popup) popups.push_back(item.pszText);
        // pop_back on an empty vector is undefined behaviour, so a surplus End is ignored here.
        // The balance of Popup and End is checked by PopupsAreBalancedAndItemsHaveTextAndId, not
        // by this helper.
        if (item.kind == TMenuItemKind::End && !popups.empty()) popups.pop_back();
        if (item.kind != TMenuItemKind::Item) continue;
        std::string path;
        // The slash goes in front of every name but the first, so a path has none at either end.
        // With no popup open the loop does not run and the path stays empty.
        for (const std::string& popup : popups) path += (path.empty() ? "" : "/") + popup;
        placed.push_back({item.nCommandId, path, item.pszText});
    }
    return placed;
}

} // namespace

// Walks each flat table with a depth counter, +1 for Popup and -1 for End. The other menu tests
// rely on this structure when they derive paths or look at neighbouring entries.
TEST(MenuTables, PopupsAreBalancedAndItemsHaveTextAndId)
{
    for (const TMenuDef* menu : {&MENU_KIVA, &MENU_1, &MENU_MSTAR, &MENU_LSGRAMP}) {
        int nDepth = 0;
        for (const TMenuItemDef& item : menu->items) {
            switch (item.kind) {
            case TMenuItemKind::Popup: ++nDepth; break;
            case TMenuItemKind::End: --nDepth; break;
            case TMenuItemKind::Item:
                // A wrong id lets the walk go on and report further entries, whereas a missing
                // text ends the whole test, later menus included.
                EXPECT_GT(item.nCommandId, 0) << menu->pszName;
                ASSERT_NE(item.pszText, nullptr) << menu->pszName;
                break;
            case TMenuItemKind::Separator: break;
            }
            // Checked after every entry, because the final sum alone misses a wrong order: End
            // followed by Popup adds up to 0, but reaches -1 at its first entry.
            ASSERT_GE(nDepth, 0) << menu->pszName << ": End without Popup";
        }
        // A positive value counts the popups that were never closed.
        EXPECT_EQ(nDepth, 0) << menu->pszName << ": popup left open";
        // Every mode can leave the program and show the disclaimer.
        EXPECT_TRUE(CommandIds(*menu).count(CM_EXIT)) << menu->pszName;
        EXPECT_TRUE(CommandIds(*menu).count(CM_ABOUT)) << menu->pszName;
    }
}

// Compares the planning menu with a fixed list as a whole: a command added to or removed from
// MENU_KIVA needs the same change in kExpected. The order of the entries is not compared.
TEST(MenuTables, PlanningMenuHoldsEveryPlanningCommandOnce)
{
    const int kExpected[] = {929, 940, 936, 941, 928, 646, 933, 934, 938, 932, 826, 825, 935, 221, 230};
    // A multiset keeps duplicates, unlike CommandIds, so a repeated command shows up both in the
    // size and in its own count.
    std::multiset<int> ids;
    for (const TMenuItemDef& item : MENU_KIVA.items)
        if (item.kind == TMenuItemKind::Item) ids.insert(item.nCommandId);
    // Size and counts work together: with 15 distinct ids expected, 15 items found and each
    // expected id present once, there is no room for an unlisted command.
    EXPECT_EQ(ids.size(), std::size(kExpected));
    for (int nId : kExpected) EXPECT_EQ(ids.count(nId), 1u) << "command " << nId;
}

// Checks both tables for double bindings, then compares the whole of ACCEL_939 with the planning
// keys and follows each key to an item of MENU_KIVA.
TEST(AcceleratorTables, KeysAreUniqueAndPlanningKeysReachTheirMenuItems)
{
    for (const TAccelTableDef* table : {&ACCEL_303, &ACCEL_939}) {
        // Created anew for each table, so the same key may be bound in both tables. Within one
        // table the pair of key and modifiers must be unique; one letter with two different
        // modifiers is allowed.
        std::set<std::pair<unsigned, unsigned>> keys;
        // insert reports false in second when the pair is already there, which marks the later of
        // two equal bindings.
        for (const TAccelDef& a : table->entries)
            EXPECT_TRUE(keys.insert({a.nKey, a.fModifiers}).second) << "table " << table->nId << " key " << a.nKey;
    }
    // Pins the table's length, so an entry added or lost by accident is noticed; a deliberate
    // change has to update this number.
    EXPECT_EQ(ACCEL_303.entries.size(), 22u);

    // Letters are given in upper case, and each must match an entry's nKey exactly.
    const std::pair<unsigned, int> kPlanningKeys[] = {{'C', 646}, {'G', 935}, {'L', 929}, {'O', 932},
                                                      {'P', 933}, {'R', 934}, {'S', 936}};
    // Equal length, together with the uniqueness check above and the search below, means that
    // ACCEL_939 holds these seven bindings and no others.
    ASSERT_EQ(ACCEL_939.entries.size(), std::size(kPlanningKeys));
    const std::set<int> kivaIds = CommandIds(MENU_KIVA);
    for (const auto& [nKey, nCommand] : kPlanningKeys) {
        bool bFound = false;
        // The modifiers are compared for equality, not tested as a bit, so a binding that adds
        // another modifier to Ctrl does not count as the planning key.
        for (const TAccelDef& a : ACCEL_939.entries)
            if (a.nKey == nKey && a.fModifiers == kModControl) {
                EXPECT_EQ(a.nCommandId, nCommand) << "Ctrl+" << char(nKey);
                bFound = true;
            }
        EXPECT_TRUE(bFound) << "Ctrl+" << char(nKey);
        // Asks for the command in the menu as well, since a binding can match the list and still
        // name a command the menu lacks. For example, Ctrl+G must give 935, and 935 must be an
        // item of MENU_KIVA.
        EXPECT_TRUE(kivaIds.count(nCommand)) << "Ctrl+" << char(nKey) << " reaches no item of MENU_KIVA";
    }
}

TEST(DisclaimerDialog, OffersAgreeAndDontAgreeAndNamesTheVersion)
{
    EXPECT_EQ(DIALOG_302.nId, 302);
    // These start empty, so a control missing from the dialog fails the comparisons below without
    // a separate check.
    std::string agree, dontAgree, version;
    for (const TControlDef& c : DIALOG_302.controls) {
        if (c.nId == kIdOk) agree = c.pszText;
        if (c.nId == kIdCancel) dontAgree = c.pszText;
        if (c.nId == IDC_DISCLAIMER_VERSION) version = c.pszText;
    }
    EXPECT_EQ(agree, "agree");
    EXPECT_EQ(dontAgree, "don't agree");
    // Only parts of the text are required, so the wording around the name and the version may
    // change, while the button texts above must match to the letter.
    EXPECT_NE(version.find("Tolvex"), std::string::npos);
    EXPECT_NE(version.find(TOLVEX_VERSION), std::string::npos);
}

// The preference, settings, fitting-option, copy and conversion items of the analysis menus: where each
// sits, with which text, and in which of the three menus (full, equilibrium M*, ls-g*(s)).
TEST(MenuTables, AnalysisMenusPlaceEachItemOnceWithItsText)
{
    // One row per command: its path and text, then a flag for each menu that should hold it. Row
    // 592 (true, false, false) demands one item in MENU_1 and none in the other two. Texts are
    // compared character by character, including tabs, '&' and trailing spaces. Rows with three
    // false flags assert absence, so their path and text stay empty.
    const struct {
        int nId;
        const char* pszPath;
        const char* pszText;
        bool bFull, bMStar, bLsgRamp;
    } kItems[] = {
        {646, "Copy", "Copy Screenshot \t^C", true, true, true},
        {826, "Options/Fitting Options", "Simplex Algorithm", true, true, true},
        {825, "Options/Fitting Options", "Simulated Annealing", true, true, false},
        {824, "Options/Fitting Options", "Marquardt Levenberg", true, true, true},
        {592, "Options/Fitting Options", "Change Fit Updating Preferences", true, false, false},
        {611, "Options/Fitting Options", "Lamm Equation Parameters", true, true, true},
        {594, "Options/Preferences", "Sound", true, true, true},
        {609, "Options/Preferences", "scan color temperature from time", true, true, true},
        {648, "Options/Preferences", "compute with multiple threads", true, true, true},
        {829, "Options/Preferences", "suppress baseline correlation in Max Ent", true, true, true},
        {894, "Options/Preferences", "always load intensity autocorrelation g(2)-1", true, true, true},
        {898, "Options/Preferences", "toggle intensity <-> field autocorrelation fct", true, true, true},
        {902, "Options/Preferences", "check recorded elapsed time against file timestamp", true, true, true},
        {952, "Options/Preferences", "Error Propagation of Residuals to sw", true, true, true},
        {289, "Options/Preferences", "Save Intensity as 2 Pseudo Absorbance data sets", true, true, true},
        {542, "Options", "Inhomogeneous Solvent\talt-I", true, true, true},
        {928, "Options", "Convert speedsteps.txt And speedssteps.EQU", true, false, false},
        {610, "Help", "Info and Wizard Messages", true, true, true},
        {268, "Help", "&How to Get Help", true, true, true},
        {869, "Help", "Keyboard Shortcuts", true, true, true},
        {867, "Help", "Diagnostics Output to Files", true, true, true},
        {597, "", "", false, false, false},  // the hidden sound command stays out of every menu
        // continuous, ls-g*(s), light-scattering and boundary models; 278, 521, 284 and 523 are in no menu
        {235, "Model", "Continuous c(M) Distribution", true, true, false},
        {275, "Model", "Continuous c(s) Distribution", true, false, false},
        {277, "Model", "c(M) with invariant D ", true, false, false},
        {279, "Model", "c(M) with prior knowledge vbar(M)", true, false, false},
        {887, "Model", "f(M) vs M (with scaling law)", true, false, false},
        {585, "Model", "Nonideal c(s)", true, false, false},
        {587, "Model", "Continuous c(s) with M(s) table", true, false, false},
        {531, "Model", "Continuous c(s) with 1 discrete component", true, false, false},
        {514, "Model", "Continuous c(s) Conformational Change Model", true, false, false},
        {548, "Model", "Continuous c(s) with bimodal f/f0", true, false, false},
        {870, "Model", "Continuous c(s) with bimodal f/f0 and 1 discrete component", true, false, false},
        {602, "Model", "Continuous c(s) with fix f/f0 and floating vbar", true, false, false},
        {872, "Model", "Continuous c(s) with general scaling law", true, false, false},
        {603, "Model", "Continuous c(s) for wormlike chain", true, false, false},
        {526, "Model", "Continuous c(s) with invariant D", true, false, false},
        {595, "Model", "Continuous c(s,ff0)", true, false, false},
        {598, "Model", "Continuous c(s,ff0) with 1 discrete component", true, false, false},
        {511, "Model", "Analytical Zone Centrifugation c(s)", true, false, false},
        {513, "Model", "Electrophoresis: c(v) distribution with constant D", true, false, false},
        {288, "Model", "ls-g*(s)", true, false, true},
        {539, "Model", "ls-g*(s) with 1 discrete Lamm Eq. component", true, false, true},
        {950, "Model", "hybrid c(s)/ls-g*(s)", true, false, true},
        {510, "Model", "Analytical Zone Centrifugation ls-g*(s)", true, false, false},
        {501, "Model", "Electrophoresis: ls-g*(v)", true, false, false},
        {536, "Model", "discrete Stokes Radii", true, false, false},
        {890, "Model", "cumulant analysis", true, false, false},
        {503, "Model", "DLS: Continuous I(Rh)-Distribution", true, false, false},
        {502, "Model", "DLS: Continuous I(D)-Distribution", true, false, false},
        {522, "Model", "Continuous I(Rh,t)-Time-Course", true, false, false},
        {292, "Model", "van Holde - Weischet transform", true, false, false},
        {293, "Model", "extrapolate area fractions of ls-g*(s) vs 1/sqrt(time)", true, false, false},
        {278, "", "", false, false, false},
        {521, "", "", false, false, false},
        {284, "", "", false, false, false},
        {523, "", "", false, false, false},
    };
    for (const TMenuDef* menu : {&MENU_1, &MENU_MSTAR, &MENU_LSGRAMP}) {
        const std::vector<TPlacedItem> placed = PlacedItems(*menu);
        for (const auto& expected : kItems) {
            // Picks the flag by the menu's address. The last branch takes whatever is neither
            // MENU_1 nor MENU_MSTAR, so a menu added to the loop would silently be judged by
            // bLsgRamp.
            const bool bIn = menu == &MENU_1 ? expected.bFull : menu == &MENU_MSTAR ? expected.bMStar
                                                                                     : expected.bLsgRamp;
            int nFound = 0;
            // The search does not stop at the first hit, so a second copy of a command is counted
            // and its place and text are checked too.
            for (const TPlacedItem& item : placed) {
                if (item.nId != expected.nId) continue;
                ++nFound;
                EXPECT_EQ(item.sPath, expected.pszPath) << menu->pszName << " " << expected.nId;
                EXPECT_EQ(item.sText, expected.pszText) << menu->pszName << " " << expected.nId;
            }
            // Catches a missing item (0 instead of 1), a duplicate (2 instead of 1) and an item in
            // a menu that should not have it (1 instead of 0). Menu items without a row in kItems
            // are not looked at.
            EXPECT_EQ(nFound, bIn ? 1 : 0) << menu->pszName << " " << expected.nId;
        }
    }
}

// The equilibrium and ls-g*(s) menus leave items of the full menu out; no popup may be left empty and no
// separator may stand at either end of a popup.
TEST(MenuTables, NoPopupIsEmptyAndNoSeparatorEndsAPopup)
{
    for (const TMenuDef* menu : {&MENU_KIVA, &MENU_1, &MENU_MSTAR, &MENU_LSGRAMP}) {
        // Starts at 1 because each step compares an entry with the one before it; a table with
        // fewer than two entries is passed over.
        for (size_t i = 1; i < menu->items.size(); ++i) {
            const TMenuItemKind before = menu->items[i - 1].kind, kind = menu->items[i].kind;
            // In the flat table an empty popup is a Popup directly followed by its End. A popup
            // holding nothing but a separator is caught by the two checks below instead, once at
            // each end.
            EXPECT_FALSE(before == TMenuItemKind::Popup && kind == TMenuItemKind::End)
                << menu->pszName << ": empty popup " << menu->items[i - 1].pszText;
            EXPECT_FALSE(before == TMenuItemKind::Separator && kind == TMenuItemKind::End)
                << menu->pszName << ": separator at the end of a popup, item " << i;
            EXPECT_FALSE(before == TMenuItemKind::Popup && kind == TMenuItemKind::Separator)
                << menu->pszName << ": separator at the start of a popup, item " << i;
        }
    }
}

// The distribution options and the special options: their popups, texts and menus; the simplex settings and
// the contour maps are in no menu.
TEST(MenuTables, DistributionAndSpecialOptionsSitInTheirPopups)
{
    // Flags can form any combination: 828 (true, false, true) belongs in MENU_1 and MENU_LSGRAMP
    // but not in MENU_MSTAR. Moving an item to another popup means changing its path here, even if
    // its command and text stay the same.
    const struct {
        int nId;
        const char* pszPath;
        const char* pszText;
        bool bFull, bMStar, bLsgRamp;
    } kItems[] = {
        {294, "Options/Size-Distribution Options", "Regularization by 2nd derivative", true, true, true},
        {295, "Options/Size-Distribution Options", "Regularization by Max Ent", true, true, true},
        {642, "Options/Size-Distribution Options", "Show both regularizations", true, true, true},
        {836, "Options/Size-Distribution Options", "transform s-distribution to s20w-distribution", true, true, true},
        {525, "Options/Size-Distribution Options", "transform s-distribution to r-distribution", true, true, true},
        {271, "Options/Size-Distribution Options", "Save Continuous Distribution", true, true, true},
        {529, "Options/Size-Distribution Options", "Use Prior Probabilities\t^W", true, true, true},
        {633, "Options/Size-Distribution Options", "Prior Knowledge of Discrete Species \t^X", true, true, true},
        {456, "Options/Size-Distribution Options", "integrate distribution \t^I", true, true, true},
        {644, "Options/Size-Distribution Options", "use c(s) integration ranges from file", true, true, true},
        {457, "Options/Size-Distribution Options", "Rescale Distribution Plot", true, true, true},
        {458, "Options/Size-Distribution Options", "Fullscale Distribution Plot", true, true, true},
        {460, "Options/Size-Distribution Options", "transfrom differential to integral distribution", true, true,
         true},
        {589, "Options/Size-Distribution Options", "transform c(s) to c(M)", true, true, true},
        {608, "Display", "Show Peak Mw in c(s) \t^M", true, true, true},
        {266, "Options/Special", "Fit &Time Dependent s,M (e.g. in Archibald analysis)", true, true, true},
        {218, "Options/Special", "Set &v*rho", true, true, false},
        {590, "Options/Loading Options", "set radial resolution", true, true, false},
        {828, "Options/Loading Options", "Change Cell (Same Selection)", true, false, true},
        {591, "Options/Loading Options", "Exclude Worst Scan", true, true, false},
        {868, "Options/Loading Options", "Flag Too Strong Gradients", true, true, false},
        {247, "Options/Loading Options", "Don't Load Spikes", true, true, false},
        {219, "Options/Loading Options", "Set &Polynom Order for Initial Data", true, false, false},
        {220, "Options/Loading Options", "Eliminate Interference Offset", true, true, false},
        {255, "Options/Special", "&Fit t0 of sedimentation", true, false, false},
        {256, "Options/Special", "&Sedimentation Time Offset", true, false, false},
        {224, "", "", false, false, false},
        {241, "", "", false, false, false},
        {245, "", "", false, false, false},
        {244, "", "", false, false, false},
    };
    // MENU_KIVA is not visited, as the rows carry no flag for it.
    for (const TMenuDef* menu : {&MENU_1, &MENU_MSTAR, &MENU_LSGRAMP}) {
        const std::vector<TPlacedItem> placed = PlacedItems(*menu);
        for (const auto& expected : kItems) {
            const bool bIn = menu == &MENU_1 ? expected.bFull : menu == &MENU_MSTAR ? expected.bMStar
                                                                                     : expected.bLsgRamp;
            // Reset for every pair of menu and row, so each count stands for one command in one
            // menu.
            int nFound = 0;
            for (const TPlacedItem& item : placed) {
                if (item.nId != expected.nId) continue;
                ++nFound;
                EXPECT_EQ(item.sPath, expected.pszPath) << menu->pszName << " " << expected.nId;
                EXPECT_EQ(item.sText, expected.pszText) << menu->pszName << " " << expected.nId;
            }
            EXPECT_EQ(nFound, bIn ? 1 : 0) << menu->pszName << " " << expected.nId;
        }
    }
}
