/*
 * Computes sedimentation coefficient distributions by dividing boundaries into fractions and
 * extrapolating each fraction's s value over 1/sqrt(t) to infinite time. ExtrapolateAreaFractions
 * takes the fractions from distributions solved for groups of scans and can refine the lines with
 * a simplex; RunVanHoldeWeischet takes them from the measured signal. Both allocate the boundary
 * arrays, fit lines with LinearRegression, build a model of the scans, pass the lines to the
 * distribution and an optional plot hook, and then free the arrays. Settings, kernels and results
 * travel through globals, so the order of these steps matters.
 */
#include "distributions/boundary_analyses.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "data/cell_limits.h"
#include "data/radial_grid.h"
#include "data/scan_set.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_kernels.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_state.h"
#include "distributions/linear_amplitudes.h"
#include "distributions/normal_equations.h"
#include "distributions/regularization.h"
#include "fitting/continuous_model_state.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/model_options.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "fitting/simplex.h"
#include "lamm/lamm_settings.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/error_box.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"
#include "numerics/random.h"
#include "numerics/statistics.h"
#include "platform/dialogs.h"
#include "platform/window.h"
#include "plot/winplot.h"

// BoundaryModelRmsd both reads and replaces this value: it sets the step height of the fractions
// going in and holds the solved amplitude coming out. To repeat an evaluation under equal
// conditions, a caller has to put the earlier value back first.
float fMeanGroupArea = 0;
float fGroupSMax = 0;
float** ppfFractionRadius = nullptr;
float** ppfBoundaryRadius = nullptr;
float** ppfBoundaryExponent = nullptr;
float* pfPlateau = nullptr;
float* pfFractionIntercept = nullptr;
float* pfFractionSlope = nullptr;
// These are the dimensions the arrays were allocated with, which free_matrix and free_vector need
// again. Zero scans means that no arrays exist, and BoundaryModelRmsd checks both counts before it
// writes into them.
int nBoundaryArrayScans = 0, nBoundaryArrayFractions = 0;
BoundaryAnalysisHooks BoundaryAnalysisServices;

