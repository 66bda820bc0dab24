// Monte Carlo confidence analysis of a continuous distribution (see monte_carlo.h).
#include "distributions/monte_carlo.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_results.h"
#include "distributions/distribution_run.h"
#include "distributions/distribution_state.h"
#include "distributions/max_entropy.h"
#include "distributions/monte_carlo_rhs.h"
#include "distributions/normal_equations.h"
#include "distributions/regularization.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/error_box.h"
#include "numerics/interpolation.h"
#include "numerics/random.h"
#include "numerics/serial_fit_state.h"
#include "numerics/services/preference_values.h"
#include "platform/dialogs.h"
#include "platform/window.h"
#include "plot/winplot.h"

// Number of rows the statistics read. It is set only once all blocks are allocated and is 0 after
// they are freed, which makes the statistics functions return at once.
int nMonteCarloIterations = 0;
float fMonteCarloRmsd = 0;
// Tells that the two band curves were added to the plot, while bMonteCarloBandObjects tells that
// the curve objects exist. They differ in a quiet batch or without a plot.
char bMonteCarloBandsInPlot = 0;
char bMonteCarloBandObjects = 0;
float** ppfMonteCarloRows = nullptr;
float** ppfMonteCarloMarginalRows = nullptr;
float* pfMonteCarloLowerBand = nullptr;
float* pfMonteCarloUpperBand = nullptr;
float** ppfMonteCarloBestFit = nullptr;
// Elements 0 to 3 hold mean, standard deviation, lower and upper limit of sw, elements 4 to 7 the
// same four values for c.
float SerialMonteCarloResult[8] = {0, 0, 0, 0, 0, 0, 0, 0};

namespace {

const char* const kCaption = "Monte Carlo for Distributions";

// Each row has n + 1 floats because element 0 is unused. The rows beyond the iterations are spare,
// and ShowMonteCarloBands keeps the mean in one of them.
float* gBlock1 = nullptr; // (n + 1)(n_it + 6) floats
float* gBlock2 = nullptr; // (nDistributionPoints + 1)(n_it + 6) floats
float* gBlock3 = nullptr; // 2 nDistributionPoints + 2 floats: lower band, upper band
int gBlockUnknowns = 0;   // n of block 1
int gBlockPoints = 0;     // nDistributionPoints of blocks 2 and 3
bool gBlocksTwoDimensional = false; // the rows are those of a c(s,f/f0) model (statistics read block 2)

float** ppfSynthetic = nullptr;     // [1..nScans] the synthetic data of the current iteration, scan radii
float** ppfSyntheticGrid = nullptr; // [1..nScans] the same on the grid radii (interpolated grids)
// The free functions loop to this count and not to nScans, which may have changed since the
// allocation.
int gBestFitScans = 0;              // nScans the best-fit copies were made for

CVector* pUpperBandVector = nullptr;
CVector* pLowerBandVector = nullptr;
CCurve* pUpperBandCurve = nullptr;
CCurve* pLowerBandCurve = nullptr;

std::string gFolder; // folder of the run's files, with a trailing separator (empty: the current folder)

TWindow* MainWindow() {
    TApplication* app = GetApplication();
    return app ? app->GetMainWindow() : nullptr;
}

bool TwoDimensionalModel() { return bModelCofSff0 || bModelCofSff0Discrete; }

std::string FilePath(const char* name) { return gFolder + name + ".dat"; }


// The displayed distribution as a file: the 2-D grid in the c(s,f/f0) models, else the distribution curve.
void WriteDistributionFile(const std::string& path) {
    if (TwoDimensionalModel()) WriteSizeShapeDistribution(path.c_str());
    else if (pDistributionCurve) pDistributionCurve->WriteFile(path.c_str());
}

// The solution into the displayed c values (the 2-D values and their f/f0 sums in the c(s,f/f0) models),
// then the totals.
void DisplaySolution() {
    // The solution runs through all s values of the first f/f0 value, then of the second, and so
    // on. With n = 100, the fifth s value at the third f/f0 value is element 2 * 100 + 5 = 205,
    // and the marginal c at k adds the elements k, 100 + k, 200 + k and so on.
    const int n = nDistributionPoints;
    if (!pDistribution[1] || !pdSolution) return;
    if (TwoDimensionalModel() && pfSizeShapeC) {
        for (int i = 1; i <= nSizeShapePoints; ++i)
            pfSizeShapeC[i] = float(pdSolution[i]);
        for (int k = 1; k <= n; ++k) {
            double c = 0;
            for (int f = 1; f <= nFf0Values; ++f) {
                const int i = (f - 1) * n + k;
                if (i <= nSizeShapePoints) c += pfSizeShapeC[i];
            }
            pDistribution[1][k] = float(c);
        }
    } else {
        for (int j = 1; j <= n; ++j)
            pDistribution[1][j] = float(pdSolution[j]);
    }
    ComputeDistributionTotals();
}

// Rows used by the statistics: the marginal c(s) in the c(s,f/f0) models, else the distributions.
float** StatisticsRows() { return gBlocksTwoDimensional ? ppfMonteCarloMarginalRows : ppfMonteCarloRows; }

// A quiet batch must not stop at a message box, so the failure is recorded in the serial fit state
// instead.
void FailAllocation() {
    if (bQuietBatch) nSerialFitState = kMonteCarloAllocationFailed;
    else ShowError("could not allocate arrays, increase memory or take fewer scans", 0);
}

void FreeSynthetic() {
    // The list holds references to the two globals, so setting rows to nullptr clears the globals
    // themselves and a second call finds nothing to free.
    for (float**& rows : {std::ref(ppfSynthetic), std::ref(ppfSyntheticGrid)}) {
        if (!rows) continue;
        for (int i = 1; i <= gBestFitScans; ++i)
            std::free(rows[i]);
        delete[] rows;
        rows = nullptr;
    }
}

// The c(s,f/f0) models take Regularization() whatever the entropy switches say. When both
// regularizations are shown, the other models compute only the maximum-entropy one here, as the
// message at the start of a run announces.
void Regularize() {
    if (TwoDimensionalModel()) Regularization();
    else if (bMaxEntRegularization || bShowBothRegularizations) MaxEntRegularization();
    else Regularization();
}

} // namespace

