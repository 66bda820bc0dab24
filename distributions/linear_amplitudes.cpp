#include "distributions/linear_amplitudes.h"

#include <vector>

#include "data/cell_limits.h"
#include "data/scan_set.h"
#include "distributions/simulation_arrays.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "numerics/interpolation.h"
#include "numerics/linalg.h"
#include "numerics/nrutil.h"

float afSpeciesAmplitude[5] = {};
int iFirstSimulatedScan = 1;
char bConstantSignalSpecies = 0;
void (*pfnStoreBufferAmplitude)(double amplitude) = nullptr;

namespace {

constexpr int kMaxUnknowns = 4;
constexpr int kBaselineSlot = 15;
constexpr int kConcentrationSlot = 8; // slot 8 + k holds the concentration of species k

// ---- work arrays, [1..4] ----
int* pnUnknowns = nullptr;  // the species of the unknowns
double** ppdNormal = nullptr;
double* pdRhs = nullptr;
double* pdSolution = nullptr;
double* pdSolveWork = nullptr;
double* pdLevels = nullptr; // m_k, window level of each species
int nUnknowns = 0;

// The grid data as they were before CenterScansForRI, restored exactly by UncenterScansForRI.
std::vector<float> vGridCopy;
std::vector<float> vScanLevel; // eta(s)

int FirstSimulatedPosition() { return iFirstSimulatedScan < 1 ? 1 : iFirstSimulatedScan; }
int WindowFirst() { return iGridFitFirst < 1 ? 1 : iGridFitFirst; }
int WindowLast() { return iGridFitLast > nGridPoints ? nGridPoints : iGridFitLast; }
int WindowPoints() { return WindowLast() >= WindowFirst() ? WindowLast() - WindowFirst() + 1 : 0; }

bool SpeciesIncluded(int k) { return pnSpeciesIncluded[k] != 0 && pppfSpeciesSignal[k] != nullptr; }
float** Signal(int k) { return pppfSpeciesSignal[k]; }

void ListLinearSpecies() {
    AllocLinearSolveArrays();
    nUnknowns = 0;
    if (bModelDiscreteSpecies) {
        for (int k = 1; k <= kMaxUnknowns; ++k)
            if (pnSpeciesIncluded[k]) pnUnknowns[++nUnknowns] = k;
    } else {
        pnUnknowns[++nUnknowns] = 1;
    }
    // a species without a signal array cannot be solved for
    int kept = 0;
    for (int i = 1; i <= nUnknowns; ++i)
        if (Signal(pnUnknowns[i])) pnUnknowns[++kept] = pnUnknowns[i];
    nUnknowns = kept;
}

void NormalizeSpeciesSignals() {
    if (!bModelDiscreteSpecies) return;
    for (int i = 1; i <= nUnknowns; ++i) {
        const int k = pnUnknowns[i];
        const double c = afSpeciesAmplitude[k];
        for (int s = 1; s <= nScans; ++s)
            for (int j = 1; j <= nGridPoints; ++j)
                Signal(k)[s][j] = c != 0 ? float(Signal(k)[s][j] / c) : 0.0f;
    }
}

void ScaleSpeciesSignals(const double* a) {
    if (!bModelDiscreteSpecies) return;
    for (int i = 1; i <= nUnknowns; ++i) {
        const int k = pnUnknowns[i];
        for (int s = 1; s <= nScans; ++s)
            for (int j = 1; j <= nGridPoints; ++j)
                Signal(k)[s][j] = float(a[i] * Signal(k)[s][j]);
        afSpeciesAmplitude[k] = float(a[i]);
    }
}

void ComputeMeanSpeciesProfiles() {
    for (int i = 1; i <= nUnknowns; ++i) {
        const int k = pnUnknowns[i];
        float* mu = ppfSpeciesGridVector[k];
        if (!mu) continue;
        for (int j = 1; j <= nGridPoints; ++j) {
            double sum = 0;
            for (int s = 1; s <= nScans; ++s)
                sum += Signal(k)[s][j];
            mu[j] = nScans > 0 ? float(sum / nScans) : 0.0f;
        }
    }
}

void ComputeMeanSpeciesLevels() {
    for (int i = 1; i <= nUnknowns; ++i) {
        const int k = pnUnknowns[i];
        double sum = 0;
        for (int s = 1; s <= nScans; ++s)
            for (int j = WindowFirst(); j <= WindowLast(); ++j)
                sum += Signal(k)[s][j];
        pdLevels[i] = fGridSignalCount > 0 ? sum / fGridSignalCount : 0.0;
    }
}

void ComputeTINoiseFromSpecies(const double* a) {
    if (!pfTINoise) return;
    for (int j = 1; j <= nGridPoints; ++j) {
        double ti = pfGridMeanPerPoint[j];
        for (int i = 1; i <= nUnknowns; ++i) {
            const float* mu = ppfSpeciesGridVector[pnUnknowns[i]];
            if (mu) ti -= a[i] * mu[j];
        }
        pfTINoise[j] = float(ti);
    }
}

void ZeroTINoise() {
    if (pfTINoise)
        for (int j = 1; j <= nGridPoints; ++j)
            pfTINoise[j] = 0;
}

void SetBaseline(float value) {
    fBaseline = value;
    pfFitVector[kBaselineSlot] = value;
}

void CenterScansForRI() {
    const int W = WindowPoints();
    for (int i = 1; i <= nUnknowns; ++i) {
        const int k = pnUnknowns[i];
        float* beta = ppfSpeciesScanVector[k];
        for (int s = 1; s <= nScans; ++s) {
            double sum = 0;
            for (int j = WindowFirst(); j <= WindowLast(); ++j)
                sum += Signal(k)[s][j];
            const float b = W > 0 ? float(sum / W) : 0.0f;
            if (beta) beta[s] = b;
            for (int j = 1; j <= nGridPoints; ++j)
                Signal(k)[s][j] -= b;
        }
    }
    vGridCopy.assign(std::size_t(nScans) * std::size_t(nGridPoints), 0.0f);
    vScanLevel.assign(std::size_t(nScans) + 1, 0.0f);
    for (int s = 1; s <= nScans; ++s) {
        float* y = ppfGridSignal[s];
        double sum = 0;
        for (int j = WindowFirst(); j <= WindowLast(); ++j)
            sum += y[j];
        const float eta = W > 0 ? float(sum / W) : 0.0f;
        vScanLevel[std::size_t(s)] = eta;
        for (int j = 1; j <= nGridPoints; ++j) {
            vGridCopy[std::size_t(s - 1) * std::size_t(nGridPoints) + std::size_t(j - 1)] = y[j];
            y[j] -= eta;
        }
    }
    ComputeMeanScanProfile();
}

void UncenterScansForRI() {
    for (int i = 1; i <= nUnknowns; ++i) {
        const int k = pnUnknowns[i];
        const float* beta = ppfSpeciesScanVector[k];
        if (!beta) continue;
        for (int s = 1; s <= nScans; ++s)
            for (int j = 1; j <= nGridPoints; ++j)
                Signal(k)[s][j] += beta[s];
    }
    if (vGridCopy.size() == std::size_t(nScans) * std::size_t(nGridPoints))
        for (int s = 1; s <= nScans; ++s)
            for (int j = 1; j <= nGridPoints; ++j)
                ppfGridSignal[s][j] = vGridCopy[std::size_t(s - 1) * std::size_t(nGridPoints) + std::size_t(j - 1)];
    vGridCopy.clear();
    ComputeMeanScanProfile();
}

void ComputeRINoise() {
    if (!pfRINoise) return;
    const int W = WindowPoints();
    for (int s = 1; s <= nScans; ++s) {
        double sum = 0;
        for (int j = WindowFirst(); j <= WindowLast(); ++j) {
            double r = ppfGridSignal[s][j];
            for (int k = 1; k <= kMaxUnknowns; ++k)
                if (SpeciesIncluded(k)) r -= Signal(k)[s][j];
            sum += r;
        }
        pfRINoise[s] = W > 0 ? float(sum / W) : 0.0f;
    }
}

void AddRINoiseToFit() {
    if (!pfRINoise) return;
    for (int n = FirstSimulatedPosition(); n <= nScans; ++n) {
        const int s = pnScanOrder[n];
        for (int p = 1; p <= pnScanPoints[s]; ++p)
            ppfFit[s][p] += pfRINoise[s];
    }
}

// The centring of the normal equations: none, a level per species (m_i, baseline), or a profile per grid
// point (mu_i(j) and ybar(j), TI).
enum class Centring { kNone, kLevel, kProfile };

void BuildNormalEquations(Centring centring, double yLevel) {
    for (int i = 1; i <= nUnknowns; ++i) {
        pdRhs[i] = 0;
        for (int l = 1; l <= nUnknowns; ++l)
            ppdNormal[i][l] = 0;
    }
    for (int s = 1; s <= nScans; ++s)
        for (int j = WindowFirst(); j <= WindowLast(); ++j) {
            double y = ppfGridSignal[s][j];
            double B[kMaxUnknowns + 1];
            for (int i = 1; i <= nUnknowns; ++i) {
                const int k = pnUnknowns[i];
                B[i] = Signal(k)[s][j];
                if (centring == Centring::kLevel) B[i] -= pdLevels[i];
                if (centring == Centring::kProfile && ppfSpeciesGridVector[k]) B[i] -= ppfSpeciesGridVector[k][j];
            }
            if (centring == Centring::kLevel) y -= yLevel;
            if (centring == Centring::kProfile) y -= pfGridMeanPerPoint[j];
            for (int i = 1; i <= nUnknowns; ++i) {
                pdRhs[i] += y * B[i];
                for (int l = 1; l <= i; ++l)
                    ppdNormal[i][l] += B[i] * B[l];
            }
        }
    for (int i = 1; i <= nUnknowns; ++i)
        for (int l = 1; l < i; ++l)
            ppdNormal[l][i] = ppdNormal[i][l];
}

void SolveNormalEquations() {
    if (nUnknowns < 1) return;
    dsolve_nonzero(ppdNormal, pdRhs, nUnknowns, pdSolution, pdSolveWork, 0);
}

void StoreSolvedAmplitudes(const double* a) {
    for (int i = 1; i <= nUnknowns; ++i) {
        const int k = pnUnknowns[i];
        pfConcentration[k] = float(a[i]);
        pfFitVector[kConcentrationSlot + k] = float(a[i]);
    }
}

void ConstantAmplitudes(double value) {
    for (int i = 1; i <= nUnknowns; ++i)
        pdSolution[i] = value;
}

void CurrentAmplitudes() {
    for (int i = 1; i <= nUnknowns; ++i)
        pdSolution[i] = afSpeciesAmplitude[pnUnknowns[i]];
}

} // namespace

