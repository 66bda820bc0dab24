/*
 * Decides whether the current model can carry the buffer mismatch and keeps the last species slot,
 * nSpecies, in step with that decision. Preparing the slot asks for a refusal first, and a refusal
 * goes straight to the switch-off, which ends by calling the installed hook. The flag update
 * checks the store before it packs the parameter vector and allocates the species signals. The
 * derivation of D or Mb is independent of the slot and works on BufferMismatchModel alone.
 */
#include "lamm_variants/buffer_mismatch.h"

#include <cmath>

#include "data/radial_grid.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_kernels.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"

void (*pfnBufferSedimentationSwitchedOff)() = nullptr;

namespace {

bool BothNoisesFitted() { return bFitTINoise && bFitRINoise; }

} // namespace

const char* BufferModelRefusal() {
    if (bModelLsgStarDiscrete) return "ls-g*(s) with a discrete species";
    if (bModelHybridCsLsg) return "hybrid c(s)/ls-g*(s)";
    if (bModelCofSDiscrete || bModelCofSDiscrete2) return "c(s) with a discrete species";
    if (bModelNonidealCofS) return "nonideal c(s)";
    if (bModelCofSWithMsTable) return "c(s) with an M(s) table";
    if (bEquilibriumData) return "equilibrium data";
    if (bDlsData) return "light-scattering data";
    if (InhomogeneousSolvent.bInhomogeneousSolvent) return "inhomogeneous solvent";
    if (bAreaFractionExtrapolation) return "extrapolation of area fractions";
    if (bVanHoldeWeischet) return "van Holde-Weischet analysis";
    if (bModelZoneCentrifugation || bModelZoneCofS || bModelZoneLsg) return "analytical zone centrifugation";
    if (bExternalLoadingCell) return "external loading cell";
    if (bElectrophoresisGeometry || bModelElectrophoresisLsg || bModelElectrophoresisCofV) return "electrophoresis";
    return nullptr;
}

bool PrepareBufferSedimentationSlot(bool* pbComponent4Cleared) {
    if (pbComponent4Cleared) *pbComponent4Cleared = false;
    if (BufferModelRefusal()) {
        SwitchOffBufferSedimentationState();
        return false;
    }
    const int k = nSpecies;
    if (bModelDiscreteSpecies) {
        // A nonzero value means the slot still describes a component of its own. Both values are
        // zeroed together, and the caller learns of it so that it can tell the user.
        if (pfMorD[k] != 0 || pfS[k] != 0) {
            SetModelValue(pfMorD[k], 0.f);
            SetModelValue(pfS[k], 0.f);
            if (pbComponent4Cleared) *pbComponent4Cleared = true;
        }
        pnSpeciesIncluded[k] = 1;
        // Only the amplitude of the slot may float; the s and D (or Mb) of the buffer live in
        // BufferMismatchModel.
        SetModelValue(pnFitConcentration[k], bFitBufferSignal != 0);
        SetModelValue(pnFitMorD[k], 0);
        SetModelValue(pnFitS[k], 0);
    }
    if (bModelContinuous && !BothNoisesFitted()) bFitBufferSignal = 1;
    return true;
}

void SwitchOffBufferSedimentationState() {
    bBufferMismatch = 0;
    if (bModelDiscreteSpecies) {
        const int k = nSpecies;
        pnSpeciesIncluded[k] = 0;
        SetModelValue(pnFitConcentration[k], 0);
        SetModelValue(pnFitMorD[k], 0);
        SetModelValue(pnFitS[k], 0);
    }
    if (pfnBufferSedimentationSwitchedOff) pfnBufferSedimentationSwitchedOff();
}

void UpdateBufferSedimentationFlags() {
    if (bModelDiscreteSpecies) {
        const int buffer = nSpecies;
        if (bLinearConcentrations)
            for (int k = 1; k < buffer; ++k)
                if (pnSpeciesIncluded[k]) SetModelValue(pnFitConcentration[k], 1);
        SetModelValue(pnFitConcentration[buffer], bFitBufferSignal != 0);
    }
    CheckParameterConsistency();
    PackParameterVector();
    AllocSpeciesSignals();
}

void DeriveBufferDOrMass(double fRT) {
    TBufferMismatchRecord& b = BufferMismatchModel;
    if (bSpeciesByMolarMass) {
        // The floor of 10 keeps the divisions below away from zero and negative masses. With s =
        // 2, fRT = 2.4e10 and Mb = 100, D = 48000 / 100 = 480.
        if (b.dBufferM < 10) b.dBufferM = 10;
        if (b.dReferenceM < 10) b.dReferenceM = 10;
        b.dBufferD = std::fabs(b.dBufferS) * 1e-6 * fRT / b.dBufferM;
        b.dReferenceD = std::fabs(b.dReferenceS) * 1e-6 * fRT / b.dReferenceM;
        if (b.dBufferS < 0) b.dBufferS = -b.dBufferS;
        return;
    }
    // A D of exactly 0 passes this clamp unchanged, which is why mass below tests D > 0 and falls
    // back to 10.
    auto clampD = [](double& D) {
        if (D < 0) D = 0.01;
        if (D > 1000) D = 1000;
    };
    clampD(b.dBufferD);
    clampD(b.dReferenceD);
    auto mass = [fRT](double s, double D) {
        double M = D > 0 ? s * 1e-6 * fRT / D : 10;
        // A negative s gives a negative quotient, which the floor also turns into 10.
        return M < 10 ? 10 : M;
    };
    b.dBufferM = mass(b.dBufferS, b.dBufferD);
    b.dReferenceM = mass(b.dReferenceS, b.dReferenceD);
}
