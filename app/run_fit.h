// Run and Fit: the bridges from the window to the engine of the current model (fitting/model_flags.h), the
// gradient check before them and the residual wizard after them.
#pragma once

class TXLAWindow;

// The option "Flag Too Strong Gradients": Run and Fit first check every scan against fMaxGradient.
extern char bFlagTooStrongGradients; // (0)
extern float fMaxGradient;           // largest rise allowed, signal per cm (500)

// Runs the current model as the Run command does (the reloads call it).
void RunCurrentModel(TXLAWindow* pWindow);

// True when no scan rises by more than fMaxGradient over four successive slopes inside the fit window
// (fluorescence data and incomplete limits pass); otherwise reports the first violation ("ERROR") and
// returns false.
bool CheckGradients(TXLAWindow* pWindow);

// Comments on the residuals and on the parameters at their limits after a Run or Fit, one "Help Wizard" box
// per hint; silent in the equilibrium test, during a real-time update, with light-scattering data, during a
// Monte Carlo analysis and in a quiet batch.
void CheckResidualsWizard(TXLAWindow* pWindow);
