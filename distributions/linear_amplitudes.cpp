#include "distributions/linear_amplitudes.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "data/cell_limits.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/simulation_arrays.h"
#include "fitting/fluorescence_corrections.h"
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
// A centred unknown whose sum of squares falls below this fraction of its uncentred one lies in the span of
// the noise (its signal is constant over the scans or within each scan): its row is taken as zero.
constexpr double kNoiseSpanFraction = 1e-11;

// ---- work arrays, [1..4] ----
int* pnUnknowns = nullptr; // the species of the unknowns
double** ppdNormal = nullptr;
double* pdRhs = nullptr;
double* pdSolution = nullptr;
double* pdSolveWork = nullptr;
int nUnknowns = 0;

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

// ---- the sums of one solve ----
// The noise is eliminated from the normal equations algebraically, as for the continuous distributions
// (distributions/normal_equations.h): the sums are taken once over the species signals as simulated and the
// data as they are, nothing is centred in place, and the centring P of the noise model enters as
// A'PA = A'A - A'(I - P)A from the means. Unknown i is the species signal divided by the amplitude it was
// simulated with (adUnit[i]; the continuous-model species are taken as they are).
struct TLinearSums {
    int nSlots = 0;                       // slots 1..nUnknowns are the unknowns, then the other included species
    int anSpecies[kMaxUnknowns + 1] = {}; // the species of each slot
    double adUnit[kMaxUnknowns + 1] = {}; // unit-amplitude factor of each unknown
    std::vector<double> avScan[kMaxUnknowns + 1];   // [slot][s] window sum of scan s
    std::vector<double> avRadius[kMaxUnknowns + 1]; // [unknown][j] sum over the scans at grid point j
    double aadProduct[kMaxUnknowns + 1][kMaxUnknowns + 1] = {}; // [i][l <= i] window sum of B_i B_l
    double adData[kMaxUnknowns + 1] = {};                        // [i] window sum of B_i y
    double adTotal[kMaxUnknowns + 1] = {};                       // [slot] window sum over all scans
    std::vector<double> vDataScan;   // [s] window sum of the data of scan s
    std::vector<double> vDataRadius; // [j] sum of the data over the scans at grid point j
    double dDataTotal = 0;
    int nWindow = 0;
    double dPoints = 0; // the points summed: the window times the scans, or the scans' own fit points
};
TLinearSums gSums;

// sum over j = j1..j2 of a[j] b[j] in double (four partial sums).
double Dot(const float* a, const float* b, int j1, int j2) {
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    int j = j1;
    for (; j + 3 <= j2; j += 4) {
        s0 += double(a[j]) * double(b[j]);
        s1 += double(a[j + 1]) * double(b[j + 1]);
        s2 += double(a[j + 2]) * double(b[j + 2]);
        s3 += double(a[j + 3]) * double(b[j + 3]);
    }
    for (; j <= j2; ++j)
        s0 += double(a[j]) * double(b[j]);
    return (s0 + s1) + (s2 + s3);
}

// sum over j = j1..j2 of a[j] in double (four partial sums).
double Sum(const float* a, int j1, int j2) {
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    int j = j1;
    for (; j + 3 <= j2; j += 4) {
        s0 += double(a[j]);
        s1 += double(a[j + 1]);
        s2 += double(a[j + 2]);
        s3 += double(a[j + 3]);
    }
    for (; j <= j2; ++j)
        s0 += double(a[j]);
    return (s0 + s1) + (s2 + s3);
}