void AllocLinearSolveArrays() {
    if (pnUnknowns) return;
    pnUnknowns = ivector(1, kMaxUnknowns);
    ppdNormal = dmatrix(1, kMaxUnknowns, 1, kMaxUnknowns);
    pdRhs = dvector(1, kMaxUnknowns);
    pdSolution = dvector(1, kMaxUnknowns);
    pdSolveWork = dvector(1, kMaxUnknowns);
    pdLevels = dvector(1, kMaxUnknowns);
}

void ComputeMeanScanProfile() {
    if (!pfGridMeanPerPoint || !ppfGridSignal || nScans < 1) return;
    for (int j = 1; j <= nGridPoints; ++j) {
        double sum = 0;
        for (int s = 1; s <= nScans; ++s)
            sum += ppfGridSignal[s][j];
        pfGridMeanPerPoint[j] = float(sum / nScans);
    }
    double window = 0;
    for (int j = WindowFirst(); j <= WindowLast(); ++j)
        window += pfGridMeanPerPoint[j];
    fGridSignalSum = float(nScans * window);
    fGridSignalCount = float(nScans) * float(WindowPoints());
}

void NormalizeSolvedConcentrations() {
    if (!bModelDiscreteSpecies) return;
    int last = nSpecies;
    if (bBufferMismatch && bSolveAmplitudes) {
        pfFitVector[kConcentrationSlot + nSpecies] = pfConcentration[nSpecies];
        if (pfnStoreBufferAmplitude) pfnStoreBufferAmplitude(pfConcentration[nSpecies]);
        last = nSpecies - 1;
    }
    int first = 0;
    double total = 0;
    for (int k = 1; k <= last; ++k)
        if (pnSpeciesIncluded[k]) {
            if (!first) first = k;
            total += pfConcentration[k];
        }
    if (!first) return;
    for (int k = first + 1; k <= last; ++k)
        if (pnSpeciesIncluded[k]) {
            pfConcentration[k] = total != 0 ? float(pfConcentration[k] / total) : 0.0f;
            pfFitVector[kConcentrationSlot + k] = pfConcentration[k];
        }
    pfConcentration[first] = float(total);
    pfFitVector[kConcentrationSlot + first] = float(total);
}

