// Minimize Time to Equilibrium (874) of the analysis menus: the planning engine for the non-interacting
// species model, shown in the auxiliary plot of the main window.
#include "planning/min_time_to_eq.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "display/commands/aux_plot_series.h"
#include "display/display_state.h"
#include "display/commands/paint.h"
#include "app/txla_window.h"
#include "data/text_numbers.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"
#include "numerics/services/paths.h"
#include "numerics/services/services.h"
#include "planning/approach_to_eq_sim.h"
#include "planning/kiva_dialog.h"
#include "planning/kiva_parameters.h"
#include "planning/kiva_result_plot.h"
#include "planning/kiva_settings.h"
#include "planning/planning_results.h"
#include "planning/speed_step_optimizer.h"
#include "planning/time_to_eq_estimate.h"
#include "platform/dialogs.h"
#include "plot/winplot.h"

bool bKivaParamsSaved = false;

namespace {

constexpr const char* kCaption = "CALCULATE MINIMUM TIME TO EQ";
MinTimeRepeatHook pRepeatHook = nullptr;

float& Slot(int i) {
    return fSimAppEqParams[i].f;
}

// A second species takes part only with a loading fraction, a molar mass, vbar and f/f0.
bool SecondSpeciesTakesPart() {
    return bKivaSecondSpecies && fKivaFraction2 > 0.f && fKivaM2 > 0.f && fKivaVbar2 > 0.f && fKivaFf02 > 0.f;
}

// The species of the planning settings with the simulated span maxSeconds (slots 2 and 14 to 17).
void SetSpecies(float maxSeconds) {
    float loading[3] = {0.f, 1.f, 0.f}, s[3] = {0.f, fKivaS1, 0.f}, D[3] = {0.f, fKivaD1, 0.f};
    int n = 1;
    if (SecondSpeciesTakesPart()) {
        n = 2;
        loading[1] = 1.f - fKivaFraction2;
        loading[2] = fKivaFraction2;
        s[2] = fKivaS2;
        D[2] = fKivaD2;
    }
    SetPlanningSpecies(maxSeconds, n, loading, s, D);
}

bool HasProfiles(const CApproachToEqSim* sim) {
    return sim && sim->nRadii >= 1 && sim->pfRadius && sim->pfEquilibrium && sim->ppfTotal &&
           sim->iEqIndexRms >= 1 && sim->iEqIndexRms <= sim->nTimePoints && sim->ppfTotal[sim->iEqIndexRms];
}

std::vector<float> Copy1(const float* v, int n) {
    std::vector<float> c(n + 1);
    for (int i = 1; i <= n && v; ++i)
        c[i] = v[i];
    return c;
}

CVector* ViewOf(float* v, int n) {
    CVector* view = new CVector;
    view->Wrap(v, n, 1);
    return view;
}

// equilibrium - g x profile at the compared time point, on the simulation's own radii (a new array).
float* Difference(const CApproachToEqSim* sim, float g) {
    float* d = vector(1, sim->nRadii);
    const float* total = sim->ppfTotal[sim->iEqIndexRms];
    for (int i = 1; i <= sim->nRadii; ++i)
        d[i] = sim->pfEquilibrium[i] - g * total[i];
    return d;
}

// The radial inset in the upper right of the auxiliary plot; the optimised curve only when the best
// simulation holds profiles.
void BuildInset(const CApproachToEqSim* ref, const CApproachToEqSim* best) {
    FreeKivaRadialPlot();
    if (!HasProfiles(ref)) return;
    float g = 1.f;
    if (Slot(kKivaInitialStepRadius) > Slot(kKivaMeniscus)) {
        const float q = ref->WeightedRadialIntegral(ref->ppfTotal[ref->iEqIndexRms]);
        if (q > 0.f) g = ref->WeightedRadialIntegral(ref->pfEquilibrium) / q;
    }
    nKivaRadialRefPoints = ref->nRadii;
    pfKivaRadialRefRadius = copy_vector(ref->pfRadius, ref->nRadii);
    pfKivaRadialRefDiff = Difference(ref, g);
    pKivaRadialRefRadiusView = ViewOf(pfKivaRadialRefRadius, nKivaRadialRefPoints);
    pKivaRadialRefDiffView = ViewOf(pfKivaRadialRefDiff, nKivaRadialRefPoints);
    pKivaRadialRefCurve = new CCurve(pKivaRadialRefRadiusView, pKivaRadialRefDiffView);
    if (HasProfiles(best)) {
        nKivaRadialBestPoints = best->nRadii;
        pfKivaRadialBestRadius = copy_vector(best->pfRadius, best->nRadii);
        pfKivaRadialBestDiff = Difference(best, g);
        pKivaRadialBestRadiusView = ViewOf(pfKivaRadialBestRadius, nKivaRadialBestPoints);
        pKivaRadialBestDiffView = ViewOf(pfKivaRadialBestDiff, nKivaRadialBestPoints);
        pKivaRadialBestCurve = new CCurve(pKivaRadialBestRadiusView, pKivaRadialBestDiffView);
    }
    pKivaRadialPlot = new CWINPlot;
    pKivaRadialPlot->SetRect(kKivaPanelTop + 100, kKivaPanelLeft + 500, kKivaPanelBottom - 500,
                             kKivaPanelRight - 50);
    pKivaRadialPlot->SetXLabel("radius (cm)");
    pKivaRadialPlot->SetYLabel("difference to eq");
    pKivaRadialPlot->AddCurve(pKivaRadialRefCurve);
    pKivaRadialPlot->SetCurveColor(0, 0x646464);
    pKivaRadialPlot->SetCurveRange(0, ref->iFirstCompared, ref->iLastCompared);
    if (pKivaRadialBestCurve) {
        pKivaRadialPlot->AddCurve(pKivaRadialBestCurve);
        pKivaRadialPlot->SetCurveColor(1, 0xff00ff);
        pKivaRadialPlot->SetCurveRange(1, best->iFirstCompared, best->iLastCompared);
    }
}

// The auxiliary plot: rms difference and speed (on the difference axis) against time of both simulations.
void BuildPlot(const CApproachToEqSim* ref, const CApproachToEqSim* best) {
    CWINPlot* plot = NewAuxPlot();
    const float scale = fRpmAxisMax > 0 ? fDiffAxisMax / fRpmAxisMax : 0.f;
    const int n = ref->nTimePoints;
    std::vector<float> hours = Copy1(ref->pfTimeHours, n), speed(n + 1, Slot(kKivaFinalRpm) * scale);
    plot->AddCurve(NewAuxPlotCurve(hours, Copy1(ref->pfRmsDeviation, n)));
    plot->AddCurve(NewAuxPlotCurve(hours, speed));
    const unsigned colors[4] = {0x646464, 0xc8ffc8, 0xff00ff, 0xf00000};
    if (best && best->nTimePoints > 0 && best->pfTimeHours && best->pfRmsDeviation) {
        plot->AddCurve(NewAuxPlotCurve(Copy1(best->pfTimeHours, best->nTimePoints),
                                       Copy1(best->pfRmsDeviation, best->nTimePoints)));
        int nodes = 0;
        float *h = nullptr, *rpm = nullptr;
        if (best->SpeedTimeCourse(&nodes, &h, &rpm)) {
            std::vector<float> x = Copy1(h, nodes), y = Copy1(rpm, nodes);
            for (float& v : y)
                v *= scale;
            plot->AddCurve(NewAuxPlotCurve(x, y));
            free_vector(h, 1, nodes);
            free_vector(rpm, 1, nodes);
        }
    }
    for (int i = 0; i < plot->nCurves; ++i)
        plot->SetCurveColor(i, colors[i]);
    plot->SetXLabel("elapsed time (h)");
    plot->SetYLabel("rms difference to eq from left to right fit limit");
    plot->SetRange(0.f, ref->fTimeToEqRms / 3600.f, 0.f, fDiffAxisMax);
    plot->ToggleConnectPoints();
    bAuxPlotFixedRange = 0;
    BuildInset(ref, best);
}

} // namespace

