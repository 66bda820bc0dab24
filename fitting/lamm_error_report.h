// Reports of a failed Lamm equation solution to the user.
//
// ReportLammSolverError turns the result code of CLammIdeal::CLSolve (or of the list runner) into message
// boxes owned by the main window, sets the two error flags below, and for a suspected low-speed phase before
// full acceleration leads the user through a timing correction that can create and load a rotor-speed
// profile.
#pragma once

class TXLAWindow;

// Error flags of the Lamm solver state: set by the report, cleared by the callers before the next solution.
extern char bSolverTridiagError;        // a tridiagonal solve failed
extern char bSolverDiscretizationError; // the step-size control failed
// Fit state read by the report: an optimiser runs, and the discretisation warning was already shown in this
// fit (the fit runner clears it when a fit starts).
extern char bFitRunning;
extern char bDiscretizationWarned;

// Shows what the code of one solution means (nothing for codes <= 0, 4 and above 6). window (not owned) owns
// the boxes and may be null.
void ReportLammSolverError(TXLAWindow* window, int code);

// The Lamm equation parameters dialog, opened after the timing correction is refused; installed by the
// program (null: nothing opens).
extern void (*pfnShowLammEquationParameters)(TXLAWindow* window);