void ComposeFitFromSpecies(bool bWithTI) {
    for (int n = FirstSimulatedPosition(); n <= nScans; ++n) {
        const int s = pnScanOrder[n];
        const int points = pnScanPoints[s];
        float* fit = ppfFit[s];
        for (int p = 1; p <= points; ++p)
            fit[p] = 0;
        if (pfTINoise && bWithTI) ResampleCurve(points, ppfRadius[s], fit, nGridPoints, pfGridRadius, pfTINoise);
        for (int k = 1; k <= kMaxUnknowns; ++k) {
            if (!SpeciesIncluded(k)) continue;
            float* work = ppfModelWork[s];
            ResampleCurve(points, ppfRadius[s], work, nGridPoints, pfGridRadius, Signal(k)[s]);
            for (int p = 1; p <= points; ++p)
                fit[p] += work[p];
        }
    }
}

float MeanResidual() {
    double sum = 0;
    long count = 0;
    for (int s = 1; s <= nScans; ++s)
        for (int p = pnFitLeftIndex[s]; p >= 1 && p <= pnFitRightIndex[s] && p <= pnScanPoints[s]; ++p) {
            sum += double(ppfSignal[s][p]) - ppfFit[s][p];
            ++count;
        }
    return count > 0 ? float(sum / count) : 0.0f;
}

