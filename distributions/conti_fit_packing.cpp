/*
 * Maps the floating parameters of the distribution models to the compact vector an optimiser works
 * on, and back. Rows() rebuilds the list of floating rows from the current flags at each call, and
 * a parameter's place in that list is its position in the vector, counted from 1. The flags must
 * therefore stay the same between packing, setting the derivative steps and unpacking. Packing
 * bounds the start values; unpacking bounds the trial values, stores them in the model and
 * rebuilds the simulation grid when the cell ends moved. Both record the row numbers that the
 * position lookups use afterwards.
 */
#include "distributions/conti_fit_packing.h"

#include <cmath>
#include <vector>

#include "distributions/simulation_arrays.h"    // BuildSimulationGrid
#include "fitting/buffer_mismatch_model.h"
#include "fitting/fit_packing.h" // TPackedParameter, MarquardtState
#include "fitting/fit_state.h"
#include "fitting/fluorescence_corrections.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/hydro/solvent.h"

namespace {

// Rows 1..33; the fit-vector slot a row stands for is SlotOf(row).
using Row = TPackedParameter;

// Positions of the last packing.
std::vector<int> vPackedRows;

bool DiscreteComponentModel() {
    return bModelBimodalFf0Discrete || bModelCofSff0Discrete || bModelCofSDiscrete || bModelCofSDiscrete2 ||
           bModelCofSWithMsTable || bModelNonidealCofS || (bModelHybridCsLsg && bContinuousModelOption) ||
           bModelLsgStarDiscrete;
}
bool SizeShapeModel() {
    return bModelCofSff0 || bModelCofSff0Discrete;
}
bool BimodalModel() {
    return bModelBimodalFf0 || bModelBimodalFf0Discrete;
}
// Row numbers are fixed identities, positions are not: switching one parameter on shifts those
// listed after it. The entries refer to the live settings, so Get and Set act on the model itself.
// The last two numbers of an entry are its derivative steps, copied out by
// SetContiDerivativeSteps.
std::vector<Row> Rows() {
    std::vector<Row> list;
    // a float of the fluorescence corrections
    auto add = [&](int row, bool on, float* pf, double rel, double abs) {
        if (on) list.push_back({row, 0, nullptr, pf, nullptr, rel, abs});
    };
    // a model value of the store, written where the model keeps it
    auto model = [&](int row, bool on, const float& value, double rel, double abs) {
        if (on) list.push_back({row, 0, &value, nullptr, nullptr, rel, abs});
    };
    AppendSolventVbarRow(list);
    TFluorescenceCorrections& f = FluorescenceCorrections;
    const bool exponential = f.bSignalTimeDrift && f.bPhotophysicsModel;
    add(2, f.bExcitationShadow && f.bFitConeRadius, &f.fConeRadius, 1.0001, 1e-4);
    add(3, exponential && f.bFitPhotophysicsRate, &f.fPhotophysicsRate, 1.0001, 1e-4);
    add(4, exponential && f.bFitLimitingSignalLevel, &f.fLimitingSignalLevel, 1.0001, 1e-4);
    add(5, f.bSignalTimeDrift && f.bLinearTimeDrift && f.bFitLinearTimeDrift, &f.fLinearTimeDrift,
        1.0001, 1e-4);
    add(6, f.bRadialConvolution && f.bFitConvolutionWidth, &f.fConvolutionWidth, 1.0001, 1e-4);
    add(7, f.bRadialGradient && f.bFitRadialGradient, &f.fRadialGradient, 1.0001, 1e-4);
    add(8, f.bNonlinearDetection && f.bFitDetectionPower, &f.fDetectionPower, 1.0001, 1e-4);
    add(9, f.bSignalDepletion && f.bFitDepletionS, &f.fDepletionS, 1.0001, 1e-4);
    add(10, f.bSignalDepletion && f.bFitDepletionD, &f.fDepletionD, 1.0001, 1e-4);
    add(11, f.bSignalDepletion && f.bFitDepletionAmplitude, &f.fDepletionAmplitude, 1.0001, 1e-4);
    // A floating buffer signal is a column of the distribution's normal equations, solved with the distribution
    // at every evaluation: it is no optimiser parameter (row 12 stays empty).
    AppendBufferMismatchRows(list, 12, false, &BufferMismatchModel.dBufferSignal);
    model(19, !SizeShapeModel() && bFitFrictionalRatio == 1, fFrictionalRatio, 1.001, 1e-3);
    model(20, BimodalModel() && bFitBimodalFf0 == 1, fBimodalFf0, 1.001, 1e-3);
    model(21, bModelFixedFf0FloatVbar && bFitVbar == 1, fVbar, 1.0001, 1e-4);
    const bool scaling = bModelScalingLaw || bModelFofM;
    // One flag floats both power-law constants, so rows 22 and 23 enter or leave the vector
    // together.
    model(22, scaling && bFitPowerLawKs == 1, fPowerLawKs, 1.01, 1e-6);
    model(23, scaling && bFitPowerLawKs == 1, fPowerLawKb, 1.01, 1e-4);
    model(24, bModelWormlikeChain && bFitPersistenceLength == 1, fWormChainPersistenceLength, 1.01, 0.01);
    model(25, bModelInvariantD && bFitInvariantD == 1, fInvariantD, 1.01, 0.01);
    model(26, bModelNonidealCofS && bFitLog10Ks == 1, fLog10Ks, 1.001, 1e-3);
    model(27, bModelNonidealCofS && bFitLog10Kd == 1, fLog10Kd, 1.01, 0.01);
    const bool discrete = DiscreteComponentModel();
    model(28, discrete && bFitDiscreteComponentS == 1, fDiscreteComponentS, 1.001, 1e-3);
    model(29, discrete && bFitDiscreteComponentMorD == 1, bModelCofSDiscrete ? fDiscreteComponentD : fDiscreteComponentM,
          1.01, 0.01);
    model(30, pnFitVectorFlags[13] != 0, fMeniscus, 1.0001, 1e-3);
    model(31, pnFitVectorFlags[14] != 0, fBottom, 1.0001, 1e-3);
    model(32, bModelZoneCentrifugation && pnFitVectorFlags[23] != 0, fLamellaWidth, 1.0001, 1e-3);
    model(33, bModelElectrophoresisCofV && bFitElectrophoresisD == 1, fElectrophoresisD, 1.01, 0.01);
    return list;
}

// A molar mass is held at 10 or more with no upper bound, a diffusion coefficient between 0.01 and
// 1000: 5 becomes 10 as a mass but stays 5 otherwise.
void ClampMassOrD(double& v, bool bInclusive) {
    if (bSpeciesByMolarMass) {
        if (v < 10) v = 10;
    } else {
        if (v > 1000) v = 1000;
        if (bInclusive ? v <= 0.01 : v < 0.01) v = 0.01;
    }
}

double Limit(double v, double lo, double hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

// A null v asks for the count alone, though the recorded rows are still renewed. The full count is
// returned even when n is smaller and fewer values were written, so the caller can tell that v was
// too short. v[0] is not touched.
int PackContiParams(int n, float* v) {
    const std::vector<Row> rows = Rows();
    vPackedRows.clear();
    for (const Row& r : rows)
        vPackedRows.push_back(r.row);
    const int count = int(rows.size());
    if (!v) return count;
    for (int i = 1; i <= count && i <= n; ++i) {
        const Row& r = rows[std::size_t(i - 1)];
        double x = r.Get();
        double clamped = x;
        switch (r.row) {
        case 1:
        case 19:
        case 20:
            // Start bounds differ from the trial bounds in UnpackContiParams: an f/f0 of -1 starts
            // at 0.01 here, while a trial value of -1 becomes 0 there.
            if (x < 0) clamped = 0.01;
            break;
        case 13:
            if (!bSpeciesByMolarMass && x < 0.01) clamped = 0.01;
            break;
        case 16:
            if (!(x > 1e-4)) clamped = 1e-4;
            break;
        case 17:
            if (!bSpeciesByMolarMass && x < 0) clamped = 0.01;
            break;
        case 21:
            if (x < 0.1) clamped = 0.1;
            break;
        case 22:
            if (x < 1e-8) clamped = 1e-8;
            break;
        case 23:
            if (x < 0.001) clamped = 0.001;
            break;
        case 24:
            if (x < 0.1) clamped = 0.1;
            break;
        case 25:
            if (x < 0) clamped = 0.001;
            break;
        case 29:
            if (x < 0) clamped = 0.01;
            break;
        default:
            break;
        }
        // A bounded start value also goes into the model, so model and vector begin the fit in
        // agreement.
        if (clamped != x) r.Set(clamped);
        v[i] = float(clamped);
    }
    return count;
}

void UnpackContiParams(float* v) {
    if (!v) return;
    // 0 means that no grid radius is recorded yet. The present radius is noted before the trial
    // values overwrite it; left at 0, it would make the comparison at the end rebuild the grid
    // even for a cell that did not move.
    if (fGridMeniscus == 0) fGridMeniscus = fMeniscus;
    if (fGridBottom == 0) fGridBottom = fBottom;
    const std::vector<Row> rows = Rows();
    vPackedRows.clear();
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const Row& r = rows[k];
        vPackedRows.push_back(r.row);
        // A reference, so rows 1, 3 and 4 also correct the caller's vector. The other rows bound
        // the model value alone: a trial of -0.2 in row 19 stores 0 but stays -0.2 in v.
        float& xi = v[k + 1];
        double x = xi;
        switch (r.row) {
        case 1:
            if (x < 0) x = xi = 0;
            break;
        case 2:
            x = Limit(x, 0.01, 1.0);
            break;
        case 3:
        case 4:
            if (x < 0) x = xi = 0;
            break;
        case 6: // a width above 1 cm or below 0 is no convolution the detector could make
            if (x > 1) x = 1;
            if (x < 0) x = 0.01;
            break;
        case 7:
            x = Limit(x, 0.5, 2.0);
            break;
        case 8: // the inverse transform needs a positive power
            if (x < 0.01) x = 0.01;
            break;
        case 9:
        case 10:
            if (x < 0) x = 0.01;
            break;
        case 11:
        case 12:
        case 19:
        case 20:
        case 25:
        case 32:
        case 33:
            if (x < 0) x = 0;
            break;
        case 13:
            x = std::fabs(x);
            ClampMassOrD(x, true);
            break;
        case 16:
            if (x < 1e-4) x = 1e-4;
            break;
        case 17:
            x = std::fabs(x);
            ClampMassOrD(x, false);
            break;
        case 21:
            // The negated comparison sends NaN to the bound as well; a plain x < 0.1 would let it
            // through.
            if (!(x > 0.1)) x = 0.1;
            break;
        case 22:
            if (!(x > 1e-8)) x = 1e-8;
            break;
        case 23:
            if (!(x > 0.001)) x = 0.001;
            break;
        case 24:
            if (!(x > 0.1)) x = 0.1;
            break;
        case 29:
            if (x < 0) x = 0.001;
            break;
        case 30:
            x = Limit(x, fMinMeniscus, fMaxMeniscus);
            break;
        case 31:
            x = Limit(x, fMinBottom, fMaxBottom);
            break;
        default:
            break;
        }
        r.Set(x); // a model value goes into the slot its model keeps it in (f/f0 11, the discrete M 16 or 10, ...)
    }
    // Done after the loop, so that moving both ends costs one rebuild and the grid is built from
    // the bounded radii.
    if (fMeniscus != fGridMeniscus || fBottom != fGridBottom) {
        BuildSimulationGrid();
        fGridMeniscus = fMeniscus;
        fGridBottom = fBottom;
    }
}

// Answers from the last packing or unpacking, not from the current flags. If f/f0 and the meniscus
// alone float, positions 1 and 2 give rows 19 and 30, and position 3 gives 0.
int ContiPackingRow(int position) {
    if (position < 1 || position > int(vPackedRows.size())) return 0;
    return vPackedRows[std::size_t(position - 1)];
}

// The meniscus and bottom get a hundredth of the usual step: 0.1 would become 0.001. A position
// outside the last packing has row 0 and keeps the scale 1.
float ContiSimplexStepScale(int position) {
    const int row = ContiPackingRow(position);
    if (row == 30 || row == 31) return 0.01f;
    if (row == 32) return 0.1f;
    return 1.0f;
}

// Stops at the shortest of n, the row list and kMaxFitParameters; entries beyond that keep their
// earlier steps.
void SetContiDerivativeSteps(int n) {
    const std::vector<Row> rows = Rows();
    for (int i = 1; i <= n && i <= int(rows.size()) && i <= kMaxFitParameters; ++i) {
        MarquardtState.pdRelIncrement[i] = rows[std::size_t(i - 1)].relFactor;
        MarquardtState.pdAbsIncrement[i] = rows[std::size_t(i - 1)].absStep;
    }
}
