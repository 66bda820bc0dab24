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

#include <cstring>
#include <vector>

#include "fitting/parameter_store.h"

// The bytes of one model value the store names.
inline std::size_t ModelValueBytes(const TModelValueName& v) {
    return v.cType == 'f' ? sizeof(float) : v.cType == 'i' ? sizeof(int) : 1;
}
// Every model value the store names (ModelValueNames), as the program held them before any test ran: taken
// once, at the first call, which a fixture makes before its first test arranges anything.
inline const std::vector<unsigned char>& ModelValuesAtStart() {
    static const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> b;
        for (const TModelValueName& v : ModelValueNames()) {
            const auto* p = static_cast<const unsigned char*>(v.pValue);
            b.insert(b.end(), p, p + ModelValueBytes(v));
        }
        return b;
    }();
    return bytes;
}
// Puts every model value back to what ModelValuesAtStart took.
inline void ResetModelValuesToStart() {
    const std::vector<unsigned char>& bytes = ModelValuesAtStart();
    std::size_t at = 0;
    for (const TModelValueName& v : ModelValueNames()) {
        std::memcpy(const_cast<void*>(v.pValue), bytes.data() + at, ModelValueBytes(v));
        at += ModelValueBytes(v);
    }
}
