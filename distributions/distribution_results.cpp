/*
 * Turns the solved amplitudes into fitted scan curves, a plotted density and averages over chosen
 * limits. StoreDistributionResult drives the sequence: the curves are computed while the kernels
 * still exist, the amplitudes are copied into pDistribution, ComputeDistributionTotals converts
 * them to densities, and the kernels of one-dimensional models are then freed. The integration
 * routines work later on those stored densities, or on the undivided amplitudes in pfSizeShapeC
 * for a two-dimensional rectangle. State is shared through global arrays that are read from index
 * 1.
 */
#include "distributions/distribution_results.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_run.h"
#include "distributions/distribution_state.h"
#include "distributions/normal_equations.h"
#include "distributions/simulation_arrays.h"
#include "fitting/model_flags.h"
#include "fitting/model_options.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "numerics/hydro/hydro.h"
#include "numerics/hydro/solvent.h"
#include "numerics/interpolation.h"
#include "numerics/nrutil.h"
#include "numerics/services/preference_values.h"
#include "numerics/simd.h"
#include "platform/thread.h"
#include "plot/winplot.h"

char bFirstRangeIsM = 0, bSecondRangeIsM = 0, bSecondRangeIsRh = 0, bSecondRangeIsD = 0;

// The density and integration routines turn a true result into a start index of 2. The scan fits
// do not ask here: they skip column 1 only when bFixedBufferColumn is set.
bool DistributionPointOneDiscrete() {
    return bModelCofSff0Discrete || bModelCofSDiscrete || bBufferMismatch || bModelCofSWithMsTable ||
           bModelBimodalFf0Discrete || bModelCofSDiscrete2 || bModelNonidealCofS ||
           (bModelHybridCsLsg && bContinuousModelOption) || bModelLsgStarDiscrete;
}

// Callers also test pfMolarMassGrid and fall back to pDistribution[0] when it is null.
bool DistributionOnMolarMassAxis() {
    return !bDlsData && !DistributionGridIsS();
}

namespace {

bool TwoDimensional() {
    return bModelCofSff0 || bModelCofSff0Discrete;
}

// The unknowns of the current problem.
int Unknowns() {
    // A two-dimensional problem is one flat vector, so each pair of s and f/f0 is its own unknown.
    return TwoDimensional() ? nSizeShapePoints : nDistributionPoints;
}

// sum[p] += float(x * k[p]) for p = 1..n: the product in double, rounded to float, added in float.
void AddScaledKernelScalar(float* sum, const float* k, double x, int n) {
    for (int p = 1; p <= n; ++p)
        sum[p] += float(x * k[p]);
}

#ifdef TOLVEX_SIMD_AVX2
// The same four points at a time: every point's operations as above, so the sums are the same to the bit.
__attribute__((target("avx"))) void AddScaledKernelQuads(float* sum, const float* k, double x, int n) {
    const Vec4 xs = {x, x, x, x};
    // Points start at 1 and leftovers go to the scalar loop below: with n = 10 the blocks are 1-4
    // and 5-8, and points 9 and 10 remain.
    int p = 1;
    for (; p + 3 <= n; p += 4) {
        const Vec4 product = __builtin_convertvector(*reinterpret_cast<const Float4*>(k + p), Vec4) * xs;
        *reinterpret_cast<Float4*>(sum + p) += __builtin_convertvector(product, Float4);
    }
    for (; p <= n; ++p)
        sum[p] += float(x * k[p]);
}
#endif

// Below this many kernel points (scans x unknowns x grid points) the scans are fitted on the calling thread.
constexpr std::size_t kParallelFitPoints = 1u << 20;

// Declared ahead because the worker class calls it, while its definition follows CalculateppAFit.
void CalculateScanFits(int s1, int s2, int first, int n, bool bTI, bool bRI);

// A worker fitting a run of scans.
class CScanFitThread : public TThread {
  public:
    CScanFitThread(int s1, int s2, int first, int n, bool bTI, bool bRI)
        : nFirstScan(s1), nLastScan(s2), nFirst(first), nUnknowns(n), bTINoise(bTI), bRINoise(bRI) {}
    ~CScanFitThread() override = default;

