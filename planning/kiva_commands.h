// The two steps that the planning tool's run commands (run speed profile, run constant speed, optimize)
// share. Both run on the user-interface thread; window is the main window (not owned) that owns their boxes.
#pragma once

class TXLAWindow;

// Makes the planning parameters ready for a run: copies the history profile (slot 6, run for slot 5 s) into
// pAppEqSimTool or, when none is loaded, switches the history off with a message; sets fMaxSimTimeHours
// to 1.5 times the closed-form time to equilibrium of the slower species taking part (asked for a species
// distribution); stores the species in slots 14 to 17 and slot 2 (SetPlanningSpecies); and makes sure that a
// result folder exists. False when the run cannot go on: the time question was cancelled, a species
// distribution (not implemented), or parameters from which no time to equilibrium can be estimated (a message
// says so).
bool PrepareKivaRun(TXLAWindow* window);

// Replaces pAppEqSimConstSpeed by a simulation at the final speed without steps from the configured initial
// state (NewPlanningSimulation), writes "constantspeed_DeltaEQ.txt" into the result folder, sets
// fConstSpeedTeqHours, slot 2 (its time to equilibrium, s; the whole span when it does not reach equilibrium)
// and bKivaConstSpeedValid. False (bKivaConstSpeedValid off, nothing written) when
// the reference could not be set up or simulated.
bool RunConstantSpeedReference(TXLAWindow* window);
