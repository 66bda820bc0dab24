// Release of the scan set: every member goes, borrowed grid arrays stay with their scans, options survive.
// (Leaks and double releases are caught by the sanitizer build.)
#include "data/scan_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/nrutil.h"
#include "plot/winplot.h"

namespace {

// Builds a complete scan set by hand in the global pointers, releases all or part of it, and
// checks that what should go is null or reset and that what should stay can still be read. There
// is no fixture, so the tests share those globals and each one has to end with the set released,
// or the next would build over live arrays. This list takes the names of the release hooks in the
// order they run; it is global because the hooks are plain function pointers, whose lambdas cannot
// capture.
std::vector<const char*> gReleaseOrder;

// Builds a loaded set of n scans of points points each, as a loader does; with interpolate the grid owns its
// arrays, otherwise it borrows the first scan's radii and every scan's signal.
void BuildSet(int n, int points, bool interpolate, bool thirdColumn) {
    nScans = n;
    // Pointer tables have n + 1 slots because scans count from 1. The trailing parentheses set the
    // slots to null, so entries not filled below, such as an absent third column, can be
    // recognised.
    ppszScanFileNames = new char*[n + 1]();
    pScanHeaders = new ScanHeader[n + 1]();
    pnScanPoints = ivector(1, n);
    pnScanOrder = ivector(1, n);
    pnFitLeftIndex = ivector(1, n);
    pnFitRightIndex = ivector(1, n);
    for (float*** a : {&ppfRadius, &ppfSignal, &ppfThirdColumn, &ppfFit, &ppfModelWork, &ppfResiduals})
        *a = new float*[n + 1]();
    for (CVector*** v :
         {&pRadiusVector, &pSignalVector, &pThirdColumnVector, &pFitValuesVector, &pResidualsVector})
        *v = new CVector*[n + 1]();
    for (CCurve*** c : {&pSignalCurve, &pThirdColumnCurve, &pFitCurve, &pResidualsCurve})
        *c = new CCurve*[n + 1]();
    for (int i = 1; i <= n; ++i) {
        ppszScanFileNames[i] = new char[260];
        std::snprintf(ppszScanFileNames[i], 260, "%05d.RA1", i);
        pnScanPoints[i] = points;
        // Reversed order: with three scans it is 3, 2, 1, so the first scan in the order is not
        // scan 1.
        pnScanOrder[i] = n + 1 - i;
        for (float** a : {ppfRadius, ppfSignal, ppfFit, ppfModelWork, ppfResiduals})
            a[i] = vector(1, points);
        if (thirdColumn) ppfThirdColumn[i] = vector(1, points);
        for (int k = 1; k <= points; ++k) {
            ppfRadius[i][k] = 6.0f + 0.01f * k;
            ppfSignal[i][k] = static_cast<float>(i);
        }
        // The vectors are laid over the scan's arrays, and one radius vector serves three curves,
        // or four with a third column. A release therefore has to free each shared object once,
        // not once for every curve.
        pRadiusVector[i] = new CVector;
        pRadiusVector[i]->Wrap(ppfRadius[i], points, 1);
        pSignalVector[i] = new CVector;
        pSignalVector[i]->Wrap(ppfSignal[i], points, 1);
        pFitValuesVector[i] = new CVector;
        pFitValuesVector[i]->Wrap(ppfFit[i], points, 1);
        pResidualsVector[i] = new CVector;
        pResidualsVector[i]->Wrap(ppfResiduals[i], points, 1);
        pSignalCurve[i] = new CCurve(pRadiusVector[i], pSignalVector[i]);
        pFitCurve[i] = new CCurve(pRadiusVector[i], pFitValuesVector[i]);
        pResidualsCurve[i] = new CCurve(pRadiusVector[i], pResidualsVector[i]);
        if (thirdColumn) {
            pThirdColumnVector[i] = new CVector;
            pThirdColumnVector[i]->Wrap(ppfThirdColumn[i], points, 1);
            pThirdColumnCurve[i] = new CCurve(pRadiusVector[i], pThirdColumnVector[i]);
        }
    }
    nGridPoints = points;
    // This flag records whether the grid arrays are the grid's own, which decides whether a
    // release may free them.
    bGridInterpolated = interpolate ? 1 : 0;
    ppfGridSignal = new float*[n + 1]();
    if (interpolate) {
        pfGridRadius = vector(1, points);
        for (int i = 1; i <= n; ++i)
            ppfGridSignal[i] = vector(1, points);
    } else {
        // The radii lent to the grid are those of the first scan in the order, which is scan n.
        // With two scans that is ppfRadius[2], the array the borrowed-grid test watches.
        pfGridRadius = ppfRadius[pnScanOrder[1]];
        for (int i = 1; i <= n; ++i)
            ppfGridSignal[i] = ppfSignal[i];
    }
    // Arrays over the grid have one element for each grid point, those over the set one for each
    // scan; mixing the two up would give wrong bounds on release.
    pfGridMeanPerPoint = vector(1, points);
    pfGridMeanPerScan = vector(1, n);
    pfTINoise = vector(1, points);
    pfTINoiseSubtracted = vector(1, points);
    pfRINoise = vector(1, n);
    iGridFitFirst = 2;
    iGridFitLast = points - 1;
    fGridSignalSum = 10.f;
    fGridSignalCount = 4.f;
    // Only species 1 and 3 are filled, so the release must step over the null entries 2 and 4
    // rather than stop at the first gap.
    for (int s : {1, 3}) {
        pppfSpeciesSignal[s] = new float*[n + 1]();
        for (int i = 1; i <= n; ++i)
            pppfSpeciesSignal[s][i] = vector(1, points);
        ppfSpeciesGridVector[s] = vector(1, points);
        ppfSpeciesScanVector[s] = vector(1, n);
    }
    // The species signals keep their own record of the sizes they were allocated with.
    nSpeciesSignalScans = n;
    nSpeciesSignalGridPoints = points;
    pDataPlot = new CWINPlot;
    pResidualsPlot = new CWINPlot;
    pResidualsHistogramPlot = new CWINPlot;
    // Both flags get the opposite of the value a release leaves, so ExpectEmpty can tell that it
    // set them.
    bGridLimitWarningAccepted = 1;
    bDataChanged = 0;
}

// Checks the state FreeScanSet must leave: pointers null, counts and sums zero, and the data
// marked as changed. Species 2 and 4, which BuildSet leaves unfilled, are checked with the others.
void ExpectEmpty() {
    EXPECT_EQ(nScans, 0);
    EXPECT_EQ(nGridPoints, 0);
    EXPECT_EQ(ppszScanFileNames, nullptr);
    EXPECT_EQ(pScanHeaders, nullptr);
    EXPECT_EQ(pnScanPoints, nullptr);
    EXPECT_EQ(pnScanOrder, nullptr);
    EXPECT_EQ(pnFitLeftIndex, nullptr);
    EXPECT_EQ(pnFitRightIndex, nullptr);
    for (float** a : {ppfRadius, ppfSignal, ppfThirdColumn, ppfFit, ppfModelWork, ppfResiduals})
        EXPECT_EQ(a, nullptr);
    for (CVector** v : {pRadiusVector, pSignalVector, pThirdColumnVector, pFitValuesVector, pResidualsVector})
        EXPECT_EQ(v, nullptr);
    for (CCurve** c : {pSignalCurve, pThirdColumnCurve, pFitCurve, pResidualsCurve})
        EXPECT_EQ(c, nullptr);
    EXPECT_EQ(pDataPlot, nullptr);
    EXPECT_EQ(pResidualsPlot, nullptr);
    EXPECT_EQ(pResidualsHistogramPlot, nullptr);
    EXPECT_EQ(pfGridRadius, nullptr);
    EXPECT_EQ(ppfGridSignal, nullptr);
    for (float* v : {pfGridMeanPerPoint, pfGridMeanPerScan, pfTINoise, pfTINoiseSubtracted, pfRINoise})
        EXPECT_EQ(v, nullptr);
    for (int s = 1; s <= 4; ++s) {
        EXPECT_EQ(pppfSpeciesSignal[s], nullptr);
        EXPECT_EQ(ppfSpeciesGridVector[s], nullptr);
        EXPECT_EQ(ppfSpeciesScanVector[s], nullptr);
    }
    EXPECT_EQ(iGridFitFirst, 0);
    EXPECT_EQ(iGridFitLast, 0);
    EXPECT_EQ(fGridSignalSum, 0.f);
    EXPECT_EQ(fGridSignalCount, 0.f);
    EXPECT_EQ(bGridInterpolated, 0);
    EXPECT_EQ(bGridLimitWarningAccepted, 0);
    EXPECT_EQ(bDataChanged, 1);
}

} // namespace