  protected:
    int Run() override {
        CalculateScanFits(nFirstScan, nLastScan, nFirst, nUnknowns, bTINoise, bRINoise);
        return 0;
    }

  private:
    int nFirstScan, nLastScan, nFirst, nUnknowns;
    bool bTINoise, bRINoise;
};

void AddScaledKernel(float* sum, const float* k, double x, int n) {
#ifdef TOLVEX_SIMD_AVX2
    // Decided at run time, since the block version contains AVX instructions that an older
    // processor cannot execute; both paths give identical sums.
    if (HasAvx()) {
        AddScaledKernelQuads(sum, k, x, n);
        return;
    }
#endif
    AddScaledKernelScalar(sum, k, x, n);
}

} // namespace

// The baseline and the TI noise must be final before any scan is fitted, because CalculateScanFits
// reads both. With no unknowns, kernels, solution or scans it returns and leaves the previous fits
// as they are.
void CalculateppAFit() {
    const int n = Unknowns();
    if (n < 1 || !pppfKernel || !pdSolution || nScans < 1) return;
    // A fixed buffer column enters with weight 1 and not with a solved amplitude, so the sums over
    // pdSolution start at 2 and CalculateScanFits adds column 1 itself.
    const int first = bFixedBufferColumn ? 2 : 1;
    const bool bTI = bFitTINoise, bRI = bFitRINoise;
    // Either noise term can absorb a constant offset, so a separate baseline is solved only when
    // both are off.
    const bool bBaseline = !bTI && !bRI && bFitBaseline;

    // The baseline is what the mean of the data leaves after the mean model: a data mean of 0.5
    // and one amplitude of 2 with kernel mean 0.2 give 0.1. If neither branch runs, fBaseline
    // keeps its value and is still added to each scan.
    if (bBaseline) {
        double b = dDataMean;
        for (int j = first; j <= n; ++j)
            b -= pdSolution[j] * pdKernelMean[j];
        SetModelValue(fBaseline, float(b));
    } else if (bTI || bRI) {
        SetModelValue(fBaseline, 0.f);
    }
    if (bTI && pfTINoise) {
        // Each point's sum in the order of the unknowns, the unknowns outermost: every kernel's row of
        // radius means is read along its length. Without RI noise the kernels' means are taken as 0, which
        // leaves each term as it is (k - 0 is k).
        std::vector<double> t(pdDataRadiusMean + 1, pdDataRadiusMean + nGridPoints + 1);
        // With RI noise as well, the overall means are taken out of the TI noise, so that the
        // constant part is counted once, in the RI terms, which use the uncorrected scan means.
        if (bRI)
            for (double& v : t)
                v -= dDataMean;
        for (int j = first; j <= n; ++j) {
            const double* means = ppdKernelRadiusMean[j] + 1;
            const double mean = bRI ? pdKernelMean[j] : 0.0, x = pdSolution[j];
            for (int p = 0; p < nGridPoints; ++p)
                t[std::size_t(p)] -= (means[p] - mean) * x;
        }
        for (int p = 1; p <= nGridPoints; ++p)
            pfTINoise[p] = float(t[std::size_t(p - 1)]);
    } else if (bRI && pfTINoise) {
        // Clears values left from an earlier fit with TI noise.
        for (int p = 1; p <= nGridPoints; ++p)
            pfTINoise[p] = 0;
    }

    // Each scan on its own: its share of the scans to each worker of the normal equations, the calling
    // thread taking the first.
    const int workers = std::clamp(bMultiThreading ? nNormalEquationThreads : 1, 1, nScans);
    // The limit is 1,048,576 points: 50 scans x 100 unknowns x 200 grid points is 1,000,000 and
    // stays on this thread, while 60 such scans are divided. Clamping the workers to nScans gives
    // each at least one scan.
    if (workers == 1 ||
        std::size_t(nScans) * std::size_t(n) * std::size_t(nGridPoints) < kParallelFitPoints) {
        CalculateScanFits(1, nScans, first, n, bTI, bRI);
        return;
    }
    // First scan of share w; the next share's start minus one is its last. With 10 scans and 3
    // workers the starts are 1, 4 and 7, giving 1-3, 4-6 and 7-10. The product is formed in 64
    // bits so that it cannot overflow an int.
    const auto share = [&](int w) { return 1 + int((long long)w * nScans / workers); };
    std::vector<std::unique_ptr<CScanFitThread>> threads;
    for (int w = 1; w < workers; ++w) {
        threads.push_back(std::make_unique<CScanFitThread>(share(w), share(w + 1) - 1, first, n, bTI, bRI));
        // If a thread cannot be started, its scans are fitted right here, so no scan is left with
        // an old curve.
        if (!threads.back()->Start()) {
            threads.pop_back();
            CalculateScanFits(share(w), share(w + 1) - 1, first, n, bTI, bRI);
        }
    }
    // No lock is needed: each share writes only the fit, work row and RI value of its own scans
    // and reads the rest. The wait below must stay, as callers use the curves and may free the
    // kernels on return.
    CalculateScanFits(1, share(1) - 1, first, n, bTI, bRI);
    for (auto& thread : threads)
        thread->WaitForExit();
}

