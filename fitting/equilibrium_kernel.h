// The sedimentation-equilibrium kernel: for every loaded scan the ideal equilibrium profile of one species
// (or one grid value of a distribution), exp(M_b w^2 (r^2 - 49) / (2RT)) with w and T of the scan, scaled so
// that its mean over r^2 between meniscus and bottom is the amplitude (flat at the amplitude when M_b = 0).
// Depending on the evaluation the profiles go into the kernel column iCurrentGridPoint of a continuous
// distribution, into the species signal pppfSpeciesSignal[iCurrentSpecies] on the common grid when a linear
// solve follows, or are added to the fit of every scan.
//
// The application installs the kernel of the equilibrium analysis (equilibrium/equilibrium_kernel.h). Nothing is
// done while no kernel is installed. A key press during the
// call sets bAbort; every scan is still computed.
#pragma once

// fBuoyantMass: M (1 - vbar rho), g/mol; fAmplitude: the mean concentration over the cell.
typedef void (*EquilibriumKernelHook)(double fBuoyantMass, double fAmplitude);
extern EquilibriumKernelHook pfnEquilibriumKernel;

void BuildEquilibriumKernel(double fBuoyantMass, double fAmplitude);
