// Marquardt-Levenberg minimisation of the sum of squared residuals over the fitted points of the scan set
// (Press et al., Numerical Recipes in C, 2nd ed., 15.5): the floating parameters normalised to 1, the
// curvature matrix and gradient by forward differences of an objective that writes the fit (ppfFit), damped
// Gauss-Newton steps with the usual lambda control, and the covariance in parameter units. The drivers of the
// discrete and continuous fits (fitting/commands/marquardt_fit.h) call these steps. User-interface thread
// only.
#pragma once

#include <functional>

#include "fitting/simplex.h" // FitObjective

class CProgressLine;
class TFrameWindow;
class TXLAWindow;

constexpr const char* kCovarianceFileName = "covariance.txt";
constexpr int kMarquardtMaxSteps = 100;
constexpr int kMlcofZeroDifferential = 9;
// Convergence of the step loop: a relative decrease of chi2 below the tolerance, or chi2 below the floor.
constexpr double kMarquardtChiSquareTolerance = 1e-7;
constexpr double kMarquardtChiSquareFloor = 1e-10;

// Positions of the packed parameter vector of the discrete-species fit (fitting/fit_packing.h).
constexpr int kFitParameterRows = 19; // rows before the fit vector
constexpr int kMaxFitParameters = kFitParameterRows + 34;

// Per position of the Marquardt-Levenberg fit, [1..kMaxFitParameters].
struct TMarquardtState {
    double pdRelIncrement[kMaxFitParameters + 1] = {}; // relative derivative factor
    double pdAbsIncrement[kMaxFitParameters + 1] = {}; // absolute step where the value is 0
    double pdDisplaced[kMaxFitParameters + 1] = {};    // displaced value of the current derivative
    float pfParameterScale[kMaxFitParameters + 1] = {}; // start value of the parameter, 0 where it was 0
};
extern TMarquardtState MarquardtState;

// x[i] *= pfParameterScale[i] for i = 1..n where that scale is not 0.
void UnscaleFitParameters(float* x, int n);
// Displaced value[i] = relative factor[i] a[i], the absolute step[i] where that product is 0; i = 1..n.
void ComputeDerivativeSteps(int n, const double* a);
// Float parameters in parameter units from the normalised doubles a[1..n].
void MarquardtParameters(const double* a, int n, float* p);

// Work arrays of one fit, 1-based: alpha, covar [1..n][1..n], beta, da [1..n], the residuals of the current
// point and the derivatives [1..n][1..points].
struct TMarquardtArrays {
    int n = 0;
    long nPoints = 0;
    double** alpha = nullptr;
    double** covar = nullptr;
    double* beta = nullptr;
    double* da = nullptr;
    double* atry = nullptr;
    double** derivatives = nullptr; // [1..n][1..nPoints]
    double* residuals = nullptr;    // [1..nPoints]
};
extern TMarquardtArrays MarquardtArrays;
bool AllocMarquardArrays(int n, long nPoints);
void FreeMarquardArrays();

// Number of fitted points: the points of every scan between its fit indices.
long CountFittedPoints();

// The chi2 that a sequence of steps keeps between its calls (one for the discrete, one for the continuous fit).
struct TMarquardtMinState {
    double previousChiSquare = 0;
};

// Curvature alpha and gradient beta of chi2 at a[1..n] (normalised), by forward differences of funk (called
// with pWindow, which it may ignore); chi2 into *chisq. A zero step shows "zero differential in mlcof" (in a
// batch: nSerialFitState = kMlcofZeroDifferential) and leaves that derivative 0. False when interrupted
// (bFitAbort).
bool MarquardtCurvature(TXLAWindow* pWindow, double* a, int n, double** alpha, double* beta, double* chisq,
                        FitObjective funk);
// One Marquardt step at *alamda (< 0: initialise with 0.01; 0: the final call, the covariance in parameter
// units into covar). A rejected step multiplies lambda by 10 and keeps a, an accepted one divides it by 10.
// False when interrupted.
bool MarquardtStep(TXLAWindow* pWindow, double* a, int n, double** covar, double** alpha, double* chisq,
                   FitObjective funk, double* alamda, TMarquardtMinState& state);

// The step loop of a fit after its initialising step: nFitRun counts the steps up to kMarquardtMaxSteps;
// step() takes one on dChiSquare and dLambda (mlmin, Contimlmin) and returns false when interrupted.
// After every step that lowered or kept the chi-square without raising lambda: accepted(settling),
// settling when the chi-square fell by less than kMarquardtChiSquareTolerance (relative) or below
// kMarquardtChiSquareFloor. The loop ends at a settling step once an earlier step of the fit was settling
// or too small to try. The first time damping has shrunk a rejected step below trying, the derivative
// increments of the n parameters are widened by kMarquardtWidening and the step re-initialised at the
// accepted point (dLambda -1): a model whose values move in small jumps (the simulation grid adapts to s
// and D) can make differences over the narrow increments point uphill, and the fit would stall far from
// the minimum. False when interrupted (bFitAbort).
bool RunMarquardtSteps(int n, const std::function<bool()>& step,
                       const std::function<void(bool settling)>& accepted);
constexpr double kMarquardtWidening = 3.0;
// The relative factors (their distance from 1) and absolute steps of positions 1..n times factor.
void WidenDerivativeIncrements(int n, double factor);

// The last step changed no parameter by more than 1e-4 (relative); cleared by the drivers before a fit.
extern int bSmallParameterChange;
// The progress bar that the curvature advances per derivative (null: none); the driver owns it.
void SetMarquardtProgressLine(CProgressLine* pLine, TFrameWindow* pWindow);
// "covariance.txt" in the program folder from the covariance left in MarquardtArrays.covar: per parameter i
// "%d: %e\t(%e)\t - " with i, the unscaled a_i and the square root of the diagonal, then the row.
void WriteCovarianceFile(const double* a, int n);
