// The approach-to-equilibrium test on the main window; the test's state and computations are
// equilibrium/eq_test.h. LeaveEquilibriumTestMode is declared in equilibrium/commands/equilibrium_modes.h.
#pragma once

class TXLAWindow;

// The series of the loaded scans (the equilibrium sort in its grouping mode, 5 nm), ordered and derived.
void GroupScansBySeries(TXLAWindow* pWindow);
// The per-series questions: include the cell/wavelength combination, accept or narrow the radius range.
void AskSeriesQuestions(TXLAWindow* pWindow);
// The curve arrays and the test's three plots (the rmsd plot and the difference plot replace the data and
// residual plots); always true.
bool SetUpEqTestPlots(TXLAWindow* pWindow);
// The test on the loaded scans (also Run and Fit while the test mode is on), then the offer to save the results.
void RunEquilibriumTest(TXLAWindow* pWindow);
