// A key stops every Fit and the Fit says so: one table over the optimisers (simplex, annealing,
// Marquardt-Levenberg) of every model family (discrete species of velocity data, the continuous c(s), the
// discrete species and the per-scan exponentials of equilibrium data, the discrete Stokes radii of
// light-scattering data). Each row loads its data through the loader, chooses its model and optimiser from
// the menu, floats what the row names and runs Fit (Ctrl+F's command) with a key pressed during the fit: the
// key reaches the polling point as the press and release events of a keyboard (space, "x" or Escape). The Fit
// ends with the best point it evaluated, and its progress line says that a key stopped it; the residual
// wizard says nothing of an unfinished fit. The same Fit without a key says nothing of a stop.
//
// Data: velocity, one species of 4 S and 3.4e-7 cm^2/s in 12 scans (tests/app/synthetic_scans.h);
// equilibrium, one species of 50 kDa (vbar 0.73, water) at 12 000, 15 000 and 20 000 rpm and 20 C between
// 6.92 and 7.18 cm; light scattering, spheres of 5 nm in water at 20 C (tests/data/dls_measurement.h).
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "fitting/commands/fit_runner.h"
#include "fitting/fit_info.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "numerics/hydro/solvent.h"
#include "numerics/random.h"
#include "resources/command_ids.h"
#include "tests/support/store_access.h"
#include "tests/app/synthetic_fit_fixture.h"
#include "tests/data/dls_measurement.h"

namespace fs = std::filesystem;

namespace {

enum class Family { kVelocity, kContinuous, kEquilibrium, kEquilibriumExponentials, kLightScattering };
enum class Optimiser { kSimplex, kAnnealing, kMarquardt };

const char* Name(Family f) {
    switch (f) {
    case Family::kVelocity:
        return "discrete species, velocity";
    case Family::kContinuous:
        return "c(s)";
    case Family::kEquilibrium:
        return "discrete species, equilibrium";
    case Family::kEquilibriumExponentials:
        return "per-scan exponentials, equilibrium";
    case Family::kLightScattering:
        return "discrete Stokes radii, light scattering";
    }
    return "";
}
const char* Name(Optimiser o) {
    return o == Optimiser::kSimplex     ? "simplex"
           : o == Optimiser::kAnnealing ? "annealing"
                                        : "Marquardt-Levenberg";
}

class FitKeyStopTest : public TSyntheticFitTest {
  protected:
    void SetUp() override {
        TSyntheticFitTest::SetUp();
        if (IsSkipped()) return;
        fRadialResolution = 0.002f;
        previousSeed = SetTimeSeedSource([] { return 5u; });
        ResetCombinedGenerators();
        bWizardMessages = true; // a wizard box after a stopped fit would fail the test
        data = (fs::temp_directory_path() / ("tolvex_fit_key_stop_" + std::to_string(::getpid()) + "/"))
                   .string();
        fs::create_directories(data);
    }
    void TearDown() override {
        if (pWindow) {
            ReleaseDistributionWork();
            SetTimeSeedSource(previousSeed);
            ResetCombinedGenerators();
        }
        bWizardMessages = false;
        bDlsData = bEquilibriumData = 0;
        std::error_code ignored;
        fs::remove_all(data, ignored);
        TSyntheticFitTest::TearDown();
    }

    // ---- the data of the families ----

