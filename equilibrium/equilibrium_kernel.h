// The sedimentation-equilibrium kernel (fitting/equilibrium_kernel.h): for every loaded scan, in scan order,
// the ideal profile exp(M_b w^2 (r^2 - 49) / 2RT) with w and T of the scan, scaled so that its mean over r^2
// between meniscus and bottom is the amplitude (flat at the amplitude for M_b = 0), with the detection
// corrections of a recorded profile: magnification gradient per point, bottom shadow, then the absorbance
// convolution (absorbance data with radial resolution) or the fluorescence convolution.
//
// Targets: the kernel column iCurrentGridPoint of a continuous distribution (the common grid, or the first
// scan's radii under bFixedDistribution); the species signal of iCurrentSpecies on the common grid when a
// linear solve follows; otherwise the profile is added to each scan's fit, so that species sum. A key press
// sets bAbort and every scan is still written. A profile beyond the range of the exponential is refused
// with an error box and bAbort, so that no infinity reaches the linear solve.
#pragma once

void EquilibriumKernel(double fBuoyantMass, double fAmplitude);

// Installs EquilibriumKernel as the hook that BuildEquilibriumKernel calls; the program does so at start-up.
void InstallEquilibriumKernel();