// ---- storage ----

bool AllocMonteCarloArrays(int nIt) {
    // Frees the earlier run first, so its rows are lost even when the new allocation fails. The
    // grid must already be set up, since the sizes come from nDistributionPoints and
    // nSizeShapePoints.
    FreeMonteCarloArrays();
    const int points = nDistributionPoints;
    const int n = TwoDimensionalModel() ? nSizeShapePoints : points;
    if (nIt < 1 || n < 1 || points < 1) return false;
    const std::size_t rows = std::size_t(nIt) + 6;
    gBlock1 = static_cast<float*>(std::calloc((std::size_t(n) + 1) * rows, sizeof(float)));
    gBlock2 = static_cast<float*>(std::calloc((std::size_t(points) + 1) * rows, sizeof(float)));
    gBlock3 = static_cast<float*>(std::calloc(2 * std::size_t(points) + 2, sizeof(float)));
    ppfMonteCarloRows = new (std::nothrow) float*[std::size_t(nIt) + 2];
    ppfMonteCarloMarginalRows = new (std::nothrow) float*[std::size_t(nIt) + 2];
    // A partial allocation is released as a whole; this works because free and delete[] accept the
    // null pointers of the parts that failed.
    if (!gBlock1 || !gBlock2 || !gBlock3 || !ppfMonteCarloRows || !ppfMonteCarloMarginalRows) {
        FreeMonteCarloArrays();
        return false;
    }
    ppfMonteCarloRows[0] = ppfMonteCarloMarginalRows[0] = nullptr;
    for (int r = 1; r <= nIt + 1; ++r) {
        ppfMonteCarloRows[r] = gBlock1 + (std::size_t(n) + 1) * std::size_t(r - 1);
        ppfMonteCarloMarginalRows[r] = gBlock2 + (std::size_t(points) + 1) * std::size_t(r - 1);
    }
    // Both bands are indexed from 1. With 100 points the lower band uses block elements 1 to 100
    // and the upper band 101 to 200, so they do not overlap.
    pfMonteCarloLowerBand = gBlock3;               // elements 1..points
    pfMonteCarloUpperBand = gBlock3 + points;      // elements 1..points (points + 1 .. 2 points + 1 of the block)
    gBlockUnknowns = n;
    gBlockPoints = points;
    // The model kind is kept with the blocks, so the statistics still read the right rows if the
    // model flags change after the run.
    gBlocksTwoDimensional = TwoDimensionalModel();
    nMonteCarloIterations = nIt;
    return true;
}

