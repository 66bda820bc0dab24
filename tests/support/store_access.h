// Tests arrange the model values of the parameter store directly: the program writes them only through
// SetModelValue, SetSlot and the packing (fitting/parameter_store.h) and reads them as const references, but
// the objects behind those references are not const.
#pragma once

template <class T>
T& Writable(const T& value) {
    return const_cast<T&>(value);
}

#include "numerics/hydro/solvent.h"

// The solvent and hydrodynamic values as the program starts with them, for fixtures that begin a test as a
// fresh program does.
inline void ResetSolventToStart() {
    Writable(fVbar) = 0.73f;
    Writable(fBufferDensity) = 1.0f;
    Writable(fBufferViscosity) = 1.0f;
    Writable(fHydration) = 0.3f;
    Writable(fVbarRho) = 0.73f;
    Writable(fFrictionalRatio) = 1.2f;
    Writable(fPowerLawKs) = 0.003f;
    Writable(fPowerLawKb) = 0.667f;
    Writable(fWormChainCrossSection) = 23.0f;
    Writable(fWormChainPersistenceLength) = 36.0f;
    Writable(fWormChainMonomerMass) = 9000.0f;
    Writable(fWormChainHydration) = 0.4f;
}
