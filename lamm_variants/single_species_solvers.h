// Installs the single-species global-state solvers (the adaptive solver and the moving-frame solver with
// its output of the node radii) into the discrete-species evaluation and the recording of simulated scans.
#pragma once

void InstallSingleSpeciesSolvers();
