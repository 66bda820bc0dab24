// Marquardt-Levenberg fit of the discrete-species model (Press et al., Numerical Recipes in C, 2nd ed.,
// 15.5): the floating parameters normalised to 1, the curvature matrix and gradient of the sum of squared
// residuals by forward differences of the objective, damped Gauss-Newton steps with the usual lambda control,
// and at the end the covariance matrix written to "covariance.txt" in the program folder. The continuous
// fits use mlmin and mlcof through Contimlmin and Contimlcof. User-interface thread only.
#pragma once

#include "fitting/simplex.h" // FitObjective

class TXLAWindow;

constexpr const char* kCovarianceFileName = "covariance.txt";
constexpr int kMarquardtMaxSteps = 100;
constexpr int kMlcofZeroDifferential = 9;
// Convergence of the step loop: a relative decrease of chi2 below the tolerance, or chi2 below the floor.
constexpr double kMarquardtChiSquareTolerance = 1e-7;
constexpr double kMarquardtChiSquareFloor = 1e-10;

class CProgressLine; // nSerialFitState of a zero differential in a batch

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

// The residuals (data minus fit) of the fitted points in order, into r[1..]; their number.
long CollectResiduals(double* r);
long CountFittedPoints();

// Curvature alpha and gradient beta of chi2 at a[1..n] (normalised), by forward differences of funk; chi2
// into *chisq. False on a zero differential (message or batch code) or an interruption.
bool mlcof(TXLAWindow* pWindow, double* a, int n, double** alpha, double* beta, double* chisq,
           FitObjective funk);
// One Marquardt step at *alamda (< 0: initialise with 0.001; 0: the final call, covariance into covar).
// Returns false when interrupted or when mlcof failed.
bool mlmin(TXLAWindow* pWindow, double* a, int n, double** covar, double** alpha, double* chisq,
           FitObjective funk, double* alamda);
bool Contimlcof(TXLAWindow* pWindow, double* a, int n, double** alpha, double* beta, double* chisq,
                FitObjective funk);
bool Contimlmin(TXLAWindow* pWindow, double* a, int n, double** covar, double** alpha, double* chisq,
                FitObjective funk, double* alamda);

// The last mlmin or Contimlmin step changed no parameter by more than 1e-4 (relative).
bool LastMarquardtStepSmall();
// The progress bar that the curvature advances per derivative (null: none); the driver owns it.
void SetMarquardtProgressLine(CProgressLine* pLine, TXLAWindow* pWindow);
// "covariance.txt" in the program folder from the covariance left in MarquardtArrays.covar: per parameter i
// "%d: %e\t(%e)\t - " with i, the unscaled a_i and the square root of the diagonal, then the row.
void WriteCovarianceFile(const double* a, int n);
// The fit. False for a null window or failed preconditions; true otherwise.
bool MLOptimize(TXLAWindow* pWindow);
// MLOptimize with another objective of the packed parameters (tests).
bool MLOptimizeWith(TXLAWindow* pWindow, FitObjective funk);
