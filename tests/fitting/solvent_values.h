// Tests of the fitting library: the program-wide solvent values saved and restored around a test.
#pragma once

#include "numerics/hydro/solvent.h"
#include "tests/support/store_access.h"

// The solvent and model values of numerics/hydro/solvent.h that parameter derivations and packings write,
// taken at construction and put back by Restore.
struct TSolventValues {
    float vbar = fVbar, density = fBufferDensity, viscosity = fBufferViscosity, hydration = fHydration;
    float vbarRho = fVbarRho, ff0 = fFrictionalRatio, ks = fPowerLawKs, kb = fPowerLawKb;
    float cross = fWormChainCrossSection, persistence = fWormChainPersistenceLength;
    float monomer = fWormChainMonomerMass, wormHydration = fWormChainHydration;
    void Restore() const {
        Writable(fVbar) = vbar;
        Writable(fBufferDensity) = density;
        Writable(fBufferViscosity) = viscosity;
        Writable(fHydration) = hydration;
        Writable(fVbarRho) = vbarRho;
        Writable(fFrictionalRatio) = ff0;
        Writable(fPowerLawKs) = ks;
        Writable(fPowerLawKb) = kb;
        Writable(fWormChainCrossSection) = cross;
        Writable(fWormChainPersistenceLength) = persistence;
        Writable(fWormChainMonomerMass) = monomer;
        Writable(fWormChainHydration) = wormHydration;
    }
};
