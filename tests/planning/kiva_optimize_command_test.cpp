// Optimize (Ctrl+O) at the parameter dialog's defaults with the window drawing the solver's progress and the
// optimiser's live plot: the plan it finds is the plan of the same computation without a window, to the bit,
// and the plan this program has always found from the same random start. The trace file of the plans follows
// the progress lines, not every trial plan, and ends with the plan evaluated last.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "display/commands/computation_display.h"
#include "fitting/fit_state.h"
#include "lamm/lamm_ideal.h"
#include "lamm/lamm_threads.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"
#include "numerics/random.h"
#include "numerics/services/paths.h"
#include "numerics/services/services.h"
#include "planning/approach_to_eq_sim.h"
#include "planning/kiva_parameters.h"
#include "planning/kiva_result_plot.h"
#include "planning/kiva_run.h"
#include "planning/kiva_settings.h"
#include "planning/speed_step_optimizer.h"
#include "tests/app/app_fixture.h"

namespace {

struct TPlan {
    std::vector<float> params;
    float hours = 0.f;
    bool operator==(const TPlan&) const = default;
};

// The bits of a value, so that a failure shows what changed.
std::string Bits(float v) {
    unsigned u = 0;
    std::memcpy(&u, &v, sizeof u);
    char text[48];
    std::snprintf(text, sizeof text, "%.9g (0x%08x)", double(v), u);
    return text;
}

std::string Describe(const TPlan& plan) {
    std::string text = "hours " + Bits(plan.hours) + ", params";
    for (float p : plan.params) text += " " + Bits(p);
    return text;
}

unsigned FixedSeed() {
    return 20261214u;
}

class KivaOptimizeTest : public TProgramFolderTest {
  protected:
    void SetUp() override {
        TProgramFolderTest::SetUp();
        bDisclaimerAccepted = true;
        SetupProgramPaths();
        previousSeed = SetTimeSeedSource(&FixedSeed);
        pWindow = std::make_unique<TXLAWindow>(nullptr, "Sedimentation Analysis");
        InstallUserInterfaceServices();
        InstallComputationDisplay(); // the solver's progress lines and the live plot go onto the window
        SetKeyPollHook(nullptr);
        bAbort = false;
        nLammThreads = 2; // the program's default
        Parameters();
    }

  public:
    // The planning state of a fresh start, then the parameter dialog's defaults, as a user who opens it and
    // presses OK leaves them.
    void Parameters() {
        ResetKivaSettings();
        ResetFitState();
        bAlgorithmAnnealing = false;
        nSimplexEvaluations = 0;
        TScript::AnswerDialog(iUserInterfaceMode != 0 ? 942 : 926, {}, kIdOk);
        pWindow->CmKivaParameters();
        TScript::ClearTranscript();
    }

    static TPlan BestPlan() {
        TPlan plan;
        plan.params.assign(pfBestStepParams + 1, pfBestStepParams + fSimAppEqParams[kKivaStepParamCount].n + 1);
        plan.hours = fBestTimeToEq;
        return plan;
    }

  protected:
    void TearDown() override {
        pWindow.reset();
        SetKeyPollHook(nullptr);
        SetTimeSeedSource(previousSeed);
        FreeKivaPlots();
        ResetKivaSettings();
        ResetFitState();
        bAbort = false;
        nLammThreads = 2;
        SetIdealCopyFactory(nullptr);
        TProgramFolderTest::TearDown();
    }

    // The computation of Optimize without a window: the constant-speed reference sets the span of the trial
    // plans, then the repeated search from all ones.
    static TPlan OptimiseWithoutWindow() {
        fMaxSimTimeHours = EstimateKivaSimulationHours();
        SetKivaPlanningSpecies(fMaxSimTimeHours * 3600.f);
        EXPECT_EQ(SimulateConstantSpeedReference(nullptr, nullptr, szKivaResultsPath.c_str()),
                  TReferenceRun::kDone);
        fSimAppEqParams[kKivaMaxSimTime].f = pAppEqSimConstSpeed->fTimeToEqRms;
        SearchSpeedSteps(nullptr, nullptr, fSimAppEqParams[kKivaStepParamCount].n, false);
        return BestPlan();
    }

