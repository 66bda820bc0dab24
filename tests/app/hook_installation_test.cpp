// Every hook that a computation calls is installed when the program starts: the hook records are walked
// through the lists their declarations are built from, so a new hook without an installer fails here.
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "display/commands/computation_display.h"
#include "app/lamm_error_report.h"
#include "app_fixture.h"
#include "data/radial_grid.h"
#include "data/scan_set.h"
#include "distributions/boundary_analyses.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_kernels.h"
#include "distributions/distribution_plot.h"
#include "distributions/lamm_template.h"
#include "distributions/linear_amplitudes.h"
#include "distributions/nonlinear_detection.h"
#include "distributions/scan_recording.h"
#include "distributions/variant_evaluation.h"
#include "equilibrium/per_scan_exponential.h"
#include "fitting/dls_model.h"
#include "fitting/equilibrium_kernel.h"
#include "fitting/fit_info.h"
#include "fitting/reaction_model.h"
#include "fitting/systematic_noise.h"
#include "lamm/lamm_services.h"
#include "lamm_variants/buffer_mismatch.h"
#include "planning/speed_profile_at_load.h"
#include "tests/lamm/lamm_test_support.h"

namespace {

// The names of the null members of a record, walked through the record's own list.
#define TOLVEX_COLLECT_MISSING(name, signature) \
    if (!record.name) missing.push_back(#name);
#define TOLVEX_MISSING_HOOKS(list, recordValue)      \
    [](const auto& record) {                         \
        std::vector<std::string> missing;            \
        list(TOLVEX_COLLECT_MISSING) return missing; \
    }(recordValue)

// The hooks that are single variables rather than members of a record: whether each is set, and how to
// clear it before the start (null for the ones whose default is their real behaviour).
struct FreeHook {
    const char* pszName;
    std::function<bool()> installed;
    std::function<void()> clear;
};
#define TOLVEX_FREE_HOOK(name) FreeHook{#name, [] { return name != nullptr; }, [] { name = nullptr; }}
#define TOLVEX_FREE_HOOK_WITH_DEFAULT(name) FreeHook{#name, [] { return name != nullptr; }, nullptr}

std::vector<FreeHook> FreeHooks()
{
    return {TOLVEX_FREE_HOOK(pfnShowTemperaturePlot),
            TOLVEX_FREE_HOOK(pfnBufferSedimentationSwitchedOff),
            TOLVEX_FREE_HOOK(pfnStoreBufferAmplitude),
            TOLVEX_FREE_HOOK(pfnRenderNonlinearDetection),
            TOLVEX_FREE_HOOK(pfnSetupBufferSedimentation),
            TOLVEX_FREE_HOOK(pfnReapplyNonlinearDetection),
            TOLVEX_FREE_HOOK(pfnComputeMeanScanProfile),
            TOLVEX_FREE_HOOK(pfnExtendInitialProfileToMeniscus),
            TOLVEX_FREE_HOOK(pfnExtendInitialProfileToBottom),
            TOLVEX_FREE_HOOK(pfnRenderDataPlot),
            TOLVEX_FREE_HOOK(pfnFreeNonlinearDetectionCopies),
            TOLVEX_FREE_HOOK(pfnDeleteNonidealWork),
            TOLVEX_FREE_HOOK(pfnReleaseKernelMatrix),
            TOLVEX_FREE_HOOK(pfnHeteroAssociationInitialCondition),
            TOLVEX_FREE_HOOK(pfnEquilibriumKernel),
            TOLVEX_FREE_HOOK(pfnUpdateResidualsPlot),
            TOLVEX_FREE_HOOK(pfnUpdateHistogramPlot),
            TOLVEX_FREE_HOOK(pfnConfigureInhomogeneousSolvent),
            TOLVEX_FREE_HOOK_WITH_DEFAULT(pfnComputeDlsModel),
            TOLVEX_FREE_HOOK_WITH_DEFAULT(pfnShowLammEquationParameters)};
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

} // namespace

class HookInstallationTest : public TProgramFolderTest {};

TEST_F(HookInstallationTest, StartUpInstallsEveryHookOfTheHookRecords)
{
    // Nothing left over from other tests in this process may count as installed.
    SetLammServices(LammServices{});
    SetFitInfoServices(FitInfoServices{});
    SetDlsModelServices(DlsModelServices{});
    RecordingServices = RecordingHooks{};
    DistributionGridServices = DistributionGridHooks{};
    DistributionDisplay = DistributionDisplayHooks{};
    DiscreteEvaluationServices = DiscreteEvaluationHooks{};
    VariantSolvers = VariantSolverHooks{};
    BoundaryAnalysisServices = BoundaryAnalysisHooks{};
    PerScanExponentialServices = PerScanExponentialHooks{};
    const std::vector<FreeHook> freeHooks = FreeHooks();
    for (const FreeHook& hook : freeHooks)
        if (hook.clear) hook.clear();

    TScript::AnswerDialog(302, {}, kIdOk);
    ASSERT_EQ(StartProgram(), 0);

    const std::pair<const char*, std::vector<std::string>> kRecords[] = {
        {"LammServices", TOLVEX_MISSING_HOOKS(TOLVEX_LAMM_SERVICES, GetLammServices())},
        {"FitInfoServices", TOLVEX_MISSING_HOOKS(TOLVEX_FIT_INFO_SERVICES, GetFitInfoServices())},
        {"DlsModelServices", TOLVEX_MISSING_HOOKS(TOLVEX_DLS_MODEL_SERVICES, GetDlsModelServices())},
        {"RecordingServices", TOLVEX_MISSING_HOOKS(TOLVEX_RECORDING_HOOKS, RecordingServices)},
        {"DistributionGridServices", TOLVEX_MISSING_HOOKS(TOLVEX_DISTRIBUTION_GRID_HOOKS, DistributionGridServices)},
        {"DistributionDisplay", TOLVEX_MISSING_HOOKS(TOLVEX_DISTRIBUTION_DISPLAY_HOOKS, DistributionDisplay)},
        {"DiscreteEvaluationServices",
         TOLVEX_MISSING_HOOKS(TOLVEX_DISCRETE_EVALUATION_HOOKS, DiscreteEvaluationServices)},
        {"VariantSolvers", TOLVEX_MISSING_HOOKS(TOLVEX_VARIANT_SOLVER_HOOKS, VariantSolvers)},
        {"BoundaryAnalysisServices", TOLVEX_MISSING_HOOKS(TOLVEX_BOUNDARY_ANALYSIS_HOOKS, BoundaryAnalysisServices)},
        {"PerScanExponentialServices",
         TOLVEX_MISSING_HOOKS(TOLVEX_PER_SCAN_EXPONENTIAL_HOOKS, PerScanExponentialServices)},
    };
    for (const auto& [pszRecord, missing] : kRecords) EXPECT_EQ(Joined(missing), "") << pszRecord;
    std::vector<std::string> missingFree;
    for (const FreeHook& hook : freeHooks)
        if (!hook.installed()) missingFree.push_back(hook.pszName);
    EXPECT_EQ(Joined(missingFree), "");
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// The solver's profiles of a sedimenting cosolute reach the disk through the installed scan-file writer:
// one "comp2_<scan>.r00" per scan in the folder "1" of the cosolute folder (made by the writer), each a
// tagged scan file of the cosolute grid with the scan's header.
TEST_F(HookInstallationTest, SimulatedCosoluteProfilesAreWrittenAsScanFiles)
{
    InstallComputationDisplay();
    lamm_test::LammRun run;
    run.truncate = 0;
    run.times = {900, 1800};
    auto solution = lamm_test::Configure(run);
    CLammIdeal& lamm = *solution->lamm;
    // not quiet: the files are written by a run that shows its progress
    lamm.CLSetOutput(nullptr, nullptr, solution->headers.data(), solution->out, solution->radii.data(), run.points,
                     nullptr, nullptr, 0, nullptr, solution->rows, 1, 0, 0, 0, 0.0f, 0, 0.0f, 0);
    const std::string folder = sFolder + "cosolute/"; // the folder "1" in it is the writer's to make
    std::filesystem::create_directories(folder);
    lamm.CLSetSedimentingCosolute(0, 1, 0, run.s, run.D, 1, 60, 1, 0, 2.0, 1, 0, 0.0, folder.c_str(), 0,
                                  "snonid.dat", "dnonid.dat", nullptr, 0, nullptr, 0);
    ASSERT_EQ(lamm.CLSolve(), 0);
    for (int scan = 1; scan <= 2; ++scan) {
        const std::string text = ReadText("cosolute/1/comp2_" + std::to_string(scan) + ".r00");
        ASSERT_FALSE(text.empty()) << "scan " << scan;
        std::istringstream lines(text);
        std::string description, header;
        std::getline(lines, description);
        std::getline(lines, header);
        EXPECT_EQ(description, "[T OK]component 2");
        std::istringstream fields(header);
        std::string type;
        double cell = 0, temperature = 0, rpm = 0, time = 0;
        fields >> type >> cell >> temperature >> rpm >> time;
        EXPECT_EQ(time, run.times[std::size_t(scan - 1)]) << header;
        int rows = 0;
        double previous = 0;
        for (double r = 0, c = 0, third = 0; lines >> r >> c >> third; ++rows) {
            EXPECT_GE(r, run.m - 1e-6);
            EXPECT_LE(r, run.b + 1e-6);
            EXPECT_GT(r, previous);
            previous = r;
        }
        EXPECT_EQ(rows, 60) << "the cosolute's own grid";
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}
