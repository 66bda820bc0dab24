// The ideal sedimentation-equilibrium profile as the equilibrium kernel (fitting/equilibrium_kernel.h), with
// the detection corrections of a recorded profile: magnification gradient, bottom shadow, then the
// absorbance convolution (absorbance data with radial resolution) or the fluorescence convolution.
// Continuous distributions fill the kernel column at the radii of their columns (the common grid, or the
// first scan's radii under bFixedDistribution).
#pragma once

void IdealEquilibriumKernel(double fBuoyantMass, double fAmplitude);

// Installs IdealEquilibriumKernel unless another kernel is installed already.
void InstallIdealEquilibriumKernel();
