/*
 * Moves the floating parameters of a fit between the model's globals and the optimisers' 1-based
 * vectors. FloatingParameters builds one ordered list from the current flags, and Walk goes
 * through it in either direction, so position i means the same parameter to each consumer only
 * while those flags stay unchanged. Packing reads the model into the vector; the objective,
 * simplex and annealing paths write it back with clamps of their own. The derivative increments
 * follow the same list, and InitStartSimplex works out from it where the fit-vector slots begin so
 * that it can spread each according to its kind.
 */
#include "fitting/fit_packing.h"

#include <cmath>
#include <vector>

#include "data/scan_set.h" // bEquilibriumData
#include "fitting/buffer_mismatch_model.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/fit_state.h"
#include "fitting/fluorescence_corrections.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/hydro/solvent.h"
#include "numerics/random.h"

namespace {

// Who is walking the list: kPacking copies model to vector, the other three copy vector to model
// and differ in which values they clamp.
enum class Consumer { kPacking, kObjective, kSimplex, kAnnealing };

// Rows 1..19, then 20 + slot - 1 for fit-vector slot 1..34.
using Floating = TPackedParameter;

// The order of the appends is the layout of the vector: solvent vbar, fluorescence corrections,
// buffer mismatch, then the flagged fit-vector slots. InitStartSimplex relies on the slots coming
// last. Rows number the kinds of parameter and keep their values when others are fixed, whereas
// positions close up.
std::vector<Floating> FloatingParameters() {
    std::vector<Floating> list;
    auto add = [&](int row, bool on, float* pf, double rel, double abs) {
        if (on) list.push_back({row, 0, nullptr, pf, nullptr, rel, abs});
    };
    AppendSolventVbarRow(list);
    TFluorescenceParameter fluorescence[kFluorescenceParameters];
    FluorescenceParameters(fluorescence);
    for (int i = 0; i < kFluorescenceParameters; ++i) {
        const TFluorescenceParameter& f = fluorescence[i];
        add(2 + i, f.bFloats, f.pfValue, f.dRelFactor, f.dAbsStep);
    }
    // the buffer's amplitude is an optimiser parameter only where it is not solved with the other amplitudes
    AppendBufferMismatchRows(list, 13, bFitBufferSignal && !bSolveAmplitudes, &BufferMismatchModel.dBufferSignal);
    for (int k = 1; k <= kFitVectorSlots; ++k)
        if (pnFitVectorFlags[k]) list.push_back({kFitParameterRows + k, k, nullptr, nullptr, nullptr, 1.0005, 0.001});
    return list;
}

bool SelfAssociation() {
    return bModelMonomerDimer || bModelMonomerTrimer || bModelMonomerDimerTetramer ||
           bModelMonomerTetramerOctamer;
}
bool Nonideal() {
    return bModelNonidealSingle || bModelNonidealMultiple;
}

// A fresh draw around p for slots that may be 0: relative spread s plus an absolute 0.3 s.
float Redrawn(float p, float s) {
    // The second draw is what moves a parameter standing at 0, where a purely relative spread has
    // no width and would leave the simplex flat in that direction.
    return p + GaussianDeviate(s * p) + GaussianDeviate(0.3f * s);
}

float Limit(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// The objective's clamps of one fit-vector slot; false when the model does not read the slot.
bool ObjectiveSlot(int k, float& v) {
    // Slots 1 to 4 depend on the model. Self-association keeps all but slot 3 from going negative,
    // the nonideal models accept any sign, and discrete species may go negative only with
    // equilibrium data. Any other model leaves these slots unwritten.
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

void ClampBufferMassAndD(double& mass, double& d, bool dInclusive) {
    // Brings the mass to at least 10 and D into 0.01 to 1000, so a pair of 5 and 2000 becomes 10
    // and 1000.
    if (mass < 10) mass = 10;
    if (d > 1000) d = 1000;
    if (dInclusive ? d <= 0.01 : d < 0.01) d = 0.01;
}

// Processes at most n positions but returns the full count of floating parameters, so a null x
// serves as a pure count query that touches nothing. x is read and written from x[1]; x[0] is not
// used.
int Walk(Consumer consumer, int n, float* x) {
    const std::vector<Floating> list = FloatingParameters();
    const int count = int(list.size());
    if (!x) return count;
    TBufferMismatchRecord& b = BufferMismatchModel;
    for (int i = 1; i <= count && i <= n; ++i) {
        const Floating& p = list[std::size_t(i - 1)];
        float& xi = x[i];
        if (consumer == Consumer::kPacking) {
            double v = p.Get();
            // Packing also repairs the model: a value below its floor is replaced and stored back,
            // so the model and the start vector agree. A D of 0.002 in row 14 becomes 0.01 in
            // both. The D floors do not apply when the row holds a molar mass.
            if ((p.row == 1 && v < 0) || (p.row == 14 && !bSpeciesByMolarMass && v < 0.01) ||
                (p.row == 18 && !bSpeciesByMolarMass && v < 0)) {
                v = 0.01;
                p.Set(v);
            } else if (p.row == 17 && v < 1e-4) {
                v = 1e-4;
                p.Set(v);
            }
            xi = float(v);
            continue;
        }
        if (p.slot) {
            float v = xi;
            // The clamps act on the copy v, so the optimiser's own x keeps the value it proposed
            // while the model gets the limited one.
            if (consumer == Consumer::kObjective) {
                if (!ObjectiveSlot(p.slot, v)) continue; // the position is consumed all the same
            }
            p.Set(v);
            continue;
        }
        double v = xi;
        switch (p.row) {
        case 1:
            if (consumer == Consumer::kAnnealing && v < 0) v = xi = 0;
            break;
        case 2:
            if (consumer == Consumer::kAnnealing) v = Limit(float(v), 0.01f, 1.0f);
            break;
        case 3:
        case 4:
            // Here the vector is corrected too, for all three writing consumers, so the optimiser
            // continues from 0 and not from its negative proposal.
            if (v < 0) v = xi = 0;
            break;
        case 6:
            if (consumer == Consumer::kObjective) {
                if (v > 1) v = 1;
                // The negated test also catches a NaN, which fails every comparison and so ends up
                // at 0.001.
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
            // A negative proposal is mirrored into the model, -0.5 acting as 0.5, while x keeps
            // its sign.
            v = std::fabs(v);
            break;
        case 17:
            if (consumer == Consumer::kAnnealing && !(v > 1e-4)) v = 1e-4;
            break;
        default:
            break;
        }
        p.Set(v);
        // Runs after Set because it limits the stored record: mass and D are both brought into
        // range, whichever of them this row floats.
        if (consumer == Consumer::kAnnealing && p.row == 14)
            ClampBufferMassAndD(b.dBufferM, b.dBufferD, true);
        if (consumer == Consumer::kAnnealing && p.row == 18)
            ClampBufferMassAndD(b.dReferenceM, b.dReferenceD, false);
    }
    return count;
}

} // namespace

void AppendSolventVbarRow(std::vector<TPackedParameter>& list) {
    TInhomogeneousSolvent& solvent = InhomogeneousSolvent;
    if (!solvent.bFitSolventVbar || !solvent.bInhomogeneousSolvent) return;
    // the vbar at standard conditions keeps fVbarRho at vbar rho_w20, the density the model holds then
    if (bApparentVbar)
        list.push_back({1, 0, nullptr, &solvent.fSolventVbar, nullptr, 1.0001, 1e-4});
    else
        list.push_back({1, 0, &fVbar, nullptr, nullptr, 1.0001, 1e-4});
}

void AppendBufferMismatchRows(std::vector<TPackedParameter>& list, int first, bool amplitudeFloats,
                              double* amplitude) {
    if (!bBufferMismatch) return;
    TBufferMismatchRecord& b = BufferMismatchModel;
    // Rows 14 and 18 hold either a mass or a D, whose scales differ, so the absolute derivative
    // step changes with the choice.
    const double massStep = bSpeciesByMolarMass ? 10.0 : 0.1;
    auto add = [&](int offset, bool on, double* pd, double rel, double abs) {
        if (on) list.push_back({first + offset, 0, nullptr, nullptr, pd, rel, abs});
    };
    add(0, amplitudeFloats, amplitude, 1.001, 1e-3);
    add(1, b.pbFit[0], bSpeciesByMolarMass ? &b.dBufferM : &b.dBufferD, 1.01, massStep);
    add(2, b.pbFit[1], &b.dBufferS, 1.001, 1e-3);
    add(3, b.bMeniscusMismatch && b.pbFit[3], &b.dMeniscusDifference, 1.0001, 1e-3);
    add(4, b.bMeniscusMismatch && b.pbFit[4], &b.dRelativeConcentration, 1.01, 0.01);
    add(5, b.bReferenceBuffer && b.pbFit[5], bSpeciesByMolarMass ? &b.dReferenceM : &b.dReferenceD, 1.01,
        massStep);
    add(6, b.bReferenceBuffer && b.pbFit[6], &b.dReferenceS, 1.001, 1e-3);
}

int PackFitParameters(int n, float* x) {
    return Walk(Consumer::kPacking, n, x);
}

void UnpackFitParameters(float* x) {
    if (x) Walk(Consumer::kAnnealing, kMaxFitParameters, x);
}

int WriteObjectiveParameters(float* x) {
    const int count = Walk(Consumer::kObjective, kMaxFitParameters, x);
    // The oligomer masses follow the monomer's at every evaluation.
    if (bModelMonomerDimerTetramer) {
        // The slots are read after Walk has stored the clamped monomer mass: 50 in slot 1 gives
        // 100 in slot 2 and 200 in slot 12. Setting them before UnpackParameterVector lets it see
        // the new masses.
        SetSlot(2, 2 * pfFitVector[1]);
        SetSlot(12, 4 * pfFitVector[1]);
    } else if (bModelMonomerTetramerOctamer) {
        SetSlot(2, 4 * pfFitVector[1]);
        SetSlot(12, 8 * pfFitVector[1]);
    }
    UnpackParameterVector();
    return count;
}

void WriteSimplexVertex(float* x) {
    if (x) Walk(Consumer::kSimplex, kMaxFitParameters, x);
}

int SetDerivativeIncrements(int) {
    const std::vector<Floating> list = FloatingParameters();
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Increments are stored from index 1 to line up with the packed vector.
        MarquardtState.pdRelIncrement[i + 1] = list[i].relFactor;
        MarquardtState.pdAbsIncrement[i + 1] = list[i].absStep;
    }
    return int(list.size());
}

void InitStartSimplex(int n, float** simplex) {
    const float s = fSimplexSpread;
    // Positions of the fit-vector slots: after the parameters packed before the vector.
    const int before = PackFitParameters(0, nullptr) - [] {
        int c = 0;
        for (int k = 1; k <= kFitVectorSlots; ++k)
            c += pnFitVectorFlags[k] != 0;
        return c;
    }();
    // A best vertex may have drifted past the meniscus or bottom range (the model is unpacked at the limit);
    // spread around it, the new vertices would be clamped onto the limit and the simplex stall there.
    for (int k = 13; k <= 14; ++k) {
        int j = before;
        for (int m = 1; m <= k; ++m)
            j += pnFitVectorFlags[m] != 0;
        if (!pnFitVectorFlags[k] || j < 1 || j > n) continue;
        simplex[1][j] = k == 13 ? std::fmin(std::fmax(simplex[1][j], fMinMeniscus), fMaxMeniscus)
                                : std::fmin(std::fmax(simplex[1][j], fMinBottom), fMaxBottom);
    }
    // Row 1 is the centre and stays put; the other n rows get a relative spread first, which the
    // slot rules below then clamp or replace.
    for (int i = 2; i <= n + 1; ++i)
        for (int j = 1; j <= n; ++j)
            simplex[i][j] = simplex[1][j] + GaussianDeviate(s * simplex[1][j]);
    const bool selfAssociation = SelfAssociation();
    const bool nonideal = bModelNonidealSingle || bModelNonidealMultiple;
    const bool multiAssociation = bModelMonomerDimerTetramer || bModelMonomerTetramerOctamer;
    int position = before;
    for (int k = 1; k <= kFitVectorSlots; ++k) {
        if (!pnFitVectorFlags[k]) continue;
        const int j = ++position;
        if (j > n) break;
        const float p = simplex[1][j];
        for (int i = 2; i <= n + 1; ++i) {
            float& e = simplex[i][j];
            if ((k == 1 || k == 2) && selfAssociation) {
                if (e < 0) e = 0;
            } else if (k >= 1 && k <= 4 && !selfAssociation) {
                if (!bEquilibriumData && e < 0) e = 0;
            } else if (k >= 9 && k <= 12) {
                if (nonideal)
                    e = Redrawn(p, s);
                else if (e < 0)
                    e = 0;
            }
            if ((k == 3 || k == 7) && multiAssociation) e = Redrawn(p, s);
            if (k >= 16 && k <= 19 && e < 0) e = 0;
            // The width comes from the allowed range, not from the radius: a 1 percent spread at 6
            // cm is 0.06 cm, more than a whole range of 0.04 cm, and would pile the vertices onto
            // the limits. A third of that range is about 0.013 cm.
            if (k == 13)
                e = std::fmin(std::fmax(p + GaussianDeviate((fMaxMeniscus - fMinMeniscus) / 3), fMinMeniscus),
                              fMaxMeniscus);
            if (k == 14)
                e = std::fmin(std::fmax(p + GaussianDeviate((fMaxBottom - fMinBottom) / 3), fMinBottom),
                              fMaxBottom);
            if (k == 15 || k == 22) e = Redrawn(p, s);
            if (k == 23 || k == 25 || k == 27 || k == 29 || k == 31 || k == 33) {
                e = p + GaussianDeviate(s * p);
                if (e < 0) e = 0;
            }
            // The width does not depend on the simplex spread: it is the size of the value itself
            // plus an absolute 100, so a start at 0 still moves.
            if (k == 24) e = p + GaussianDeviate(p) + GaussianDeviate(100);
            if (k == 26 || k == 30 || k == 34) e = std::fmin(std::fmax(p + GaussianDeviate(s * p), 0.f), 1.f);
        }
    }
}

TSimplexRestartSteps DiscreteSimplexRestartSteps() {
    TSimplexRestartSteps steps;
    // A run that ended other than by the value test (collapse, evaluation limit) left its best row elsewhere.
    steps.spread = [](float** simplex, int n, int keep) {
        for (int j = 1; j <= n && keep != 1; ++j)
            simplex[1][j] = simplex[keep][j];
        InitStartSimplex(n, simplex);
    };
    steps.writeBack = [](float* vertex) { WriteSimplexVertex(vertex); };
    return steps;
}
