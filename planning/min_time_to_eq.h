// Minimum time to equilibrium, the analysis program's way into the planning engine (command 874): a
// constant-speed reference, an optimised speed-step plan for the same cell and species, their result files
// and the auxiliary plot with an inset of the radial difference to equilibrium.
#pragma once

class TXLAWindow;

extern bool bKivaParamsSaved; // the default planning parameter file was saved by command 874 (false)

// The engine: simulates the constant-speed reference for fMaxSimTimeHours, optimises the plan (or runs the
// given speed file), writes the result files into the folder of szMinTimeResultsPath and builds the auxiliary
// plot (pAuxPlot) with its inset (pKivaRadialPlot). Returns the reference's time to equilibrium in hours, 0
// when stopped (a species distribution, Cancel at the method questions), -1 when the reference failed
// (nothing written or plotted).
float CalculateMinimumTimeToEq(TXLAWindow* window);

// Test seam: when installed, replaces the two simplex passes of each optimisation repeat (1-based); it may
// set pfBestStepParams and fBestTimeToEq as a pass would. Returns the previous hook.
typedef void (*MinTimeRepeatHook)(TXLAWindow* window, int repeat);
MinTimeRepeatHook SetMinTimeRepeatHook(MinTimeRepeatHook hook);
