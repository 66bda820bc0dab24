/*
 * Moves the floating fit parameters between the places where they are stored and the one-based
 * vector x of an optimiser. A list built from the fit flags at each call decides which parameter
 * owns which position, and one walk over it does both the packing and the writing back, with
 * clamps that depend on the caller. The flags must not change between packing a vector and writing
 * it back, or values land in the wrong parameters. The derivative increments follow the same list.
 */
#include "fitting/commands/fit_packing.h"

#include <cmath>
#include <vector>

#include "data/scan_set.h"                            // bEquilibriumData
#include "distributions/simulation_arrays.h"          // bSolveAmplitudes
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/fit_state.h"
#include "fitting/fluorescence_corrections.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "lamm_variants/buffer_mismatch.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/hydro/solvent.h"

namespace {

// kPacking reads the stored values into x; the other three write x to the store. kObjective clamps
// the fit-vector slots, kAnnealing mainly the rows below them, and kSimplex leaves the slots as
// they come.
enum class Consumer { kPacking, kObjective, kSimplex, kAnnealing };

// One floating parameter: its row (1..19, or 20 + slot - 1 for the fit vector) and its storage.
struct Floating {
    int row;
    int slot; // 1..34 for the fit vector, else 0
    float* pf;
    double* pd;
    double relFactor, absStep;
    double Get() const { return pf ? double(*pf) : *pd; }
    void Set(double v) const {
        if (pf)
            *pf = float(v);
        else
            *pd = v;
    }
};

// The order of the entries is the layout of x: the first entry that is on owns x[1]. With only row
// 15 and slots 1 and 13 floating, x[1] to x[3] hold them in that order.
std::vector<Floating> FloatingParameters() {
    std::vector<Floating> list;
    auto add = [&](int row, bool on, float* pf, double* pd, double rel, double abs) {
        if (on) list.push_back({row, 0, pf, pd, rel, abs});
    };
    TInhomogeneousSolvent& solvent = InhomogeneousSolvent;
    add(1, solvent.bFitSolventVbar && solvent.bInhomogeneousSolvent, bApparentVbar ? &solvent.fSolventVbar : &fVbar,
        nullptr, 1.0001, 1e-4);
    TFluorescenceParameter fluorescence[kFluorescenceParameters];
    FluorescenceParameters(fluorescence);
    for (int i = 0; i < kFluorescenceParameters; ++i) {
        const TFluorescenceParameter& f = fluorescence[i];
        add(2 + i, f.bFloats, f.pfValue, nullptr, f.dRelFactor, f.dAbsStep);
    }
    TBufferMismatchRecord& b = BufferMismatchModel;
    const bool buffer = bBufferMismatch != 0;
    // Rows 14 and 18 hold either a molar mass or a D, so the absolute step changes with the
    // quantity.
    const double massStep = bSpeciesByMolarMass ? 10.0 : 0.1;
    // The buffer signal stays out of x while bSolveAmplitudes is set, even when its own fit flag
    // is on.
    add(13, buffer && bFitBufferSignal && !bSolveAmplitudes, nullptr, &b.dBufferSignal, 1.001, 1e-3);
    add(14, buffer && b.pbFit[0], nullptr, bSpeciesByMolarMass ? &b.dBufferM : &b.dBufferD, 1.01,
        massStep);
    add(15, buffer && b.pbFit[1], nullptr, &b.dBufferS, 1.001, 1e-3);
    add(16, buffer && b.bMeniscusMismatch && b.pbFit[3], nullptr, &b.dMeniscusDifference, 1.0001, 1e-3);
    add(17, buffer && b.bMeniscusMismatch && b.pbFit[4], nullptr, &b.dRelativeConcentration, 1.01, 0.01);
    add(18, buffer && b.bReferenceBuffer && b.pbFit[5], nullptr,
        bSpeciesByMolarMass ? &b.dReferenceM : &b.dReferenceD, 1.01, massStep);
    add(19, buffer && b.bReferenceBuffer && b.pbFit[6], nullptr, &b.dReferenceS, 1.001, 1e-3);
    for (int k = 1; k <= kFitVectorSlots; ++k)
        if (pnFitVectorFlags[k]) list.push_back({kFitParameterRows + k, k, &pfFitVector[k], nullptr, 1.0005, 0.001});
    return list;
}

bool SelfAssociation() {
    return bModelMonomerDimer || bModelMonomerTrimer || bModelMonomerDimerTetramer ||
           bModelMonomerTetramerOctamer;
}
bool Nonideal() {
    return bModelNonidealSingle || bModelNonidealMultiple;
}

float Limit(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// The objective's clamps of one fit-vector slot; false when the model does not read the slot.
bool ObjectiveSlot(int k, float& v) {
    // For slots 1 to 4 the model decides, and self-association is tested first. The nonideal
    // models keep negative values, and slot 3 keeps its sign under self-association.
    if (k <= 4) {
        if (SelfAssociation()) {
            if (k != 3 && v < 0) v = 0;
        } else if (Nonideal()) {
        } else if (bModelDiscreteSpecies) {
            if (v < 0 && !bEquilibriumData) v = 0;
        } else {
            return false;
        }
    } else if (k >= 9 && k <= 12) {
        if (!Nonideal() && v < 0) v = 0;
    } else if (k == 13) {
        v = Limit(v, fMinMeniscus, fMaxMeniscus);
    } else if (k == 14) {
        if (!bElectrophoresisGeometry) v = Limit(v, fMinBottom, fMaxBottom);
    } else if ((k >= 16 && k <= 19) || k == 23 || k == 25 || k == 27 || k == 29 || k == 31 || k == 33) {
        if (v < 0) v = 0;
    } else if (k == 26 || k == 30 || k == 34) {
        v = Limit(v, 0.0f, 1.0f);
    }
    return true;
}

// Works on the stored pair, so the one of mass and D that is not being fitted is brought into
// range too.
void ClampBufferMassAndD(double& mass, double& d, bool dInclusive) {
    if (mass < 10) mass = 10;
    if (d > 1000) d = 1000;
    if (dInclusive ? d <= 0.01 : d < 0.01) d = 0.01;
}

// Returns the full number of floating parameters, even when x is null or n is smaller, so callers
// can ask for the count before they allocate x.
int Walk(Consumer consumer, int n, float* x) {
    const std::vector<Floating> list = FloatingParameters();
    const int count = int(list.size());
    if (!x) return count;
    TBufferMismatchRecord& b = BufferMismatchModel;
    bool vbarWritten = false;
    for (int i = 1; i <= count && i <= n; ++i) {
        const Floating& p = list[std::size_t(i - 1)];
        float& xi = x[i];
        if (consumer == Consumer::kPacking) {
            double v = p.Get();
            // A value below its floor is corrected in the store as well as in x, so both start
            // equal. A D of 0.005 becomes 0.01 in row 14 but stays in row 18, where only negative
            // values are replaced.
            if ((p.row == 1 && v < 0) || (p.row == 14 && !bSpeciesByMolarMass && v < 0.01) ||
                (p.row == 18 && !bSpeciesByMolarMass && v < 0)) {
                v = 0.01;
                p.Set(v);
            } else if (p.row == 17 && v < 1e-4) {
                v = 1e-4;
                p.Set(v);
            }
            xi = float(v);
            if (p.slot) xi = pfFitVector[p.slot];
            continue;
        }
        if (p.slot) {
            // The clamp acts on a copy: for slot 26 an x of -0.3 stores 0, while the optimiser's
            // vector keeps -0.3.
            float v = xi;
            if (consumer == Consumer::kObjective) {
                if (!ObjectiveSlot(p.slot, v)) continue; // the position is consumed all the same
            }
            pfFitVector[p.slot] = v;
            continue;
        }
        double v = xi;
        switch (p.row) {
        case 1:
            if (consumer == Consumer::kAnnealing && v < 0) v = xi = 0;
            // Only a write to fVbar itself calls for a new fVbarRho; the apparent value in
            // fSolventVbar does not enter it.
            vbarWritten = consumer != Consumer::kSimplex && p.pf == &fVbar;
            break;
        case 2:
            if (consumer == Consumer::kAnnealing) v = Limit(float(v), 0.01f, 1.0f);
            break;
        case 3:
        case 4:
            // Here the zero also goes back into x, so the optimiser's own vector changes, unlike
            // with most clamps below.
            if (v < 0) v = xi = 0;
            break;
        case 6:
            if (consumer == Consumer::kObjective) {
                if (v > 1) v = 1;
                // The negated test also catches a NaN. An x of -0.2 gives 0.001 here but 0.01 for
                // annealing.
                if (!(v > 0.001)) v = 0.001;
            } else if (consumer == Consumer::kAnnealing) {
                if (v < 0) v = 0.01;
                if (v > 1) v = 1;
            }
            break;
        case 7:
            if (consumer == Consumer::kAnnealing) v = Limit(float(v), 0.5f, 2.0f);
            break;
        case 13:
            if (consumer == Consumer::kAnnealing && v < 0) v = 0;
            break;
        case 14:
        case 18:
            // The sign is dropped for each writing consumer: -5 is stored as 5, while x keeps -5.
            v = std::fabs(v);
            break;
        case 17:
            if (consumer == Consumer::kAnnealing && !(v > 1e-4)) v = 1e-4;
            break;
        default:
            break;
        }
        p.Set(v);
        // Must follow p.Set, because the clamp reads the value from the record.
        if (consumer == Consumer::kAnnealing && p.row == 14)
            ClampBufferMassAndD(b.dBufferM, b.dBufferD, true);
        if (consumer == Consumer::kAnnealing && p.row == 18)
            ClampBufferMassAndD(b.dReferenceM, b.dReferenceD, false);
    }
    if (vbarWritten) fVbarRho = fVbar * fWaterDensity20;
    return count;
}

} // namespace

int PackFitParameters(int n, float* x) {
    return Walk(Consumer::kPacking, n, x);
}

// Uses the annealing clamps, so packing again afterwards can give values that differ from x.
void UnpackFitParameters(float* x) {
    if (x) Walk(Consumer::kAnnealing, kMaxFitParameters, x);
}

int WriteObjectiveParameters(float* x) {
    const int count = Walk(Consumer::kObjective, kMaxFitParameters, x);
    // The oligomer masses follow the monomer's at every evaluation.
    if (bModelMonomerDimerTetramer) {
        // Set after the walk, so a value floated in slot 2 or 12 is overwritten. A monomer of
        // 50000 gives 100000 and 200000 here.
        pfFitVector[2] = 2 * pfFitVector[1];
        pfFitVector[12] = 4 * pfFitVector[1];
    } else if (bModelMonomerTetramerOctamer) {
        pfFitVector[2] = 4 * pfFitVector[1];
        pfFitVector[12] = 8 * pfFitVector[1];
    }
    // Comes last so that it finds the clamped slots and the oligomer masses already in the fit
    // vector.
    UnpackParameterVector();
    return count;
}

// Neither derives the oligomer masses nor calls UnpackParameterVector; WriteObjectiveParameters
// does both at the next evaluation.
void WriteSimplexVertex(float* x) {
    if (x) Walk(Consumer::kSimplex, kMaxFitParameters, x);
}

int SetDerivativeIncrements(int) {
    const std::vector<Floating> list = FloatingParameters();
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The list counts from 0 and the increments from 1, so entry i + 1 belongs to x[i + 1].
        MarquardtState.pdRelIncrement[i + 1] = list[i].relFactor;
        MarquardtState.pdAbsIncrement[i + 1] = list[i].absStep;
    }
    return int(list.size());
}
