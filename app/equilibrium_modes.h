// Leaving the equilibrium displays when the model changes. While no equilibrium plot exists (the analyses
// of the equilibrium folder are not built in yet) leaving clears the mode's flags, restores the arrow
// cursor and repaints.
#pragma once

class TXLAWindow;

// The approach-to-equilibrium test ends: bEqTestMode cleared, repaint.
void LeaveEquilibriumTestMode(TXLAWindow* pWindow);
// The ln c transform display closes: bEqTransformActive cleared, arrow cursor, repaint.
void LeaveLnCDisplay(TXLAWindow* pWindow);