    void LoadVelocityScans() {
        LoadSyntheticScans("tolvex_fit_key_stop_velocity",
                           SyntheticScanSet{12, 241, 0.005, 4.0, 3.4e-7, 0.003, 9});
    }
    // Three scans of the equilibrium exponential c(r) = c0 exp(M (1 - vbar rho) w^2 (r^2 - r0^2) / 2RT)
    // (r0 = 7.05 cm), loaded as equilibrium data.
    void LoadEquilibriumScans() {
        const float rpms[] = {12000, 15000, 20000};
        std::vector<std::string> paths;
        for (int i = 0; i < 3; ++i) {
            const double w = rpms[i] * 2 * M_PI / 60, time = 30000.0 * (i + 1);
            char name[16], line[200];
            std::snprintf(name, sizeof name, "%05d.RA1", i + 1);
            std::ofstream out(data + name, std::ios::binary);
            std::snprintf(line, sizeof line, "equilibrium\nR 1 20.0 %.0f %.0f %.4e 280 1\n", double(rpms[i]),
                          time, w * w * time);
            out << line;
            for (int k = 0; k <= 130; ++k) {
                const double r = 6.92 + 0.002 * k;
                const double c = 0.5 * std::exp(50000 * (1 - 0.73) * w * w * (r * r - 7.05 * 7.05) /
                                                (2 * 8.314472e7 * 293.15));
                std::snprintf(line, sizeof line, "%.4f %.5f 0.001\n", r, c + 0.002 * std::sin(97.0 * k + i));
                out << line;
            }
            paths.push_back(data + name);
        }
        TScript::AnswerOpenFiles(paths);
        pWindow->Find(CM_LOAD_EQUILIBRIUM_DATA);
        ASSERT_EQ(nScans, 3) << TScript::TranscriptText();
        ASSERT_TRUE(bEquilibriumData);
        SetSlot(13, 6.9f);
        SetSlot(14, 7.2f);
        fFitLeftLim = 6.925f;
        fFitRightLim = 7.175f;
        ClampLeftFitLimit();
        ClampRightFitLimit();
    }
    // Four measurements of spheres of 5 nm, 60 s apart.
    void LoadLightScattering() {
        const double D = 1.380649e-23 * 293.15 / (6 * M_PI * 1.002e-3 * 5e-9), q = DlsScatteringVector();
        std::vector<std::string> paths;
        for (int i = 1; i <= 4; ++i) {
            const std::string path = data + "m" + std::to_string(i) + ".dlsdat";
            std::ofstream(path, std::ios::binary) << DlsMeasurementText(60L * i, [&](int k, double tau) {
                return std::exp(-D * q * q * tau) + 0.002 * std::sin(7.0 * k + i);
            });
            paths.push_back(path);
        }
        TScript::AnswerOpenFiles(paths);
        pWindow->Find(CM_LOAD_DLS_DATA);
        ASSERT_EQ(nScans, 4) << TScript::TranscriptText();
        ASSERT_TRUE(bDlsData);
    }

    // ---- the models, each with what floats ----

    // One species of 3 S and 50 kDa, s and M floating (by molar mass).
    static void FloatOneSpecies(float s, float M) {
        bSpeciesByMolarMass = 1;
        for (int k = 1; k <= 4; ++k)
            pnSpeciesIncluded[k] = k == 1;
        Writable(pfS)[1] = s;
        Writable(pfMorD)[1] = M;
        Writable(pfConcentration)[1] = 0.5f;
        Writable(pnFitS)[1] = Writable(pnFitMorD)[1] = 1;
        Writable(pnFitConcentration)[1] = 1;
        Writable(bFitMeniscus) = Writable(bFitBottom) = 0;
        PackParameterVector();
    }
    void ChooseModel(Family family) {
        switch (family) {
        case Family::kVelocity:
            LoadVelocityScans();
            FloatOneSpecies(3.5f, 50000);
            break;
        case Family::kContinuous:
            LoadVelocityScans();
            pWindow->Find(CM_CONTINUOUS_CS);
            // 0.5 .. 10 S in 30 points, f/f0 floating from 1.5
            SetSlot(1, 0.5f);
            SetSlot(5, 10.0f);
            SetSlot(9, 30);
            SetSlot(11, 1.5f);
            SetSlotFlag(11, 1);
            Writable(bFitFrictionalRatio) = 1;
            UnpackParameterVector();
            break;
        case Family::kEquilibrium:
            LoadEquilibriumScans();
            FloatOneSpecies(3.0f, 40000);
            break;
        case Family::kEquilibriumExponentials:
            LoadEquilibriumScans();
            pWindow->Find(CM_EQUILIBRIUM_SPECIES_MODEL);
            ASSERT_TRUE(bEqExponentialModel);
            SetSlot(1, 40000);
            SetSlotFlag(1, 1);
            UnpackParameterVector();
            break;
        case Family::kLightScattering:
            LoadLightScattering();
            TScript::AnswerInput("0.01002");
            pWindow->Find(CM_DISCRETE_STOKES_RADII);
            ASSERT_TRUE(bDlsStokesRadii);
            pnSpeciesIncluded[1] = 1;
            for (int k = 2; k <= 4; ++k)
                pnSpeciesIncluded[k] = 0;
            SetSlot(1, 3.5f);
            SetSlotFlag(1, 1);
            SetSlot(9, 0.8f);
            SetSlotFlag(9, 1);
            UnpackParameterVector();
            break;
        }
    }
    // The optimiser from Options -> Fitting Options; the annealing with a short schedule and no final stage.
    void ChooseOptimiser(Optimiser o) {
        if (o == Optimiser::kAnnealing)
            for (const char* answer : {"0.5", "3", "20", "3"})
                TScript::AnswerInput(answer);
        TScript::AnswerBox("SET PREFERENCE", "save as default setting?", kIdNo);
        pWindow->Find(o == Optimiser::kSimplex     ? CM_SIMPLEX_ALGORITHM
                      : o == Optimiser::kAnnealing ? CM_SIMULATED_ANNEALING
                                                   : CM_MARQUARDT_LEVENBERG);
    }