void FreeMonteCarloArrays() {
    std::free(gBlock1);
    std::free(gBlock2);
    std::free(gBlock3);
    gBlock1 = gBlock2 = gBlock3 = nullptr;
    delete[] ppfMonteCarloRows;
    delete[] ppfMonteCarloMarginalRows;
    ppfMonteCarloRows = ppfMonteCarloMarginalRows = nullptr;
    pfMonteCarloLowerBand = pfMonteCarloUpperBand = nullptr;
    gBlockUnknowns = gBlockPoints = 0;
    nMonteCarloIterations = 0;
}

void AllocMonteCarloBestFit() {
    FreeMonteCarloBestFit();
    // The row tables start out as null pointers. Scan rows are as long as their own scan, while
    // the rows of ppfSyntheticGrid all have the length of the common grid; element 0 is unused in
    // each.
    ppfMonteCarloBestFit = new float*[std::size_t(nScans) + 1]();
    ppfSynthetic = new float*[std::size_t(nScans) + 1]();
    ppfSyntheticGrid = new float*[std::size_t(nScans) + 1]();
    for (int i = 1; i <= nScans; ++i) {
        const std::size_t count = std::size_t(pnScanPoints[i] > 0 ? pnScanPoints[i] : 0) + 1;
        ppfMonteCarloBestFit[i] = static_cast<float*>(std::calloc(count, sizeof(float)));
        ppfSynthetic[i] = static_cast<float*>(std::calloc(count, sizeof(float)));
        ppfSyntheticGrid[i] = static_cast<float*>(std::calloc(std::size_t(nGridPoints) + 1, sizeof(float)));
        if (!ppfMonteCarloBestFit[i] || !ppfSynthetic[i] || !ppfSyntheticGrid[i])
            ShowError("allocation failure in vector()", 1);
    }
    gBestFitScans = nScans;
}

void FreeMonteCarloBestFit() {
    if (ppfMonteCarloBestFit) {
        for (int i = 1; i <= gBestFitScans; ++i)
            std::free(ppfMonteCarloBestFit[i]);
        delete[] ppfMonteCarloBestFit;
        ppfMonteCarloBestFit = nullptr;
    }
    // Has to come before gBestFitScans is cleared, because FreeSynthetic loops to that count and
    // would otherwise leave the rows unfreed.
    FreeSynthetic();
    gBestFitScans = 0;
}

void AddMonteCarloBands() {
    // Existing band objects go first (their curves stay in a plot that shows them: same places).
    if (bMonteCarloBandObjects) {
        delete pUpperBandCurve;
        delete pLowerBandCurve;
        delete pUpperBandVector;
        delete pLowerBandVector;
        pUpperBandCurve = pLowerBandCurve = nullptr;
        pUpperBandVector = pLowerBandVector = nullptr;
        bMonteCarloBandObjects = 0;
    }
    // Without band arrays no objects are made and the flag stays 0, which the caller checks before
    // it adds curves to the plot. The array values are still zero at the start of a run;
    // ShowMonteCarloBands computes them at its end.
    if (!pfMonteCarloUpperBand || nDistributionPoints < 1) return;
    pUpperBandVector = new CVector;
    pUpperBandVector->Wrap(pfMonteCarloUpperBand, nDistributionPoints, 1);
    pLowerBandVector = new CVector;
    pLowerBandVector->Wrap(pfMonteCarloLowerBand, nDistributionPoints, 1);
    pUpperBandCurve = new CCurve(pDistributionXVector, pUpperBandVector);
    pLowerBandCurve = new CCurve(pDistributionXVector, pLowerBandVector);
    bMonteCarloBandObjects = 1;
}

