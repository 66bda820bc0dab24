// The planning tool's menu commands: load a rotor-speed profile or a parameter file, save results and
// parameters, the parameter dialog, the runs of a speed profile and of constant speed, the optimisation of
// the speed steps, and the hand-over of the simulated approach to equilibrium to the plotting program.
//
// The commands only choose, ask, call and report: the simulations are CApproachToEqSim, the objective and the
// optimisers those of speed_step_optimizer.h, the result files those of planning_results.h.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/file_choosers.h"
#include "display/commands/paint.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "data/text_numbers.h"
#include "fitting/fit_state.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"
#include "numerics/services/paths.h"
#include "numerics/services/services.h"
#include "planning/approach_to_eq_sim.h"
#include "planning/kiva_commands.h"
#include "planning/kiva_dialog.h"
#include "planning/kiva_parameters.h"
#include "planning/kiva_run.h"
#include "planning/kiva_settings.h"
#include "planning/planning_results.h"
#include "planning/rotor_speed_profile.h"
#include "planning/speed_step_optimizer.h"
#include "planning/svdfr_data.h"
#include "platform/dialogs.h"
#include "platform/services.h"

namespace {

const char kMinTimeCaption[] = "CALCULATE MINIMUM TIME TO EQ";
const char kNoHistory[] = "sorry, no history speed steps are loaded, simulating from rest at 0 rpm";

float& Slot(int i) {
    return fSimAppEqParams[i].f;
}

// History switched off: the run starts from rest.
void DropHistory(TXLAWindow* window) {
    MessageBox(window, kNoHistory, kMinTimeCaption);
    bContinueHistory = false;
    Slot(kKivaInitialRpm) = 0.f;
}

// The step parameters p[1..n] as the own parameters of sim (replacing earlier ones).
void SetStepParams(CApproachToEqSim* sim, const float* p, int n) {
    if (sim->pfStepParams) free_vector(sim->pfStepParams, 1, sim->nStepParams);
    sim->pfStepParams = nullptr;
    sim->nStepParams = 0;
    if (n < 1) return;
    sim->pfStepParams = vector(1, n);
    for (int i = 1; i <= n; ++i)
        sim->pfStepParams[i] = p[i];
    sim->nStepParams = n;
}

std::string Format(const char* format, const std::string& argument) {
    std::vector<char> text(std::string(format).size() + argument.size() + 1);
    std::snprintf(text.data(), text.size(), format, argument.c_str());
    return text.data();
}

} // namespace

bool PrepareKivaRun(TXLAWindow* window) {
    // the history: the dialog's profile and duration go to the planning tool's own simulation
    if (bContinueHistory && !CopyKivaHistoryToTool()) DropHistory(window);

    // the simulated time: 1.5 times the closed-form estimate of the slower species
    if (bSpeciesDistribution) {
        MessageBox(window, "...need to implement maximum time calculation... please enter manually (h)",
                   kMinTimeCaption);
        if (!AskFloat(fMaxSimTimeHours, fMaxSimTimeHours, true, "max sim time (h)", kMinTimeCaption))
            return false;
    } else {
        const float hours = EstimateKivaSimulationHours();
        // The estimate also sizes the simulation: without a positive finite time nothing can be simulated.
        if (!std::isfinite(hours) || !(hours > 0.f)) {
            MessageBox(window, kNoTimeEstimateMessage, kMinTimeCaption);
            return false;
        }
        fMaxSimTimeHours = hours;
    }

    // a distribution of species cannot be simulated yet
    if (bSpeciesDistribution) {
        MessageBox(window, "...distribution needs to be implemented", kMinTimeCaption);
        return false;
    }
    if (!std::isfinite(fMaxSimTimeHours) || !(fMaxSimTimeHours > 0.f)) return false;
    SetKivaPlanningSpecies(fMaxSimTimeHours * 3600.f);

    // the numbered result folder of the runs, until the parameter dialog renews it; no run without it
    if (szKivaResultsPath.empty() && CreateBackupResultsFolder() != 0) {
        MessageBox(window, kNoResultsFolderMessage, "");
        return false;
    }
    return true;
}

bool RunConstantSpeedReference(TXLAWindow* window) {
    bKivaConstSpeedValid = false;
    // The final speed from the start, no own steps. The history is the planning tool's copy of the dialog's
    // profile (PrepareKivaRun).
    const CRotorSpeedProfile* history = bContinueHistory ? KivaToolSimulation()->pHistoryProfile : nullptr;
    const TReferenceRun run = SimulateConstantSpeedReference(window, history, szKivaResultsPath.c_str());
    if (run == TReferenceRun::kNotSetUp)
        MessageBox(window, kReferenceNotSetUpMessage, kReferenceNotSetUpCaption);
    if (run != TReferenceRun::kDone) return false;
    fSimAppEqParams[kKivaMaxSimTime].f = pAppEqSimConstSpeed->fTimeToEqRms;
    bKivaConstSpeedValid = true;
    return true;
}

