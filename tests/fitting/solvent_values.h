// Tests of the fitting library: the program-wide solvent values saved and restored around a test.
#pragma once

#include "numerics/hydro/solvent.h"

// The solvent and model values of numerics/hydro/solvent.h that parameter derivations and packings write,
// taken at construction and put back by Restore.
struct TSolventValues {
    float vbar = fVbar, density = fBufferDensity, viscosity = fBufferViscosity, hydration = fHydration;
    float vbarRho = fVbarRho, ff0 = fFrictionalRatio, ks = fPowerLawKs, kb = fPowerLawKb;
    float cross = fWormChainCrossSection, persistence = fWormChainPersistenceLength;
    float monomer = fWormChainMonomerMass, wormHydration = fWormChainHydration;
    void Restore() const {
        fVbar = vbar;
        fBufferDensity = density;
        fBufferViscosity = viscosity;
        fHydration = hydration;
        fVbarRho = vbarRho;
        fFrictionalRatio = ff0;
        fPowerLawKs = ks;
        fPowerLawKb = kb;
        fWormChainCrossSection = cross;
        fWormChainPersistenceLength = persistence;
        fWormChainMonomerMass = monomer;
        fWormChainHydration = wormHydration;
    }
};