// The slots of gSums (the unknowns, then the included species that are not unknowns, whose signal is taken
// off the data) with their sums cleared: dataRadii and speciesRadii elements for the sums at grid points of
// the data and of the unknowns (0: none).
void StartSums(std::size_t dataRadii, std::size_t speciesRadii) {
    TLinearSums& g = gSums;
    g.nSlots = nUnknowns;
    for (int i = 1; i <= nUnknowns; ++i) {
        const int k = pnUnknowns[i];
        g.anSpecies[i] = k;
        const double c = afSpeciesAmplitude[k];
        g.adUnit[i] = !bModelDiscreteSpecies ? 1.0 : c != 0 ? 1.0 / c : 0.0;
    }
    for (int k = 1; k <= kMaxUnknowns; ++k) {
        bool listed = false;
        for (int i = 1; i <= nUnknowns; ++i)
            listed = listed || pnUnknowns[i] == k;
        if (!listed && SpeciesIncluded(k)) g.anSpecies[++g.nSlots] = k;
    }
    const std::size_t scans = std::size_t(nScans) + 1;
    g.vDataScan.assign(scans, 0.0);
    g.vDataRadius.assign(dataRadii, 0.0);
    g.dDataTotal = 0;
    for (int q = 1; q <= g.nSlots; ++q) {
        g.avScan[q].assign(scans, 0.0);
        g.avRadius[q].assign(q <= nUnknowns ? speciesRadii : 0, 0.0);
        g.adTotal[q] = g.adData[q] = 0;
        for (int l = 1; l <= kMaxUnknowns; ++l)
            g.aadProduct[q][l] = 0;
    }
}

// The sums for the unknowns of ListLinearSpecies: the products only with bProducts, the sums over the scans
// at each grid point only with bDataRadius (the data) and bSpeciesRadius (the unknowns).
void GatherSums(bool bProducts, bool bDataRadius, bool bSpeciesRadius) {
    TLinearSums& g = gSums;
    const int j1 = WindowFirst(), j2 = WindowLast();
    g.nWindow = WindowPoints();
    g.dPoints = double(g.nWindow) * double(nScans);
    const std::size_t radii = std::size_t(nGridPoints) + 1;
    StartSums(bDataRadius ? radii : 0, bSpeciesRadius ? radii : 0);
    for (int s = 1; s <= nScans; ++s) {
        const float* y = ppfGridSignal[s];
        g.vDataScan[std::size_t(s)] = Sum(y, j1, j2);
        g.dDataTotal += g.vDataScan[std::size_t(s)];
        if (bDataRadius) {
            double* radius = g.vDataRadius.data();
            for (int j = 1; j <= nGridPoints; ++j)
                radius[j] += y[j];
        }
        for (int q = 1; q <= g.nSlots; ++q) {
            const float* b = Signal(g.anSpecies[q])[s];
            const double scan = Sum(b, j1, j2);
            g.avScan[q][std::size_t(s)] = scan;
            g.adTotal[q] += scan;
            if (q > nUnknowns) continue;
            if (bSpeciesRadius) {
                double* radius = g.avRadius[q].data();
                for (int j = 1; j <= nGridPoints; ++j)
                    radius[j] += b[j];
            }
            if (!bProducts) continue;
            g.adData[q] += Dot(b, y, j1, j2);
            for (int l = 1; l <= q; ++l)
                g.aadProduct[q][l] += Dot(b, Signal(g.anSpecies[l])[s], j1, j2);
        }
    }
}

// The scans' radii are the grid's (at least 10, ascending), where resampling gives the grid values as they are.
bool OnTheGrid(int points, const float* radius) {
    if (points != nGridPoints || points < 10) return false;
    if (radius != pfGridRadius && std::memcmp(radius + 1, pfGridRadius + 1, sizeof(float) * std::size_t(points)) != 0)
        return false;
    for (int j = 2; j <= points; ++j)
        if (!(radius[j] > radius[j - 1])) return false;
    return true;
}

// The grid curve of a scan at its own radii, as the fit takes it (ComposeFitFromSpecies).
void CurveAtScanRadii(int s, const float* curve, float* out) {
    const int points = pnScanPoints[s];
    if (OnTheGrid(points, ppfRadius[s])) {
        std::copy(curve + 1, curve + points + 1, out + 1);
    } else {
        std::fill(out + 1, out + points + 1, 0.0f);
        ResampleCurve(points, ppfRadius[s], out, nGridPoints, pfGridRadius, curve);
    }
}

