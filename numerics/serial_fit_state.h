// State of the unattended serial fit that the numerical routines read and write: while bQuietBatch is set, a
// routine that would show a message box on a numerical failure stores a code in nSerialFitState instead and
// goes on as after the box; the serial fit reads the code after each data set.
#pragma once

extern char bQuietBatch;    // set while a serial fit (or another batch series) runs unattended
extern int nSerialFitState; // failure code of the current data set, 0 when none
extern char bGenerateSeriesRunning; // a series of synthetic data sets is generated: exporters ask nothing

// Codes written by the root finders (the serial fit's table holds further codes of other computations).
enum SerialFitStateCode {
    // zbrent_expand: "problem in regularization, cannot reach chi-square increase"
    kSerialFitNoBracketAfterExpansion = 3,
    // zbrent_expand, zbrent: "Maximum number of iterations exceeded in zbrent"
    kSerialFitRootIterationsExceeded = 4,
    // zbrent: "too many iterations finding root"
    kSerialFitRootNotBracketed = 5,
};
