// The equilibrium transforms of the loaded sedimentation-equilibrium scans: working copies of the scans
// reaching meniscus and bottom, the extrapolation of the signal to the meniscus, M*(r) and its extrapolation
// to the bottom (the average molar mass Mwavg of each scan), ln c against r^2 with its straight-line molar
// mass, and the apparent weight-average molar mass Mwapp in its two forms.
//
// The scans of the scan set are never modified. Per-scan arrays are 1-based over scans 1..nScans, per-point
// arrays 1-based over the working points of the scan (element 0 unused). Radii in cm, signals in the data's
// units, molar masses in kDa.
#pragma once

#include <vector>

constexpr int kEqCurvePoints = 100; // points of the baseline line and the extrapolation curves

using EqRows = std::vector<std::vector<float>>; // [scan][point], both 1-based

struct EquilibriumTransforms {
    // ---- working copies (PrepareTransformData) ----
    int nScans = 0;
    std::vector<int> pnWorkPoints, pnAddedBelow, pnFirstFitPoint, pnLastFitPoint, pnMeniscusPoint, pnBottomPoint;
    EqRows ppfWorkSignal, ppfWorkRadius, ppfIntegrandSignal;
    EqRows ppfCMFitSignal; // the c(M) fit on the working points (c(M) smoothing only)
    // ---- M* ----
    EqRows ppfMStar, ppfMStarCM; // from the data and from the c(M) fit
    std::vector<float> pfPhi, pfMeniscusSignal, pfMwAvg;
    // The signal at the meniscus lay under the baseline (shown as 0): the scan has no molar mass.
    std::vector<char> pbMeniscusUnderBaseline;
    // ---- ln c and Mwapp ----
    EqRows ppfRSquared, ppfLnC, ppfConc, ppfLnCSmoothed, ppfConcSmoothed, ppfLnCFitLine, ppfMwAppLnC, ppfMwAppDcDr;
    EqRows ppfLnCCM, ppfMwAppCM; // ln of the c(M) fit above baseline and its d ln c / d r^2 form
    std::vector<float> pfLnCFitMw;
    // ---- display curves, kEqCurvePoints each, and the markers ----
    EqRows ppfBaselineX, ppfBaselineY, ppfMeniscusCurveX, ppfMeniscusCurveY, ppfBottomCurveX, ppfBottomCurveY;
    std::vector<float> pfMeniscusMarkerX, pfMeniscusMarkerY, pfMwAvgMarkerX, pfMwAvgMarkerY;

    // ---- settings, kept for the run ----
    float pfMeniscusRange[2] = {0, 0}; // low, high: radii fitted for the extrapolation to the meniscus
    float pfBottomRange[2] = {0, 0};   // low, high: radii of the M* points fitted for the bottom
    int nMeniscusOrder = 2;
    int nBottomOrder = 2;
    char bMeniscusSignalFixed = 0; // the meniscus signal was typed in and is not extrapolated
    int nLnCSmoothHalfWidth = 20;  // in points of a 1000-point resampling
    int nLnCSmoothOrder = 1;       // 1 moving average, else Savitzky-Golay order
    int nMwSmoothHalfWidth = 10;   // working points
    char bMwAppByDcDr = 1;         // the shown Mwapp is the dc/dr form (else d ln c / d r^2)
    char bMwAppVsSignal = 1;       // Mwapp is plotted against total signal (else radius)
    char bCMSmoothing = 0;    // the transforms are computed from the c(M) fit as well
    char bAskCMSmoothing = 0; // the display start may ask for c(M) smoothing (set at every start)
    char bAskCMMassRange = 1; // starting c(M) smoothing asks for the molar-mass range
    char bTransformDataRebuilt = 0; // the working copies changed size in the last preparation
};

extern EquilibriumTransforms eqTransforms;

// The baseline of scan i: its radial-invariant noise while that is fitted, else the common baseline.
float EqBaseline(int i);

// The molar-mass range (kDa) offered for the c(M) smoothing: half the smallest and twice the largest
// average M of the transformed scans, each floored; 0 and 0 without averages.
void CMMassRangeDefault(float& fMin, float& fMax);

// Builds the working copies of every scan; false when there are no scans, or, with c(M) smoothing, when points
// had to be added beyond the data (then the "MISSING DATA" box and the installed missing-data hook).
bool PrepareTransformData();
// Called when c(M) smoothing fails for data short of meniscus or bottom: switches it off and rebuilds the
// display without it.
using EqCMMissingDataHook = void (*)();
EqCMMissingDataHook SetEqCMMissingDataHook(EqCMMissingDataHook hook);
// Sets the extrapolation ranges from the fit limits (done when the display is built).
void InitExtrapolationRanges();
// The whole computation for all scans, then the installed update hook (plots, buttons, repaint).
void ComputeMStarTransform();
void ExtrapolateToMeniscus(int i);
void ComputeMStar(int i);
void ExtrapolateMStarToBottom(int i);
void ComputeLnC(int i);
void FitLnCLine(int i);
void ComputeMwApp(int i);

// Hinge point. The loading signal from mass conservation (0 on failure), and Mwapp (kDa) averaged over the
// interval of width w where the locally averaged signal first exceeds c0 (0 when there is none; the radii
// are then not written).
float EstimateLoadingSignal(int i);
float FindHingePoint(int i, float c0, float w, float& fHingeRadius, float& fFirstRadius, float& fLastRadius);

// Called at the end of every ComputeMStarTransform: the display's plots, button texts and repaint.
using EqTransformUpdateHook = void (*)();
EqTransformUpdateHook SetEqTransformUpdateHook(EqTransformUpdateHook hook);