namespace {

// The fit of the scans s1..s2 (with their RI noise), from the solution and the TI noise.
void CalculateScanFits(int s1, int s2, int first, int n, bool bTI, bool bRI) {
    // The combination of the kernels on the common grid, then once onto the scan's radii (interpolation is
    // linear, so this equals the sum of the resampled kernels).
    std::vector<float> combined(std::size_t(nGridPoints) + 1);
    for (int s = s1; s <= s2; ++s) {
        std::fill(combined.begin(), combined.end(), 0.0f);
        for (int j = first; j <= n; ++j) {
            const double x = pdSolution[j];
            // A zero amplitude contributes nothing, so the pass over the grid is saved.
            if (x == 0) continue;
            AddScaledKernel(combined.data(), pppfKernel[j][s], x, nGridPoints);
        }
        if (bFixedBufferColumn) {
            const float* k = pppfKernel[1][s];
            for (int p = 1; p <= nGridPoints; ++p)
                combined[std::size_t(p)] += k[p];
        }
        double offset = 0;
        // The RI noise is the scan's mean minus the model's mean for that scan. The unrounded
        // double serves as offset, while the stored value is a float.
        if (bRI) {
            double ri = pdDataScanMean[s];
            for (int j = first; j <= n; ++j)
                ri -= pdSolution[j] * ppdKernelScanMean[j][s];
            if (pfRINoise) pfRINoise[s] = float(ri);
            offset = ri;
        } else {
            // With TI noise alone the offset stays 0 and old RI values are cleared; without any
            // noise terms the baseline is the offset.
            if (bTI && pfRINoise) pfRINoise[s] = 0;
            if (!bTI) offset = fBaseline;
        }
        // Added on the common grid, before resampling, so the TI noise is interpolated to the
        // scan's radii along with the model.
        if (bTI && pfTINoise)
            for (int p = 1; p <= nGridPoints; ++p)
                combined[std::size_t(p)] += pfTINoise[p];
        const int points = pnScanPoints[s];
        float* fit = ppfFit[s];
        ResampleCurve(points, ppfRadius[s], ppfModelWork[s], nGridPoints, pfGridRadius, combined.data());
        for (int p = 1; p <= points; ++p)
            fit[p] = float(ppfModelWork[s][p] + offset);
    }
}

} // namespace

