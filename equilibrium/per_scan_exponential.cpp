/*
 * Models sedimentation equilibrium as one exponential per scan, all sharing a single buoyant molar
 * mass, and fits that mass when it is floated. A run fills one kernel row per scan on the common
 * radial grid, removes scan offsets and radius-dependent noise by centring, and solves for
 * non-negative amplitudes through the shared normal equations. The fit drives the same run from a
 * simplex search, with bEqFitRunning telling the run to reuse the allocated arrays and stay
 * silent. Fit curves and noise are built only at the end, before the arrays are released; the
 * amplitudes outlive them.
 */
#include "equilibrium/per_scan_exponential.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "data/cell_limits.h"
#include "data/radial_grid.h"
#include "data/scan_set.h"
#include "distributions/distribution_state.h"
#include "distributions/nnls.h"
#include "distributions/normal_equations.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "fitting/simplex.h"
#include "lamm/lamm_settings.h"
#include "numerics/hydro/solvent.h"
#include "numerics/interpolation.h"
#include "numerics/polling.h"
#include "numerics/random.h"
#include "numerics/serial_fit_state.h"
#include "platform/dialogs.h"
#include "platform/window.h"

// Set only around the model call in EqFitObjective. While it is set the run neither allocates nor
// frees the arrays, shows no overflow box and leaves the final curves to the fit.
char bEqFitRunning = 0;
double dEqBuoyantMass = 0;
double dEqReferenceRadius = 0;
PerScanExponentialHooks PerScanExponentialServices;