    std::unique_ptr<TXLAWindow> pWindow;
    TimeSeedSource previousSeed = nullptr;
};

TEST_F(KivaOptimizeTest, TheCommandFindsThePlanOfTheComputationAlone) {
    ResetCombinedGenerators();
    pWindow->CmOptimizeSpeedProfile();
    ASSERT_TRUE(bKivaResultValid);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    const TPlan command = BestPlan();
    // the window showed the solver's progress and the optimiser's live plot and progress lines
    EXPECT_FALSE(TScript::Records("played-text").empty());
    bool solverLine = false, optimiserLine = false;
    for (const TScriptRecord& r : TScript::Records("text")) {
        solverLine = solverLine || r.sText.rfind("#it = ", 0) == 0;
        optimiserLine = optimiserLine || (r.x == 50 && r.y == 10);
    }
    EXPECT_TRUE(solverLine);
    EXPECT_TRUE(optimiserLine);

    ResetCombinedGenerators();
    const TPlan alone = OptimiseWithoutWindow();
    EXPECT_EQ(command, alone) << "command: " << Describe(command) << "\nalone:   " << Describe(alone);

    // the plan of this start as the program has found it before (nine digits give every float back exactly)
    const TPlan before{{0.701924682f, -0.247259378f, 1.68090355f, 1.22951543f, 0.189492255f}, 15.f};
    EXPECT_EQ(command, before) << Describe(command);
}

// What Optimize leaves for the user: the plan, the optimiser's progress lines in order (each with its count
// of evaluations, its value and its parameters), the boxes, the files of the result folder and the stop
// flags.
struct TOutcome {
    TPlan plan;
    std::vector<std::string> progress;
    std::vector<std::string> boxes;
    std::map<std::string, std::string> files;
    bool abort = false;
    bool operator==(const TOutcome&) const = default;
};

std::string FileText(const std::string& path);

// A solver copy that fails its solve (the step control gives up) whenever it runs on a worker thread: on two
// workers every plan solved ahead fails, and no other.
struct TFailingAhead : CLammIdeal {
    static std::atomic<int> failed;
    void CLStartTimeStepping() override {
        if (bInWorker) {
            ++failed;
            bStepping = 0;
            bStepControlFailed = 1;
            return;
        }
        CLammIdeal::CLStartTimeStepping();
    }
};
std::atomic<int> TFailingAhead::failed{0};

CLammIdeal* NewFailingAhead(const CLammIdeal* t) {
    auto* copy = new TFailingAhead;
    copy->CLCopySettings(t);
    return copy;
}

// Optimize as the user runs it after the parameter dialog, from a fresh start and the same random start.
TOutcome Optimize(KivaOptimizeTest& test, TXLAWindow& window) {
    test.Parameters();
    ResetCombinedGenerators();
    window.CmOptimizeSpeedProfile();
    TOutcome outcome;
    outcome.plan = KivaOptimizeTest::BestPlan();
    for (const TScriptRecord& r : TScript::Records("text"))
        if (r.x == 50 && r.y == 10) outcome.progress.push_back(r.sText);
    for (const TScriptRecord& r : TScript::Records("box"))
        outcome.boxes.push_back(r.sCaption + ": " + r.sText);
    const std::filesystem::path folder = std::filesystem::path(szKivaResultsPath).parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) outcome.files[entry.path().filename().string()] = FileText(entry.path());
    std::filesystem::remove_all(folder); // the next run writes the same names
    outcome.abort = bAbort || bFitAbort;
    return outcome;
}

// On two solver workers the optimiser solves plans it will likely ask for next beside the plan it asks for:
// the outcome is that of one worker to the bit. A plan solved ahead that fails (here every one: its solves
// fail on a worker thread) leaves no box and no stop: the optimiser solves it again in its turn, on this
// thread, where it succeeds as on one worker.
TEST_F(KivaOptimizeTest, TwoWorkersGiveTheOutcomeOfOneToTheBit) {
    nLammThreads = 1;
    const TOutcome one = Optimize(*this, *pWindow);
    ASSERT_TRUE(bKivaResultValid);
    EXPECT_TRUE(one.boxes.empty()) << one.boxes.front();
    EXPECT_GT(one.progress.size(), 100u);
    EXPECT_TRUE(one.files.count("optimized_DeltaEQ.txt")) << "the result folder holds the best plan's files";
    struct Case {
        const char* name;
        bool failingAhead;
    };
    for (const Case c :
         {Case{"two workers", false}, Case{"two workers, every plan solved ahead fails", true}}) {
        SCOPED_TRACE(c.name);
        nLammThreads = 2;
        TFailingAhead::failed = 0;
        SetIdealCopyFactory(c.failingAhead ? &NewFailingAhead : nullptr);
        const TOutcome two = Optimize(*this, *pWindow);
        SetIdealCopyFactory(nullptr);
        EXPECT_EQ(two.plan, one.plan) << Describe(two.plan) << " / " << Describe(one.plan);
        EXPECT_EQ(two.progress, one.progress);
        EXPECT_EQ(two.boxes, one.boxes);
        EXPECT_EQ(two.abort, one.abort);
        for (const auto& [name, text] : one.files)
            EXPECT_EQ(two.files.count(name) ? two.files.at(name) : "(missing)", text) << name;
        EXPECT_EQ(two.files.size(), one.files.size());
        if (c.failingAhead) {
            EXPECT_GT(TFailingAhead::failed.load(), 100) << "plans were solved ahead";
        }
    }
}

