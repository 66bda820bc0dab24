// Nonlinear detector response of fluorescence data: a signal a above the baseline b is b + (a - b)^p in the
// scale where the signal is linear in concentration. The models are fitted to the transformed data; the fit
// is mapped back into the detector's scale, and the scan set holds either pair (data and fit) for display.
//
// Four copies of the scan matrices (detector data and fit, transformed data and fit) exist from the first
// application after a load until the scan set is freed, all or none. The measured data are copied once per
// load, so repeated transforms never accumulate rounding; the power law is evaluated again only when p or b
// changed. Every evaluation of a model is bracketed: ApplyNonlinearDetectionForFit(p, b, true), the fit into
// the scan set, UpdateNonlinearDetectionFit, ApplyNonlinearDetectionForFit(p, b, bShowTransformedData).
// User-interface thread only.
#pragma once

struct TNonlinearDetectionState {
    char bTransformedShown = 0; // the scan set holds the transformed pair
    double dAppliedDetectionPower = 1;
    double dAppliedDetectionBaseline = 0;
    float** ppfDetectorData = nullptr;
    float** ppfDetectorFit = nullptr;
    float** ppfTransformedData = nullptr;
    float** ppfTransformedFit = nullptr;
    float fTransformedRmsd = 0;
    float fDetectorScaleRmsd = 0;
    char bKeepRadialGrid = 0;   // a grid rebuild re-applies: the transform does not rebuild the grid again
    char bDetectionFitMode = 0; // an evaluation applies the transform: a grid rebuild inside does not
};
extern TNonlinearDetectionState NonlinearDetection;

// The display after an application (data plot autoscaled, residuals, histogram); null: nothing.
extern void (*pfnRenderNonlinearDetection)();

// T(x) = b + (x - b)^p above b, x otherwise.
float DetectionTransform(float x, double p, double b);
// The inverse: power 1/p (0 when p <= 0).
float InverseDetectionTransform(float x, double p, double b);

int ApplyNonlinearDetection(double p, double b, int bShow);
int ApplyNonlinearDetectionForFit(double p, double b, int bShow);
bool UpdateNonlinearDetectionFit();
float GetNonlinearDetectionRmsd();
// Rmsd of a - b over the fit-limit points of the scans in use (the time-dependent window, else positions
// 2..n when the first scan is the start profile, else all); 0 without points.
float ScanMatrixRmsd(float** a, float** b);
bool AllocNonlinearDetectionCopies();
// Releases the copies with the point counts they were made with; while the transformed pair is shown and the
// scan set still has their shape, the measured pair goes back into the scan set first (an edit follows).
void FreeNonlinearDetectionCopies();
int ReapplyNonlinearDetection(bool bRebuildGrid);

// Installs the bracket into the discrete evaluation and the release and re-application into the scan set.
void InstallNonlinearDetection();