// Works in place on amplitudes, so it must run once per fresh copy of the solution; a second call
// would divide by the widths again. The second distribution is converted only when both
// regularizations are shown.
void ComputeDistributionTotals() {
    const int n = nDistributionPoints;
    if (n < 2 || !pDistribution[0] || !pDistribution[1]) return;
    float* x = pDistribution[0];
    const bool bBoth = bShowBothRegularizations && pDistribution[2];
    if (bModelLsgStar) {
        ComputeMaxObservableS();
        for (int j = 1; j <= n; ++j)
            if (x[j] > fMaxObservableS) {
                pDistribution[1][j] = 0;
                if (pDistribution[2]) pDistribution[2][j] = 0;
            }
    }
    double sum = 0;
    for (int j = 1; j <= n; ++j)
        sum += pDistribution[1][j];
    fDistributionSum = float(sum);

    // The abscissa of the density and the first point converted.
    std::vector<double> a(std::size_t(n) + 1);
    int first = 1;
    bool bAbsolute = false;
    // The light-scattering grid is logarithmic. For linear integration it is converted to display
    // units: log10 Rh of -8 becomes 10^(-8+9) = 10. Otherwise the widths are in decades.
    if (bDlsData) {
        const bool bRh = bModelDlsIRh || bModelDlsIRhTime;
        for (int j = 1; j <= n; ++j) {
            const double v = bRh ? x[j] : (pfMolarMassGrid ? pfMolarMassGrid[j] : x[j]);
            a[std::size_t(j)] = bDlsLinearIntegration ? std::pow(10.0, v + (bRh ? 9 : 7)) : v;
        }
        bAbsolute = true;
    } else if (DistributionOnMolarMassAxis() && pfMolarMassGrid) {
        for (int j = 1; j <= n; ++j)
            a[std::size_t(j)] = pfMolarMassGrid[j];
    } else {
        for (int j = 1; j <= n; ++j)
            a[std::size_t(j)] = x[j];
        // Absolute widths keep the densities' sign even where the abscissa descends.
        bAbsolute = true;
        // Point 1 keeps its plain amplitude, and its x value must not enter the width of point 2.
        if (DistributionPointOneDiscrete()) first = 2;
    }
    // At least two points are needed to form a width.
    if (n - first < 1) return;
    auto width = [&](double d) { return bAbsolute ? std::fabs(d) : d; };
    // Each width is half the distance between the two neighbours, and half an interval at the
    // ends: abscissas 1, 2, 4 give 0.5, 1.5 and 1, so an amplitude of 3 in the middle becomes a
    // density of 2. A trapezoid integral over these densities therefore returns the sum of the
    // amplitudes.
    for (int s = 1; s <= (bBoth ? 2 : 1); ++s) {
        float* c = pDistribution[s];
        std::vector<double> w(std::size_t(n) + 1, 0.0);
        w[std::size_t(first)] = width(a[std::size_t(first + 1)] - a[std::size_t(first)]) / 2;
        for (int j = first + 1; j < n; ++j)
            w[std::size_t(j)] = width(a[std::size_t(j + 1)] - a[std::size_t(j - 1)]) / 2;
        w[std::size_t(n)] = width(a[std::size_t(n)] - a[std::size_t(n - 1)]) / 2;
        // Coinciding abscissas give a width of 0; that amplitude is left undivided.
        for (int j = first; j <= n; ++j)
            if (w[std::size_t(j)] != 0) c[j] = float(c[j] / w[std::size_t(j)]);
    }
}

