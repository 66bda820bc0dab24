/*
 * Keeps a loaded scan set in two scales, as measured and after a power law, and switches which
 * pair of data and fit the scan set shows. ApplyNonlinearDetection makes the four copies when they
 * are missing, fills the transformed ones from the detector ones and copies the chosen pair into
 * the scan set. UpdateNonlinearDetectionFit goes the other way and takes a new fit out of the scan
 * set into both fit copies. The shared state sits in NonlinearDetection and vCopyPoints;
 * bKeepRadialGrid and bDetectionFitMode stop the radial grid and the transform from calling each
 * other in circles.
 */
#include "distributions/nonlinear_detection.h"

#include <cmath>
#include <vector>

#include "data/radial_grid.h"
#include "data/scan_set.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/variant_evaluation.h"
#include "fitting/fluorescence_corrections.h"
#include "fitting/time_dependent_fit.h"
#include "lamm/lamm_settings.h"
#include "numerics/nrutil.h"

TNonlinearDetectionState NonlinearDetection;
void (*pfnRenderNonlinearDetection)() = nullptr;

namespace {

TNonlinearDetectionState& S = NonlinearDetection;

bool Loaded() { return nScans > 0 && pnScanPoints && ppfSignal && ppfFit; }
bool On() { return Loaded() && FluorescenceCorrections.bNonlinearDetection; }
bool HaveCopies() { return S.ppfDetectorData && S.ppfDetectorFit && S.ppfTransformedData && S.ppfTransformedFit; }

// The shape the copies were made with: scan count and point counts [1..n]. The copies are released with it,
// whatever the scan set looks like by then.
std::vector<int> vCopyPoints;

// CopyInto walks the rows by the current point counts, so copies of another shape could be read
// past their ends: a row made for 100 points no longer matches once its scan has 120.
bool SameShape() {
    if (int(vCopyPoints.size()) != nScans + 1 || !pnScanPoints) return false;
    for (int i = 1; i <= nScans; ++i)
        if (vCopyPoints[std::size_t(i)] != pnScanPoints[i]) return false;
    return true;
}

// Element 0 stays null because scans count from 1. A null source row still gets a row of its own,
// filled with zeros, so Transform can read every row without a check.
float** NewCopy(float** from) {
    float** copy = new float*[std::size_t(nScans) + 1]();
    for (int i = 1; i <= nScans; ++i) {
        copy[i] = vector(1, pnScanPoints[i]);
        for (int j = 1; j <= pnScanPoints[i]; ++j)
            copy[i][j] = from[i] ? from[i][j] : 0.0f;
    }
    return copy;
}

// The row lengths come from vCopyPoints, so that vector must stay unchanged until all four copies
// are gone. The pointer is nulled, so a second call does nothing.
void FreeCopy(float**& copy) {
    if (!copy) return;
    for (std::size_t i = 1; i < vCopyPoints.size(); ++i)
        if (copy[i]) free_vector(copy[i], 1, vCopyPoints[i]);
    delete[] copy;
    copy = nullptr;
}

void CopyInto(float** to, float** from) {
    for (int i = 1; i <= nScans; ++i)
        if (to[i] && from[i])
            for (int j = 1; j <= pnScanPoints[i]; ++j)
                to[i][j] = from[i][j];
}

void Transform(float** to, float** from, double p, double b) {
    for (int i = 1; i <= nScans; ++i)
        for (int j = 1; j <= pnScanPoints[i]; ++j)
            to[i][j] = DetectionTransform(from[i][j], p, b);
}

void BothRmsds() {
    S.fTransformedRmsd = ScanMatrixRmsd(S.ppfTransformedData, S.ppfTransformedFit);
    S.fDetectorScaleRmsd = ScanMatrixRmsd(S.ppfDetectorData, S.ppfDetectorFit);
}

} // namespace

// The strict comparison keeps the base of the power positive. With b = 1 and p = 2, x = 5 gives 1
// + 4^2 = 17, and the inverse takes 17 back to 1 + 16^0.5 = 5.
float DetectionTransform(float x, double p, double b) {
    return x > b ? float(b + std::pow(double(x) - b, p)) : x;
}

float InverseDetectionTransform(float x, double p, double b) {
    return DetectionTransform(x, p > 0 ? 1.0 / p : 0.0, b);
}

bool AllocNonlinearDetectionCopies() {
    FreeNonlinearDetectionCopies();
    if (!On()) return false;
    vCopyPoints.assign(std::size_t(nScans) + 1, 0);
    for (int i = 1; i <= nScans; ++i)
        vCopyPoints[std::size_t(i)] = pnScanPoints[i];
    S.ppfDetectorData = NewCopy(ppfSignal);
    S.ppfTransformedData = NewCopy(ppfSignal);
    S.ppfDetectorFit = NewCopy(ppfFit);
    S.ppfTransformedFit = NewCopy(ppfFit);
    // The transformed copies start as plain copies, which is what power 1 over baseline 0 yields,
    // so a first application with those values can skip the power law.
    S.dAppliedDetectionPower = 1;
    S.dAppliedDetectionBaseline = 0;
    S.bTransformedShown = 0;
    return true;
}

void FreeNonlinearDetectionCopies() {
    // The scan set keeps the measured pair: an edit that follows works on the detector's values.
    if (S.bTransformedShown && HaveCopies() && ppfSignal && ppfFit && SameShape()) {
        CopyInto(ppfSignal, S.ppfDetectorData);
        CopyInto(ppfFit, S.ppfDetectorFit);
    }
    FreeCopy(S.ppfDetectorData);
    FreeCopy(S.ppfDetectorFit);
    FreeCopy(S.ppfTransformedData);
    FreeCopy(S.ppfTransformedFit);
    vCopyPoints.clear();
    S.bTransformedShown = 0;
}