namespace {

constexpr const char* kAllocFailed = "could not allocate arrays, increase memory or take fewer scans";
constexpr const char* kVhwCaption = "Van Holde Weischet Analysis";
constexpr double kTwoPi = 2 * 3.14159265358979323846;

std::vector<float> vGroupTime;               // [0..n-1]
std::vector<std::vector<float>> vGroupS;     // [group 0..n-1][fraction 1..K] (element 0 spare)
// Intercepts and slopes share one block so that BoundaryModelRmsd can be handed the address of
// element K as its slopes: index 1 there is element K + 1 here.
std::vector<float> vWorkLines;               // [1..2K]: intercepts 1..K, slopes K+1..2K
std::vector<float> vGroupGrid;               // [1..N] the grid values of the group distributions
std::vector<std::vector<float>> vGroupValues; // [group 0..n-1][1..N] the ls-g*(s) of each group

// The curves of the group distributions on the distribution plot while the groups are computed; they are
// the plot's last curves and leave it when the run ends.
struct TGroupCurves {
    std::unique_ptr<CVector> grid;
    std::vector<std::unique_ptr<CVector>> values;
    std::vector<std::unique_ptr<CCurve>> curves;
    CWINPlot* plot = nullptr; // the plot they were added to
} GroupCurves;

// The curves were built on raw pointers to the vectors held here, so they leave the plot before
// their owners are destroyed. Removal goes by count from the end, which requires that no other
// curve was added to the plot in between. A plot that has been replaced since is left alone,
// because its last curves are not these.
void ReleaseGroupCurves() {
    if (GroupCurves.plot && GroupCurves.plot == pDistributionPlot)
        for (std::size_t k = 0; k < GroupCurves.curves.size(); ++k)
            pDistributionPlot->RemoveLastCurve();
    GroupCurves = TGroupCurves();
}

// Group g's distribution (vGroupValues[g - 1]) as a curve of colour 0 on the distribution plot, rescaled.
void AddGroupCurve(int g, int n) {
    if (!pDistributionPlot) return;
    if (!GroupCurves.grid) {
        GroupCurves.grid = std::make_unique<CVector>();
        GroupCurves.grid->Wrap(vGroupGrid.data(), n, 1);
        GroupCurves.plot = pDistributionPlot;
    }
    auto values = std::make_unique<CVector>();
    values->Wrap(vGroupValues[std::size_t(g - 1)].data(), n, 1);
    auto curve = std::make_unique<CCurve>(GroupCurves.grid.get(), values.get());
    pDistributionPlot->AddCurve(curve.get());
    pDistributionPlot->SetCurveColor(pDistributionPlot->nCurves - 1, 0);
    pDistributionPlot->Autoscale();
    GroupCurves.values.push_back(std::move(values));
    GroupCurves.curves.push_back(std::move(curve));
}
int iCurrentFraction = 0, nWorkFractions = 0;
// In rad2/s2. ExtrapolateAreaFractions takes it from scan nScans and applies it to all scans, so
// the area-fraction analysis assumes one rotor speed for the whole set.
double dOmegaSquared = 0;
long nBoundaryEvaluations = 0;

TWindow* MainWindow() {
    TApplication* app = GetApplication();
    return app ? app->GetMainWindow() : nullptr;
}

void Draw(TXLAWindow* window, int x, int y, const std::string& text) {
    if (DistributionDisplay.pfnDrawStatusText) DistributionDisplay.pfnDrawStatusText(window, x, y, text.c_str());
}

template <class... A>
std::string Format(const char* format, A... args) {
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

void ReleaseExtrapolationPlot() {
    if (BoundaryAnalysisServices.pfnReleaseExtrapolationPlot) BoundaryAnalysisServices.pfnReleaseExtrapolationPlot();
    bBoundaryResultShown = 0;
}

bool PollStop() {
    if (KeyPressed()) bFitAbort = 1;
    return bFitAbort != 0;
}

// The refusals shared by both analyses: meniscus and bottom, and scans without an elapsed time.
bool CheckCellAndTimes() {
    if (fMeniscus == 0 || fBottom == 0) {
        MessageBox(MainWindow(), "set Meniscus and Bottom first", "");
        return false;
    }
    // The negated comparison also refuses a NaN time. Times have to be positive because later
    // steps divide by them and by their square roots.
    for (int i = 1; i <= nScans; ++i)
        if (!(pScanHeaders[i].dTime > 0)) {
            const char* name = ppszScanFileNames && ppszScanFileNames[i] ? ppszScanFileNames[i] : "";
            char index[16];
            std::snprintf(index, sizeof index, "%d", i);
            MessageBox(MainWindow(), Format("scan %s has no elapsed time", *name ? name : index), "ATTENTION");
            return false;
        }
    PlaceFitLimitsInTheCell();
    return true;
}

double OmegaSquared(int scan) {
    const double omega = double(pScanHeaders[scan].fRotorSpeed) * kTwoPi / 60.0;
    return omega * omega;
}

// Normal equations of the distribution problem over the scans at positions first..last only, with the
// systematic noise of the chosen variant eliminated by centring (copies; data and kernels stay untouched).
void GroupNormalEquations(int first, int last) {
    const int n = nDistributionPoints, L = iGridFitFirst, R = iGridFitLast, nR = R - L + 1;
    const int m = last - first + 1;
    const bool bTI = bFitTINoise != 0, bRI = bFitRINoise != 0;
    // A constant baseline needs a centring of its own just when neither kind of noise is fitted:
    // subtracting the mean of each radius or of each scan already removes a constant.
    const bool bBase = !bTI && !bRI && bFitBaseline;
    auto centre = [&](auto value, std::vector<double>& out) {
        out.assign(std::size_t(m) * nR, 0.0);
        for (int j = 0; j < m; ++j)
            for (int r = 0; r < nR; ++r)
                out[std::size_t(j) * nR + r] = value(pnScanOrder[first + j], L + r);
        if (!bTI && !bRI && !bBase) return;
        std::vector<double> scanMean(m, 0.0), radiusMean(nR, 0.0);
        double grand = 0;
        for (int j = 0; j < m; ++j)
            for (int r = 0; r < nR; ++r) {
                const double v = out[std::size_t(j) * nR + r];
                scanMean[j] += v / nR;
                radiusMean[r] += v / m;
                grand += v / (double(m) * nR);
            }
        for (int j = 0; j < m; ++j)
            for (int r = 0; r < nR; ++r) {
                double& v = out[std::size_t(j) * nR + r];
                // The double centring adds the grand mean back because it is contained in both the
                // scan mean and the radius mean. For v = 5 with scan mean 4, radius mean 3 and
                // grand mean 2 the result is 0.
                if (bBase) v -= grand;
                else if (bTI && bRI) v += grand - scanMean[j] - radiusMean[r];
                else if (bTI) v -= radiusMean[r];
                else v -= scanMean[j];
            }
    };
    // The data and the kernels go through the same centring, so that least squares on the centred
    // copies gives the same amplitudes as a problem with the noise terms as extra unknowns.
    std::vector<double> y;
    centre([](int scan, int g) { return double(ppfGridSignal[scan][g]); }, y);
    std::vector<std::vector<double>> k(std::size_t(n) + 1);
    for (int i = 1; i <= n; ++i)
        centre([i](int scan, int g) { return double(pppfKernel[i][scan][g]); }, k[std::size_t(i)]);
    dSumSquaresData = 0;
    for (double v : y)
        dSumSquaresData += v * v;
    const std::size_t len = y.size();
    for (int i = 1; i <= n; ++i) {
        const double* ki = k[std::size_t(i)].data();
        double b = 0;
        for (std::size_t p = 0; p < len; ++p)
            b += ki[p] * y[p];
        pdNormalVector[i] = b;
        for (int l = 1; l <= i; ++l) {
            const double* kl = k[std::size_t(l)].data();
            double a = 0;
            for (std::size_t p = 0; p < len; ++p)
                a += ki[p] * kl[p];
            ppdNormalMatrix[i][l] = ppdNormalMatrix[l][i] = a;
        }
    }
}

// The K fraction s values of group g (0-based row of vGroupS); the total area.
float AreaFractionsOfGroup(int g, int K) {
    const int n = nDistributionPoints;
    const float* grid = pDistribution[0];
    const float* c = pDistribution[1];
    const float total = DistributionArea(grid, c, grid[1], grid[n], n);
    // The targets lie in the middle of equal area shares: a total of 2.0 with K = 4 gives e = 0.5
    // and targets 0.25, 0.75, 1.25 and 1.75. The curve is read from pDistribution, so this has to
    // run before the next group is solved.
    const float e = total / float(K);
    std::vector<float>& row = vGroupS[std::size_t(g)];
    row.assign(std::size_t(K) + 1, 0.f);
    for (int i = 1; i <= K; ++i)
        row[std::size_t(i)] = DistributionQuantile((float(i) - 0.5f) * e, grid, c, n);
    return total;
}

// After a stop the simplex gets a huge value, which ShowSimplexProgress recognises as no rmsd.
// Each evaluation leaves its trial line in vWorkLines, so the entry has to be set again from the
// best vertex once a simplex ends.
long double FractionBoundaryObjective(float* x, TXLAWindow*) {
    if (PollStop()) return 1e10L;
    const int K = nWorkFractions;
    vWorkLines[std::size_t(iCurrentFraction)] = x[1];
    vWorkLines[std::size_t(K + iCurrentFraction)] = x[2];
    ++nBoundaryEvaluations;
    return BoundaryModelRmsd(&vWorkLines[std::size_t(K)], vWorkLines.data());
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

int ScanGroupCount(int nScanCount, int l, bool bDisjoint) {
    l = std::max(l, 2);
    if (nScanCount < l) return 0;
    // Ten scans in groups of 3 make 3 disjoint groups, with the tenth scan unused, or 8
    // overlapping ones. Lengths below 2 count as 2 both here and in ScanGroupFirst, which keeps
    // the two in step.
    return bDisjoint ? nScanCount / l : nScanCount - l + 1;
}

int ScanGroupFirst(int g, int l, bool bDisjoint) {
    l = std::max(l, 2);
    return bDisjoint ? (g - 1) * l + 1 : g;
}

// Integrates the line through the grid points, with nothing counted outside the grid and swapped
// limits giving the negated area. As the curve is linear between points, the trapezoid over each
// clipped interval needs no finer steps: grid 1, 2 with values 0, 2 gives 0.25 from 1 to 1.5.
float DistributionArea(const float* grid, const float* values, float from, float to, int n) {
    if (n < 2) return 0;
    if (from > to) return -DistributionArea(grid, values, to, from, n);
    if (from == to || from >= grid[n] || to <= grid[1]) return 0;
    auto valueAt = [&](float x, int k) { // x within [grid[k], grid[k+1]]
        const float dx = grid[k + 1] - grid[k];
        if (dx == 0) return values[k];
        return values[k] + (values[k + 1] - values[k]) * (x - grid[k]) / dx;
    };
    const float a = std::max(from, grid[1]);
    const float b = std::min(to, grid[n]);
    double area = 0;
    for (int k = 1; k < n; ++k) {
        const float lo = std::max(a, grid[k]), hi = std::min(b, grid[k + 1]);
        if (hi <= lo) continue;
        area += 0.5 * (double(valueAt(lo, k)) + double(valueAt(hi, k))) * (double(hi) - double(lo));
    }
    return float(area);
}

// Inverts the cumulative area: whole grid intervals are added up until the next one would pass the
// target, and the position inside that interval is then solved for. A target at or above the total
// area returns the last grid point.
float DistributionQuantile(float target, const float* grid, const float* values, int n) {
    if (n < 1) return 0;
    double F = 0;
    int k = 1;
    while (k < n) {
        const double step = 0.5 * (double(values[k]) + double(values[k + 1])) * (double(grid[k + 1]) - grid[k]);
        if (F + step > target) break;
        F += step;
        ++k;
    }
    if (k >= n) return grid[n];
    const double ds = double(grid[k + 1]) - grid[k], dc = double(values[k + 1]) - values[k];
    const double ck = values[k], x = double(target) - F;
    if (dc == 0 || ds == 0) return ck != 0 ? float(grid[k] + x / ck) : grid[k];
    const double slope = dc / ds;
    // With u the distance into the interval, ck * u + slope * u * u / 2 = x is solved for u. Grid
    // 1, 2 with values 0, 2 and target 0.25 gives slope 2, root 1 and position 1.5. The max keeps
    // a rounding error below 0 out of the square root.
    const double root = std::sqrt(std::max(0.0, ck * ck + 2 * slope * x));
    return float(grid[k] + (root - ck) / slope);
}

void LinearRegression(float& intercept, float& slope, const float* x, const float* y, int n) {
    float sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int i = 1; i <= n; ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    const float D = float(n) * sxx - sx * sx;
    // D is 0 for a single point, and with equal x values no slope is defined; the mean of y with
    // slope 0 then stands in. Otherwise points (1, 3) and (2, 5) give D = 1, intercept 1 and slope
    // 2.
    if (D == 0) {
        intercept = n > 0 ? sy / float(n) : 0;
        slope = 0;
        return;
    }
    intercept = (sxx * sy - sx * sxy) / D;
    slope = (float(n) * sxy - sx * sy) / D;
}

// ---- boundary arrays ----

void FreeBoundaryArrays() {
    if (nBoundaryArrayScans > 0) {
        for (float*** pp : {&ppfFractionRadius, &ppfBoundaryRadius, &ppfBoundaryExponent}) {
            free_matrix(*pp, 1, nBoundaryArrayScans, 1, nBoundaryArrayFractions);
            *pp = nullptr;
        }
        free_vector(pfPlateau, 1, nBoundaryArrayScans);
        free_vector(pfFractionIntercept, 1, nBoundaryArrayFractions);
        free_vector(pfFractionSlope, 1, nBoundaryArrayFractions);
    }
    pfPlateau = pfFractionIntercept = pfFractionSlope = nullptr;
    nBoundaryArrayScans = nBoundaryArrayFractions = 0;
}

bool AllocBoundaryArrays(int scans, int fractions) {
    // The old arrays go before the sizes change, since they must be freed with the sizes they were
    // allocated with. A refused request therefore leaves no arrays at all.
    FreeBoundaryArrays();
    if (scans < 1 || fractions < 1) {
        ShowError(kAllocFailed, 0);
        return false;
    }
    nBoundaryArrayScans = scans;
    nBoundaryArrayFractions = fractions;
    for (float*** pp : {&ppfFractionRadius, &ppfBoundaryRadius, &ppfBoundaryExponent}) {
        *pp = matrix(1, scans, 1, fractions);
        for (int i = 1; i <= scans; ++i)
            std::fill(&(*pp)[i][1], &(*pp)[i][1] + fractions, 0.f);
    }
    auto zero = [](int n) {
        float* v = vector(1, n);
        std::fill(&v[1], &v[1] + n, 0.f);
        return v;
    };
    pfPlateau = zero(scans);
    pfFractionIntercept = zero(fractions);
    pfFractionSlope = zero(fractions);
    return true;
}

// ---- area fractions ----

const std::vector<float>& AreaFractionGroupTimes() {
    return vGroupTime;
}
const std::vector<std::vector<float>>& AreaFractionGroupS() {
    return vGroupS;
}
const std::vector<float>& AreaFractionGroupGrid() {
    return vGroupGrid;
}
const std::vector<std::vector<float>>& AreaFractionGroupDistributions() {
    return vGroupValues;
}
long BoundaryFitEvaluations() {
    return nBoundaryEvaluations;
}

// Solves the distribution for the scans at positions first to last and leaves it in
// pDistribution[1]. The caller must have set up the grid and dOmegaSquared. Kernels are rewritten
// for the group's scans alone, as GroupNormalEquations reads no others. A return of false means a
// stop, and the distribution is then not usable.
bool LsgOfScanGroup(int first, int last) {
    if (PollStop()) return false;
    const int n = nDistributionPoints;
    for (int i = 1; i <= n; ++i) {
        dStepRate = dOmegaSquared * double(pDistribution[0][i]) * 1e-13;
        for (int p = first; p <= last; ++p) {
            const int scan = pnScanOrder[p];
            StepFunctionBoundary(1.0f, pScanHeaders[scan].dTime, pfGridRadius, pppfKernel[i][scan], nGridPoints);
        }
    }
    GroupNormalEquations(first, last);
    nRegularizedUnknowns = n; // every grid point (a count left by an earlier run must not apply)
    Regularization();
    if (PollStop()) return false;
    const double tFirst = pScanHeaders[pnScanOrder[first]].dTime;
    // The largest s whose boundary is still inside the fit range at the group's first scan; faster
    // material has already left it. Meniscus 6.0, last radius 7.1, 3600 s and 3.95e7 rad2/s2 give
    // about 11.8, and grid points above that are set to 0.
    fGroupSMax = float(std::log(double(pfGridRadius[iGridFitLast]) / fMeniscus) * 1e13 / (dOmegaSquared * tFirst));
    float* c = pDistribution[1];
    double sum = 0;
    for (int i = 1; i <= n; ++i) {
        c[i] = pDistribution[0][i] > fGroupSMax ? 0.f : float(pdSolution[i]);
        sum += c[i];
    }
    // Turns amplitudes per grid point into a density whose area equals the sum of the kept
    // amplitudes. A sum of 0.9 over a curve of area 0.09 scales the values by 10.
    const float area = DistributionArea(pDistribution[0], c, pDistribution[0][1], pDistribution[0][n], n);
    if (area != 0) // a distribution of area 0 stays unscaled
        for (int i = 1; i <= n; ++i)
            c[i] = float(c[i] * sum / area);
    return true;
}

// Models the boundary as K equal steps, each travelling with s = intercept + slope / sqrt(t),
// solves one common amplitude together with the chosen noise terms, and returns the rmsd of the
// scan set. Both line arrays are read from index 1. Besides the fit, each call changes
// fMeanGroupArea.
double BoundaryModelRmsd(const float* slopes, const float* intercepts) {
    const int K = nBoundaryFractions;
    if (!pppfSpeciesSignal[1] || nSpeciesSignalScans < nScans) {
        pnSpeciesIncluded[1] = 1;
        AllocSpeciesSignals();
    }
    const float a = fMeanGroupArea / float(K);
    for (int i = 1; i <= nScans; ++i) {
        const double t = pScanHeaders[i].dTime;
        float* signal = pppfSpeciesSignal[1][i];
        std::fill(&ppfFit[i][1], &ppfFit[i][1] + pnScanPoints[i], 0.f);
        std::fill(&signal[1], &signal[1] + nGridPoints, 0.f);
        for (int j = 1; j <= K; ++j) {
            // The exponent is s times omega squared times t, with 1e-13 converting s to seconds.
            // The slope's share thus grows with sqrt(t), as diffusional spreading does, and the
            // intercept's share with t.
            const double E = (double(slopes[j]) / std::sqrt(t) + intercepts[j]) * dOmegaSquared * t * 1e-13;
            if (ppfBoundaryExponent && i <= nBoundaryArrayScans && j <= nBoundaryArrayFractions) {
                ppfBoundaryExponent[i][j] = float(E);
                ppfBoundaryRadius[i][j] = float(fMeniscus * std::exp(E));
            }
            const float B = float(fMeniscus * std::exp(E));
            // Radial dilution lowers a step by the square of the ratio of meniscus to boundary
            // radius: a boundary that went from 6.0 to 6.6 keeps (6.0 / 6.6) squared = 0.826 of
            // its height.
            const float amplitude = float(a * std::exp(-2 * E));
            for (int g = iGridFitLast; g >= iGridFitFirst && pfGridRadius[g] > B; --g)
                signal[g] += amplitude;
        }
    }
    // The amplitudes are solved as for one discrete species, which the linear solve writes into the species
    // slots: the store and the vector are put back afterwards.
    const TParameterValues kept = SaveParameterValues();
    const char bContinuous = bModelContinuous;
    bModelContinuous = 0;
    bModelDiscreteSpecies = 1;
    pnSpeciesIncluded[1] = 1;
    for (int s = 2; s <= 4; ++s)
        pnSpeciesIncluded[s] = 0;
    SetModelValue(pfConcentration[1], fMeanGroupArea);
    afSpeciesAmplitude[1] = fMeanGroupArea;
    for (int s = 2; s <= 4; ++s)
        afSpeciesAmplitude[s] = 0;
    if (bFitTINoise && bFitRINoise) SolveAmplitudesTIRI();
    else if (bFitTINoise) SolveAmplitudesTI();
    else if (!bFitBaseline) SolveAmplitudes();
    else if (bFitRINoise) SolveAmplitudesRIBaseline();
    else SolveAmplitudesBaseline();
    // The solved amplitude has to be read here, since RestoreParameterValues puts the former
    // parameter values back below.
    fMeanGroupArea = pfConcentration[1];
    bModelContinuous = bContinuous;
    bModelDiscreteSpecies = 0;
    RestoreParameterValues(kept);
    return ScanSetRmsd();
}

void ShowSimplexProgress(TXLAWindow* window, float*, int, float value) {
    ++nFitStep;
    Draw(window, 10, 30, Format("s%d, step #%d", nFitRun, nFitStep));
    const double rmsd = value < 1e9f ? double(value) : double(fCurrentRmsd);
    Draw(window, 10, 50, Format("rmsd=%f (n=%.0f,SSR=%f)", rmsd, double(fRmsdPoints), double(fRmsdPoints) * rmsd * rmsd));
}

void ShowAreaFractionProgress(TXLAWindow* window) {
    Draw(window, 10, 30, Format("s%d, step #%d", nFitRun, nFitStep));
    Draw(window, 10, 50,
         Format("rmsd=%f (n=%.0f,SSR=%f)", double(fCurrentRmsd), double(fRmsdPoints),
                double(fRmsdPoints) * double(fCurrentRmsd) * double(fCurrentRmsd)));
    Draw(window, 10, 110, Format("loccload = %.3f", double(fMeanGroupArea)));
    float z = 0;
    if (nScans > 0 && pnFitLeftIndex && pnFitRightIndex)
        z = RunsTestZ(ppfSignal, ppfFit, 1, nScans, pnScanOrder, pnFitLeftIndex, pnFitRightIndex);
    Draw(window, 10, 230, Format("Runs test Z (#stddev) = %.2f", double(z)));
}

// Refines the line of one fraction at a time as a two-parameter simplex while the other lines are
// held, and goes over the fractions twice because moving one line shifts the best place of the
// others. The start lines are expected in pfFractionIntercept and pfFractionSlope, and the refined
// ones are written back there.
void FitFractionBoundaries(TXLAWindow* window) {
    const int K = nBoundaryFractions;
    nWorkFractions = K;
    nFitRun = nFitStep = nFitSim = 0;
    nBoundaryEvaluations = 0;
    vWorkLines.assign(std::size_t(2 * K) + 1, 0.f);
    for (int j = 1; j <= K; ++j) {
        vWorkLines[std::size_t(j)] = pfFractionIntercept[j];
        vWorkLines[std::size_t(K + j)] = pfFractionSlope[j];
    }
    const std::vector<float> startLines = vWorkLines;
    const float startMeanArea = fMeanGroupArea;
    bFitAbort = 0;
    const double startRmsd = BoundaryModelRmsd(&vWorkLines[std::size_t(K)], vWorkLines.data());
    const float afterStartArea = fMeanGroupArea;
    ShowAreaFractionProgress(window);
    float** p = matrix(1, 3, 1, 2);
    float y[4] = {0, 0, 0, 0};
    auto scatter = [&](int v) {
        for (int d = 1; d <= 2; ++d)
            p[v][d] = p[1][d] + GaussianDeviate(0.01f * p[1][d]);
    };
    auto best = [&]() {
        int b = 1;
        for (int v = 2; v <= 3; ++v)
            if (y[v] < y[b]) b = v;
        if (b != 1) {
            std::swap(p[1][1], p[b][1]);
            std::swap(p[1][2], p[b][2]);
            std::swap(y[1], y[b]);
        }
        // The objective left the line it tried last in vWorkLines. The best vertex is written back
        // here, so that the following fractions are refined against it.
        vWorkLines[std::size_t(iCurrentFraction)] = p[1][1];
        vWorkLines[std::size_t(K + iCurrentFraction)] = p[1][2];
        return y[1];
    };
    int nfunk = 0;
    for (int pass = 1; pass <= 2; ++pass)
        for (int f = 1; f <= K; ++f) {
            iCurrentFraction = f;
            p[1][1] = vWorkLines[std::size_t(f)];
            p[1][2] = vWorkLines[std::size_t(K + f)];
            scatter(2);
            scatter(3);
            for (int v = 3; v >= 1; --v)
                y[v] = float(FractionBoundaryObjective(p[v], window));
            // The flag is cleared before each simplex starts, so that a stop taken during one
            // fraction does not skip the restart loop of the next.
            bFitAbort = 0;
            NelderMeadWithProgress(window, p, y, 2, 0.0005f, FractionBoundaryObjective, &nfunk, ShowSimplexProgress);
            float remembered = best();
            while (!bFitAbort) {
                scatter(2);
                scatter(3);
                for (int v = 3; v >= 2; --v)
                    y[v] = float(FractionBoundaryObjective(p[v], window));
                NelderMeadWithProgress(window, p, y, 2, 0.0005f, FractionBoundaryObjective, &nfunk,
                                       ShowSimplexProgress);
                const float now = best();
                // Restarts go on while they change the rmsd by more than 0.1 per cent: 0.0100 to
                // 0.00995 is 0.5 per cent and continues, 0.00995 to 0.009945 is 0.05 per cent and
                // ends. An rmsd of 0 ends the loop first, which avoids dividing by it.
                if (remembered == 0 || std::fabs(now - remembered) / remembered <= 0.001f) break;
                remembered = now;
            }
        }
    free_matrix(p, 1, 3, 1, 2);
    bFitAbort = 0;
    double rmsd = BoundaryModelRmsd(&vWorkLines[std::size_t(K)], vWorkLines.data());
    if (!(rmsd <= startRmsd)) { // an interrupted refinement never leaves worse lines than it started from
        vWorkLines = startLines;
        // The model depends on the area it is entered with, so the start lines are evaluated again
        // from the start area to rebuild the fit they had.
        fMeanGroupArea = startMeanArea;
        rmsd = BoundaryModelRmsd(&vWorkLines[std::size_t(K)], vWorkLines.data());
        fMeanGroupArea = afterStartArea;
    }
    for (int j = 1; j <= K; ++j) {
        pfFractionIntercept[j] = vWorkLines[std::size_t(j)];
        pfFractionSlope[j] = vWorkLines[std::size_t(K + j)];
    }
    ShowAreaFractionProgress(window);
}

bool ExtrapolateAreaFractions(TXLAWindow* window) {
    bFitAbort = 0;
    if (!window || nScans < 1) return false;
    if (!CheckCellAndTimes()) return false;
    UnpackParameterVector();
    const int K = nBoundaryFractions;
    dOmegaSquared = OmegaSquared(nScans);
    bModelLsgStar = 1;
    nDistributionPoints = int(std::floor(fGridResolution));
    if (K > nDistributionPoints || K < 1) {
        MessageBox(MainWindow(),
                   Format("number of boundary fractions (%d) exceeds the resolution (%d)", K, nDistributionPoints),
                   "ATTENTION");
        return false;
    }
    const int l = std::max(nGsScans, 2);
    const bool bDisjoint = bAreaFractionDisjointGroups != 0;
    const int nGroups = ScanGroupCount(nScans, l, bDisjoint);
    vGroupTime.assign(std::size_t(std::max(nGroups, 0)), 0.f);
    bool bTimesDiffer = false;
    for (int g = 1; g <= nGroups; ++g) {
        const int first = ScanGroupFirst(g, l, bDisjoint);
        double sum = 0;
        for (int p = first; p < first + l; ++p)
            sum += pScanHeaders[pnScanOrder[p]].dTime;
        vGroupTime[std::size_t(g - 1)] = float(sum / l);
        if (vGroupTime[std::size_t(g - 1)] != vGroupTime[0]) bTimesDiffer = true;
    }
    // The regression over 1/sqrt(t) needs two different abscissas; with equal times
    // LinearRegression would return a mean and slope 0. The test stands before the earlier
    // extrapolation plot is released and anything is allocated.
    if (nGroups < 2 || !bTimesDiffer) {
        MessageBox(MainWindow(), "at least two scan groups with different times are needed", "ATTENTION");
        return false;
    }
    ReleaseExtrapolationPlot();
    fConfidenceLevel = fRegularizationLevel;
    bSizeShapeGrid = bFirstGridPointDiscrete = bTimeCourseModel = 0;
    if (!SetupDistributionGrid()) return false;
    const int n = nDistributionPoints;
    if (!AllocBoundaryArrays(nScans, K)) return false;
    vGroupS.assign(std::size_t(nGroups), std::vector<float>());
    ReleaseGroupCurves();
    vGroupGrid.assign(pDistribution[0], pDistribution[0] + n + 1);
    vGroupValues.assign(std::size_t(nGroups), std::vector<float>(std::size_t(n) + 1, 0.f));
    fMeanGroupArea = 0;
    for (int g = 1; g <= nGroups; ++g) {
        const int first = ScanGroupFirst(g, l, bDisjoint);
        if (bFitAbort || !LsgOfScanGroup(first, first + l - 1)) {
            ReleaseGroupCurves(); // the groups drawn so far stay on the window
            // Group g has no distribution, so the list is cut to the g - 1 finished ones. The
            // curves built on these rows left the plot just before.
            vGroupValues.resize(std::size_t(g - 1));
            FreeBoundaryArrays();
            return false;
        }
        vGroupValues[std::size_t(g - 1)].assign(pDistribution[1], pDistribution[1] + n + 1);
        AddGroupCurve(g, n);
        if (BoundaryAnalysisServices.pfnShowGroupDistribution)
            BoundaryAnalysisServices.pfnShowGroupDistribution(window, g, pDistribution[1], n);
        fMeanGroupArea += AreaFractionsOfGroup(g - 1, K);
    }
    fMeanGroupArea /= float(nGroups);
    std::vector<float> x(std::size_t(nGroups) + 1), y(std::size_t(nGroups) + 1);
    // A group time of 3600 s gives x = 0.0167. Boundaries move in proportion to t but spread by
    // diffusion with sqrt(t), so the share of diffusion in the apparent s falls off as 1/sqrt(t),
    // and the intercept at x = 0 is s at infinite time.
    for (int g = 1; g <= nGroups; ++g)
        x[std::size_t(g)] = 1.0f / std::sqrt(vGroupTime[std::size_t(g - 1)]);
    for (int i = 1; i <= K; ++i) {
        for (int g = 1; g <= nGroups; ++g)
            y[std::size_t(g)] = vGroupS[std::size_t(g - 1)][std::size_t(i)];
        LinearRegression(pfFractionIntercept[i], pfFractionSlope[i], x.data(), y.data(), nGroups);
    }
    for (int i = 1; i <= n; ++i)
        pDistribution[0][i] = pDistribution[1][i] = 0;
    if (pDistributionPlot) { // the integral distribution is shown as symbols
        pDistributionPlot->SetCurveStyle(0, 6);
        pDistributionPlot->nSymbolHalfSize = 3;
    }
    if (bFitBoundaryFractions) FitFractionBoundaries(window);
    else BoundaryModelRmsd(pfFractionSlope, pfFractionIntercept);
    if (bShowBoundaryExtrapolationPlot) {
        bBoundaryResultShown = 1;
        std::vector<float*> rows(std::size_t(nGroups) + 1, nullptr);
        std::vector<float> times(std::size_t(nGroups) + 1, 0.f);
        for (int g = 1; g <= nGroups; ++g) {
            rows[std::size_t(g)] = vGroupS[std::size_t(g - 1)].data();
            times[std::size_t(g)] = vGroupTime[std::size_t(g - 1)];
        }
        if (BoundaryAnalysisServices.pfnBuildExtrapolationPlot)
            BoundaryAnalysisServices.pfnBuildExtrapolationPlot(times.data(), rows.data(), nGroups, K,
                                                               pfFractionIntercept, pfFractionSlope);
    }
    ReleaseGroupCurves();
    for (int i = 1; i <= n; ++i) {
        // With K = 4 and a mean area of 1.0 the ordinates are 0.2, 0.4, 0.6 and 0.8; entries
        // beyond K repeat the last pair, which keeps all n points filled. The copy has to come
        // before FreeBoundaryArrays, which releases the intercepts.
        const int k = std::min(i, K);
        pDistribution[0][i] = pfFractionIntercept[k];
        pDistribution[1][i] = float(k) * fMeanGroupArea / float(K + 1);
    }
    FreeBoundaryArrays();
    bFitAvailable = 1;
    if (DistributionDisplay.pfnBuildDataAndResidualPlots) DistributionDisplay.pfnBuildDataAndResidualPlots();
    RedrawDistributionPlot();
    if (DistributionDisplay.pfnRepaint) DistributionDisplay.pfnRepaint(window);
    return true;
}

// ---- van Holde-Weischet ----

namespace {

constexpr float kVhwBand = 0.05f; // cm

// Sizes the shared result and the boundary arrays for K fractions, and runs again after each
// reduction of K. The allocation sets pfPlateau to 0, so VhwPlateaus has to follow it each time.
bool PrepareVhwDistribution(int K) {
    ResetDistributionData();
    AllocateDistributionResult(K);
    return AllocBoundaryArrays(nScans, K);
}

float VhwBaseline(float band) {
    // The baseline is the mean signal of the scan at the last position of pnScanOrder, over the
    // band at the end that the material moves away from: the left fit limit, or the right one for
    // flotation. Without a point in the band the result is NaN, which the caller tests for.
    const int scan = pnScanOrder[nScans];
    const float* r = ppfRadius[scan];
    const float* y = ppfSignal[scan];
    double sum = 0;
    int count = 0;
    if (!bVhwFlotation) {
        const int k0 = pnFitLeftIndex[scan];
        for (int k = k0; k <= pnScanPoints[scan] && r[k] <= r[k0] + band; ++k, ++count)
            sum += y[k];
    } else {
        const int k0 = pnFitRightIndex[scan];
        for (int k = k0; k >= 1 && r[k] >= r[k0] - band; --k, ++count)
            sum += y[k];
    }
    return count > 0 ? float(sum / count) : std::nanf("");
}

// Reads the plateau at the end opposite to the one used for the baseline. fBaseline is subtracted,
// so it must be set before. A plateau that is not above 0, NaN included, gives false, because the
// fractions would then have no height.
bool VhwPlateaus(float band) {
    for (int i = 1; i <= nScans; ++i) {
        const float* r = ppfRadius[i];
        const float* y = ppfSignal[i];
        double sum = 0;
        int count = 0;
        if (!bVhwFlotation) {
            const int k0 = pnFitRightIndex[i];
            for (int k = k0; k >= 1 && r[k] >= r[k0] - band; --k, ++count)
                sum += y[k];
        } else {
            const int k0 = pnFitLeftIndex[i];
            for (int k = k0; k <= pnScanPoints[i] && r[k] <= r[k0] + band; ++k, ++count)
                sum += y[k];
        }
        if (count == 0) return false;
        pfPlateau[i] = float(sum / count) - fBaseline;
        if (!(pfPlateau[i] > 0)) return false;
    }
    return true;
}

bool DivideIntoBoundaryFractions(TXLAWindow* window, int K) {
    Draw(window, 10, 50, Format("dividing data in %d boundary fractions       ", K));
    std::vector<double> sum(std::size_t(K) + 1);
    std::vector<int> count(std::size_t(K) + 1);
    for (int i = 1; i <= nScans; ++i) {
        std::fill(sum.begin(), sum.end(), 0.0);
        std::fill(count.begin(), count.end(), 0);
        // A plateau of 1.0 with resolution 9 gives d = 0.1, and fraction 3 collects signals from
        // 0.25 to 0.35 above the baseline. The half steps next to the baseline and to the full
        // plateau belong to no fraction.
        const float d = pfPlateau[i] / (fGridResolution + 1);
        for (int k = pnFitLeftIndex[i]; k <= pnFitRightIndex[i]; ++k) {
            const float f = ppfSignal[i][k];
            for (int j = 1; j <= K; ++j)
                if ((float(j) - 0.5f) * d + fBaseline <= f && f <= (float(j) + 0.5f) * d + fBaseline) {
                    sum[std::size_t(j)] += ppfRadius[i][k];
                    ++count[std::size_t(j)];
                    break;
                }
        }
        // The first fraction, next to the baseline, may be empty and then takes the radius of the
        // fit limit. An empty higher fraction fails the division, and the caller tries again with
        // fewer and taller fractions.
        for (int j = 1; j <= K; ++j) {
            if (count[std::size_t(j)] > 0) ppfFractionRadius[i][j] = float(sum[std::size_t(j)] / count[std::size_t(j)]);
            else if (j == 1)
                ppfFractionRadius[i][j] = ppfRadius[i][bVhwFlotation ? pnFitRightIndex[i] : pnFitLeftIndex[i]];
            else
                return false;
        }
    }
    return true;
}

void BuildVhwFit(int K) {
    const double reference = bVhwFlotation ? fBottom : fMeniscus;
    const double w2 = OmegaSquared(pnScanOrder[1]);
    for (int i = 1; i <= nScans; ++i) {
        const double t = pScanHeaders[i].dTime;
        for (int j = 1; j <= K; ++j)
            ppfBoundaryRadius[i][j] = float(
                reference * std::exp((double(pfFractionSlope[j]) / std::sqrt(t) + pfFractionIntercept[j]) * w2 * t * 1e-13));
        const float e = pfPlateau[i] / (fGridResolution + 1);
        const float b = fBaseline;
        const int n = pnScanPoints[i];
        const float* r = ppfRadius[i];
        float* fit = ppfFit[i];
        if (!bVhwFlotation) {
            int k = 1;
            for (; k <= n && k <= pnFitLeftIndex[i]; ++k)
                fit[k] = b;
            for (; k <= n && r[k] <= ppfBoundaryRadius[i][1]; ++k)
                fit[k] = b;
            for (int j = 2; j <= K; ++j)
                for (; k <= n && r[k] <= ppfBoundaryRadius[i][j]; ++k)
                    fit[k] = (float(j) - 0.5f) * e + b;
            for (; k <= n; ++k)
                fit[k] = b + pfPlateau[i];
        } else {
            int k = n;
            for (; k >= 1 && k >= pnFitRightIndex[i]; --k)
                fit[k] = b;
            for (; k >= 1 && r[k] >= ppfBoundaryRadius[i][1]; --k)
                fit[k] = b;
            for (int j = 2; j <= K; ++j)
                for (; k >= 1 && r[k] >= ppfBoundaryRadius[i][j]; --k)
                    fit[k] = (float(j) - 0.5f) * e + b;
            for (; k >= 1; --k)
                fit[k] = b + pfPlateau[i];
        }
    }
    ScanSetRmsd();
}

} // namespace

bool RunVanHoldeWeischet(TXLAWindow* window) {
    if (!window || nScans < 1) return false;
    if (!CheckCellAndTimes()) return false;
    // A failed analysis changes no setting: the resolution lowered while fractions stayed empty is restored.
    const float fResolutionEntered = fGridResolution;
    auto refuse = [&]() {
        FreeBoundaryArrays();
        SetModelValue(fGridResolution, fResolutionEntered);
        MessageBox(MainWindow(), "boundaries could not be divided into fractions", kVhwCaption);
        return false;
    };
    int K = int(std::floor(fGridResolution));
    if (K < 1) return refuse();
    ReleaseExtrapolationPlot();
    if (!PrepareVhwDistribution(K)) return false;
    const float fVhwBaseline = VhwBaseline(kVhwBand);
    if (!std::isfinite(fVhwBaseline)) {
        SetModelValue(fBaseline, 0.f);
        return refuse();
    }
    SetModelValue(fBaseline, fVhwBaseline);
    const int K0 = K;
    // The count and the resolution drop together by one per pass, because the fraction height is
    // the plateau divided by resolution + 1: when 20 and 19 leave a fraction empty, 18 is tried
    // with taller steps. On the way down 4 is the last count tried. The plateaus are computed anew
    // in each pass.
    for (;;) {
        if (!VhwPlateaus(kVhwBand)) return refuse();
        if (DivideIntoBoundaryFractions(window, K)) break;
        FreeBoundaryArrays();
        if (K < 5) return refuse();
        SetModelValue(fGridResolution, fGridResolution - 1);
        --K;
        if (!PrepareVhwDistribution(K)) {
            SetModelValue(fGridResolution, fResolutionEntered);
            return false;
        }
    }
    if (K < K0)
        MessageBox(nullptr, Format("to avoid empty fractions, resolution was reduced to %.0f", double(fGridResolution)),
                   kVhwCaption);
    const double reference = bVhwFlotation ? fBottom : fMeniscus;
    const double w2 = OmegaSquared(pnScanOrder[1]);
    const bool bScanTime = fScanVelocity > 0 && bSimulateTimeResolution;
    std::vector<float> x(std::size_t(nScans) + 1), y(std::size_t(nScans) + 1);
    for (int i = 1; i <= nScans; ++i) {
        const double t = pScanHeaders[i].dTime;
        x[std::size_t(i)] = float(1.0 / std::sqrt(t));
        for (int j = 1; j <= K; ++j) {
            const double r = ppfFractionRadius[i][j];
            ppfBoundaryRadius[i][j] = float(r);
            // The scan moves outward at a finite speed, so a point at radius r is measured later
            // than the start of the scan. At 0.6 cm beyond the meniscus and 3 cm per minute the
            // delay is 12 s.
            const double dt = bScanTime ? (r - fMeniscus) / (double(fScanVelocity) / 60.0) : 0.0;
            // Here the array holds apparent s values, not exponents as in BoundaryModelRmsd. For
            // flotation the reference is the bottom, so boundaries at smaller radii give a
            // negative s.
            ppfBoundaryExponent[i][j] = float(std::log(r / reference) * 1e13 / ((t + dt) * w2));
        }
    }
    for (int j = 1; j <= K; ++j) {
        for (int i = 1; i <= nScans; ++i)
            y[std::size_t(i)] = ppfBoundaryExponent[i][j];
        LinearRegression(pfFractionIntercept[j], pfFractionSlope[j], x.data(), y.data(), nScans);
        pDistribution[0][j] = pfFractionIntercept[j];
        pDistribution[1][j] = float(j) / (fGridResolution + 1);
    }
    // Needs the lines and the plateaus, so it comes before FreeBoundaryArrays. It replaces the
    // measured radii in ppfBoundaryRadius by those of the lines.
    BuildVhwFit(K);
    if (bShowBoundaryExtrapolationPlot) {
        bBoundaryResultShown = 1;
        SetModelValue(nBoundaryFractions, K);
        std::vector<float> times(std::size_t(nScans) + 1, 0.f);
        for (int i = 1; i <= nScans; ++i)
            times[std::size_t(i)] = float(pScanHeaders[i].dTime);
        if (BoundaryAnalysisServices.pfnBuildExtrapolationPlot)
            BoundaryAnalysisServices.pfnBuildExtrapolationPlot(times.data(), ppfBoundaryExponent, nScans, K,
                                                               pfFractionIntercept, pfFractionSlope);
    }
    FreeBoundaryArrays();
    bFitAvailable = 1;
    BuildDistributionPlot();
    if (pDistributionPlot) { // G(s) as filled circles on its line
        pDistributionPlot->SetCurveStyle(0, 6);
        pDistributionPlot->nSymbolHalfSize = 4;
    }
    RedrawDistributionPlot();
    if (DistributionDisplay.pfnRepaint) DistributionDisplay.pfnRepaint(window);
    return true;
}