// The order matters: the fits need the kernels that are freed further down, and the plot is
// rendered only after the densities are in place.
void StoreDistributionResult(TXLAWindow* window) {
    // the light-scattering time course fits the measurements of its time window only
    if (!bModelDlsIRhTime) CalculateppAFit();
    else if (pppfKernel && pdSolution && pnScanOrder && iTimeWindowFirst >= 1 && iTimeWindowLast <= nScans)
        CalculateTimeWindowFit();
    const bool b2D = TwoDimensional();
    const int n = nDistributionPoints;
    if (pDistribution[1] && pdSolution) {
        if (!b2D) {
            for (int j = 1; j <= n; ++j) {
                pDistribution[1][j] = float(pdSolution[j]);
                // Zeros replace an earlier second solution when there is none now.
                if (pDistribution[2]) pDistribution[2][j] = pdSolution2 ? float(pdSolution2[j]) : 0.0f;
            }
        } else if (pfSizeShapeC) {
            for (int i = 1; i <= nSizeShapePoints; ++i)
                pfSizeShapeC[i] = float(pdSolution[i]);
            const int levels = nFf0Values;
            for (int k = 1; k <= n; ++k) {
                double c = 0;
                for (int f = 1; f <= levels; ++f) {
                    // The s points run fastest within each f/f0 level: with n = 50, point 3 of
                    // level 2 is i = 53. Summing over the levels gives the marginal distribution
                    // in s.
                    const int i = (f - 1) * n + k;
                    if (i <= nSizeShapePoints) c += pfSizeShapeC[i];
                }
                pDistribution[1][k] = float(c);
            }
        }
    }
    // Must come before the totals, while pDistribution still holds amplitudes, and before the
    // kernels are freed.
    if (bExportMatrices) DumpContiSolution();
    ComputeDistributionTotals();
    // Two-dimensional models keep their kernels and normal equations allocated.
    if (!b2D) {
        FreeKernelMatrix(n);
        FreeNormalEquations(n);
    } else {
        bSizeShapeGridChanged = 0;
    }
    bFitAvailable = 1;
    if (pDistributionPlot) {
        pDistributionPlot->Autoscale();
        pDistributionPlot->Render();
    }
    if (bShowSimulationProgress && DistributionDisplay.pfnRepaint) DistributionDisplay.pfnRepaint(window);
    if (bModelCofSWithMsTable && DistributionDisplay.pfnFreeMofSTable) DistributionDisplay.pfnFreeMofSTable();
    if (bModelWormlikeChain && DistributionDisplay.pfnWriteWormChainMofSTable)
        DistributionDisplay.pfnWriteWormChainMofSTable();
}

// Overwrites the densities, so a repeated call would integrate the integral. Abscissas 1, 2, 4
// with densities 2, 4, 4 become 0, 3, 11. A discrete point 1 and the second distribution are left
// alone.
void IntegralDistribution() {
    const int n = nDistributionPoints;
    if (bDlsData || n < 2 || !pDistribution[0] || !pDistribution[1]) return;
    const float* a = DistributionOnMolarMassAxis() && pfMolarMassGrid ? pfMolarMassGrid : pDistribution[0];
    float* c = pDistribution[1];
    const int i0 = DistributionPointOneDiscrete() ? 2 : 1;
    double g = 0, previous = c[i0];
    c[i0] = 0;
    for (int j = i0 + 1; j <= n; ++j) {
        const double cj = c[j];
        g += (double(a[j]) - a[j - 1]) * (previous + cj) / 2;
        // The old density is saved before c[j] is overwritten, as the next trapezoid needs it.
        previous = cj;
        c[j] = float(g);
    }
    if (pDistributionPlot) {
        pDistributionPlot->Autoscale();
        pDistributionPlot->Render();
    }
}

