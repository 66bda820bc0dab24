// The targets of the light-scattering correlation model (fitting/dls_model.h) in the distribution and
// discrete evaluations: the kernel column of the current grid point (pppfKernel[iCurrentGridPoint][scan],
// nGridPoints values, on the lag times of measurement 1 while bFixedDistribution is set), the component array
// of the current species (pppfSpeciesSignal[iCurrentSpecies][scan]), the linear-amplitude switch
// (bSolveAmplitudes) and the I(Rh,t) time slice (iTimeWindowFirst..iTimeWindowLast).
#pragma once

// Installs them (start-up; tests of the engines). Idempotent.
void InstallDlsModelServices();
