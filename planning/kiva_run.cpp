/*
 * Prepares and drives planning runs from the parameter slots and the program-wide species
 * settings. The estimate gives a span in hours, whereas SetKivaPlanningSpecies takes its span in
 * seconds. The reference run leaves its simulation in pAppEqSimConstSpeed. The search works
 * through the shared pfBestStepParams, fBestTimeToEq and fLastObjective: SearchSpeedSteps
 * allocates the vector and scores the start before RepeatSpeedStepSearch runs, so a direct caller
 * of the latter must have the vector allocated already.
 */
#include "planning/kiva_run.h"

#include <cmath>
#include <vector>

#include "fitting/fit_state.h"
#include "numerics/polling.h"
#include "planning/approach_to_eq_sim.h"
#include "planning/kiva_parameters.h"
#include "planning/kiva_settings.h"
#include "planning/planning_results.h"
#include "planning/rotor_speed_profile.h"
#include "planning/speed_step_optimizer.h"
#include "planning/time_to_eq_estimate.h"

namespace {

float& Slot(int i) {
    return fSimAppEqParams[i].f;
}

} // namespace

bool KivaSecondSpeciesTakesPart() {
    return bKivaSecondSpecies && fKivaFraction2 > 0.f && fKivaM2 > 0.f && fKivaVbar2 > 0.f && fKivaFf02 > 0.f;
}

float EstimateKivaSimulationHours() {
    const float eps = Slot(kKivaEpsilon), rpm = Slot(kKivaFinalRpm), T = Slot(kKivaTemperature);
    const float bottom = Slot(kKivaBottom), meniscus = Slot(kKivaMeniscus);
    float hours = 1.5f * EstimateTimeToEquilibrium(rpm, T, fKivaM1, fKivaDensity, Slot(kKivaVbar), bottom,
                                                   meniscus, fKivaD1, eps);
    if (KivaSecondSpeciesTakesPart()) {
        const float second = 1.5f * EstimateTimeToEquilibrium(rpm, T, fKivaM2, fKivaDensity, fKivaVbar2,
                                                              bottom, meniscus, fKivaD2, eps);
        // Every comparison with NaN is false, so the second test is needed to let a NaN of species
        // 2 reach the caller. With 10 h and 14 h the result is 14 h.
        if (second > hours || std::isnan(second)) hours = second;
    }
    return hours;
}

void SetKivaPlanningSpecies(float maxSeconds) {
    // one or two species, 1-based
    float loading[3] = {0.f, 1.f, 0.f}, s[3] = {0.f, fKivaS1, 0.f}, D[3] = {0.f, fKivaD1, 0.f};
    int nSpecies = 1;
    if (KivaSecondSpeciesTakesPart()) {
        nSpecies = 2;
        // The two loadings add up to 1: a fraction of 0.3 gives 0.7 and 0.3.
        loading[1] = 1.f - fKivaFraction2;
        loading[2] = fKivaFraction2;
        s[2] = fKivaS2;
        D[2] = fKivaD2;
    }
    SetPlanningSpecies(maxSeconds, nSpecies, loading, s, D);
}

CApproachToEqSim* KivaToolSimulation() {
    if (!pAppEqSimTool) pAppEqSimTool = new CApproachToEqSim();
    return pAppEqSimTool;
}

bool CopyKivaHistoryToTool() {
    const CRotorSpeedProfile* history = KivaHistoryProfile();
    // Written as a negated comparison so that a NaN duration is refused too. The test precedes
    // KivaToolSimulation, so a refusal does not create the tool's simulation.
    if (!history || history->nSteps < 1 || !(Slot(kKivaHistoryDuration) > 0.f)) return false;
    CApproachToEqSim* tool = KivaToolSimulation();
    tool->fHistoryTime = Slot(kKivaHistoryDuration);
    if (!tool->pHistoryProfile) tool->pHistoryProfile = new CRotorSpeedProfile();
    tool->pHistoryProfile->CopySpeedSteps(history);
    return true;
}

TReferenceRun SimulateConstantSpeedReference(TXLAWindow* window, const CRotorSpeedProfile* history,
                                             const char* resultsPath) {
    CApproachToEqSim* ref = NewPlanningSimulation(window, fMaxSimTimeHours, history);
    // The old reference goes even when the new one could not be set up, so the global never points
    // to a deleted or outdated simulation.
    delete pAppEqSimConstSpeed;
    pAppEqSimConstSpeed = ref;
    if (!ref) return TReferenceRun::kNotSetUp;
    if (!ref->RunSimulation()) return TReferenceRun::kFailed;
    ref->EvaluateDeviationFromEq(Slot(kKivaEpsilon), Slot(kKivaEpsilon));
    WriteDeltaEQFile(ref, resultsPath, "constantspeed_DeltaEQ.txt");
    fConstSpeedTeqHours = ref->fTimeToEqRms / 3600.f;
    return TReferenceRun::kDone;
}

float RepeatSpeedStepSearch(TXLAWindow* window, float* keep, int n, float best, bool refine,
                            SpeedStepRepeatHook hook) {
    const int repeats = nOptimizationRepeats > 1 ? nOptimizationRepeats : 1;
    for (int repeat = 1; repeat <= repeats; ++repeat) {
        // a fresh start from all ones, or a refinement that continues from the best vector so far
        for (int i = 1; i <= n; ++i)
            pfBestStepParams[i] = refine ? keep[i] : 1.f;
        // Has to follow the loop, which has just set parameter 1 to 1.
        if (!refine && !bExponentialParams) pfBestStepParams[1] = 1.5f;

        // Sets the shared best time back to this repeat's own start; otherwise a time from an
        // earlier repeat would be compared below with a vector it does not belong to.
        fBestTimeToEq = fLastObjective = PlanHours(pfBestStepParams, window);
        ShowOptimizationProgress(fLastObjective, pfBestStepParams, window);
        if (hook)
            hook(window, repeat);
        else
            OptimizeSpeedStepsInTwoPasses(window);

        // Strictly smaller, so a tie keeps the earlier vector. From a best of 12 h, repeats ending
        // at 12.5, 11.2 and 11.2 h leave the second one's vector in keep.
        if (fBestTimeToEq < best) {
            for (int i = 1; i <= n; ++i)
                keep[i] = pfBestStepParams[i];
            best = fBestTimeToEq;
        }
    }
    // the best of all repeats, evaluated once more so that pAppEqSim holds it
    for (int i = 1; i <= n; ++i)
        pfBestStepParams[i] = keep[i];
    fBestTimeToEq = fLastObjective = PlanHours(pfBestStepParams, window);
    bFitAbort = 0; // a key pressed after the last pass has nothing left to stop
    bAbort = false;
    return fBestTimeToEq;
}

float SearchSpeedSteps(TXLAWindow* window, const float* start, int n, bool refine) {
    AllocateBestStepParams(n);
    // One element more than n, because the parameters are counted from 1 and element 0 stays
    // unused.
    std::vector<float> keep(std::size_t(n) + 1, 1.f);
    for (int i = 1; i <= n; ++i) {
        if (start) keep[std::size_t(i)] = start[i];
        pfBestStepParams[i] = keep[std::size_t(i)];
    }
    // Scores the start itself, so it survives in keep when no repeat improves on it.
    const float best = static_cast<float>(SpeedStepObjective(keep.data(), window));
    return RepeatSpeedStepSearch(window, keep.data(), n, best, refine);
}