TSizeShapeIntegrals IntegrateSizeShape(const float* x, float x1, float x2, const float* y, float y1,
                                       float y2) {
    TSizeShapeIntegrals r;
    if (!x || !y || !pfSizeShapeS || !pfSizeShapeM || !pfSizeShapeFf0 || !pfSizeShapeD || !pfSizeShapeRh ||
        !pfSizeShapeC)
        return r;
    const double xLo = std::min(x1, x2), xHi = std::max(x1, x2), yLo = std::min(y1, y2),
                 yHi = std::max(y1, y2);
    const int first = bModelCofSff0Discrete ? 2 : 1;
    auto inside = [&](int i) { return x[i] >= xLo && x[i] <= xHi && y[i] >= yLo && y[i] <= yHi; };
    double total = 0, sc = 0, smc = 0, smmc = 0, sdc = 0, ssc = 0, src = 0, sfc = 0;
    for (int i = first; i <= nSizeShapePoints; ++i) {
        const double c = pfSizeShapeC[i];
        // Counted before the rectangle test, so the total covers the whole distribution.
        total += c;
        if (!inside(i)) continue;
        sc += c;
        smc += pfSizeShapeM[i] * c;
        smmc += double(pfSizeShapeM[i]) * pfSizeShapeM[i] * c;
        sdc += pfSizeShapeD[i] * c;
        ssc += pfSizeShapeS[i] * c;
        src += pfSizeShapeRh[i] * c;
        sfc += pfSizeShapeFf0[i] * c;
    }
    r.fTotal = float(total);
    // Prevents division by zero; the total is still returned and all averages stay 0.
    if (!(sc > 0)) return r;
    r.fSignal = float(sc);
    r.fMeanM = float(smc / sc);
    // Weighted once more by M: equal signals at 50000 and 100000 give a mean of 75000 but a
    // z-average of about 83333.
    r.fZAverageM = smc > 0 ? float(smmc / smc) : 0.0f;
    r.fMeanRh = float(src / sc);
    r.fMeanFf0 = float(sfc / sc);
    r.fMeanS = float(ssc / sc);
    r.fMeanD = float(sdc / sc);
    r.fMOfMeanSD = sdc > 0 ? MFromSD(r.fMeanS, r.fMeanD, fTemperatureK - 273.15f) : 0.0f;
    // A second pass is needed because the central moments use the means just found.
    double vs = 0, vr = 0, vm = 0;
    for (int i = first; i <= nSizeShapePoints; ++i) {
        if (!inside(i)) continue;
        const double c = pfSizeShapeC[i];
        vs += (pfSizeShapeS[i] - r.fMeanS) * (pfSizeShapeS[i] - r.fMeanS) * c;
        vr += (pfSizeShapeRh[i] - r.fMeanRh) * (pfSizeShapeRh[i] - r.fMeanRh) * c;
        vm += (pfSizeShapeM[i] - r.fMeanM) * (pfSizeShapeM[i] - r.fMeanM) * c;
    }
    r.fSSpread = float(std::sqrt(vs / sc));
    r.fRhSpread = float(std::sqrt(vr / sc));
    r.fMSpread = float(std::sqrt(vm / sc));
    return r;
}

TSizeShapeAxes SizeShapeDisplayAxes() {
    if (!(bFirstRangeIsM || bSecondRangeIsM || bSecondRangeIsRh || bSecondRangeIsD))
        return {pfSizeShapeS, pfSizeShapeFf0};
    // For y, Rs takes precedence over D; with neither set, an M abscissa is paired with f/f0 and
    // an s abscissa with M, so bSecondRangeIsM has no effect once x is M. The pointers refer to
    // the global arrays and are not to be freed.
    return {bFirstRangeIsM ? pfSizeShapeM : pfSizeShapeS, bSecondRangeIsRh  ? pfSizeShapeRh
                                                          : bSecondRangeIsD ? pfSizeShapeD
                                                          : bFirstRangeIsM  ? pfSizeShapeFf0
                                                                            : pfSizeShapeM};
}

