// Speed-step optimisation of the planning tool: a short vector of step parameters describes the overspeed
// phase, the objective simulates the plan (CApproachToEqSim) and scores its time to equilibrium in hours with
// penalties, and a restarted Nelder-Mead simplex (optionally after simulated annealing) minimises the score.
//
// Exponential parameterization: parameter 1 sets the decay time tau = |p1| fDecayHoursPerParam (>= 0.5 h) and
// parameters 2..N the amplitude A on N - 1 equal parts of the overspeed time: w(t) = w_final (1 + A e^(-t/tau)).
// Otherwise p1..pN are speed factors on N equal parts. Speeds are limited to 3000..50000 rpm.
//
// User-interface thread only; shares the fit state (fitting/fit_state.h).
#pragma once

class TXLAWindow;
class CWINPlot;

extern bool bRmsPenalty;          // on while an optimisation runs
extern bool bLateRmsPenalty;      // (on)
extern int nSimplexEvaluations;   // objective evaluations of the current simplex run
extern char szOptimizationProgress[512];  // the last progress line

constexpr float kFailedPlanScore = 1e10f;
// A plan whose rms deviation never falls below the target within the simulated span scores from this up to
// 1e4 times it (by its closest approach to the target), behind every plan that reaches equilibrium (those
// score below 0.9 times it) and before a plan that fails.
constexpr float kNotReachedScore = 1e5f;
constexpr int kMaxSimplexRestarts = 100;

// Speed (rpm) of the plan p[1..slot 23] at time t (s); rounding to multiples of q when round is set.
float StepSpeedFromParameters(const float* p, float t, bool round, float q);

// The plan of p as n steps: new 1-based arrays start time (s), speed (rpm), acceleration (rpm/s) (the caller
// releases them with free_vector). Starts strictly rise; the last step is the final speed at the overspeed
// time. With bRunGivenSpeedFile the loaded speed file, with bRunGivenSteps the steps of pAppEqSimTool. False
// (nothing allocated) when no steps can be made.
bool ParametersToSpeedSteps(const float* p, int* n, float** t, float** w, float** a, bool round, float q);

// The speed steps of a speed-step file or (extension beginning with E) an instrument equilibrium method; true
// only for a variable-speed profile, with new arrays as above.
bool LoadSpeedStepsForRun(const char* name, int* n, float** t, float** w, float** a);

// Score of the plan p[1..N]: time to equilibrium (h) plus the active penalties; kNotReachedScore or more when
// equilibrium is not reached within slot 2; 1e10 when the plan cannot be built or simulated. Replaces
// pAppEqSim.
long double SpeedStepObjective(float* p, TXLAWindow* window);

// Writes p[1..slot 23], one "%f\n" per line, to the trace file "AppEqSimplexSim.txt" in the temp folder,
// rewriting it in place (nothing when the file cannot be created). The optimiser writes the plan of each
// progress line and each plan it keeps or shows as a result (FinalPlanValue), not every trial plan: after an
// optimisation the file holds the plan evaluated last.
void WriteStepParamsTrace(const float* p);

// The value of plan p solved to its end, the keyboard not polled meanwhile (a key pressed stays for the next
// poll): the value of a plan kept or shown as a result, which a key must not turn into a failed one. Writes p
// to the trace file first.
long double FinalPlanValue(float* p, TXLAWindow* window);

// The plan's time to equilibrium (h) as pAppEqSim then holds it (FinalPlanValue); the plan's score
// (kNotReachedScore or more) when it does not reach equilibrium within the span, so that it ranks behind every
// plan that does; kFailedPlanScore when the plan could not be built or simulated.
float PlanHours(float* p, TXLAWindow* window);

// Restarted Nelder-Mead from pfBestStepParams (in place); annealing first when selected. Returns true.
bool OptimizeSpeedStepsSimplex(TXLAWindow* window);
bool OptimizeSpeedStepsAnnealing(TXLAWindow* window);
// One repeat of the speed-step search: a simplex pass with exact speeds, then one with speeds rounded to
// 100 rpm; a key press ends only its own pass.
void OptimizeSpeedStepsInTwoPasses(TXLAWindow* window);

// Progress of the optimisation. When value is the best so far, p is simulated again (so that pAppEqSim holds
// it) and a new live plot of its rms difference to equilibrium and its speed course (scaled onto the
// difference axis) becomes the planning tool's time-course plot (SetKivaAdHocPlot), rendered and handed to
// the installed plot hook. Then p goes to the trace file (WriteStepParamsTrace) and one progress line into
// szOptimizationProgress and through the installed text hook (the value of a plan that does not reach
// equilibrium reads "not reached"); polls the keyboard: a key press sets the fit state's stop request.
// Returns the poll result.
bool ShowOptimizationProgress(float value, const float* p, TXLAWindow* window);

typedef void (*OptimizationTextHook)(TXLAWindow* window, const char* text);
// Installs the hook that shows a progress line at pixel (50, 10) of the window; returns the previous one.
OptimizationTextHook SetOptimizationTextHook(OptimizationTextHook hook);
typedef void (*OptimizationPlotHook)(TXLAWindow* window, CWINPlot* plot);
// Installs the hook that plays the rendered live plot (not owned) onto the window's client area in the
// 1400 x 1000 logical space; returns the previous one.
OptimizationPlotHook SetOptimizationPlotHook(OptimizationPlotHook hook);

// Fills slots 2 (maxSimTime s) and 14..17 (copies of the 1-based arrays), sets fBestTimeToEq = 0 and creates a
// zero-filled pfBestStepParams when absent.
void SetPlanningSpecies(float maxSimTime, int nSpecies, const float* loading, const float* s, const float* D);
