/*
 * Adjusts the menu to the loaded data by inserting, deleting, enabling and greying items.
 * UpdateMenusForDataKind handles the fluorescence item, the other two functions the equilibrium
 * copy items. One flag per group carries the outcome of the insertion to the later deletion.
 * Inserting the copy items does not consult their flag, so a removal must come between two
 * insertions.
 */
#include "app/menu_state.h"

#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "data/scan_set.h"
#include "data/scan_file.h"

bool bEquilibriumCopyItemsShown = false;
bool bVodAduduItemShown = false;

void UpdateMenusForDataKind(TXLAWindow* pWindow)
{
    if (nScans == 0) return;
    if (bFluorescenceData) {
        if (!bVodAduduItemShown) {
            // The flag takes the insertion's result, so a failed one is tried again at the next
            // call.
            bVodAduduItemShown = pWindow->InsertMenuItemBefore(CM_FLUORESCENCE_ANCHOR, CM_VODADUDU, "VodAdudu");
            pWindow->Invalidate();
        }
    } else if (bVodAduduItemShown) {
        if (pWindow->DeleteMenuItem(CM_VODADUDU)) bVodAduduItemShown = false;
        pWindow->Invalidate();
    }
    pWindow->EnableMenuItem(CM_SAVE_INTENSITY_AS_ABSORBANCE, bIntensityData != 0);
    pWindow->EnableMenuItem(CM_ADD_MORE_FILES, true);
    pWindow->EnableMenuItem(CM_ITEM_236, true);
}

void InsertEquilibriumCopyItems(TXLAWindow* pWindow)
{
    if (iMStarMenu) return;
    // Each result has its own variable so that all three calls run; joined directly by &&, one
    // failure would skip the rest.
    const bool bInserted918 =
        pWindow->InsertMenuItemBefore(CM_EQUILIBRIUM_COPY_ANCHOR, CM_COPY_LN_C_DATA, "Copy Ln(c) Data");
    const bool bInserted919 =
        pWindow->InsertMenuItemBefore(CM_EQUILIBRIUM_COPY_ANCHOR, CM_COPY_M_STAR_DATA, "Copy M* Data");
    const bool bInserted920 =
        pWindow->InsertMenuItemBefore(CM_EQUILIBRIUM_COPY_ANCHOR, CM_COPY_MAVG_DATA, "Copy Mavg Data");
    bEquilibriumCopyItemsShown = bInserted918 && bInserted919 && bInserted920;
    if (bEquilibriumCopyItemsShown) pWindow->Invalidate();
}

void RemoveEquilibriumCopyItems(TXLAWindow* pWindow)
{
    if (iMStarMenu || !bEquilibriumCopyItemsShown) return;
    const bool bDeleted918 = pWindow->DeleteMenuItem(CM_COPY_LN_C_DATA);
    const bool bDeleted919 = pWindow->DeleteMenuItem(CM_COPY_M_STAR_DATA);
    const bool bDeleted920 = pWindow->DeleteMenuItem(CM_COPY_MAVG_DATA);
    if (bDeleted918 && bDeleted919 && bDeleted920) bEquilibriumCopyItemsShown = false;
    pWindow->Invalidate();
}