MinTimeRepeatHook SetMinTimeRepeatHook(MinTimeRepeatHook hook) {
    MinTimeRepeatHook old = pRepeatHook;
    pRepeatHook = hook;
    return old;
}

float CalculateMinimumTimeToEq(TXLAWindow* window) {
    delete pAppEqSimConstSpeed;
    pAppEqSimConstSpeed = nullptr;
    if (bSpeciesDistribution) {
        MessageBox(window, "...distribution needs to be implemented", kCaption);
        return 0;
    }

    // the constant-speed reference
    SetSpecies(fMaxSimTimeHours * 3600.f);
    const CRotorSpeedProfile* history = bContinueHistory ? KivaHistoryProfile() : nullptr;
    CApproachToEqSim* ref = NewPlanningSimulation(window, fMaxSimTimeHours, history);
    pAppEqSimConstSpeed = ref;
    if (!ref) {
        MessageBox(window,
                   "the constant-speed reference cannot be simulated - please check meniscus, bottom and the "
                   "species in the parameter box",
                   "ERROR in simulation");
        return -1;
    }
    if (!ref->RunSimulation()) return -1;
    ref->EvaluateDeviationFromEq(Slot(kKivaEpsilon), Slot(kKivaEpsilon));
    WriteDeltaEQFile(ref, szMinTimeResultsPath.c_str(), "constantspeed_DeltaEQ.txt");
    fConstSpeedTeqHours = ref->fTimeToEqRms / 3600.f;

    // the optimisation simulates up to the reference's time to equilibrium
    SetSpecies(ref->fTimeToEqRms);
    const int N = fSimAppEqParams[kKivaStepParamCount].n;
    if (!pfBestStepParams) AllocateBestStepParams(N > 0 ? N : 1);
    if (bRunGivenSpeedFile) {
        fBestTimeToEq = fLastObjective = PlanHours(pfBestStepParams, window);
    } else if (N >= 1) {
        AllocateBestStepParams(N);
        std::vector<float> keep(N + 1, 1.f);
        float best = PlanHours(keep.data(), window);
        const int repeats = nOptimizationRepeats > 1 ? nOptimizationRepeats : 1;
        for (int repeat = 1; repeat <= repeats; ++repeat) {
            for (int i = 1; i <= N; ++i)
                pfBestStepParams[i] = 1.f;
            if (!bExponentialParams) pfBestStepParams[1] = 1.5f;
            fBestTimeToEq = fLastObjective = PlanHours(pfBestStepParams, window);
            ShowOptimizationProgress(fLastObjective, pfBestStepParams, window);
            if (pRepeatHook) {
                pRepeatHook(window, repeat);
            } else {
                OptimizeSpeedStepsInTwoPasses(window);
            }
            if (fBestTimeToEq < best) {
                for (int i = 1; i <= N; ++i)
                    keep[i] = pfBestStepParams[i];
                best = fBestTimeToEq;
            }
        }
        // the best of all repeats, evaluated once more so that pAppEqSim holds it
        for (int i = 1; i <= N; ++i)
            pfBestStepParams[i] = keep[i];
        fBestTimeToEq = fLastObjective = PlanHours(pfBestStepParams, window);
        bFitAbort = 0;
        bAbort = false;
    }
    // the live plot of the optimisation is not the result
    SetKivaAdHocPlot(nullptr);

    // result files of the best plan
    const CApproachToEqSim* bestSim = pAppEqSim;
    if (bestSim) {
        WriteRpmTimeCourse(bestSim, szMinTimeResultsPath.c_str(), false);
        if (bSaveBestScans) WriteSimulatedScans(bestSim, szMinTimeResultsPath.c_str());
        WriteDeltaEQFile(bestSim, szMinTimeResultsPath.c_str(), "optimized_DeltaEQ.txt");
        if (bSaveEquMethod) {
            float cycle = 90.f, maxScans = 1.f, finalScans = 0.f;
            if (!AskFloat(cycle, cycle, true, "scan cycle time (sec)", kCaption) ||
                !AskFloat(maxScans, maxScans, true, "max # of scans per step", kCaption) ||
                !AskFloat(finalScans, finalScans, true, "# of final scans", kCaption))
                return 0;
            WriteSimEQUMethod(bestSim, szMinTimeResultsPath.c_str(), cycle,
                              TruncateToInt(Slot(kKivaTemperature)), TruncateToInt(std::floor(finalScans)),
                              TruncateToInt(std::floor(maxScans)), true);
        }
    }

    BuildPlot(ref, bestSim);
    Repaint(window);
    return fConstSpeedTeqHours;
}