void AddBaselineToFit() {
    for (int n = FirstSimulatedPosition(); n <= nScans; ++n) {
        const int s = pnScanOrder[n];
        for (int p = 1; p <= pnScanPoints[s]; ++p)
            ppfFit[s][p] += fBaseline;
    }
}

// ---- amplitude variants ----

void SolveAmplitudes() {
    ListLinearSpecies();
    NormalizeSpeciesSignals();
    ComputeMeanSpeciesProfiles();
    ComputeMeanSpeciesLevels();
    BuildNormalEquations(Centring::kNone, 0);
    for (int i = 1; i <= nUnknowns; ++i)
        pdRhs[i] -= pdLevels[i] * fBaseline * fGridSignalCount;
    SolveNormalEquations();
    ScaleSpeciesSignals(pdSolution);
    StoreSolvedAmplitudes(pdSolution);
    NormalizeSolvedConcentrations();
    ZeroTINoise();
    ComposeFitFromSpecies();
    AddBaselineToFit();
}

void SolveAmplitudesBaseline() {
    ListLinearSpecies();
    NormalizeSpeciesSignals();
    ComputeMeanScanProfile(); // first: the species levels are per window point
    ComputeMeanSpeciesProfiles();
    ComputeMeanSpeciesLevels();
    const double yLevel = fGridSignalCount > 0 ? double(fGridSignalSum) / fGridSignalCount : 0.0;
    BuildNormalEquations(Centring::kLevel, yLevel);
    SolveNormalEquations();
    ScaleSpeciesSignals(pdSolution);
    StoreSolvedAmplitudes(pdSolution);
    NormalizeSolvedConcentrations();
    ZeroTINoise();
    ComposeFitFromSpecies();
    SetBaseline(MeanResidual());
    AddBaselineToFit();
}