// Amplitudes without noise terms sum on the scans' own points: the data as measured and the species signals
// resampled onto the scans' radii, as the fit will take them. Interpolating steep data onto the grid instead
// (at the bottom, or a grid finer than the scans) biases the amplitudes of the whole set. Absorbance and
// interference scans of the discrete model; the window is the fit limits, the radial range of the grid's.
bool AmplitudesOnScanPoints(bool ti, bool ri) {
    return !ti && !ri && bModelDiscreteSpecies && !bIntensityData && !FluorescenceCorrections.bNonlinearDetection &&
           pnFitLeftIndex && pnFitRightIndex && pfGridRadius && nGridPoints >= 2;
}

// GatherSums with products and without the sums at grid points, on the fit-limit points of every scan.
void GatherScanPointSums() {
    TLinearSums& g = gSums;
    g.nWindow = WindowPoints();
    g.dPoints = 0;
    StartSums(0, 0);
    std::vector<std::vector<float>> at(std::size_t(g.nSlots) + 1);
    for (int s = 1; s <= nScans; ++s) {
        const int p1 = std::max(pnFitLeftIndex[s], 1), p2 = std::min(pnFitRightIndex[s], pnScanPoints[s]);
        if (p2 < p1) continue;
        const float* y = ppfSignal[s];
        g.vDataScan[std::size_t(s)] = Sum(y, p1, p2);
        g.dDataTotal += g.vDataScan[std::size_t(s)];
        g.dPoints += p2 - p1 + 1;
        for (int q = 1; q <= g.nSlots; ++q) {
            std::vector<float>& b = at[std::size_t(q)];
            b.assign(std::size_t(pnScanPoints[s]) + 1, 0.0f);
            CurveAtScanRadii(s, Signal(g.anSpecies[q])[s], b.data());
            const double scan = Sum(b.data(), p1, p2);
            g.avScan[q][std::size_t(s)] = scan;
            g.adTotal[q] += scan;
            if (q > nUnknowns) continue;
            g.adData[q] += Dot(b.data(), y, p1, p2);
            for (int l = 1; l <= q; ++l)
                g.aadProduct[q][l] += Dot(b.data(), at[std::size_t(l)].data(), p1, p2);
        }
    }
}

// The noise model of the normal equations: a fixed baseline taken off the data, a free baseline (grand
// mean), TI (mean over the scans at each grid point), RI (mean over the window of each scan), or both.
enum class Centring { kFixedBaseline, kBaseline, kTI, kRI, kTIRI };

// ppdNormal and pdRhs of the unknowns for the centring, from gSums.
void FoldNormalEquations(Centring centring) {
    const TLinearSums& g = gSums;
    const bool ti = centring == Centring::kTI || centring == Centring::kTIRI;
    const bool ri = centring == Centring::kRI || centring == Centring::kTIRI;
    const int j1 = WindowFirst(), j2 = WindowLast();
    const double W = g.nWindow, S = nScans, N = g.dPoints;
    // removed(u, v): the part of the window sum of u v that the noise model takes away, from the sums of u
    // and v per scan, per grid point and in total
    auto removed = [&](const std::vector<double>& uScan, const std::vector<double>& vScan, const double* uRadius,
                       const double* vRadius, double uTotal, double vTotal) {
        double r = 0;
        if (ri && W > 0)
            for (int s = 1; s <= nScans; ++s)
                r += uScan[std::size_t(s)] * vScan[std::size_t(s)] / W;
        if (ti && S > 0)
            for (int j = j1; j <= j2; ++j)
                r += uRadius[j] * vRadius[j] / S;
        if (N > 0) {
            if (ti && ri) r -= uTotal * vTotal / N;
            if (centring == Centring::kBaseline) r += uTotal * vTotal / N;
        }
        return r;
    };
    for (int i = 1; i <= nUnknowns; ++i) {
        const double* radiusI = ti ? g.avRadius[i].data() : nullptr;
        for (int l = 1; l <= i; ++l) {
            const double* radiusL = ti ? g.avRadius[l].data() : nullptr;
            const double m = g.aadProduct[i][l] - removed(g.avScan[i], g.avScan[l], radiusI, radiusL,
                                                          g.adTotal[i], g.adTotal[l]);
            ppdNormal[i][l] = ppdNormal[l][i] = m * g.adUnit[i] * g.adUnit[l];
        }
        double r = g.adData[i] - removed(g.avScan[i], g.vDataScan, radiusI, ti ? g.vDataRadius.data() : nullptr,
                                         g.adTotal[i], g.dDataTotal);
        if (centring == Centring::kFixedBaseline && fGridSignalCount > 0) r -= g.adTotal[i] * double(fBaseline);
        pdRhs[i] = r * g.adUnit[i];
    }
    if (centring == Centring::kFixedBaseline) return;
    for (int i = 1; i <= nUnknowns; ++i) {
        const double raw = g.aadProduct[i][i] * g.adUnit[i] * g.adUnit[i];
        if (ppdNormal[i][i] > kNoiseSpanFraction * raw) continue;
        for (int l = 1; l <= nUnknowns; ++l)
            ppdNormal[i][l] = ppdNormal[l][i] = 0;
        pdRhs[i] = 0;
    }
}

