// The steps of a planning run that the planning tool's run commands and the minimum-time-to-equilibrium
// command share: the species and the simulated span of the run, the history of the planning tool's own
// simulation, the constant-speed reference and the repeated search for the best speed steps. No boxes: the
// callers show the messages. User-interface thread only.
#pragma once

class TXLAWindow;
class CApproachToEqSim;
class CRotorSpeedProfile;

// A second species takes part only with a loading fraction, a molar mass, vbar and f/f0.
bool KivaSecondSpeciesTakesPart();

// 1.5 times the closed-form time to equilibrium (h, EstimateTimeToEquilibrium) of species 1, replaced by that
// of species 2 when it takes part and its time is larger or not a number. Not finite or not above 0 when the
// parameters give no time (the run cannot be sized then).
float EstimateKivaSimulationHours();
constexpr const char* kNoTimeEstimateMessage =
    "cannot estimate the time to equilibrium from these parameters - please check the species, the solvent "
    "and the solution column in the parameter box";

// The one or two species of the planning settings with the simulated span maxSeconds (SetPlanningSpecies):
// loading 1 - f and f of the second species' fraction f, their s and D.
void SetKivaPlanningSpecies(float maxSeconds);

// The planning tool's own simulation pAppEqSimTool, created on first use.
CApproachToEqSim* KivaToolSimulation();

// Copies the dialog's history profile and duration (slots 6 and 5) into pAppEqSimTool. False (nothing copied)
// when no profile with steps is loaded or the duration is not above 0.
bool CopyKivaHistoryToTool();

enum class TReferenceRun {
    kDone,     // simulated, "constantspeed_DeltaEQ.txt" written, fConstSpeedTeqHours set
    kNotSetUp, // the simulation could not be configured (kReferenceNotSetUpMessage)
    kFailed,   // the simulation stopped or failed; nothing written
};
constexpr const char* kReferenceNotSetUpMessage =
    "the constant-speed reference cannot be simulated - please check meniscus, bottom and the species in the "
    "parameter box";
constexpr const char* kReferenceNotSetUpCaption = "ERROR in simulation";

// Replaces pAppEqSimConstSpeed by a simulation at the final speed without steps over fMaxSimTimeHours from
// the configured initial state continuing history (may be null), evaluates its approach to equilibrium with
// slot 20 and writes "constantspeed_DeltaEQ.txt" into the folder of resultsPath. pAppEqSimConstSpeed is
// null after kNotSetUp.
TReferenceRun SimulateConstantSpeedReference(TXLAWindow* window, const CRotorSpeedProfile* history,
                                             const char* resultsPath);

// Replaces one repeat's two simplex passes (tests); repeat is 1-based.
typedef void (*SpeedStepRepeatHook)(TXLAWindow* window, int repeat);

// The repeated search for the best speed steps of n parameters. Each of nOptimizationRepeats repeats (at
// least one) starts pfBestStepParams[1..n] from keep (refine) or from all ones (parameter 1 at 1.5 without
// exponential parameters), evaluates it (fBestTimeToEq, fLastObjective), shows the progress and runs the two
// simplex passes (or hook). keep[1..n] starts as the vector of value best and ends as the best vector of all
// repeats (compared by fBestTimeToEq), which is copied into pfBestStepParams and evaluated once more, so that
// pAppEqSim holds it. Clears the stop request and bAbort. Returns fBestTimeToEq (h; kFailedPlanScore when the
// plan cannot be simulated).
float RepeatSpeedStepSearch(TXLAWindow* window, float* keep, int n, float best, bool refine,
                            SpeedStepRepeatHook hook = nullptr);

// Optimize's search over n speed-step parameters: pfBestStepParams allocated for n and started from
// start[1..n] (refine) or from all ones, that start evaluated, then RepeatSpeedStepSearch. Returns
// fBestTimeToEq.
float SearchSpeedSteps(TXLAWindow* window, const float* start, int n, bool refine);