// The trace file as the optimiser's progress lines and the polling points between them find it.
struct TTraceWatch {
    std::string sPath;
    std::string sSeen;        // the content found last
    int nLines = 0;           // progress lines
    int nPolls = 0;           // polling points
    int nChangesAtPolls = 0;  // polling points that found a content no progress line or poll found before
    std::vector<std::string> vMismatches; // progress lines whose p_2 and p_N the file does not hold
    OptimizationTextHook previous = nullptr;
};
TTraceWatch* pWatch = nullptr;

std::string FileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + separator.size())
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    return parts;
}

bool WatchAtPoll() {
    ++pWatch->nPolls;
    std::string now = FileText(pWatch->sPath);
    if (now != pWatch->sSeen) {
        ++pWatch->nChangesAtPolls;
        pWatch->sSeen = std::move(now);
    }
    return false;
}

// A line of five exponential parameters ends "| decay-time = ... h | p_2 | ... | p_5", each p as "%f", the
// format of the file's lines.
void WatchAtLine(TXLAWindow* window, const char* text) {
    ++pWatch->nLines;
    pWatch->sSeen = FileText(pWatch->sPath);
    const std::vector<std::string> items = Split(text, " | "), file = Split(pWatch->sSeen, "\n");
    if (items.size() < 3 || file.size() != 6 || items[items.size() - 3] != file[1] ||
        items.back() != file[4])
        pWatch->vMismatches.push_back(std::string(text) + " / file: " + pWatch->sSeen);
    if (pWatch->previous) pWatch->previous(window, text);
}

TEST_F(KivaOptimizeTest, TheTraceFileFollowsTheProgressLinesAndEndsWithThePlanEvaluatedLast) {
    ASSERT_EQ(fSimAppEqParams[kKivaStepParamCount].n, 5);
    ASSERT_TRUE(bExponentialParams);
    TTraceWatch watch;
    watch.sPath = szTempFolder + "AppEqSimplexSim.txt";
    pWatch = &watch;
    SetKeyPollHook(&WatchAtPoll);
    watch.previous = SetOptimizationTextHook(&WatchAtLine);
    ResetCombinedGenerators();
    pWindow->CmOptimizeSpeedProfile();
    SetOptimizationTextHook(watch.previous);
    SetKeyPollHook(nullptr);
    pWatch = nullptr;
    ASSERT_TRUE(bKivaResultValid);

    // Every trial plan used to be written before its solve, and the file read as the last plan evaluated.
    // The last plan evaluated is the best one, scored once more: the file holds it as before.
    std::string expected;
    char line[64];
    for (int i = 1; i <= 5; ++i) {
        std::snprintf(line, sizeof line, "%f\n", double(pfBestStepParams[i]));
        expected += line;
    }
    EXPECT_EQ(FileText(watch.sPath), expected);

    // At every progress line the file holds the plan of that line. Between the lines it changes only where
    // a plan is kept or scored as a result without a line after it: at the end of each of the two passes of
    // a repeat, its start and the end of the search.
    EXPECT_TRUE(watch.vMismatches.empty()) << watch.vMismatches.front();
    const int repeats = nOptimizationRepeats > 1 ? nOptimizationRepeats : 1;
    EXPECT_GT(watch.nLines, 100);
    EXPECT_GT(watch.nPolls, 2 * watch.nLines) << "the trial plans are polled";
    EXPECT_LE(watch.nChangesAtPolls, 3 * repeats + 1);
}

} // namespace