void TXLAWindow::CmMinimizeTimeToEquilibrium() {
    MessageBox(
        this,
        "Please Note:  This estimate is only a guide for the order of magnitude it's really going to take. "
        "It does not take into account chemical reactions.\nOne needs to experimentally verify attainment "
        "of equilibrium by sequential scans, if possible in 3 to 6 h intervals. (See the tool for testing "
        "attainment of equilibrium in the Loading Options menu.)",
        kCaption);
    if (!bModelDiscreteSpecies) {
        MessageBox(this, "switching to non-interacting species model", kCaption);
        CmDiscreteSpecies();
    }
    szMinTimeResultsPath.clear();
    // read once: reading does not set the flag
    if (!bKivaParamsSaved) ReadKivaParameterFile(this, szSimAppEqParamsIniPath.c_str());
    if (!RunMinimumTimeParameters(this)) return;
    bKivaParamsSaved = SaveKivaParameterFile(this, szSimAppEqParamsIniPath.c_str());

    // the simulated span: 1.5 times the closed-form estimate of the slower species taking part
    if (bSpeciesDistribution) {
        MessageBox(this, "...need to implement maximum time calculation... please enter manually (h)",
                   kCaption);
        if (!AskFloat(fMaxSimTimeHours, fMaxSimTimeHours, true, "max sim time (h)", kCaption)) return;
    } else {
        const float eps = Slot(kKivaEpsilon), rpm = Slot(kKivaFinalRpm), T = Slot(kKivaTemperature);
        const float bottom = Slot(kKivaBottom), meniscus = Slot(kKivaMeniscus);
        float hours = 1.5f * EstimateTimeToEquilibrium(rpm, T, fKivaM1, fKivaDensity, Slot(kKivaVbar), bottom,
                                                       meniscus, fKivaD1, eps);
        if (SecondSpeciesTakesPart()) {
            const float second = 1.5f * EstimateTimeToEquilibrium(rpm, T, fKivaM2, fKivaDensity, fKivaVbar2,
                                                                  bottom, meniscus, fKivaD2, eps);
            if (second > hours) hours = second;
        }
        if (!std::isfinite(hours) || !(hours > 0.f)) {
            MessageBox(
                this,
                "cannot estimate the time to equilibrium from these parameters - please check the species, "
                "the solvent and the solution column in the parameter box",
                kCaption);
            return;
        }
        fMaxSimTimeHours = hours;
    }

    if (!(CalculateMinimumTimeToEq(this) > 0)) return;

    char note[1024];
    const std::string folder = szMinTimeResultsPath;
    if (bRunGivenSpeedFile)
        std::snprintf(note, sizeof note,
                      "[%s]epsilon = %.4f: t(const) = %.0f h, t(opt) = %.0f h, saved in %s",
                      szSpeedProfileFileName.c_str(), double(Slot(kKivaEpsilon)), double(fConstSpeedTeqHours),
                      double(fBestTimeToEq), folder.c_str());
    else
        std::snprintf(note, sizeof note, "epsilon = %.4f: t(const) = %.0f h, t(opt) = %.0f h, saved in %s",
                      double(Slot(kKivaEpsilon)), double(fConstSpeedTeqHours), double(fBestTimeToEq),
                      folder.c_str());
    szResultNote = note;
    bShowResultNote = true;
    Repaint(this);
}
