// FitState: the program-wide state of the optimisers, shared by the fit drivers, their objectives and the
// display.
//
// The simplex, annealing and Marquardt-Levenberg routines, the fit runner and the planning tool's speed-step
// optimisation read and write these globals; the fit information text and the redraws show them. Plain
// globals without locks: the optimisers run on the user-interface thread only.
//
// Kept elsewhere and read here: the algorithm choice (bAlgorithmSimplex, bAlgorithmAnnealing,
// bAlgorithmMarquardt, numerics/services/preference_values.h), the relative tolerance of the simplex restarts
// (fLammTolerance, lamm/lamm_settings.h) and the batch state of a serial fit (numerics/serial_fit_state.h).
#pragma once

// ---- interruption and progress ----
extern char bFitAbort;           // the running fit is to stop; set by an objective that saw a key press (0)
extern char bFitInterrupted;     // the last Fit was stopped by a key (0)
extern char bFitRunning;         // an optimiser runs (0); defined beside the solver error reports
extern char bSaveBestParameters; // save the parameters at every new best vertex and at the end of a fit (1)
extern int nFitRun;              // number of the current simplex run, temperature or Marquardt step (0)
extern int nFitStep;             // evaluations in the current simplex run, temperature or Marquardt step (0)
extern int nFitSim;              // evaluations in the whole fit (0)

// The stop request of a running fit, taken where its objective polls; every optimiser of every model stops
// through it. A key press (KeyPressed, asked when bPoll is set) or a stop requested inside the evaluation
// (bAbort, which is cleared) sets bFitAbort, which ends the optimiser at its next test, and bFitInterrupted,
// which makes the Fit say that a key stopped it. Returns whether the fit is to stop (bFitAbort).
bool TakeFitStopRequest(bool bPoll);

// ---- rmsd of the fit ----
extern float fCurrentRmsd;   // rmsd of the last evaluation or of the best vertex shown (0)
extern float fRmsdPoints;    // number of data points behind fCurrentRmsd (0)
extern float fStartRmsd;     // rmsd at the start of the fit (0)
extern float fShownBestRmsd; // lowest rmsd for which the plot panels were redrawn during the fit (0)

// ---- simplex settings ----
extern float fSimplexSpread; // relative spread of the random start simplex (0.01)

// ---- simulated annealing ----
extern float SAmaxTemp;      // starting temperature, relative increase of the best value (2.0)
extern int nSANumberOfTemps; // number of temperatures of the schedule (10)
extern int nSAItMax;         // iteration budget per temperature (500)
extern char bSAFinalML;      // finish an annealing fit with Marquardt-Levenberg (1)
extern char bSAFinalSimplex; // finish an annealing fit with the Nelder-Mead simplex (0)
extern float fSATemperature; // current temperature; 0 during and after the final stage (2.0)
extern int idumMarquardt;    // ran1 state of the annealing fluctuations; each annealing seeds it -3

// ---- Marquardt-Levenberg progress ----
extern double dLambda;     // current damping (0)
extern double dChiSquare;  // chi-square of the current parameters (0)
extern double dTestRmsd;   // rmsd of the last trial step (0)
extern double dTestPoints; // number of points behind dTestRmsd (0)

// ---- meniscus and bottom while they float, cm ----
extern float fMinMeniscus, fMaxMeniscus; // range of a floating meniscus (5.8, 6.6)
extern float fMinBottom, fMaxBottom;     // range of a floating bottom (7.1, 7.3)
extern float fGridMeniscus, fGridBottom; // meniscus and bottom the simulation grid was first built for (0)

// ---- best point of the running fit ----
// The optimisers may end (converged, interrupted, out of budget) on a vertex worse than a point they
// evaluated before, the start included. The objectives record every complete evaluation here; a fit's end
// takes the best one recorded. A new fit forgets the previous one's.
void ForgetBestFitPoint();
// Records p[1..n] with its objective value when the value is finite and below the best so far.
void RecordFitEvaluation(const float* p, int n, double value);
// Copies the best recorded point into p[1..n] when one with n positions exists and its value is below
// value (the value of the point p holds); true when p changed.
bool TakeBestFitPoint(float* p, int n, double value);

// Puts every value above except bFitRunning back to its initial value (the program's start, and tests).
void ResetFitState();
