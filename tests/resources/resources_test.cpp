// Structure of the menu and accelerator tables: every popup closed, every accelerator reaching an item
// of its menu, no key bound twice, and the planning tool's keys as its users know them.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "resources/resources.h"
#include "tolvex_config.h"

namespace {

std::set<int> CommandIds(const TMenuDef& menu)
{
    std::set<int> ids;
    for (const TMenuItemDef& item : menu.items)
        if (item.kind == TMenuItemKind::Item) ids.insert(item.nCommandId);
    return ids;
}

} // namespace

TEST(MenuTables, PopupsAreBalancedAndItemsHaveTextAndId)
{
    for (const TMenuDef* menu : {&MENU_KIVA, &MENU_1, &MENU_MSTAR, &MENU_LSGRAMP}) {
        int nDepth = 0;
        for (const TMenuItemDef& item : menu->items) {
            switch (item.kind) {
            case TMenuItemKind::Popup: ++nDepth; break;
            case TMenuItemKind::End: --nDepth; break;
            case TMenuItemKind::Item:
                EXPECT_GT(item.nCommandId, 0) << menu->pszName;
                ASSERT_NE(item.pszText, nullptr) << menu->pszName;
                break;
            case TMenuItemKind::Separator: break;
            }
            ASSERT_GE(nDepth, 0) << menu->pszName << ": End without Popup";
        }
        EXPECT_EQ(nDepth, 0) << menu->pszName << ": popup left open";
        // Every mode can leave the program and show the disclaimer.
        EXPECT_TRUE(CommandIds(*menu).count(CM_EXIT)) << menu->pszName;
        EXPECT_TRUE(CommandIds(*menu).count(CM_ABOUT)) << menu->pszName;
    }
}

TEST(MenuTables, PlanningMenuHoldsEveryPlanningCommandOnce)
{
    const int kExpected[] = {929, 940, 936, 941, 928, 646, 933, 934, 938, 932, 826, 825, 935, 221, 230};
    std::multiset<int> ids;
    for (const TMenuItemDef& item : MENU_KIVA.items)
        if (item.kind == TMenuItemKind::Item) ids.insert(item.nCommandId);
    EXPECT_EQ(ids.size(), std::size(kExpected));
    for (int nId : kExpected) EXPECT_EQ(ids.count(nId), 1u) << "command " << nId;
}

TEST(AcceleratorTables, KeysAreUniqueAndPlanningKeysReachTheirMenuItems)
{
    for (const TAccelTableDef* table : {&ACCEL_303, &ACCEL_939}) {
        std::set<std::pair<unsigned, unsigned>> keys;
        for (const TAccelDef& a : table->entries)
            EXPECT_TRUE(keys.insert({a.nKey, a.fModifiers}).second) << "table " << table->nId << " key " << a.nKey;
    }
    EXPECT_EQ(ACCEL_303.entries.size(), 22u);

    const std::pair<unsigned, int> kPlanningKeys[] = {{'C', 646}, {'G', 935}, {'L', 929}, {'O', 932},
                                                      {'P', 933}, {'R', 934}, {'S', 936}};
    ASSERT_EQ(ACCEL_939.entries.size(), std::size(kPlanningKeys));
    const std::set<int> kivaIds = CommandIds(MENU_KIVA);
    for (const auto& [nKey, nCommand] : kPlanningKeys) {
        bool bFound = false;
        for (const TAccelDef& a : ACCEL_939.entries)
            if (a.nKey == nKey && a.fModifiers == kModControl) {
                EXPECT_EQ(a.nCommandId, nCommand) << "Ctrl+" << char(nKey);
                bFound = true;
            }
        EXPECT_TRUE(bFound) << "Ctrl+" << char(nKey);
        EXPECT_TRUE(kivaIds.count(nCommand)) << "Ctrl+" << char(nKey) << " reaches no item of MENU_KIVA";
    }
}

TEST(DisclaimerDialog, OffersAgreeAndDontAgreeAndNamesTheVersion)
{
    EXPECT_EQ(DIALOG_302.nId, 302);
    std::string agree, dontAgree, version;
    for (const TControlDef& c : DIALOG_302.controls) {
        if (c.nId == kIdOk) agree = c.pszText;
        if (c.nId == kIdCancel) dontAgree = c.pszText;
        if (c.nId == IDC_DISCLAIMER_VERSION) version = c.pszText;
    }
    EXPECT_EQ(agree, "agree");
    EXPECT_EQ(dontAgree, "don't agree");
    EXPECT_NE(version.find("Tolvex"), std::string::npos);
    EXPECT_NE(version.find(TOLVEX_VERSION), std::string::npos);
}
