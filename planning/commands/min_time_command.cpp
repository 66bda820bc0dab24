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
#include "app/model_memory.h"
#include "app/txla_window.h"
#include "data/text_numbers.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"
#include "numerics/services/paths.h"
#include "numerics/services/services.h"
#include "planning/approach_to_eq_sim.h"
#include "planning/kiva_dialog.h"
#include "planning/kiva_parameters.h"
#include "planning/kiva_result_plot.h"
#include "planning/kiva_run.h"
#include "planning/kiva_settings.h"
#include "planning/planning_results.h"
#include "planning/speed_step_optimizer.h"
#include "platform/dialogs.h"
#include "plot/winplot.h"

// Simulates a constant-speed run to equilibrium, then a given or optimised speed profile, and
// saves and plots the outcome. CmMinimizeTimeToEquilibrium gathers the parameters and the time
// span, CalculateMinimumTimeToEq runs the simulations and BuildPlot draws them. The reference has
// to come first, because its time to equilibrium becomes the span for the plan. Results pass
// through globals such as pAppEqSimConstSpeed, pAppEqSim and fBestTimeToEq, which the final note
// also reads.
bool bKivaParamsSaved = false;

namespace {

constexpr const char* kCaption = "CALCULATE MINIMUM TIME TO EQ";
MinTimeRepeatHook pRepeatHook = nullptr;

float& Slot(int i) {
    return fSimAppEqParams[i].f;
}

// Keeps the 1-based indexing of v: elements 1 to n are copied and element 0 stays 0. A null v
// gives all zeros.
std::vector<float> Copy1(const float* v, int n) {
    std::vector<float> c(n + 1);
    for (int i = 1; i <= n && v; ++i)
        c[i] = v[i];
    return c;
}

// The auxiliary plot: rms difference and speed (on the difference axis) against time of both simulations.
void BuildPlot(const CApproachToEqSim* ref, const CApproachToEqSim* best) {
    CWINPlot* plot = NewAuxPlot();
    // Maps rpm onto the difference axis: with axis maxima of 0.1 and 50000 rpm, 25000 rpm is drawn
    // at 0.05. Without a speed maximum the factor is 0, which also leaves out the right-hand scale
    // below.
    const float scale = fRpmAxisMax > 0 ? fDiffAxisMax / fRpmAxisMax : 0.f;
    const int n = ref->nTimePoints;
    std::vector<float> hours = Copy1(ref->pfTimeHours, n), speed(n + 1, Slot(kKivaFinalRpm) * scale);
    plot->AddCurve(NewAuxPlotCurve(hours, Copy1(ref->pfRmsDeviation, n)));
    plot->AddCurve(NewAuxPlotCurve(hours, speed));
    // Indexed in the order the curves are added: reference difference, reference speed, best
    // difference, best speed. A fifth curve would need a fifth colour, or the loop below reads
    // past the array.
    const unsigned colors[4] = {0x646464, 0xc8ffc8, 0xff00ff, 0xf00000};
    if (best && best->nTimePoints > 0 && best->pfTimeHours && best->pfRmsDeviation) {
        plot->AddCurve(NewAuxPlotCurve(Copy1(best->pfTimeHours, best->nTimePoints),
                                       Copy1(best->pfRmsDeviation, best->nTimePoints)));
        int nodes = 0;
        float *h = nullptr, *rpm = nullptr;
        // On success the two arrays belong to this function and are freed with the same bounds, 1
        // to nodes. The curves are built from copies.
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
    // The time axis ends where the reference reaches equilibrium, converted from seconds: 180000 s
    // gives 50 h.
    plot->SetRange(0.f, ref->fTimeToEqRms / 3600.f, 0.f, fDiffAxisMax);
    // the speeds, drawn on the difference axis, read on a scale of their own
    if (scale > 0) {
        plot->SetRect(kKivaPanelTop, kKivaPanelLeft, kKivaPanelBottom, kKivaPanelRightWithSpeedScale);
        plot->SetRightScale(0.f, fRpmAxisMax / 1000.f, kRotorSpeedScaleTitle);
    }
    plot->ToggleConnectPoints();
    bAuxPlotFixedRange = 0;
    BuildKivaRadialInset(ref, best, false, 0x646464);
}

} // namespace

// Returns the previous hook so that a caller can put it back afterwards; null removes the current
// one.
MinTimeRepeatHook SetMinTimeRepeatHook(MinTimeRepeatHook hook) {
    MinTimeRepeatHook old = pRepeatHook;
    pRepeatHook = hook;
    return old;
}

// Returns the reference's hours when everything ran, 0 for a species distribution or a cancelled
// method prompt, and -1 when the reference fails. The caller goes on only with a positive value.
float CalculateMinimumTimeToEq(TXLAWindow* window) {
    delete pAppEqSimConstSpeed;
    // Cleared at once because the early returns below would otherwise leave a pointer to freed
    // memory.
    pAppEqSimConstSpeed = nullptr;
    if (bSpeciesDistribution) {
        MessageBox(window, "...distribution needs to be implemented", kCaption);
        return 0;
    }

    // the constant-speed reference
    SetKivaPlanningSpecies(fMaxSimTimeHours * 3600.f);
    const CRotorSpeedProfile* history = bContinueHistory ? KivaHistoryProfile() : nullptr;
    const TReferenceRun run = SimulateConstantSpeedReference(window, history, szMinTimeResultsPath.c_str());
    if (run == TReferenceRun::kNotSetUp) {
        MessageBox(window, kReferenceNotSetUpMessage, kReferenceNotSetUpCaption);
        return -1;
    }
    if (run != TReferenceRun::kDone) return -1;
    const CApproachToEqSim* ref = pAppEqSimConstSpeed;

    // the optimisation simulates up to the reference's time to equilibrium
    SetKivaPlanningSpecies(ref->fTimeToEqRms);
    const int N = fSimAppEqParams[kKivaStepParamCount].n;
    // PlanHours receives this array even when a speed file is run, so it must exist; at least one
    // element is requested when N is 0.
    if (!pfBestStepParams) AllocateBestStepParams(N > 0 ? N : 1);
    if (bRunGivenSpeedFile) {
        fBestTimeToEq = fLastObjective = PlanHours(pfBestStepParams, window);
    } else if (N >= 1) {
        // Allocated again for the current N, since an array from an earlier call may have another
        // length.
        AllocateBestStepParams(N);
        // The search starts from ones in elements 1 to N, with element 0 unused. Their score is
        // passed on as the best value to beat.
        std::vector<float> keep(N + 1, 1.f);
        const float best = PlanHours(keep.data(), window);
        RepeatSpeedStepSearch(window, keep.data(), N, best, false, pRepeatHook);
    }
    // the live plot of the optimisation is not the result
    SetKivaAdHocPlot(nullptr);

    // result files of the best plan
    const CApproachToEqSim* bestSim = pAppEqSim;
    // With no speed file and N below 1 no plan is simulated here, so a null result must be allowed
    // for; BuildPlot then draws the reference alone.
    if (bestSim) {
        WriteRpmTimeCourse(bestSim, szMinTimeResultsPath.c_str(), false);
        if (bSaveBestScans) WriteSimulatedScans(bestSim, szMinTimeResultsPath.c_str());
        WriteDeltaEQFile(bestSim, szMinTimeResultsPath.c_str(), "optimized_DeltaEQ.txt");
        if (bSaveEquMethod) {
            float cycle = 90.f, maxScans = 1.f, finalScans = 0.f;
            // Cancelling here skips the plot and the note, but the files written above remain.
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
        // The named object lives until the block ends and so spans the call below; an unnamed
        // temporary would be gone before it.
        const TModelChoice choice(this); // as if chosen from the Model menu
        CmDiscreteSpecies();
    }
    szMinTimeResultsPath.clear();
    // read once: reading does not set the flag
    if (!bKivaParamsSaved) ReadKivaParameterFile(this, szSimAppEqParamsIniPath.c_str());
    if (!RunMinimumTimeParameters(this)) return;
    // After a successful save, later calls keep the settings in memory instead of reading the
    // file. A failed save leaves the flag false, so the next call reads it again.
    bKivaParamsSaved = SaveKivaParameterFile(this, szSimAppEqParamsIniPath.c_str());

    // the simulated span: 1.5 times the closed-form estimate of the slower species taking part
    if (bSpeciesDistribution) {
        MessageBox(this, "...need to implement maximum time calculation... please enter manually (h)",
                   kCaption);
        if (!AskFloat(fMaxSimTimeHours, fMaxSimTimeHours, true, "max sim time (h)", kCaption)) return;
    } else {
        const float hours = EstimateKivaSimulationHours();
        // The estimate sets the length of the simulation, so NaN, infinity, zero and negative
        // values are turned away before it is stored. An accepted 40 h later becomes 144000 s.
        if (!std::isfinite(hours) || !(hours > 0.f)) {
            MessageBox(this, kNoTimeEstimateMessage, kCaption);
            return;
        }
        fMaxSimTimeHours = hours;
    }

    if (!(CalculateMinimumTimeToEq(this) > 0)) return;

    // Long paths cannot overrun the buffer: snprintf cuts the text at 1023 characters and ends it
    // with a null.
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
