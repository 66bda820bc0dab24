/*
 * Passes mass and amplitude unchanged to whichever kernel is installed.
 */
#include "fitting/equilibrium_kernel.h"

EquilibriumKernelHook pfnEquilibriumKernel = nullptr;

void BuildEquilibriumKernel(double fBuoyantMass, double fAmplitude) {
    if (pfnEquilibriumKernel) pfnEquilibriumKernel(fBuoyantMass, fAmplitude);
}
