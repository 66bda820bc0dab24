// How running computations show themselves on the main window: the Lamm solver's progress text and
// live curves, the fit information lines, and the requests of solver workers served while the
// user-interface thread waits for them.
#pragma once

// Installs the drawing hooks of the Lamm solver, its error report, the drawing hooks of the fit information
// and of the planning optimiser's progress line and live plot, and points the solver's diagnostics logs at
// the program's temp folder.
// Call once at start-up, after the program folder is known and before any computation.
void InstallComputationDisplay();

// The window was painted anew: the status texts drawn before are gone with it.
void ForgetDrawnTexts();