void RemoveMonteCarloBands() {
    if (bMonteCarloBandObjects) {
        delete pUpperBandCurve;
        delete pLowerBandCurve;
        delete pUpperBandVector;
        delete pLowerBandVector;
        pUpperBandCurve = pLowerBandCurve = nullptr;
        pUpperBandVector = pLowerBandVector = nullptr;
        bMonteCarloBandObjects = 0;
    }
    // Takes two curves off the end of the plot, matching the two that the run added there. The
    // test on nCurves leaves at least one curve in place.
    if (bMonteCarloBandsInPlot && !bQuietBatch && pDistributionPlot) {
        for (int t = 0; t < 2; ++t)
            if (pDistributionPlot->nCurves > 1) pDistributionPlot->RemoveLastCurve();
    }
    // Once taken off, a second call must not remove the distribution's own curves.
    bMonteCarloBandsInPlot = 0;
}

// ---- helpers ----

void SetMonteCarloFileName(const char* fileName) {
    // Only the folder of the given name is used: "runs/mc.dat" gives "runs/", and a plain "mc.dat"
    // gives an empty string. Joining the parent with an empty path is what appends the separator.
    gFolder.clear();
    if (!fileName || !*fileName) return;
    const std::filesystem::path parent = std::filesystem::path(fileName).parent_path();
    if (!parent.empty()) gFolder = (parent / "").string();
}

// Ranks of the lower and upper limit among m sorted values, leaving (1 - L) / 2 on either side.
// For m = 100 and L = 0.95 the products 2.5 and 97.5 give ranks 2 and 97. For m = 10 the lower
// product 0.25 gives 0 and is raised to 1, so both ranks stay within 1..m for m of at least 1.
void MonteCarloRanks(int m, float level, int& lower, int& upper) {
    const double L = double(level);
    lower = int(std::floor(double(m) * (1.0 - L) * 0.5));
    upper = int(std::floor(double(m) * ((1.0 - L) * 0.5 + L)));
    if (lower < 1) lower = 1;
    if (lower > m) lower = m;
    if (upper < 1) upper = 1;
    if (upper > m) upper = m;
}

// Returns the k-th smallest of a[1..n] by repeated partitioning, without a full sort. The array is
// reordered in place, so callers pass a copy or values whose order no longer matters. k is clamped
// to 1..n, and an empty or null array gives 0.
float QuickSelect(unsigned k, unsigned n, float* a) {
    if (n == 0 || !a) return 0;
    if (k < 1) k = 1;
    if (k > n) k = n;
    unsigned l = 1, ir = n;
    for (;;) {
        if (ir <= l + 1) {
            if (ir == l + 1 && a[ir] < a[l]) std::swap(a[l], a[ir]);
            return a[k];
        }
        // The middle element becomes the pivot at l + 1, and the three swaps order a[l] <= a[l +
        // 1] <= a[ir]. The two end values then stop the inner scans, which have no bounds check of
        // their own.
        const unsigned mid = (l + ir) >> 1;
        std::swap(a[mid], a[l + 1]);
        if (a[l] > a[ir]) std::swap(a[l], a[ir]);
        if (a[l + 1] > a[ir]) std::swap(a[l + 1], a[ir]);
        if (a[l] > a[l + 1]) std::swap(a[l], a[l + 1]);
        unsigned i = l + 1, j = ir;
        const float pivot = a[l + 1];
        for (;;) {
            do
                ++i;
            while (a[i] < pivot);
            do
                --j;
            while (a[j] > pivot);
            if (j < i) break;
            std::swap(a[i], a[j]);
        }
        a[l + 1] = a[j];
        a[j] = pivot;
        // The pivot now has its final rank j. Only the side that contains k is searched further;
        // if j equals k both limits move past it, and the next pass returns a[k].
        if (j >= k) ir = j - 1;
        if (j <= k) l = i;
    }
}