// Each segment is written as the line c = m x + b, clipped to the limits and integrated exactly,
// so limits between grid points are honoured.
void IntegrateDistribution(float lo, float hi, float* signal, float* mean, float* total, float* spread,
                           float* numberMean, float* zMean) {
    const int n = nDistributionPoints;
    double dSignal = 0, dFirst = 0, dSecond = 0, dTotal = 0, dHarmonic = 0;
    double dLo = lo, dHi = hi;
    const bool bRh = bModelDlsIRh || bModelDlsIRhTime;
    if (n >= 2 && pDistribution[0] && pDistribution[1]) {
        int i0 = 1;
        std::vector<double> a(std::size_t(n) + 1);
        if (bDlsData) {
            for (int j = 1; j <= n; ++j) {
                const double v = bRh || !pfMolarMassGrid ? pDistribution[0][j] : pfMolarMassGrid[j];
                a[std::size_t(j)] = bDlsLinearIntegration ? std::pow(10.0, v + (bRh ? 9 : 7)) : v;
            }
            // The limits arrive in the grid's logarithmic units and need the same conversion as
            // the abscissa.
            if (bDlsLinearIntegration) {
                dLo = std::pow(10.0, dLo + (bRh ? 9 : 7));
                dHi = std::pow(10.0, dHi + (bRh ? 9 : 7));
            }
        } else {
            i0 = DistributionPointOneDiscrete() ? 2 : 1;
            const float* src = DistributionOnMolarMassAxis() && pfMolarMassGrid ? pfMolarMassGrid : pDistribution[0];
            for (int j = 1; j <= n; ++j)
                a[std::size_t(j)] = src[j];
        }
        const float* c = pDistribution[1];
        // The harmonic term takes logarithms, so it needs both limits positive.
        const bool bLogs = !bDlsData && dLo > 0 && dHi > 0;
        for (int j = i0; j < n; ++j) {
            const double a0 = a[std::size_t(j)], a1 = a[std::size_t(j + 1)];
            // Equal abscissas enclose no area and would make the slope divide by zero.
            if (a1 == a0) continue;
            const double c0 = c[j], c1 = c[j + 1];
            dTotal += (a1 - a0) * (c0 + c1) / 2;
            if (a0 >= dHi || a1 <= dLo) continue;
            const double m = (c1 - c0) / (a1 - a0);
            const double b = c0 - m * a0;
            // Example: a segment from 2 to 4 with c from 1 to 3 and a lower limit of 3 has m = 1
            // and b = -1; the clipped part 3 to 4 gives a signal of 2.5 and a first moment of
            // 8.83, hence a mean of 3.53.
            const double u = a0 < dLo ? dLo : a0;
            const double v = a1 > dHi ? dHi : a1;
            if (v <= u) continue;
            const double cu = m * u + b, cv = m * v + b;
            dSignal += (v - u) * (cu + cv) / 2;
            dFirst += (v * v - u * u) / 2 * b + m * (v * v * v - u * u * u) / 3;
            dSecond += b * (v * v * v - u * u * u) / 3 + m * (v * v * v * v - u * u * u * u) / 4;
            // The integral of c/x over the clipped part, used for the number average.
            if (bLogs) dHarmonic += m * (v - u) + b * (std::log(v) - std::log(u));
        }
    }
    // With no signal the total is also returned as 0, and spread, numberMean and zMean are not
    // written, so callers must initialise them.
    if (dSignal == 0) {
        if (signal) *signal = 0;
        if (mean) *mean = 0;
        if (total) *total = 0;
    } else {
        double dMean = dFirst / dSignal;
        if (signal) *signal = float(dSignal);
        if (total) *total = float(dTotal);
        // The absolute value keeps a slightly negative variance from rounding out of the square
        // root.
        if (spread) *spread = bDlsData ? 0.0f : float(std::sqrt(std::fabs(dSecond / dSignal - dMean * dMean)));
        if (spread && numberMean && zMean) {
            if (!bDlsData && lo > 0 && hi > 0 && dHarmonic != 0 && dFirst != 0) {
                *numberMean = float(dSignal / dHarmonic);
                *zMean = float(dSecond / dFirst);
            } else {
                *numberMean = 0;
                *zMean = 0;
            }
        }
        // Integrated on the logarithmic axis, the mean is a mean logarithm, converted back only
        // now: -8 for Rh gives 10.
        if (bDlsData && !bDlsLinearIntegration) dMean = std::pow(10.0, dMean + (bRh ? 9 : 7));
        if (mean) *mean = float(dMean);
    }
}
