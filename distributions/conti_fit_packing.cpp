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
// M of the discrete component goes into pfExtra entry 1 (slot 16) for these models.
bool DiscreteInExtra() {
    return bModelCofSff0Discrete || bModelBimodalFf0Discrete;
}

std::vector<Row> Rows() {
    std::vector<Row> list;
    auto add = [&](int row, bool on, float* pf, double* pd, double rel, double abs) {
        if (on) list.push_back({row, 0, pf, pd, rel, abs});
    };
    AppendSolventVbarRow(list);
    TFluorescenceCorrections& f = FluorescenceCorrections;
    const bool exponential = f.bSignalTimeDrift && f.bPhotophysicsModel;
    add(2, f.bExcitationShadow && f.bFitConeRadius, &f.fConeRadius, nullptr, 1.0001, 1e-4);
    add(3, exponential && f.bFitPhotophysicsRate, &f.fPhotophysicsRate, nullptr, 1.0001, 1e-4);
    add(4, exponential && f.bFitLimitingSignalLevel, &f.fLimitingSignalLevel, nullptr, 1.0001, 1e-4);
    add(5, f.bSignalTimeDrift && f.bLinearTimeDrift && f.bFitLinearTimeDrift, &f.fLinearTimeDrift, nullptr,
        1.0001, 1e-4);
    add(6, f.bRadialConvolution && f.bFitConvolutionWidth, &f.fConvolutionWidth, nullptr, 1.0001, 1e-4);
    add(7, f.bRadialGradient && f.bFitRadialGradient, &f.fRadialGradient, nullptr, 1.0001, 1e-4);
    add(8, f.bNonlinearDetection && f.bFitDetectionPower, &f.fDetectionPower, nullptr, 1.0001, 1e-4);
    add(9, f.bSignalDepletion && f.bFitDepletionS, &f.fDepletionS, nullptr, 1.0001, 1e-4);
    add(10, f.bSignalDepletion && f.bFitDepletionD, &f.fDepletionD, nullptr, 1.0001, 1e-4);
    add(11, f.bSignalDepletion && f.bFitDepletionAmplitude, &f.fDepletionAmplitude, nullptr, 1.0001, 1e-4);
    AppendBufferMismatchRows(list, 12, bFitBufferSignal != 0, &BufferMismatchModel.dBufferSignal);
    add(19, !SizeShapeModel() && bFitFrictionalRatio == 1, &fFrictionalRatio, nullptr, 1.001, 1e-3);
    add(20, BimodalModel() && bFitBimodalFf0 == 1, &fBimodalFf0, nullptr, 1.001, 1e-3);
    add(21, bModelFixedFf0FloatVbar && bFitVbar == 1, &fVbar, nullptr, 1.0001, 1e-4);
    const bool scaling = bModelScalingLaw || bModelFofM;
    add(22, scaling && bFitPowerLawKs == 1, &fPowerLawKs, nullptr, 1.01, 1e-6);
    add(23, scaling && bFitPowerLawKs == 1, &fPowerLawKb, nullptr, 1.01, 1e-4);
    add(24, bModelWormlikeChain && bFitPersistenceLength == 1, &fWormChainPersistenceLength, nullptr, 1.01, 0.01);
    add(25, bFitInvariantD == 1, &fInvariantD, nullptr, 1.01, 0.01);
    add(26, bModelNonidealCofS && bFitLog10Ks == 1, &fLog10Ks, nullptr, 1.001, 1e-3);
    add(27, bModelNonidealCofS && bFitLog10Kd == 1, &fLog10Kd, nullptr, 1.01, 0.01);
    const bool discrete = DiscreteComponentModel();
    add(28, discrete && bFitDiscreteComponentS == 1, &fDiscreteComponentS, nullptr, 1.001, 1e-3);
    add(29, discrete && bFitDiscreteComponentMorD == 1,
        bModelCofSDiscrete ? &fDiscreteComponentD : &fDiscreteComponentM, nullptr, 1.01, 0.01);
    add(30, pnFitVectorFlags[13] != 0, &fMeniscus, nullptr, 1.0001, 1e-3);
    add(31, pnFitVectorFlags[14] != 0, &fBottom, nullptr, 1.0001, 1e-3);
    add(32, bModelZoneCentrifugation && pnFitVectorFlags[23] != 0, &fLamellaWidth, nullptr, 1.0001, 1e-3);
    add(33, bModelElectrophoresisCofV && bFitElectrophoresisD == 1, &fElectrophoresisD, nullptr, 1.01, 0.01);
    return list;
}

// The slot that mirrors the row in pfFitVector; 0 for none.
int SlotOf(int row) {
    switch (row) {
    case 19:
    case 21:
    case 22:
    case 24:
    case 25:
        return 11;
    case 20:
        return 10;
    case 23:
        return 18;
    case 26:
        return 20;
    case 27:
        return 21;
    case 28:
        return DiscreteInExtra() ? 17 : 6;
    case 29:
        return DiscreteInExtra() ? 16 : 10;
    case 30:
        return 13;
    case 31:
        return 14;
    case 32:
        return 23;
    case 33:
        return 3;
    default:
        return 0;
    }
}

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
        if (clamped != x) r.Set(clamped);
        if (r.row == 21) fVbarRho = fVbar * fBufferDensity;
        v[i] = float(clamped);
        if (r.row >= 30) pfFitVector[SlotOf(r.row)] = v[i];
    }
    return count;
}

void UnpackContiParams(float* v) {
    if (!v) return;
    if (fGridMeniscus == 0) fGridMeniscus = fMeniscus;
    if (fGridBottom == 0) fGridBottom = fBottom;
    const std::vector<Row> rows = Rows();
    vPackedRows.clear();
    bool vbarWritten = false;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const Row& r = rows[k];
        vPackedRows.push_back(r.row);
        float& xi = v[k + 1];
        double x = xi;
        switch (r.row) {
        case 1:
            if (x < 0) x = xi = 0;
            vbarWritten = r.pf == &fVbar;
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
        r.Set(x);
        if (r.row == 21) fVbarRho = fVbar * fBufferDensity;
        if (const int slot = SlotOf(r.row)) pfFitVector[slot] = float(x);
        if (r.row == 28 && DiscreteInExtra()) pfExtra[2] = float(x);
        if (r.row == 29 && DiscreteInExtra()) pfExtra[1] = float(x);
    }
    if (vbarWritten) fVbarRho = fVbar * fWaterDensity20;
    if (fMeniscus != fGridMeniscus || fBottom != fGridBottom) {
        BuildSimulationGrid();
        fGridMeniscus = fMeniscus;
        fGridBottom = fBottom;
    }
}

int ContiPackingRow(int position) {
    if (position < 1 || position > int(vPackedRows.size())) return 0;
    return vPackedRows[std::size_t(position - 1)];
}

float ContiSimplexStepScale(int position) {
    const int row = ContiPackingRow(position);
    if (row == 30 || row == 31) return 0.01f;
    if (row == 32) return 0.1f;
    return 1.0f;
}

void SetContiDerivativeSteps(int n) {
    const std::vector<Row> rows = Rows();
    for (int i = 1; i <= n && i <= int(rows.size()) && i <= kMaxFitParameters; ++i) {
        MarquardtState.pdRelIncrement[i] = rows[std::size_t(i - 1)].relFactor;
        MarquardtState.pdAbsIncrement[i] = rows[std::size_t(i - 1)].absStep;
    }
}