void WriteSizeShapeDistribution(const char* path) {
    std::FILE* f = path ? std::fopen(path, "w") : nullptr;
    if (!f) {
        char text[1200];
        std::snprintf(text, sizeof text, "\n\aAttention: could not open %s", path ? path : "");
        ShowError(text, 0);
        return;
    }
    // If one of the six grid arrays is absent, the file is still created but stays empty.
    if (pfSizeShapeS && pfSizeShapeM && pfSizeShapeFf0 && pfSizeShapeD && pfSizeShapeRh && pfSizeShapeC)
        for (int i = 1; i <= nSizeShapePoints; ++i)
            std::fprintf(f, "%e %e %e %e %e %e\n", double(pfSizeShapeS[i]), double(pfSizeShapeM[i]),
                         double(pfSizeShapeFf0[i]), double(pfSizeShapeD[i]), double(pfSizeShapeRh[i]),
                         double(pfSizeShapeC[i]));
    std::fclose(f);
}

// ---- the run ----

void RunMonteCarloDistributions(TXLAWindow* window, int nIt, float level, const char* fileName, bool writeEach) {
    if (bShowBothRegularizations && !bQuietBatch)
        MessageBox(MainWindow(), "only calculating for maximum entropy regularization", kCaption);
    // These checks come before any flag or array is touched, so a rejected call leaves the results
    // of an earlier run as they were.
    if (!window || nScans < 1 || nIt <= 1) return;
    if (bDlsData) {
        // The grid rows of light-scattering data are not a resampled signal that synthetic data could replace.
        if (!bQuietBatch) MessageBox(MainWindow(), "Monte Carlo analysis not available for this data type", kCaption);
        return;
    }
    // Bands of an earlier run that was not ended leave the plot before their objects are replaced.
    RemoveMonteCarloBands();
    bMonteCarloRunning = 1;
    bQuietContiRun = 1;
    bMonteCarloBandsInPlot = 0;
    // Clears the two run flags on every way out of the function, including the early returns
    // below.
    struct EndSwitches {
        ~EndSwitches() {
            bMonteCarloRunning = 0;
            bQuietContiRun = 0;
        }
    } endSwitches;

    // The order matters: the grid set-up determines the point counts from which the arrays are
    // sized. AllocMonteCarloBestFit below likewise needs nGridPoints.
    if (!SetupDistributionGrid() || !AllocMonteCarloArrays(nIt)) {
        FailAllocation();
        return;
    }
    AllocMonteCarloBestFit();

    if (!bQuietBatch) {
        AddMonteCarloBands();
        if (pDistributionPlot && bMonteCarloBandObjects) {
            pDistributionPlot->AddCurve(pUpperBandCurve);
            pDistributionPlot->AddCurve(pLowerBandCurve);
            pDistributionPlot->SetCurveColor(1, MakeColor(255, 0, 0));
            pDistributionPlot->SetCurveColor(2, MakeColor(0, 0, 255));
            bMonteCarloBandsInPlot = 1;
        }
    }

    // The best fit, unregularized.
    bRunWithoutRegularization = 1;
    // This run supplies the kernel, the solution and the fit that the iterations build on. The
    // switch around it is cleared right afterwards so that it does not stay on for the regularized
    // iterations.
    RunContiSed(window);
    bRunWithoutRegularization = 0;
    fConfidenceLevel = fRegularizationLevel;
    // Without these arrays there is nothing to resample. Only the best-fit copies are released
    // here; the result blocks stay until the next allocation or EndMonteCarlo.
    if (!pppfKernel || !pdSolution || !pdNormalVector || !pDistribution[1]) {
        FreeMonteCarloBestFit();
        return;
    }
    DisplaySolution();
    CalculateppAFit();
    for (int i = 1; i <= nScans; ++i)
        if (ppfFit && ppfFit[i])
            std::memcpy(ppfMonteCarloBestFit[i] + 1, ppfFit[i] + 1, sizeof(float) * std::size_t(pnScanPoints[i]));
    // Used below as the width of the Gaussian noise. Because it comes from the unregularized fit,
    // the extra misfit that regularization allows is not counted as noise.
    fMonteCarloRmsd = float(ScanSetRmsd());

    SetMonteCarloFileName(fileName);
    char name[64];
    // File "0" is the unregularized best fit; the iterations follow as "1", "2" and so on.
    if (writeEach) WriteDistributionFile(FilePath("0"));

    // The grid rows are pointed at the synthetic data (resampled onto the grid radii where the grid is
    // interpolated, point for point where it shares the scans' radii) and put back afterwards: neither the
    // loaded scans nor the grid's own rows are written.
    std::vector<float*> measuredRows(ppfGridSignal, ppfGridSignal + nScans + 1);
    // The count is 0 when multithreading is off, and at least 1 when it is on.
    const int nWorkers = bMultiThreading ? (nNormalEquationThreads > 0 ? nNormalEquationThreads : 1) : 0;
    const TMcNoiseFamily family = MonteCarloNoiseFamily();
    const int n = gBlockUnknowns;
    MonteCarloKeepKernelMeans(true);
    // Each iteration adds fresh noise to the same best fit, rebuilds the right-hand side from the
    // new data, solves with regularization and stores the solution as row k. The noise is never
    // added to the previous synthetic data, so deviations do not build up.
    for (int k = 1; k <= nIt; ++k) {
        std::snprintf(name, sizeof name, "Monte-Carlo distribution #%d   ", k);
        if (DistributionDisplay.pfnDrawStatusText) DistributionDisplay.pfnDrawStatusText(window, 10, 70, name);
        for (int i = 1; i <= nScans; ++i) {
            for (int p = 1; p <= pnScanPoints[i]; ++p)
                ppfSynthetic[i][p] = ppfMonteCarloBestFit[i][p] + GaussianDeviate(fMonteCarloRmsd);
            if (bGridInterpolated) {
                float* row = ppfSyntheticGrid[i];
                // The row is reused by all iterations, so it is cleared to keep old values out of
                // any grid radius that the resampling does not fill.
                for (int r = 1; r <= nGridPoints; ++r)
                    row[r] = 0;
                ResampleCurve(nGridPoints, pfGridRadius, row, pnScanPoints[i], ppfRadius[i], ppfSynthetic[i]);
                ppfGridSignal[i] = row;
            } else {
                ppfGridSignal[i] = ppfSynthetic[i];
            }
        }
        // Must follow the switch of all grid rows to the synthetic data and precede Regularize,
        // which solves with the right-hand side made here. DisplaySolution then fills the arrays
        // from which the row is copied.
        MonteCarloRightHandSide(family, nWorkers);
        Regularize();
        DisplaySolution();
        // The c(s,f/f0) models store the full solution and its marginal, since the sum file needs
        // the first and the statistics the second. The other models fill only ppfMonteCarloRows.
        if (gBlocksTwoDimensional && pfSizeShapeC) {
            for (int i = 1; i <= n; ++i)
                ppfMonteCarloRows[k][i] = pfSizeShapeC[i];
            for (int j = 1; j <= gBlockPoints; ++j)
                ppfMonteCarloMarginalRows[k][j] = pDistribution[1][j];
        } else {
            for (int j = 1; j <= n; ++j)
                ppfMonteCarloRows[k][j] = pDistribution[1][j];
        }
        if (writeEach) {
            std::snprintf(name, sizeof name, "%d", k);
            WriteDistributionFile(FilePath(name));
        }
    }

    bMonteCarloRunning = 0;
    MonteCarloKeepKernelMeans(false);
    // The measured rows must be back in place before FreeMonteCarloBestFit releases the synthetic
    // ones, or ppfGridSignal would point to freed memory.
    for (int i = 1; i <= nScans; ++i)
        ppfGridSignal[i] = measuredRows[std::size_t(i)];

    if (!bQuietBatch) {
        // Adds up the iterations without dividing by their number: values 0.1, 0.2 and 0.3 at one
        // grid point give 0.6. The sum stays in the displayed 2-D values after the run.
        if (gBlocksTwoDimensional && pfSizeShapeC) {
            for (int i = 1; i <= n; ++i) {
                double c = 0;
                for (int r = 1; r <= nIt; ++r)
                    c += ppfMonteCarloRows[r][i];
                pfSizeShapeC[i] = float(c);
            }
            for (int k = 1; k <= gBlockPoints; ++k) {
                double c = 0;
                for (int f = 1; f <= nFf0Values; ++f) {
                    const int i = (f - 1) * gBlockPoints + k;
                    if (i <= n) c += pfSizeShapeC[i];
                }
                pDistribution[1][k] = float(c);
            }
            WriteSizeShapeDistribution(FilePath("_sum").c_str());
        }
        ShowMonteCarloBands(level);
    }
    // Only the best-fit and synthetic copies go here. The stored rows are kept, so that
    // ReportMonteCarloSw can integrate them after the run.
    FreeMonteCarloBestFit();
}

