// Stand-ins for state of other parts of the program that Run and Fit read: the per-run flags of the prior
// probabilities, of the adaptive solver and of the continuous fits.
// The owners (distributions, solver variants) define them in place of these.
#pragma once

// Per-run flags of the adaptive solver and of the continuous fits.
extern char bAdaptiveSolverUsed;
extern char bNewBestRmsd;
