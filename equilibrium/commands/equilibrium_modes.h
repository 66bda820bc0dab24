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
// c(M) smoothing of the transforms: asks the molar-mass range (while bAskCMMassRange is set) and the baseline
// treatment, leaves the display, runs (one scan) or fits with the bottom floated (several scans) the continuous
// c(M) model with second-derivative regularization at confidence 1.01, then restarts the display with c(M)
// smoothing on.
void StartCMSmoothing(TXLAWindow* pWindow);