TEST(ScanSetTest, ReleasingAnEmptySetOnlyMarksTheDataChanged) {
    // The first call brings the globals to the empty state whatever ran before; the second is the
    // one under test, and meets only null pointers.
    FreeScanSet();
    bDataChanged = 0;
    bGridLimitWarningAccepted = 1;
    FreeScanSet();
    ExpectEmpty();
}

TEST(ScanSetTest, ReleasesEverythingOfALoadedSet) {
    struct {
        const char* name;
        bool interpolate, thirdColumn;
    } cases[] = {{"interpolated grid, intensity data", true, true}, {"interpolated grid", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BuildSet(3, 12, c.interpolate, c.thirdColumn);
        // Values other than zero, so that a release which also cleared the options would be seen.
        fFitLeftLim = 6.02f;
        fFitRightLim = 6.1f;
        dSignalPerMgMl = 3.3;
        gReleaseOrder.clear();
        // The hooks only note that they ran. The order is part of the expectation: detection
        // copies, then nonideal work, then the kernel matrix.
        pfnFreeNonlinearDetectionCopies = [] { gReleaseOrder.push_back("detection copies"); };
        pfnDeleteNonidealWork = [] { gReleaseOrder.push_back("nonideal work"); };
        pfnReleaseKernelMatrix = [] { gReleaseOrder.push_back("kernel matrix"); };
        FreeScanSet();
        ExpectEmpty();
        // Fatal, because the three lines below index the list.
        ASSERT_EQ(gReleaseOrder.size(), 3u);
        EXPECT_STREQ(gReleaseOrder[0], "detection copies");
        EXPECT_STREQ(gReleaseOrder[1], "nonideal work");
        EXPECT_STREQ(gReleaseOrder[2], "kernel matrix");
        // the options outlive the data
        EXPECT_FLOAT_EQ(fFitLeftLim, 6.02f);
        EXPECT_FLOAT_EQ(fFitRightLim, 6.1f);
        EXPECT_DOUBLE_EQ(dSignalPerMgMl, 3.3);
        // Left set, the hooks would go on running in the releases of later tests. Those tests then
        // also show that a release accepts null hooks.
        pfnFreeNonlinearDetectionCopies = nullptr;
        pfnDeleteNonidealWork = nullptr;
        pfnReleaseKernelMatrix = nullptr;
    }
}

TEST(ScanSetTest, BorrowedGridLeavesTheScansIntact) {
    // interference scans sharing one radial grid: the grid borrows the scans' radius and signal arrays
    BuildSet(2, 8, false, false);
    // The address is kept so that the check below proves the array is the same one, not merely one
    // with equal contents.
    float* radius = ppfRadius[2];
    FreeRadialGrid(nScans);
    EXPECT_EQ(pfGridRadius, nullptr);
    EXPECT_EQ(ppfGridSignal, nullptr);
    EXPECT_EQ(nGridPoints, 0);
    EXPECT_EQ(pppfSpeciesSignal[1], nullptr); // the species signals go with the grid
    ASSERT_EQ(ppfRadius[2], radius);
    // Point 8 was built as 6.0 + 0.01 x 8 and the signal as the scan number. Reading both through
    // the scan shows that the lent arrays were not freed.
    EXPECT_FLOAT_EQ(ppfRadius[2][8], 6.08f);
    EXPECT_FLOAT_EQ(ppfSignal[2][8], 2.f);
    FreeScanSet();
    ExpectEmpty();
}

// Two partial releases: species signals go without the noise arrays of the grid, and the file list
// lives and dies apart from the scan set.
TEST(ScanSetTest, SpeciesSignalsAndFileList) {
    BuildSet(2, 5, true, false);
    FreeSpeciesSignals();
    for (int s = 1; s <= 4; ++s)
        EXPECT_EQ(pppfSpeciesSignal[s], nullptr);
    EXPECT_NE(pfTINoise, nullptr); // the rest of the grid stays
    FreeScanSet();

    nFileListCount = 2;
    // Three slots for two paths, since the list counts from 1.
    ppszFileListPaths = new char*[3]();
    ppszFileListPaths[1] = new char[260];
    ppszFileListPaths[2] = new char[260];
    BuildSet(1, 3, true, false);
    FreeScanSet();
    EXPECT_EQ(nFileListCount, 2); // a scan-set release does not touch the file list
    FreeFileList();
    EXPECT_EQ(nFileListCount, 0);
    EXPECT_EQ(ppszFileListPaths, nullptr);
    FreeFileList(); // safe when empty
}