void SolveNormalEquations() {
    if (nUnknowns < 1) return;
    dsolve_nonzero(ppdNormal, pdRhs, nUnknowns, pdSolution, pdSolveWork, 0);
}

// Factor of each slot from its signal as simulated to its signal in the fit: the solved amplitude over the
// simulated one for the unknowns of the discrete model (bSolved), 1 (0 for a species simulated with amplitude
// 0) at the amplitudes as simulated, 1 for the continuous-model species and the other slots.
void SignalFactors(bool bSolved, double* f) {
    const TLinearSums& g = gSums;
    for (int q = 1; q <= g.nSlots; ++q) {
        f[q] = 1.0;
        if (q > nUnknowns || !bModelDiscreteSpecies) continue;
        f[q] = bSolved ? pdSolution[q] * g.adUnit[q] : g.adUnit[q] != 0 ? 1.0 : 0.0;
    }
}

// The unknowns' signals times their factors, and their amplitudes (discrete model only).
void ScaleSpeciesSignals(const double* f) {
    if (!bModelDiscreteSpecies) return;
    for (int i = 1; i <= nUnknowns; ++i) {
        const int k = pnUnknowns[i];
        afSpeciesAmplitude[k] = float(pdSolution[i]);
        if (f[i] == 1.0) continue;
        for (int s = 1; s <= nScans; ++s) {
            float* b = Signal(k)[s];
            for (int j = 1; j <= nGridPoints; ++j)
                b[j] = float(f[i] * b[j]);
        }
    }
}

// TI(j) = data mean at j - sum of pdSolution[i] times the unit unknown's mean at j, both over the scans;
// with RI both means are taken of the scans centred over the window.
void ComputeTINoise(bool bRICentred) {
    if (!pfTINoise) return;
    const TLinearSums& g = gSums;
    const double S = nScans, N = double(g.nWindow) * S;
    if (S <= 0) return;
    double level = bRICentred && N > 0 ? g.dDataTotal / N : 0.0;
    double weight[kMaxUnknowns + 1];
    for (int i = 1; i <= nUnknowns; ++i) {
        weight[i] = pdSolution[i] * g.adUnit[i];
        if (bRICentred && N > 0) level -= weight[i] * g.adTotal[i] / N;
    }
    for (int j = 1; j <= nGridPoints; ++j) {
        double ti = g.vDataRadius[std::size_t(j)] / S - level;
        for (int i = 1; i <= nUnknowns; ++i)
            ti -= weight[i] * g.avRadius[i][std::size_t(j)] / S;
        pfTINoise[j] = float(ti);
    }
}

