// Menu items that depend on the loaded data.
#pragma once

class TXLAWindow;

extern bool bEquilibriumCopyItemsShown;  // the three equilibrium copy items were inserted
extern bool bVodAduduItemShown;          // the fluorescence item "VodAdudu" is in the menu

// Nothing while no scans are loaded. Fluorescence data: inserts "VodAdudu" (915) before item 552 once;
// other data: removes it again. Then enables item 231 for intensity data (greys it otherwise) and enables
// items 226 and 236. Called by every loader after a load.
void UpdateMenusForDataKind(TXLAWindow* pWindow);

// Inserts "Copy Ln(c) Data" (918), "Copy M* Data" (919) and "Copy Mavg Data" (920) before item 896,
// except in the M* build; the flag records whether all three went in.
void InsertEquilibriumCopyItems(TXLAWindow* pWindow);
// Removes the three items again when they were inserted (not in the M* build).
void RemoveEquilibriumCopyItems(TXLAWindow* pWindow);