void RunMonteCarloSw(TXLAWindow* window, int nIt, float level, float sFrom, float sTo, const char* fileName,
                     bool writeEach) {
    RunMonteCarloDistributions(window, nIt, level, fileName, writeEach);
    ReportMonteCarloSw(window, sFrom, sTo, level);
}

void ShowMonteCarloBands(float level) {
    float** rows = StatisticsRows();
    const int m = nMonteCarloIterations;
    const int n = gBlockPoints;
    // The stored rows fit the displayed distribution only while the number of points is unchanged,
    // so nothing is done after a change of the grid size.
    if (!rows || m < 1 || n < 1 || !pDistribution[1] || nDistributionPoints != n) return;
    int lower = 1, upper = 1;
    MonteCarloRanks(m, level, lower, upper);
    std::vector<float> values(std::size_t(m) + 1);
    // Lies m + 3 rows after the first one, past the m + 1 rows that have pointers and inside the m
    // + 6 allocated. For m = 100 it is row 104 of 106.
    float* mean = rows[1] + std::size_t(n + 1) * std::size_t(m + 3); // the mean row of the block
    for (int j = 1; j <= n; ++j) {
        double sum = 0;
        for (int r = 1; r <= m; ++r) {
            // The column is copied because QuickSelect reorders its input. The second selection
            // can use the same copy, as reordering does not change which value has a given rank.
            values[std::size_t(r)] = rows[r][j];
            sum += rows[r][j];
        }
        mean[j] = float(sum / m);
        pfMonteCarloLowerBand[j] = QuickSelect(unsigned(lower), unsigned(m), values.data());
        pfMonteCarloUpperBand[j] = QuickSelect(unsigned(upper), unsigned(m), values.data());
    }
    const double L = double(level);
    char name[32];
    // The band files hold the one-dimensional distribution curve in every model.
    const auto writeCurve = [&](const float* array, const char* fileName) {
        for (int j = 1; j <= n; ++j)
            pDistribution[1][j] = array[j];
        if (pDistributionCurve) pDistributionCurve->WriteFile(FilePath(fileName).c_str());
    };
    // The name carries the percentile in thousandths: a level of 0.95 gives "lim975" for the upper
    // band and, padded to three places, "lim 25" for the lower one.
    std::snprintf(name, sizeof name, "lim%3.0f", 1000.0 * ((1.0 - L) * 0.5 + L));
    writeCurve(pfMonteCarloUpperBand, name);
    std::snprintf(name, sizeof name, "lim%3.0f", 1000.0 * (1.0 - L) * 0.5);
    writeCurve(pfMonteCarloLowerBand, name);
    // Each call overwrites the displayed distribution, so the mean is written last and is what the
    // plot shows afterwards.
    writeCurve(mean, "mean");
    if (pDistributionPlot) {
        pDistributionPlot->Autoscale();
        pDistributionPlot->Render();
    }
}