void SolveAmplitudesTI() {
    ListLinearSpecies();
    NormalizeSpeciesSignals();
    ComputeMeanSpeciesProfiles();
    ComputeMeanScanProfile();
    if (bConstantSignalSpecies) {
        ConstantAmplitudes(0.0);
    } else {
        BuildNormalEquations(Centring::kProfile, 0);
        SolveNormalEquations();
    }
    StoreSolvedAmplitudes(pdSolution);
    NormalizeSolvedConcentrations();
    ComputeTINoiseFromSpecies(pdSolution);
    ScaleSpeciesSignals(pdSolution);
    SetBaseline(0);
    ComposeFitFromSpecies();
}

void SolveAmplitudesRIBaseline() {
    ListLinearSpecies();
    NormalizeSpeciesSignals();
    CenterScansForRI();
    if (bConstantSignalSpecies) {
        ConstantAmplitudes(0.0);
    } else {
        BuildNormalEquations(Centring::kNone, 0);
        SolveNormalEquations();
    }
    StoreSolvedAmplitudes(pdSolution);
    ZeroTINoise();
    UncenterScansForRI();
    ScaleSpeciesSignals(pdSolution);
    ComputeRINoise();
    NormalizeSolvedConcentrations();
    SetBaseline(0);
    ComposeFitFromSpecies();
    AddRINoiseToFit();
}

void SolveAmplitudesTIRI() {
    ListLinearSpecies();
    NormalizeSpeciesSignals();
    CenterScansForRI();
    ComputeMeanSpeciesProfiles();
    if (bConstantSignalSpecies) {
        ConstantAmplitudes(1.0);
    } else {
        BuildNormalEquations(Centring::kProfile, 0);
        SolveNormalEquations();
    }
    StoreSolvedAmplitudes(pdSolution);
    ComputeTINoiseFromSpecies(pdSolution);
    UncenterScansForRI();
    ScaleSpeciesSignals(pdSolution);
    ComputeRINoise();
    NormalizeSolvedConcentrations();
    SetBaseline(0);
    ComposeFitFromSpecies();
    AddRINoiseToFit();
}

// ---- fixed amplitudes ----

void SolveTI() {
    if (pfTINoise && pfGridMeanPerPoint)
        for (int j = 1; j <= nGridPoints; ++j) {
            double ti = pfGridMeanPerPoint[j];
            for (int k = 1; k <= kMaxUnknowns; ++k) {
                if (!SpeciesIncluded(k)) continue;
                double sum = 0;
                for (int s = 1; s <= nScans; ++s)
                    sum += Signal(k)[s][j];
                ti -= nScans > 0 ? sum / nScans : 0.0;
            }
            pfTINoise[j] = float(ti);
        }
    ComposeFitFromSpecies();
    SetBaseline(0);
}

void SolveTIRI() {
    ListLinearSpecies();
    NormalizeSpeciesSignals();
    CenterScansForRI();
    ComputeMeanSpeciesProfiles();
    CurrentAmplitudes();
    ComputeTINoiseFromSpecies(pdSolution);
    UncenterScansForRI();
    ScaleSpeciesSignals(pdSolution);
    ComputeRINoise();
    SetBaseline(0);
    ComposeFitFromSpecies();
    AddRINoiseToFit();
}

void SolveRIBaseline() {
    ListLinearSpecies();
    NormalizeSpeciesSignals();
    CenterScansForRI();
    CurrentAmplitudes();
    ZeroTINoise();
    UncenterScansForRI();
    ScaleSpeciesSignals(pdSolution);
    ComputeRINoise();
    SetBaseline(0);
    ComposeFitFromSpecies();
    AddRINoiseToFit();
}

void SolveBaseline() {
    ZeroTINoise();
    SetBaseline(MeanResidual());
    AddBaselineToFit();
}