// File / load rotor speed profile (Ctrl+L)
void TXLAWindow::CmLoadRotorSpeedProfile() {
    std::string chosen = szSpeedProfileFileName;
    if (!ChooseOpenFile(this, chosen, "Pick Rotor Speed File")) return;

    TPathParts parts = SplitPath(chosen);
    parts.sName = "simparams";
    parts.sExtension = ".txt";
    szKivaParamFileName = JoinPath(parts);
    bool useParams = FileExists(szKivaParamFileName) &&
                     MessageBox(this, "also use associated simparams.txt file?", "Pick Rotor Speed File",
                                TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes;
    if (!useParams) szKivaParamFileName.clear();

    int n = 0;
    float *t = nullptr, *w = nullptr, *a = nullptr;
    if (LoadSpeedStepsForRun(chosen.c_str(), &n, &t, &w, &a)) {
        // The name follows the steps: a file that cannot be read leaves the loaded profile and its name.
        szSpeedProfileFileName = chosen;
        KivaToolSimulation()->SetSimulationSpeedSteps(n, t, w, a, 2);
        float highest = 0.f;
        for (int i = 1; i <= n; ++i)
            if (w[i] > highest) highest = w[i];
        fSimAppEqParams[kKivaMaxSimTime].f = 2.f * t[n];
        fRpmAxisMax = 1.1f * highest;
        bKivaProfileLoaded = true;
        // the tool now holds steps that were not run: its results belong to another plan
        bKivaResultValid = false;
        free_vector(t, 1, n);
        free_vector(w, 1, n);
        free_vector(a, 1, n);
    }
    if (useParams) ReadKivaParameterFile(this, szKivaParamFileName.c_str());
    Repaint(this);
}

// File / load parameter file
void TXLAWindow::CmLoadParameterFile() {
    if (szKivaParamFileName.empty()) szKivaParamFileName = szSimAppEqParamsIniPath;
    if (!ChooseOpenFile(this, szKivaParamFileName, "Pick Rotor Speed File")) return;
    ReadKivaParameterFile(this, szKivaParamFileName.c_str());
    // the loaded settings become those of the next start
    SaveKivaParameterFile(this, szSimAppEqParamsIniPath.c_str());
}

// File / save results files (Ctrl+S)
void TXLAWindow::CmSaveResultsFiles() {
    if (!bKivaResultValid || !pAppEqSimTool) return;
    // proposed in the current result folder
    std::string path = SplitPath(szKivaResultsPath.empty() ? szProgramFolder : szKivaResultsPath).sFolder +
                       "bestspeedsteps.txt";
    if (!ChooseSaveFile(this, path, "Pick A Path", nullptr)) return;

    // Everything comes from the planning tool's result, so steps and profiles belong to one plan.
    const CApproachToEqSim* best = pAppEqSimTool;
    WriteRpmTimeCourse(best, path.c_str(), false);
    if (bSaveBestScans) WriteSimulatedScans(best, path.c_str());
    WriteDeltaEQFile(best, path.c_str(), "optimized_DeltaEQ.txt");
    if (!bSaveEquMethod) return;

    float cycle = 90.f, maxScans = 1.f, finalScans = 0.f;
    if (!AskFloat(cycle, cycle, true, "scan cycle time (sec)", "KIVA")) return;
    if (!AskFloat(maxScans, maxScans, true, "max # of scans per step", "KIVA")) return;
    if (!AskFloat(finalScans, finalScans, true, "# of final scans", "KIVA")) return;
    WriteSimEQUMethod(best, path.c_str(), cycle, TruncateToInt(Slot(kKivaTemperature)),
                      TruncateToInt(std::floor(finalScans)), TruncateToInt(std::floor(maxScans)), true);
}

// File / save parameter files
void TXLAWindow::CmSaveParameterFiles() {
    if (szKivaParamFileName.empty()) szKivaParamFileName = szSimAppEqParamsIniPath;
    if (!ChooseSaveFile(this, szKivaParamFileName, "Pick A Parameter Filename", nullptr)) return;
    SaveKivaParameterFile(this, szKivaParamFileName.c_str());
}

// Parameters (Ctrl+P)
void TXLAWindow::CmKivaParameters() {
    if (!RunKivaParametersDialog(this)) return;
    if (iUserInterfaceMode == 0 || !bContinueHistory) return;

    // A profile without steps (left by an earlier pick that failed) counts as none: the file is asked for
    // again.
    CRotorSpeedProfile* history = KivaHistoryProfile();
    if (!history || history->nSteps < 1 || bLoadNewHistory) {
        std::string chosen = szHistoryFileName;
        bool picked = ChooseOpenFile(this, chosen, "Pick Rotor Speed File To Initialize History");
        if (!history) {
            history = new CRotorSpeedProfile();
            fSimAppEqParams[kKivaHistoryProfile].p = history;
        }
        if (picked && history->ReadSpeedStepsFile(chosen.c_str())) {
            szHistoryFileName = chosen;
            bLoadNewHistory = false;
        } else {
            DropHistory(this);
            return;
        }
    }
    Slot(kKivaInitialRpm) = history->FinalSpeed();
}

// Run / Run constant speed
void TXLAWindow::CmRunConstantSpeed() {
    bAbort = false;
    if (PrepareKivaRun(this)) RunConstantSpeedReference(this);
    Repaint(this);
}

// Run / Run speed profile (Ctrl+R)
void TXLAWindow::CmRunSpeedProfile() {
    bAbort = false;
    if (!PrepareKivaRun(this)) return;
    RunConstantSpeedReference(this); // a failed reference does not stop the run
    if (!KivaToolSimulation()->bSimSteps) {
        if (MessageBox(this, "no rotor speed profile loaded -> optimize from scratch?", "RUN speed profile",
                       TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes)
            CmOptimizeSpeedProfile();
        else
            Repaint(this); // shows the reference
        return;
    }

    // the loaded profile, read again from its file, through the objective into a new pAppEqSim
    bRunGivenSpeedFile = true;
    bRunGivenSteps = true;
    float hours = PlanHours(pfBestStepParams, this);
    bRunGivenSteps = false;
    if (hours >= kFailedPlanScore) {
        MessageBox(this, Format("could not simulate the rotor speed profile %s", szSpeedProfileFileName),
                   "RUN speed profile");
        Repaint(this);
        return;
    }
    pAppEqSimTool->CopyFrom(pAppEqSim);
    bKivaResultValid = true;
    Repaint(this);
}

// Optimize (Ctrl+O)
void TXLAWindow::CmOptimizeSpeedProfile() {
    bAbort = false;
    if (!PrepareKivaRun(this)) return;
    RunConstantSpeedReference(this); // a failed reference does not stop the optimisation
    bRunGivenSpeedFile = false;

    CApproachToEqSim* tool = KivaToolSimulation();
    bool refine = false;
    if (bKivaResultValid && tool->bSimSteps && tool->nStepParams > 0 && tool->pfStepParams)
        refine = MessageBox(this, "refine current rotor speed profile?", "OPTIMIZE speed profile",
                            TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes;

    // The search starts from the current result's parameters when refining, else from all ones.
    if (refine) {
        fSimAppEqParams[kKivaStepParamCount].n = tool->nStepParams;
        bExponentialParams = tool->bStepParamsExponential != 0;
    }
    const int N = fSimAppEqParams[kKivaStepParamCount].n;
    if (N < 1) return;
    SearchSpeedSteps(this, refine ? tool->pfStepParams : nullptr, N, refine);
    if (fBestTimeToEq >= kFailedPlanScore) {
        MessageBox(this, "the optimized rotor speed profile could not be simulated",
                   "OPTIMIZE speed profile");
        Repaint(this);
        return;
    }

    WriteDeltaEQFile(pAppEqSim, szKivaResultsPath.c_str(), "optimized_DeltaEQ.txt");
    WriteRpmTimeCourse(pAppEqSim, szKivaResultsPath.c_str(), false);
    WriteSimulatedScans(pAppEqSim, szKivaResultsPath.c_str());

    tool->CopyFrom(pAppEqSim);
    tool->bStepParamsExponential = bExponentialParams ? 1 : 0;
    SetStepParams(tool, pfBestStepParams, N);
    bKivaResultValid = true;
    Repaint(this);
}

// Plot / WEXAL simulated approach to SE scans (Ctrl+G)
void TXLAWindow::CmWexalSimulatedScans() {
    if (!bKivaResultValid && !bKivaConstSpeedValid) return;
    const CApproachToEqSim* sim = bKivaResultValid ? pAppEqSimTool : pAppEqSimConstSpeed;
    if (!sim) return;

    // half the equilibrium index: with 1800 s between time points about the time to equilibrium in hours
    float hours = 0.f;
    if (!AskFloat(hours, 0.5f * static_cast<float>(sim->iEqIndexRms), true, "max time (hours)", "KIVA"))
        return;
    double count = std::floor(2.0 * hours); // two time points per hour
    if (!(count >= 1.0)) return;
    if (count > sim->nTimePoints) count = sim->nTimePoints;
    if (WriteSvdfrData(nullptr, sim, static_cast<int>(count)) == 0) return;

    std::string program = szProgramFolder + "WEXAL/WEXAL";
    if (!FileExists(program)) {
        MessageBox(this, Format("Can't seem to find WEXAL script at %s - Sorry!", program), "WEXAL");
        return;
    }
    // started from an argument list, not waited for
    TStartResult started = StartProgram(program, {"--svdfr", szTempFolder + "svdfrdata.dat"});
    if (!started.bStarted)
        MessageBox(this, "the plotting program " + program + " could not be started: " + started.sError,
                   "ERROR", TBoxButtons::Ok, TBoxIcon::Error);
}
