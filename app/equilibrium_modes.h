// Opening and leaving the equilibrium displays of the main window.
#pragma once

class TXLAWindow;

// The approach-to-equilibrium test ends: bEqTestMode cleared, repaint.
void LeaveEquilibriumTestMode(TXLAWindow* pWindow);
// The equilibrium transform display (command 896): its four plots and buttons, first computation, repaint.
void StartMStarTransform(TXLAWindow* pWindow);
// Leaving the transform display by Esc: plots and buttons deleted, the data panel given back, pending range
// selections cleared, arrow cursor, repaint.
void LeaveMStarDisplay(TXLAWindow* pWindow);
// The same when the model changes; also takes the equilibrium copy items out of the menu.
void LeaveLnCDisplay(TXLAWindow* pWindow);