// RI(s) = mean over the window of the data minus every included species' signal in the fit (factors f).
void ComputeRINoise(const double* f) {
    if (!pfRINoise) return;
    const TLinearSums& g = gSums;
    const double W = g.nWindow;
    for (int s = 1; s <= nScans; ++s) {
        double r = g.vDataScan[std::size_t(s)];
        for (int q = 1; q <= g.nSlots; ++q)
            r -= f[q] * g.avScan[q][std::size_t(s)];
        pfRINoise[s] = W > 0 ? float(r / W) : 0.0f;
    }
}

void ZeroTINoise() {
    if (pfTINoise)
        for (int j = 1; j <= nGridPoints; ++j)
            pfTINoise[j] = 0;
}

void SetBaseline(float value) {
    SetSlot(kBaselineSlot, value); // and fBaseline
}

void AddRINoiseToFit() {
    if (!pfRINoise) return;
    for (int n = FirstSimulatedPosition(); n <= nScans; ++n) {
        const int s = pnScanOrder[n];
        for (int p = 1; p <= pnScanPoints[s]; ++p)
            ppfFit[s][p] += pfRINoise[s];
    }
}

void StoreSolvedAmplitudes(const double* a) {
    for (int i = 1; i <= nUnknowns; ++i) {
        const int k = pnUnknowns[i];
        SetSlot(kConcentrationSlot + k, float(a[i])); // and pfConcentration[k]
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

// The mean profile of the data from its sums over the scans at each grid point (as ComputeMeanScanProfile).
void StoreMeanScanProfile(const std::vector<double>& radiusSums) {
    if (!pfGridMeanPerPoint || nScans < 1) return;
    for (int j = 1; j <= nGridPoints; ++j)
        pfGridMeanPerPoint[j] = float(radiusSums[std::size_t(j)] / nScans);
    double window = 0;
    for (int j = WindowFirst(); j <= WindowLast(); ++j)
        window += pfGridMeanPerPoint[j];
    fGridSignalSum = float(nScans * window);
    fGridSignalCount = float(nScans) * float(WindowPoints());
}

// The amplitude variants: the sums, the normal equations of the centring (a constant-signal species: every
// amplitude `constant` instead), the amplitudes stored, the signals scaled, the noise.
void SolveForAmplitudes(Centring centring, double constant) {
    // scans without a grid (light-scattering measurements) have no amplitudes to solve here
    if (!ppfGridSignal || nGridPoints < 1) return;
    for (int sc = 1; sc <= nScans; ++sc)
        if (!ppfGridSignal[sc]) return;
    ListLinearSpecies();
    const bool ti = centring == Centring::kTI || centring == Centring::kTIRI;
    const bool ri = centring == Centring::kRI || centring == Centring::kTIRI;
    const bool meanProfile = centring != Centring::kFixedBaseline;
    if (AmplitudesOnScanPoints(ti, ri)) {
        if (meanProfile) ComputeMeanScanProfile();
        GatherScanPointSums();
    } else {
        GatherSums(true, meanProfile, ti);
        if (meanProfile && ppfGridSignal) StoreMeanScanProfile(gSums.vDataRadius);
    }
    if (bConstantSignalSpecies && (ti || ri)) {
        ConstantAmplitudes(constant);
    } else {
        FoldNormalEquations(centring);
        SolveNormalEquations();
    }
    StoreSolvedAmplitudes(pdSolution);
    NormalizeSolvedConcentrations();
    double f[kMaxUnknowns + 1];
    SignalFactors(true, f);
    if (ti) ComputeTINoise(ri);
    else ZeroTINoise();
    if (ri) ComputeRINoise(f);
    ScaleSpeciesSignals(f);
}

// RI noise and with bTI the TI noise at the amplitudes the species were simulated with; the fit.
void SolveNoiseAtSimulatedAmplitudes(bool bTI) {
    ListLinearSpecies();
    GatherSums(false, true, bTI);
    if (ppfGridSignal) StoreMeanScanProfile(gSums.vDataRadius);
    CurrentAmplitudes();
    double f[kMaxUnknowns + 1];
    SignalFactors(false, f);
    if (bTI) ComputeTINoise(true);
    else ZeroTINoise();
    ComputeRINoise(f);
    ScaleSpeciesSignals(f);
    SetBaseline(0);
    ComposeFitFromSpecies();
    AddRINoiseToFit();
}

} // namespace

void AllocLinearSolveArrays() {
    if (pnUnknowns) return;
    pnUnknowns = ivector(1, kMaxUnknowns);
    ppdNormal = dmatrix(1, kMaxUnknowns, 1, kMaxUnknowns);
    pdRhs = dvector(1, kMaxUnknowns);
    pdSolution = dvector(1, kMaxUnknowns);
    pdSolveWork = dvector(1, kMaxUnknowns);
}

void ComputeMeanScanProfile() {
    if (!pfGridMeanPerPoint || !ppfGridSignal || nScans < 1) return;
    std::vector<double> sums(std::size_t(nGridPoints) + 1, 0.0);
    for (int s = 1; s <= nScans; ++s) {
        const float* y = ppfGridSignal[s];
        for (int j = 1; j <= nGridPoints; ++j)
            sums[std::size_t(j)] += y[j];
    }
    StoreMeanScanProfile(sums);
}

void NormalizeSolvedConcentrations() {
    if (!bModelDiscreteSpecies) return;
    int last = nSpecies;
    if (bBufferMismatch && bSolveAmplitudes) {
        SetSlot(kConcentrationSlot + nSpecies, pfConcentration[nSpecies]);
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
            SetSlot(kConcentrationSlot + k, total != 0 ? float(pfConcentration[k] / total) : 0.0f);
        }
    SetSlot(kConcentrationSlot + first, float(total));
}

void ComposeFitFromSpecies(bool bWithTI) {
    static std::vector<float> vGridCurve;
    vGridCurve.assign(std::size_t(nGridPoints) + 1, 0.0f);
    float* curve = vGridCurve.data();
    const bool ti = pfTINoise && bWithTI;
    for (int n = FirstSimulatedPosition(); n <= nScans; ++n) {
        const int s = pnScanOrder[n];
        float* fit = ppfFit[s];
        // the grid curve of the scan, resampled once (the resampling is linear in the values)
        for (int j = 1; j <= nGridPoints; ++j)
            curve[j] = ti ? pfTINoise[j] : 0.0f;
        for (int k = 1; k <= kMaxUnknowns; ++k) {
            if (!SpeciesIncluded(k)) continue;
            const float* b = Signal(k)[s];
            for (int j = 1; j <= nGridPoints; ++j)
                curve[j] += b[j];
        }
        CurveAtScanRadii(s, curve, fit);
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
    SolveForAmplitudes(Centring::kFixedBaseline, 0.0);
    ComposeFitFromSpecies();
    AddBaselineToFit();
}

void SolveAmplitudesBaseline() {
    SolveForAmplitudes(Centring::kBaseline, 0.0);
    ComposeFitFromSpecies();
    SetBaseline(MeanResidual());
    AddBaselineToFit();
}

void SolveAmplitudesTI() {
    SolveForAmplitudes(Centring::kTI, 0.0);
    SetBaseline(0);
    ComposeFitFromSpecies();
}

void SolveAmplitudesRIBaseline() {
    SolveForAmplitudes(Centring::kRI, 0.0);
    SetBaseline(0);
    ComposeFitFromSpecies();
    AddRINoiseToFit();
}

void SolveAmplitudesTIRI() {
    SolveForAmplitudes(Centring::kTIRI, 1.0);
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
    SolveNoiseAtSimulatedAmplitudes(true);
}

void SolveRIBaseline() {
    SolveNoiseAtSimulatedAmplitudes(false);
}

void SolveBaseline() {
    ZeroTINoise();
    SetBaseline(MeanResidual());
    AddBaselineToFit();
}
