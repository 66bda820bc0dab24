// Reports of a failed Lamm equation solution.
//
// ReportLammSolverError records what the result code of CLammIdeal::CLSolve (or of the list runner) means in
// the two error flags below and hands the code to the report the program installs: the application shows
// message boxes owned by the main window, and for a suspected low-speed phase before full acceleration leads
// the user through a timing correction (app/lamm_error_report.h). Without an installed report nothing is
// shown.
#pragma once

#include "lamm/solver_state.h"

class TXLAWindow;

// The error flags are bTridagFailed (a tridiagonal solve failed) and bDiscretizationFailed (the step-size
// control failed) of LammSolverState (lamm/solver_state.h): set by the report, cleared by the callers before
// the next solution.
// Fit state read by the report: an optimiser runs, and the discretisation warning was already shown in this
// fit (the fit runner clears it when a fit starts).
extern char bFitRunning;
extern char bDiscretizationWarned;

// Sets the flags for the code of one solution (2: discretisation, 3: tridiagonal), fails the Run with the
// code's reason (every code 1 to 6 leaves no usable solution: FailRun, fitting/run_state.h) and passes codes
// 1, 2, 3, 5 and 6 to the installed report; codes <= 0, 4 (reported by the solver itself) and above 6 show
// nothing. While a fit runs the discretisation warning is passed once per fit. window (not owned) may be null.
void ReportLammSolverError(TXLAWindow* window, int code);
// The reason a failed Run gives for a result code of CLSolve, nullptr for a solution (code <= 0 or above 6).
const char* LammSolverFailure(int code);

typedef void (*LammErrorReportHandler)(TXLAWindow* window, int code);

// Installs h; returns the previous report. nullptr: nothing is shown (the flags are still set).
LammErrorReportHandler SetLammErrorReportHandler(LammErrorReportHandler h);
