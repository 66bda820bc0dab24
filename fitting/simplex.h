// Downhill simplex minimisation (Nelder and Mead, Computer Journal 7, 308 (1965); the form of Press et al.,
// Numerical Recipes in C, 2nd ed., 10.4): reflection, expansion, one-dimensional contraction and shrinking
// towards the best vertex, on a simplex of ndim + 1 vertices in 1-based float arrays.
//
// A run ends by the value test (the relative spread of the vertex values below ftol; the best vertex is then
// in row 1), by the evaluation limit of 5000 ("Nelder-Mead not converged"), by the collapse test (every
// coordinate of every vertex within 2e-6 relative of the best vertex; absolute where that coordinate is 0) or
// when bFitAbort is set (an objective saw a key press). After the last three ends the best vertex stays
// wherever it is.
//
// Not re-entrant: the fit state (fitting/fit_state.h) is shared. User-interface thread only.
#pragma once

#include <functional>

class TXLAWindow;

// The objective of every optimiser: x[1..n] in the packing order of the caller; returns the value to minimise
// (the rmsd of a fit). It may change x in place (clamps). window (not owned) is passed through and may be
// null.
typedef long double (*FitObjective)(float* x, TXLAWindow* window);

// Shows the lowest vertex vertex[1..ndim] with its value at each iteration (write it into the model, show the
// fit information, save it). The vertex belongs to the simplex: read it, do not keep the pointer.
typedef void (*FitVertexHook)(TXLAWindow* window, float* vertex, int ndim, float value);

constexpr int kSimplexEvaluationLimit = 5000; // objective evaluations per run
constexpr float kSimplexCollapseTolerance = 2e-6f;
// nSerialFitState after the evaluation limit in a serial fit.
constexpr int kSerialFitSimplexNotConverged = 10;

// Minimises funk over p[1..ndim+1][1..ndim] with the values y[1..ndim+1] (the caller evaluates every row
// first). Overwrites p and y; *nfunk counts the objective evaluations of this run (set to 0 first). nFitRun
// += 1, nFitStep = 0; a collapsed simplex (vertices within 2e-6) ends the run as it is. ndim < 1 does
// nothing. The lowest vertex is shown at each iteration through the installed vertex hook
// (SetSimplexVertexHook).
void NelderMead(TXLAWindow* window, float** p, float* y, int ndim, float ftol, FitObjective funk, int* nfunk);

// NelderMead with the lowest vertex shown through show (null: nothing shown) instead of the installed hook.
void NelderMeadWithProgress(TXLAWindow* window, float** p, float* y, int ndim, float ftol, FitObjective funk,
                            int* nfunk, FitVertexHook show);

// Tells the objective the points the search will likely evaluate after its next evaluation, in the order
// expected: null forgets those told before, a point p[1..ndim] is added to them. The objective may compute
// them ahead, beside that evaluation; a point told and never asked for must leave no trace.
typedef void (*FitLookAhead)(const float* next);

// NelderMeadWithProgress telling lookAhead (null: nothing told) before each evaluation what is likely to
// follow it: before the progress hook the reflection and the contraction expected after it; before a
// reflection that contraction; before an expansion or contraction the next reflection once it is taken;
// before each vertex of a shrink the next vertex. The same steps, values and evaluations as without.
void NelderMeadLookingAhead(TXLAWindow* window, float** p, float* y, int ndim, float ftol, FitObjective funk,
                            int* nfunk, FitVertexHook show, FitLookAhead lookAhead);

// Trial step: evaluates ptry = c + fac (p[ihi] - c), c the centroid of the rows other than ihi, written as
// psum fac1 - p[ihi] fac2 with fac1 = (1 - fac)/ndim and fac2 = fac1 - fac. When its value is below y[ihi] it
// replaces row ihi and y[ihi] and psum[1..ndim] (the column sums) follows. Returns the trial value.
float NelderMeadTrial(TXLAWindow* window, float** p, float* y, float* psum, int ndim, FitObjective funk,
                      int ihi, float fac);

// psum[j] = the sum over the vertices 1..ndim+1 of p[vertex][j], j = 1..ndim.
void SimplexColumnSums(float** p, int ndim, float* psum);

// Installs the hook that NelderMead calls with the lowest vertex at each iteration; returns the previous one.
// nullptr restores the default, ShowBestVertex.
FitVertexHook SetSimplexVertexHook(FitVertexHook hook);

// The hook NelderMead shows its lowest vertex with (the installed one, or ShowBestVertex).
FitVertexHook InstalledSimplexVertexHook();

// The model-specific steps of a restarted simplex fit (RestartedSimplex).
struct TSimplexRestartSteps {
    // Rows 1..n+1 other than keep set afresh around row keep (keep: the best row of the last run; 1
    // before the first run). It may change row keep itself (a meniscus brought back into its range).
    std::function<void(float** simplex, int n, int keep)> spread;
    // Writes the best vertex of a run into the model.
    std::function<void(float* vertex)> writeBack;
    // After each run with its best value and vertex (already written back): compares them with those of the
    // previous run and remembers them. True ends the restarts; the answer after the first run is ignored.
    std::function<bool(float value, const float* vertex, bool first)> settled;
    // Restarts evaluate every row again (false: row keep keeps its value; spread must then leave it alone).
    bool reevaluateKeptRow = true;
    // The rows of the first run are evaluated from n+1 down to 1 (false: from 1 up).
    bool firstRowsDownward = true;
};

// A simplex fit with restarts: row 1 holds the start; spread around it, every row evaluated, NelderMead
// (ftol, funk, the lowest vertex shown through show), the best row written back; then, until bFitAbort is
// set or settled says two successive runs agree, the simplex is spread around the best row of the last run
// and run again. *evaluations counts the evaluations of the last run. Returns the best row of the last run.
int RestartedSimplex(TXLAWindow* window, float** simplex, float* values, int n, float ftol, FitObjective funk,
                     int* evaluations, FitVertexHook show, const TSimplexRestartSteps& steps);

// The default vertex hook: fCurrentRmsd = value, then the fit information text (WriteFitInfo).
void ShowBestVertex(TXLAWindow* window, float* vertex, int ndim, float value);

// The first row of y[1..ndim+1] with the lowest value.
int LowestVertex(const float* y, int ndim);

// 2 |a - b| / (|a| + |b|) in double, rounded to float; 0 when a and b are both 0 (an exact minimum of 0
// reached at every vertex counts as converged).
float RelativeSpread(float a, float b);
