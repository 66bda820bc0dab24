// The application's report of a failed Lamm equation solution (installed into fitting/lamm_error_report.h).
//
// Message boxes owned by the main window for the result codes; for a suspected low-speed phase before full
// acceleration (code 5) a timing correction that can create and load a rotor-speed profile of the data.
#pragma once

class TXLAWindow;

// Shows what the code of one solution means: 1 allocation, 2 discretisation, 3 singular tridiagonal matrix,
// 5 timing of the first scan, 6 non-ideal parameters. window (not owned) owns the boxes and may be null.
// Inside a command's error-box scope (Run, Fit) the plain boxes of codes 1, 2, 3 and 6 are shown only when
// nothing was reported yet (the list runner names the failed simulation first); the questions of the
// timing correction are always asked.
void ShowLammSolverError(TXLAWindow* window, int code);

// Makes ShowLammSolverError the report of every Lamm solution. Call once at start-up.
void InstallLammErrorReport();

// Opens the Lamm equation parameters dialog after the timing correction is refused; by default the
// window's own command (nothing without a window). Tests replace it.
extern void (*pfnShowLammEquationParameters)(TXLAWindow* window);