namespace {

constexpr double kGasConstant = 8.314472e7;    // erg/(mol K), the exponential
constexpr double kGasConstantSD = 8.31451e7;   // erg/(mol K), the buoyant mass from s and D
constexpr double kPi = 3.14159265358979323846;
// Stands for an rmsd that could not be computed. It is far above real values, so the simplex moves
// away from such a vertex.
constexpr float kNoSolution = 1e10f;

// The model's own arrays: one kernel row per scan on the common grid, the centring means and the amplitudes.
struct TEqArrays {
    int nScans = 0, nPoints = 0;
    std::vector<std::vector<float>> kernel; // [scan][0..nGridPoints]
    std::vector<double> scanMean, kernelMean, radiusMean, amplitude;
    double overallMean = 0, centredSumSquares = 0;
    bool bAllocated = false;
};
TEqArrays Eq;
std::vector<double> vAmplitudes; // [1..N] of the last run, kept after the arrays are released
// Temperature of the last scan whose kernel was started, used for the buoyant mass in the progress
// text.
float fLastTemperature = 20;
long nEqEvaluations = 0;
// Evaluations of the running fit whose kernel overflowed, and the highest speed at which one did.
long nEqOverflowEvaluations = 0;
float fEqOverflowRpm = 0;

TWindow* MainWindow() {
    TApplication* app = GetApplication();
    return app ? app->GetMainWindow() : nullptr;
}

// Amplitudes are copied out before the reset so that EqAmplitude still answers afterwards. A
// second call finds an empty vector and leaves the saved ones alone.
void FreeEqArrays() {
    if (Eq.bAllocated) FreeNormalEquations(Eq.nScans);
    if (!Eq.amplitude.empty()) vAmplitudes = Eq.amplitude;
    Eq = TEqArrays{};
}

bool AllocEqArrays() {
    FreeEqArrays();
    const int N = nScans;
    if (!AllocNormalEquations(N, N, nGridPoints)) return false; // reported by the allocator
    Eq.bAllocated = true;
    Eq.nScans = N;
    Eq.nPoints = nGridPoints;
    Eq.kernel.assign(std::size_t(N) + 1, std::vector<float>(std::size_t(nGridPoints) + 1, 0.f));
    Eq.scanMean.assign(std::size_t(N) + 1, 0.0);
    Eq.kernelMean.assign(std::size_t(N) + 1, 0.0);
    Eq.radiusMean.assign(std::size_t(nGridPoints) + 1, 0.0);
    Eq.amplitude.assign(std::size_t(N) + 1, 0.0);
    return true;
}

// With s and D, the factor 1e-6 joins s in 1e-13 s and D in 1e-7 cm2/s. At 20 degrees, s = 4 and D
// = 6 give 4e-6 * 2.4374e10 / 6, about 16250 g/mol. A zero D gives 0 instead of a division by
// zero.
double BuoyantMass(float MorD, float s, float temperature) {
    if (bSpeciesByMolarMass) return (1 - double(fVbarRho)) * MorD;
    const double RT = (double(temperature) + 273.15) * kGasConstantSD;
    return MorD != 0 ? double(s) * 1e-6 * RT / MorD : 0.0;
}

// Eliminates both noise terms analytically, so that only the N amplitudes remain as unknowns. Scan
// means and sums of squares run over the fit limits L..R only.
void BuildEqNormalEquations() {
    const int N = Eq.nScans, L = iGridFitFirst, R = iGridFitLast, nR = R - L + 1;
    double total = 0;
    for (int i = 1; i <= N; ++i) {
        double ys = 0, ks = 0;
        for (int g = L; g <= R; ++g) {
            ys += ppfGridSignal[i][g];
            ks += Eq.kernel[std::size_t(i)][std::size_t(g)];
        }
        Eq.scanMean[std::size_t(i)] = ys / nR;
        Eq.kernelMean[std::size_t(i)] = ks / nR;
        total += ys;
    }
    Eq.overallMean = total / (double(nR) * N);
    // Taken over the whole grid, not just the fit limits, because the radius-dependent noise is
    // later written for every grid point.
    for (int g = 1; g <= Eq.nPoints; ++g) {
        double sum = 0;
        for (int i = 1; i <= N; ++i)
            sum += ppfGridSignal[i][g];
        Eq.radiusMean[std::size_t(g)] = sum / N;
    }
    // centred copies (the data and kernels themselves stay untouched)
    std::vector<std::vector<double>> y(std::size_t(N) + 1, std::vector<double>(std::size_t(nR))),
        k(std::size_t(N) + 1, std::vector<double>(std::size_t(nR)));
    Eq.centredSumSquares = 0;
    for (int i = 1; i <= N; ++i)
        for (int g = L; g <= R; ++g) {
            // Double centring. For scans (1, 3) and (2, 6) the scan means are 2 and 4, the radius
            // means 1.5 and 4.5 and the overall mean 3, which leaves (0.5, -0.5) and (-0.5, 0.5):
            // zero sums over scans and over radii.
            const double v = ppfGridSignal[i][g] + Eq.overallMean - Eq.radiusMean[std::size_t(g)] -
                             Eq.scanMean[std::size_t(i)];
            y[std::size_t(i)][std::size_t(g - L)] = v;
            Eq.centredSumSquares += v * v;
            k[std::size_t(i)][std::size_t(g - L)] = Eq.kernel[std::size_t(i)][std::size_t(g)] - Eq.kernelMean[std::size_t(i)];
        }
    // M = delta_kl |K_k|^2 - K_k . K_l / N; b_k = K_k . y_k (the centred data sum to 0 over the scans)
    for (int a = 1; a <= N; ++a) {
        const double* ka = k[std::size_t(a)].data();
        double b = 0;
        for (int p = 0; p < nR; ++p)
            b += ka[p] * y[std::size_t(a)][std::size_t(p)];
        pdNormalVector[a] = b;
        for (int c = 1; c <= a; ++c) {
            const double* kc = k[std::size_t(c)].data();
            double dot = 0;
            for (int p = 0; p < nR; ++p)
                dot += ka[p] * kc[p];
            // With N = 2 a diagonal element is half its dot product and an off-diagonal one minus
            // half. With a single scan the matrix is zero, since radius-dependent noise alone can
            // then describe the data.
            const double m = (a == c ? dot : 0.0) - dot / N;
            ppdNormalMatrix[a][c] = ppdNormalMatrix[c][a] = m;
            ppdWorkMatrix[a][c] = ppdWorkMatrix[c][a] = m;
        }
    }
}

// Expands the squared residual as |y|^2 - 2 a.b + a.M.a, so no fit curve is needed during the
// search. Round-off can push a near-perfect fit slightly below zero, hence the clamp before the
// root.
double EqRmsdFromNormalEquations() {
    const int N = Eq.nScans, nR = iGridFitLast - iGridFitFirst + 1;
    double chi = Eq.centredSumSquares;
    for (int a = 1; a <= N; ++a) {
        chi -= 2 * pdSolution[a] * pdNormalVector[a];
        for (int c = 1; c <= N; ++c)
            chi += pdSolution[a] * pdSolution[c] * ppdNormalMatrix[a][c];
    }
    return std::sqrt(std::max(chi, 0.0) / (double(nR) * N));
}

// Recovers the noise that centring removed, then assembles the curve of each scan at its own
// radii. The common baseline is zeroed because the scan offsets already carry the constant level;
// keeping both would count it twice.
void BuildEqFitAndNoise() {
    const int N = Eq.nScans, L = iGridFitFirst, R = iGridFitLast;
    SetModelValue(fBaseline, 0.f);
    for (int i = 1; i <= N; ++i)
        Eq.amplitude[std::size_t(i)] = pdSolution[i];
    if (pfRINoise)
        for (int i = 1; i <= N; ++i)
            pfRINoise[i] = float(Eq.scanMean[std::size_t(i)] - pdSolution[i] * Eq.kernelMean[std::size_t(i)]);
    if (!pfTINoise) return;
    for (int g = 1; g <= Eq.nPoints; ++g) {
        double sum = 0;
        for (int i = 1; i <= N; ++i)
            sum += pdSolution[i] * (Eq.kernel[std::size_t(i)][std::size_t(g)] - Eq.kernelMean[std::size_t(i)]);
        // The overall mean is subtracted here because it is already contained in the scan offsets.
        pfTINoise[g] = float(Eq.radiusMean[std::size_t(g)] - Eq.overallMean - sum / N);
    }
    // The noise just outside the fit limits is replaced by a straight line through the two
    // outermost fitted points, as the kernel is computed only one grid point beyond them. Values
    // 0.12 at L+1 and 0.10 at L give 0.08 and 0.06 at L-1 and L-2 on an even grid.
    const float* r = pfGridRadius;
    if (L + 1 <= R && r[L + 1] != r[L]) {
        const float slope = (pfTINoise[L + 1] - pfTINoise[L]) / (r[L + 1] - r[L]);
        for (int p = L - 2; p <= L - 1; ++p)
            if (p >= 1) pfTINoise[p] = pfTINoise[L] + (r[p] - r[L]) * slope;
    }
    if (R - 1 >= L && r[R] != r[R - 1]) {
        const float slope = (pfTINoise[R] - pfTINoise[R - 1]) / (r[R] - r[R - 1]);
        for (int p = R + 1; p <= R + 2; ++p)
            if (p <= Eq.nPoints) pfTINoise[p] = pfTINoise[R] + (r[p] - r[R]) * slope;
    }
    for (int k = 1; k <= nScans; ++k) {
        const int s = pnScanOrder[k];
        const int n = pnScanPoints[s];
        float* fit = ppfFit[s];
        float* work = ppfModelWork[s];
        for (int p = 1; p <= n; ++p)
            fit[p] = work[p] = 0;
        // The curve starts as the resampled noise; the scan offset and amplitude times kernel are
        // added below, with work holding the resampled kernel.
        ResampleCurve(n, ppfRadius[s], fit, Eq.nPoints, pfGridRadius, pfTINoise);
        const float ri = pfRINoise ? pfRINoise[s] : 0.f;
        ResampleCurve(n, ppfRadius[s], work, Eq.nPoints, pfGridRadius, Eq.kernel[std::size_t(s)].data());
        for (int p = 1; p <= n; ++p)
            fit[p] += ri + float(pdSolution[s]) * work[p];
    }
}

// The curves need the kernels and means, so they must be built before the arrays are released.
void FinishEqRun() {
    BuildEqFitAndNoise();
    FreeEqArrays();
    bFitAvailable = 1;
}

// Returns how many parameters float, 0 or 1. Called with count 0 and a null vector it only counts.
int PackEqParameters(int count, float* vector) {
    if (pnFitVectorFlags[1] != 1) return 0;
    if (vector && count >= 1) {
        vector[1] = pfMorD[1];
    }
    return 1;
}

void UnpackEqParameters(const float* vector) {
    if (pnFitVectorFlags[1] != 1) return;
    SetSlot(1, vector[1]);
}

template <class... A>
std::string Format(const char* format, A... args) {
    char text[200] = {};
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

void ShowEqFitProgress(TXLAWindow* window) {
    if (!PerScanExponentialServices.pfnDrawText) return;
    const double Mb = BuoyantMass(pfFitVector[1], pfFitVector[5], fLastTemperature);
    PerScanExponentialServices.pfnDrawText(window, 10, 70, Format("s%d, step #%d        ", nFitRun, nFitStep).c_str());
    PerScanExponentialServices.pfnDrawText(window, 10, 90, Format("sosq=%e             ", double(fCurrentRmsd)).c_str());
    PerScanExponentialServices.pfnDrawText(window, 10, 110,
                                           Format("buoyant molar mass = %.0f        ", Mb).c_str());
}

// The simplex calls this for each trial vertex. Presetting fCurrentRmsd to kNoSolution means that
// a model run which returns early rejects the vertex instead of repeating the previous value.
long double EqFitObjective(float* vertex, TXLAWindow* window) {
    if (TakeFitStopRequest(true)) return kNoSolution;
    ++nFitStep;
    ++nFitSim;
    ++nEqEvaluations;
    UnpackEqParameters(vertex);
    fCurrentRmsd = kNoSolution;
    bEqFitRunning = 1;
    RunPerScanExponentialModel(window);
    bEqFitRunning = 0;
    if (TakeFitStopRequest(false)) return kNoSolution; // stopped inside: no value of the model at vertex
    return fCurrentRmsd;
}

} // namespace

// Equals 1 at the reference radius, so an amplitude is the signal contribution there. For a
// buoyant mass of 27000 at 10000 rpm and 20 degrees, going from a reference of 7.0 to 7.1 cm gives
// exp(0.856), about 2.35.
double EqExponential(double r, double buoyantMass, double rpm, double temperature, double referenceRadius) {
    const double omega = rpm * 2 * kPi / 60;
    return std::exp((r * r - referenceRadius * referenceRadius) * buoyantMass * omega * omega /
                    (2 * kGasConstant * (temperature + 273.15)));
}

// Returns 0 for an index out of range and before any run. During a fit it still reports the
// previous run.
double EqAmplitude(int scan) {
    return scan >= 1 && std::size_t(scan) < vAmplitudes.size() ? vAmplitudes[std::size_t(scan)] : 0.0;
}

long EqFitEvaluations() {
    return nEqEvaluations;
}

// Evaluates the model once at the current parameters and leaves the rmsd in fCurrentRmsd. A
// stand-alone run owns the arrays from allocation to release; inside a fit they belong to
// FitPerScanExponentialModel.
void RunPerScanExponentialModel(TXLAWindow* window) {
    (void)window;
    if (nScans < 1) return;
    if (fMeniscus == 0 || fBottom == 0) {
        MessageBox(MainWindow(), "set Meniscus and Bottom first", "");
        return;
    }
    const int N = nScans;
    nDistributionPoints = N;
    SetModelValue(fGridResolution, float(N));
    bSizeShapeGrid = 0;
    bFixedBufferColumn = 0;
    if (!bEqFitRunning) {
        if (!AllocEqArrays()) return;
        UnpackParameterVector();
    } else if (!Eq.bAllocated || Eq.nScans != N) {
        return;
    }
    PlaceFitLimitsInTheCell(); // inside the meniscus and bottom the Run uses
    // The cell's midpoint, 6.6 cm for 6.0 and 7.2, keeps exponents small and of both signs.
    dEqReferenceRadius = fMeniscus + 0.5 * (double(fBottom) - fMeniscus);
    const int L = iGridFitFirst, R = iGridFitLast;
    // One extra grid point on each side, where the grid has one, supports interpolation at the fit
    // limits.
    const int gFirst = L > 1 ? L - 1 : L, gLast = R < nGridPoints ? R + 1 : R;
    for (int i = 1; i <= N; ++i) {
        const float rpm = pScanHeaders[i].fRotorSpeed, T = pScanHeaders[i].fTemperature;
        fLastTemperature = T;
        dEqBuoyantMass = BuoyantMass(pfMorD[1], pfS[1], T);
        std::vector<float>& k = Eq.kernel[std::size_t(i)];
        for (int g = gFirst; g <= gLast; ++g) {
            const double v = EqExponential(pfGridRadius[g], dEqBuoyantMass, rpm, T, dEqReferenceRadius);
            // The second test is needed because the kernel is stored as float: exp(100), about
            // 2.7e43, is finite as a double but overflows a float.
            if (!std::isfinite(v) || !std::isfinite(float(v))) {
                if (!bEqFitRunning) {
                    MessageBox(MainWindow(),
                               Format("buoyant molar mass too large for the equilibrium kernel at %.0f rpm", double(rpm)),
                               "ERROR");
                    FreeEqArrays();
                } else {
                    // Within a fit overflows are only counted, and reported once at the end,
                    // rather than stopping the search with a box at each bad vertex.
                    ++nEqOverflowEvaluations;
                    fEqOverflowRpm = std::max(fEqOverflowRpm, rpm);
                }
                fCurrentRmsd = kNoSolution;
                return;
            }
            k[std::size_t(g)] = float(v);
        }
    }
    bEqExponentialModel = 1;
    bFitTINoise = 1;
    BuildEqNormalEquations();
    if (!NNLS()) {
        for (int i = 1; i <= N; ++i) {
            pdSolution[i] = 0;
            Eq.amplitude[std::size_t(i)] = 0;
        }
        fCurrentRmsd = kNoSolution;
        if (!bEqFitRunning) FreeEqArrays();
        return;
    }
    fCurrentRmsd = float(EqRmsdFromNormalEquations());
    for (int i = 1; i <= N; ++i)
        Eq.amplitude[std::size_t(i)] = pdSolution[i];
    if (!bEqFitRunning) FinishEqRun();
}

// Runs the simplex repeatedly, scattering new vertices around the latest result, until a restart
// reproduces both rmsd and parameters within fLammTolerance or the user aborts.
void FitPerScanExponentialModel(TXLAWindow* window) {
    if (nScans < 1) return;
    nEqEvaluations = 0;
    nEqOverflowEvaluations = 0;
    fEqOverflowRpm = 0;
    const int n = PackEqParameters(0, nullptr);
    if (n == 0) { // nothing floats: one run at the fixed parameters
        if (!bQuietBatch) MessageBox(MainWindow(), "no parameter is floated", "");
        RunPerScanExponentialModel(window);
        if (PerScanExponentialServices.pfnRepaint) PerScanExponentialServices.pfnRepaint(window);
        ShowEqFitProgress(window);
        return;
    }
    if (fMeniscus == 0 || fBottom == 0) {
        MessageBox(MainWindow(), "set Meniscus and Bottom first", "");
        return;
    }
    UnpackParameterVector();
    if (!AllocEqArrays()) return;
    nFitStep = 0;
    nFitSim = 0;
    nFitRun = 1;
    ShowEqFitProgress(window);
    std::vector<std::vector<float>> vertices(std::size_t(n) + 2, std::vector<float>(std::size_t(n) + 1, 0.f));
    std::vector<float*> p(std::size_t(n) + 2, nullptr);
    for (int v = 1; v <= n + 1; ++v)
        p[std::size_t(v)] = vertices[std::size_t(v)].data();
    std::vector<float> y(std::size_t(n) + 2, 0.f), kept(std::size_t(n) + 1, 0.f);
    bFitAbort = 0;
    PackEqParameters(n, p[1]);
    // Offsets the other vertices by a random deviate scaled to 5 % of the value, 5000 for a mass
    // of 100000.
    auto scatter = [&](int from) {
        for (int v = 2; v <= n + 1; ++v)
            for (int j = 1; j <= n; ++j)
                p[std::size_t(v)][std::size_t(j)] = p[std::size_t(from)][std::size_t(j)] +
                                                  GaussianDeviate(0.05f * p[std::size_t(from)][std::size_t(j)]);
    };
    // Brings the lowest vertex to position 1. Swapping vectors exchanges their storage, so the row
    // pointers must be taken again, and the winning parameters are then put back into the model.
    auto best = [&]() {
        int b = 1;
        for (int v = 2; v <= n + 1; ++v)
            if (y[std::size_t(v)] < y[std::size_t(b)]) b = v;
        if (b != 1) {
            std::swap(vertices[1], vertices[std::size_t(b)]);
            std::swap(y[1], y[std::size_t(b)]);
            for (int v = 1; v <= n + 1; ++v)
                p[std::size_t(v)] = vertices[std::size_t(v)].data();
        }
        UnpackEqParameters(p[1]);
    };
    scatter(1);
    for (int v = n + 1; v >= 1; --v)
        y[std::size_t(v)] = float(EqFitObjective(p[std::size_t(v)], window));
    int nfunk = 0;
    // the vertices are this model's own parameters, not the packing the vertex hook writes back
    NelderMeadWithProgress(window, p.data(), y.data(), n, 0.005f, EqFitObjective, &nfunk, nullptr);
    best();
    for (int j = 1; j <= n; ++j)
        kept[std::size_t(j)] = p[1][j];
    float keptValue = y[1];
    while (!bFitAbort) {
        scatter(1);
        // Vertex 1 keeps its known value, so only the scattered ones are evaluated.
        for (int v = n + 1; v >= 2; --v)
            y[std::size_t(v)] = float(EqFitObjective(p[std::size_t(v)], window));
        NelderMeadWithProgress(window, p.data(), y.data(), n, 0.005f, EqFitObjective, &nfunk, nullptr);
        best();
        // Relative change, or absolute where the kept value is 0. With a tolerance of 0.001, an
        // rmsd going from 0.0100 to 0.010005 changes by 0.0005 and passes. This must precede the
        // update of the kept values, or they would be compared with themselves.
        bool bConverged = keptValue != 0 ? std::fabs(y[1] - keptValue) / keptValue <= fLammTolerance
                                         : y[1] <= fLammTolerance;
        for (int j = 1; j <= n; ++j) {
            const float a = kept[std::size_t(j)], b = p[1][j];
            bConverged = bConverged && (a != 0 ? std::fabs(a - b) / std::fabs(a) <= fLammTolerance : std::fabs(b) <= fLammTolerance);
        }
        // A restart that ends worse does not replace the kept result, though the next scatter
        // starts from it.
        if (y[1] <= keptValue) {
            for (int j = 1; j <= n; ++j)
                kept[std::size_t(j)] = p[1][j];
            keptValue = y[1];
        }
        if (bConverged) break;
    }
    bFitAbort = 0;
    UnpackEqParameters(kept.data());
    EqFitObjective(kept.data(), window); // the best parameters once more, with the arrays of the fit
    if (Eq.bAllocated) {
        // Without a valid solution no curves or noise are built and the arrays are just released.
        if (fCurrentRmsd < kNoSolution) FinishEqRun();
        else FreeEqArrays();
    }
    if (PerScanExponentialServices.pfnRepaint) PerScanExponentialServices.pfnRepaint(window);
    ShowEqFitProgress(window);
    if (nEqOverflowEvaluations > 0 && !bQuietBatch)
        MessageBox(MainWindow(),
                   Format("%ld of %ld evaluations of the fit were rejected: the buoyant molar mass was too large for "
                          "the equilibrium kernel (at up to %.0f rpm)",
                          nEqOverflowEvaluations, nEqEvaluations, double(fEqOverflowRpm)),
                   "WARNING");
}