void ReportMonteCarloSw(TXLAWindow* /*window*/, float sFrom, float sTo, float level) {
    float** rows = StatisticsRows();
    const int m = nMonteCarloIterations;
    const int n = gBlockPoints;
    if (!rows || m < 1 || n < 1 || !pDistribution[1] || nDistributionPoints != n) return;
    // The displayed values (the mean after a run) are put back afterwards.
    std::vector<float> shown(pDistribution[1], pDistribution[1] + n + 1);
    std::vector<float> shown2D;
    if (gBlocksTwoDimensional && pfSizeShapeC) shown2D.assign(pfSizeShapeC, pfSizeShapeC + gBlockUnknowns + 1);
    std::vector<float> cs(std::size_t(m) + 1), ss(std::size_t(m) + 1);
    int ms = 0;
    // IntegrateDistribution is given no array, so each stored row is put into the displayed values
    // before it is called.
    for (int k = 1; k <= m; ++k) {
        for (int j = 1; j <= n; ++j)
            pDistribution[1][j] = rows[k][j];
        if (!shown2D.empty())
            for (int i = 1; i <= gBlockUnknowns; ++i)
                pfSizeShapeC[i] = ppfMonteCarloRows[k][i];
        float c = 0, s = 0;
        IntegrateDistribution(sFrom, sTo, &c, &s, nullptr, nullptr, nullptr, nullptr);
        cs[std::size_t(k)] = c;
        // An iteration without material in the range has no meaningful sw and is left out of that
        // statistic, but its c still counts. With 3 such cases in 100 iterations, sw rests on 97
        // values and c on 100.
        if (c > 0) ss[std::size_t(++ms)] = s;
    }
    // Mean, standard deviation, lower and upper limit of v[1..count]; all 0 without values.
    const auto statistics = [&](std::vector<float>& v, int count, double out[4]) {
        out[0] = out[1] = out[2] = out[3] = 0;
        if (count < 1) return;
        double sum = 0;
        for (int i = 1; i <= count; ++i)
            sum += v[std::size_t(i)];
        const double mean = sum / count;
        double dev = 0;
        for (int i = 1; i <= count; ++i)
            dev += (v[std::size_t(i)] - mean) * (v[std::size_t(i)] - mean);
        int lower = 1, upper = 1;
        MonteCarloRanks(count, level, lower, upper);
        out[0] = mean;
        // Divides by count, not count - 1, so a single value gives 0 and no division by zero.
        out[1] = std::sqrt(dev / count);
        out[2] = QuickSelect(unsigned(lower), unsigned(count), v.data());
        out[3] = QuickSelect(unsigned(upper), unsigned(count), v.data());
    };
    double sStats[4], cStats[4];
    statistics(ss, ms, sStats);
    statistics(cs, m, cStats);
    for (int i = 0; i < 4; ++i) {
        SerialMonteCarloResult[i] = float(sStats[i]);
        SerialMonteCarloResult[4 + i] = float(cStats[i]);
    }
    for (int j = 1; j <= n; ++j)
        pDistribution[1][j] = shown[std::size_t(j)];
    if (!shown2D.empty())
        for (int i = 1; i <= gBlockUnknowns; ++i)
            pfSizeShapeC[i] = shown2D[std::size_t(i)];
    // A quiet batch gets its results through SerialMonteCarloResult, which is already filled, and
    // shows no message.
    if (bQuietBatch) return;
    char text[600];
    std::snprintf(text, sizeof text,
                  "average sw = %.6f\n %.3f %% confidence interval from %.6f to %.6f\navg error = %.6f\n(simple "
                  "stddev of all values = %.6f, assuming Gaussian distributed error)\naverage c = %.4f, confidence "
                  "interval from %.6f to %.6f",
                  sStats[0], double(level), sStats[2], sStats[3], (sStats[3] - sStats[2]) * 0.5, sStats[1],
                  cStats[0], cStats[2], cStats[3]);
    MessageBox(MainWindow(), text, kCaption);
}

void EndMonteCarlo(TXLAWindow* window) {
    FreeMonteCarloArrays();
    RemoveMonteCarloBands();
    // Without a solution vector there is no result to store, and ending only releases the arrays
    // and bands.
    if (pdSolution) StoreDistributionResult(window);
}