    bool SaysStopped() const {
        for (const FitInfoLine& line : ShownFitInfoLines())
            if (line.text == kFitInterruptedText) return true;
        return false;
    }

    std::string data;
    TimeSeedSource previousSeed = nullptr;
};

struct Row {
    Family family;
    Optimiser optimiser;
    unsigned key;
};

const Row kRows[] = {
    {Family::kVelocity, Optimiser::kSimplex, kKeySpace},
    {Family::kVelocity, Optimiser::kAnnealing, 'X'},
    {Family::kVelocity, Optimiser::kMarquardt, kKeyEscape},
    {Family::kContinuous, Optimiser::kSimplex, kKeySpace},
    {Family::kContinuous, Optimiser::kAnnealing, 'X'},
    {Family::kContinuous, Optimiser::kMarquardt, kKeyEscape},
    {Family::kEquilibrium, Optimiser::kSimplex, 'X'},
    {Family::kEquilibrium, Optimiser::kAnnealing, kKeyEscape},
    {Family::kEquilibrium, Optimiser::kMarquardt, kKeySpace},
    {Family::kEquilibriumExponentials, Optimiser::kSimplex, kKeyEscape},
    {Family::kLightScattering, Optimiser::kSimplex, kKeyEscape},
    {Family::kLightScattering, Optimiser::kAnnealing, kKeySpace},
    {Family::kLightScattering, Optimiser::kMarquardt, 'X'},
};

class FitKeyStopTable : public FitKeyStopTest, public ::testing::WithParamInterface<Row> {};

TEST_P(FitKeyStopTable, AKeyStopsTheFitAndTheFitSaysSo) {
    const Row& row = GetParam();
    ChooseModel(row.family);
    if (HasFatalFailure()) return;
    ChooseOptimiser(row.optimiser);
    ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    TScript::ClearTranscript();

    TScript::PressKeyAfterPolls(3, row.key);
    pWindow->Find(CM_FIT);
    EXPECT_EQ(TScript::PendingKeyPresses(), 0) << "the fit polled";
    ASSERT_EQ(TScript::Records("key").size(), 1u);
    EXPECT_EQ(unsigned(TScript::Records("key")[0].nId), row.key);
    EXPECT_EQ(bFitInterrupted, 1);
    EXPECT_TRUE(SaysStopped()) << "the progress line of the stopped fit";
    EXPECT_EQ(bFitAbort, 0) << "cleared for the next fit";
    EXPECT_FALSE(bRunFailed);
    EXPECT_TRUE(TScript::Records("box").empty()) << TScript::TranscriptText();
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();

    // The next Fit, without a key, says nothing of a stop.
    bWizardMessages = false;
    TScript::ClearTranscript();
    if (row.optimiser == Optimiser::kAnnealing) fSATemperature = SAmaxTemp;
    pWindow->Find(CM_FIT);
    EXPECT_EQ(bFitInterrupted, 0);
    EXPECT_FALSE(SaysStopped());
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
    std::string name = std::string(Name(info.param.family)) + "_" + Name(info.param.optimiser);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryOptimiserOfEveryModel, FitKeyStopTable, ::testing::ValuesIn(kRows), RowName);

} // namespace