int ApplyNonlinearDetection(double p, double b, int bShow) {
    if (!On()) return 0;
    if (!HaveCopies()) AllocNonlinearDetectionCopies();
    if (p != S.dAppliedDetectionPower || b != S.dAppliedDetectionBaseline) {
        Transform(S.ppfTransformedData, S.ppfDetectorData, p, b);
        Transform(S.ppfTransformedFit, S.ppfDetectorFit, p, b);
    }
    S.bTransformedShown = bShow ? 1 : 0;
    CopyInto(ppfSignal, bShow ? S.ppfTransformedData : S.ppfDetectorData);
    CopyInto(ppfFit, bShow ? S.ppfTransformedFit : S.ppfDetectorFit);
    BothRmsds();
    // A caller that has already raised the flag gets the new values without a grid rebuild;
    // otherwise it is raised only for the length of the build.
    if (!S.bKeepRadialGrid) {
        S.bKeepRadialGrid = 1; // the grid builder's re-application only follows what is here now
        BuildRadialGrid();
        S.bKeepRadialGrid = 0;
    }
    if (pfnRenderNonlinearDetection) pfnRenderNonlinearDetection();
    ScanSetRmsd();
    S.dAppliedDetectionPower = p;
    S.dAppliedDetectionBaseline = b;
    return 1;
}

int ApplyNonlinearDetectionForFit(double p, double b, int bShow) {
    if (!FluorescenceCorrections.bNonlinearDetection) return 0;
    S.bDetectionFitMode = 1;
    ApplyNonlinearDetection(p, b, bShow);
    S.bDetectionFitMode = 0;
    return 1;
}

bool UpdateNonlinearDetectionFit() {
    if (!On() || !S.ppfDetectorFit || !S.ppfTransformedFit) return false;
    const double p = S.dAppliedDetectionPower, b = S.dAppliedDetectionBaseline;
    // The pair last shown tells which scale the new fit is in: a transformed fit is stored as it
    // is and mapped back, a detector-scale fit is stored and mapped forward. Both use the power
    // and baseline of the last application, so that application has to come first.
    if (S.bTransformedShown) {
        CopyInto(S.ppfTransformedFit, ppfFit);
        for (int i = 1; i <= nScans; ++i)
            for (int j = 1; j <= pnScanPoints[i]; ++j)
                S.ppfDetectorFit[i][j] = InverseDetectionTransform(ppfFit[i][j], p, b);
    } else {
        CopyInto(S.ppfDetectorFit, ppfFit);
        Transform(S.ppfTransformedFit, ppfFit, p, b);
    }
    if (S.ppfDetectorData && S.ppfTransformedData) BothRmsds();
    return true;
}

float GetNonlinearDetectionRmsd() { return S.fDetectorScaleRmsd; }

float ScanMatrixRmsd(float** a, float** b) {
    if (!a || !b || !pnScanOrder || !pnFitLeftIndex || !pnFitRightIndex || nScans < 1) return 0;
    int first = 1, last = nScans;
    if (bTimeDependentFit) {
        first = nTimeFitFirstScan;
        last = nTimeFitLastScan;
    } else if (bExperimentalInitialDistribution && bSkipFirstScan) {
        first = 2;
    }
    // The window is clipped to the scans there are; if first then lies past last, nothing is
    // counted and the result is 0.
    if (first < 1) first = 1;
    if (last > nScans) last = nScans;
    float sum = 0;
    long count = 0;
    for (int k = first; k <= last; ++k) {
        const int s = pnScanOrder[k];
        // The test j >= 1 is part of the loop condition, so a left limit below 1 leaves out the
        // whole scan instead of starting at its first point.
        for (int j = pnFitLeftIndex[s]; j >= 1 && j <= pnFitRightIndex[s] && j <= pnScanPoints[s]; ++j) {
            const float d = a[s][j] - b[s][j];
            sum += d * d;
            ++count;
        }
    }
    return count > 0 ? std::sqrt(sum / float(count)) : 0.0f;
}

int ReapplyNonlinearDetection(bool bRebuildGrid) {
    if (!On() || S.bDetectionFitMode) return 0;
    if (!bRebuildGrid) S.bKeepRadialGrid = 1;
    const int result = ApplyNonlinearDetection(S.dAppliedDetectionPower, S.dAppliedDetectionBaseline,
                                               FluorescenceCorrections.bShowTransformedData);
    S.bKeepRadialGrid = 0;
    return result;
}

void InstallNonlinearDetection() {
    DiscreteEvaluationServices.pfnApplyNonlinearDetectionForFit = [](float p, float b, int bShow) {
        ApplyNonlinearDetectionForFit(p, b, bShow);
    };
    DiscreteEvaluationServices.pfnUpdateNonlinearDetectionFit = [] { UpdateNonlinearDetectionFit(); };
    pfnFreeNonlinearDetectionCopies = &FreeNonlinearDetectionCopies;
    // BuildRadialGrid called from ApplyNonlinearDetection finds the flag raised here, which ends
    // the recursion.
    pfnReapplyNonlinearDetection = [] {
        if (!NonlinearDetection.bKeepRadialGrid) ReapplyNonlinearDetection(false);
    };
}
