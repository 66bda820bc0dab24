// Synthetic scan sets: the scans, their times and files, the noise, the refusals and the continuous model's
// distribution file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "data/commands/synthetic_scan_set.h"
#include "data/initial_profile.h"
#include "data/synthetic_scan_state.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/distribution_run.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "lamm/lamm_settings.h"
#include "numerics/hydro/solvent.h"
#include "numerics/nrutil.h"
#include "numerics/random.h"
#include "numerics/services/paths.h"
#include "tests/data/loaded_scans_fixture.h"
#include "tests/support/store_access.h"

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;

class SyntheticScanSetTest : public TLoadedScansTest {
  protected:
    void SetUp() override {
        TLoadedScansTest::SetUp();
        ResetModelFlagState();
        ResetModelSettings();
        AllocParameterStore();
        // One species of 4.31 S and 65 kDa, loading 1.0, in a cell from 5.9 to 7.2 cm.
        Writable(pfS)[1] = 4.31f;
        Writable(pfMorD)[1] = 65000.0f;
        Writable(pfConcentration)[1] = 1.0f;
        Writable(fMeniscus) = 5.9f;
        Writable(fBottom) = 7.2f;
        Writable(fVbar) = Writable(fVbarRho) = fVbar20 = 0.73f;
        Writable(fBufferDensity) = Writable(fBufferViscosity) = 1.0f;
        PackParameterVector();
        fs::create_directories(PathOf("syn"));
        SetTimeSeedSource([]() -> unsigned int { return 12345u; });
        ResetCombinedGenerators();
    }
    void TearDown() override {
        SetTimeSeedSource(nullptr);
        ResetCombinedGenerators();
        FreeInitialProfile();
        ResetModelFlagState();
        ResetModelSettings();
        TLoadedScansTest::TearDown();
    }
    // n scans every 300 s from 0 at 50000 rpm into the folder "syn".
    void Generate(float dr, float acceleration, float noise, int n) {
        GenerateSyntheticScanSet(pWindow.get(), 0, dr, 50000.0f, acceleration, noise, 300.0f, 0.0f, n,
                                 PathOf("syn/0000x.RA0"));
    }
    static double Omega2() { return std::pow(50000.0 * kPi / 30.0, 2); }
    std::vector<std::string> DrawnTexts() const {
        std::vector<std::string> texts;
        for (const TScriptRecord& r : TScript::Records("text"))
            texts.push_back(r.sText);
        return texts;
    }
};

TEST_F(SyntheticScanSetTest, ScanTimesWithAndWithoutTheRotorRamp) {
    struct Case {
        const char* pszName;
        float fAcceleration;
        double dRamp; // s added to every time; w^2t gains omega^2 x ramp / 3
        const char* pszHeader1;
    };
    const Case cases[] = {
        {"no ramp", -1.0f, 0.0, "R 1 20.0 50000 300 8.2247e+09 100 1"},
        {"200 rpm/s from rest", 200.0f, 250.0, "R 1 20.0 50000 550 1.0509e+10 100 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        Generate(0.001f, c.fAcceleration, 0.0f, 3);
        ASSERT_EQ(nScans, 3);
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
        EXPECT_EQ(szDataDirectory, PathOf("syn/"));
        EXPECT_FALSE(fs::exists(PathOf("syn/00004.ra0")));
        const std::vector<std::string> lines = Lines("syn/00001.ra0");
        ASSERT_GT(lines.size(), 2u);
        EXPECT_EQ(lines[0], "[T OK]synthetic");
        EXPECT_EQ(lines[1], c.pszHeader1);
        for (int i = 1; i <= 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(pnScanOrder[i], i);
            EXPECT_EQ(std::string(ppszScanFileNames[i]), "0000" + std::to_string(i) + ".ra0");
            const double t = 300.0 * i;
            const ScanHeader h = pScanHeaders[i];
            EXPECT_DOUBLE_EQ(h.dTime, t + c.dRamp);
            EXPECT_NEAR(h.dOmega2t, Omega2() * (t + c.dRamp / 3.0), 1e-9 * Omega2() * t);
            // The written file gives the same time back.
            ScanHeader read{};
            int n = 0;
            float *r = nullptr, *v = nullptr, *third = nullptr;
            const std::string file = PathOf("syn/0000" + std::to_string(i) + ".ra0");
            ASSERT_EQ(ReadScanFile(file.c_str(), &read, &n, &r, &v, &third, nullptr, 0.0f), 1);
            EXPECT_DOUBLE_EQ(read.dTime, h.dTime);
            EXPECT_NEAR(read.dOmega2t, h.dOmega2t, 1e-4 * h.dOmega2t);
            EXPECT_GT(n, pnScanPoints[i] - 20); // the reader drops spikes of the steep bottom pile-up
            free_vector(r, 1, n);
            free_vector(v, 1, n);
            if (third) free_vector(third, 1, n);
        }
    }
    // The radii, the loading profile and the state of a loaded absorbance set.
    const int n = pnScanPoints[1];
    EXPECT_NEAR(n, 1301, 1);
    EXPECT_FLOAT_EQ(ppfRadius[1][1], 5.9f);
    EXPECT_LE(ppfRadius[1][n], 7.2f);
    EXPECT_GT(ppfRadius[1][n], 7.198f);
    EXPECT_EQ(nInitialProfilePoints, n);
    EXPECT_FLOAT_EQ(pfInitialSignal[n], 1.0f);
    EXPECT_EQ(bAbsorbanceData, 1);
    EXPECT_EQ(bZoneLoading, 1);
    EXPECT_NEAR(fFitLeftLim, 5.91f, 1e-5f);
    EXPECT_NEAR(fFitRightLim, 7.19f, 1e-5f);
    EXPECT_NEAR(fTemperatureK, 293.15f, 1e-3f);
    EXPECT_GT(nGridPoints, 0);
}

TEST_F(SyntheticScanSetTest, NoiseIsAddedToTheModelAndReported) {
    Generate(0.001f, -1.0f, 0.01f, 3);
    ASSERT_EQ(nScans, 3);
    double sum2 = 0.0;
    int count = 0;
    for (int i = 1; i <= nScans; ++i)
        for (int k = 1; k <= pnScanPoints[i]; ++k) {
            EXPECT_FLOAT_EQ(ppfSignal[i][k], ppfFit[i][k] + ppfResiduals[i][k]);
            sum2 += double(ppfResiduals[i][k]) * ppfResiduals[i][k];
            ++count;
        }
    EXPECT_NEAR(std::sqrt(sum2 / count), 0.01, 0.0005);
    EXPECT_NEAR(ScanSetRmsd(), 0.01, 0.0005); // data minus fit inside the fit windows
    char expected[64];
    std::snprintf(expected, sizeof expected, "mean dev = %f  ", double(ScanSetRmsd()));
    const auto texts = TScript::Records("text");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().sText, expected);
    EXPECT_EQ(texts.back().x, 10);
    EXPECT_EQ(texts.back().y, 50);

    // No noise: the exact model and no text.
    TScript::ClearTranscript();
    Generate(0.001f, -1.0f, 0.0f, 3);
    for (int i = 1; i <= nScans; ++i)
        for (int k = 1; k <= pnScanPoints[i]; ++k) {
            ASSERT_EQ(ppfResiduals[i][k], 0.0f);
            ASSERT_EQ(ppfSignal[i][k], ppfFit[i][k]);
        }
    for (const std::string& text : DrawnTexts())
        EXPECT_EQ(text.find("mean dev"), std::string::npos) << text;
}

TEST_F(SyntheticScanSetTest, SpacingCountAndCellEdgeCases) {
    // A spacing wider than the column: one point per scan, at the meniscus (which the right fit limit
    // clamp names once, moving the limit onto it).
    TScript::AnswerBox("Error", "possible problem with right limit in file 00001.ra0", kIdOk);
    Generate(2.0f, -1.0f, 0.0f, 2);
    ASSERT_EQ(nScans, 2);
    EXPECT_EQ(pnScanPoints[1], 1);
    EXPECT_FLOAT_EQ(ppfRadius[2][1], 5.9f);
    EXPECT_TRUE(fs::exists(PathOf("syn/00002.ra0")));

    // A count below 1 changes nothing, not even the data folder.
    const std::string folder = szDataDirectory;
    bDataChanged = 0;
    GenerateSyntheticScanSet(pWindow.get(), 0, 0.001f, 50000.0f, -1.0f, 0.0f, 300.0f, 0.0f, 0,
                             PathOf("other/x.ra0"));
    EXPECT_EQ(bDataChanged, 0);
    EXPECT_EQ(szDataDirectory, folder);
    EXPECT_EQ(nScans, 2);

    // A spacing of 0 or a meniscus beyond the bottom: the switches and the data folder only.
    for (float dr : {0.0f, -0.01f}) {
        bLinearConcentrations = 1;
        GenerateSyntheticScanSet(pWindow.get(), 0, dr, 50000.0f, -1.0f, 0.0f, 300.0f, 0.0f, 3,
                                 PathOf("other/x.ra0"));
        EXPECT_EQ(bLinearConcentrations, 0);
        EXPECT_EQ(szDataDirectory, PathOf("other/"));
        EXPECT_EQ(nScans, 2);
    }
    Writable(fMeniscus) = 7.3f;
    Generate(0.001f, -1.0f, 0.0f, 3);
    EXPECT_EQ(nScans, 2);
    EXPECT_FALSE(fs::exists(PathOf("syn/00003.ra0")));
}

TEST_F(SyntheticScanSetTest, AFirstTimeAndTimesFromW2tSetTheScanTimes) {
    bTimesFromW2t = 1;
    bRampRotorSpeed = 0;
    GenerateSyntheticScanSet(pWindow.get(), 0, 0.01f, 50000.0f, 200.0f, 0.0f, 300.0f, 260.0f, 2,
                             PathOf("syn/x.ra0"));
    ASSERT_EQ(nScans, 2);
    // Times 260 and 560 s after the ramp of 250 s, then taken from w^2t: the ramp counts a third.
    EXPECT_NEAR(pScanHeaders[2].dRecordedTime, 810.0, 1e-9);
    EXPECT_NEAR(pScanHeaders[2].dTime, 560.0 + 250.0 / 3.0, 1e-3);
    EXPECT_EQ(bTimesFromW2t, 1); // restored after the simulation
    EXPECT_EQ(bRampRotorSpeed, 0);
}

// The zone model asks whether the band is inverted: the scans start from the lamella of 0.1 cm at the
// meniscus, or from its inverse, the buffer lamella over the sample. After 300 s the band's middle holds
// the loading thinned by radial dilution, exp(-2 s w^2 t), and 7.0 cm nothing; the inverse the other way
// round. Other models ask nothing.
TEST_F(SyntheticScanSetTest, ZoneModelStartsFromTheBandOrItsInverse) {
    bModelZoneCentrifugation = 1;
    bSpeciesByMolarMass = 1; // 65 kDa
    Writable(fLamellaWidth) = 0.1f;
    PackParameterVector();
    const double sw2t = 4.31e-13 * Omega2() * 300.0;
    const double middle = 5.95 * std::exp(sw2t), plateau = std::exp(-2 * sw2t);
    const struct {
        int nAnswer;
        double dMiddle, dFar;
    } cases[] = {{kIdNo, plateau, 0.0}, {kIdYes, 0.0, plateau}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nAnswer == kIdYes ? "inverted" : "band");
        TScript::AnswerBox("", "invert band initial distribution?", c.nAnswer);
        Generate(0.002f, -1.0f, 0.0f, 2);
        EXPECT_EQ(TScript::PendingAnswers(), 0);
        ASSERT_EQ(nScans, 2);
        auto at = [](double r) {
            int k = 1;
            while (k < pnScanPoints[1] && ppfRadius[1][k] < r)
                ++k;
            return double(ppfSignal[1][k]);
        };
        EXPECT_NEAR(at(middle), c.dMiddle, 0.03);
        EXPECT_NEAR(at(7.0), c.dFar, 0.005);
    }
    bModelZoneCentrifugation = 0;
    Generate(0.01f, -1.0f, 0.0f, 2);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(SyntheticScanSetTest, ContinuousModelSimulatesFromTheDistributionFile) {
    bModelDiscreteSpecies = 0;
    bModelContinuous = bModelCofS = 1;
    Writable(pfMorD)[1] = 1.0f; // the c(s) grid: 1 to 10 S in 20 points
    Writable(pfS)[1] = 10.0f;
    Writable(pfConcentration)[1] = 20.0f;
    Writable(pfMorD)[2] = 0.68f; // P of the regularization
    Writable(pfMorD)[3] = 0.73f; // vbar
    Writable(pfConcentration)[3] = 1.2f; // f/f0
    Writable(pfS)[3] = 1.0f;             // buffer density, g/ml
    Writable(pfConcentration)[4] = 0.01002f; // buffer viscosity, poise (water)
    PackParameterVector();
    const std::string distribution = szDistribDatPath;
    fs::remove(distribution);
    // Without the file: nothing simulated, no scan file, no set.
    TScript::AnswerBox("ATTENTION", "put synthetic distribution in " + distribution, kIdOk);
    TScript::AnswerBox("ATTENTION", "is synthetic distribution normalized?", kIdNo);
    TScript::AnswerBox("Error", "could not open " + distribution, kIdOk); // the reader's own box
    TScript::AnswerBox("ERROR", "could not read " + distribution, kIdOk);
    Generate(0.01f, -1.0f, 0.01f, 3);
    EXPECT_EQ(TScript::PendingAnswers(), 0) << TScript::TranscriptText();
    EXPECT_EQ(nScans, 0);
    EXPECT_FALSE(fs::exists(PathOf("syn/00001.ra0")));

    // With it: the run computes the fit; its switches are restored and the scans written. The file holds
    // c(s) on 1 to 3 S every 0.5 S with the sum 2 and the area 1. Taken as it is ("No"), c_j is the
    // loading of grid point j; normalized ("Yes"), a density whose area is the loading, so the loader
    // divides it by sum/area = 2. The plateau of scan 1 at 7.0 cm is the sum of the loadings, each thinned
    // by radial dilution exp(-2 s w^2 t).
    fs::create_directories(fs::path(distribution).parent_path());
    std::FILE* f = std::fopen(distribution.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("1 0\n1.5 0.5\n2 1\n2.5 0.5\n3 0\n", f);
    std::fclose(f);
    const double s[] = {1, 1.5, 2, 2.5, 3}, c[] = {0, 0.5, 1, 0.5, 0};
    double plateau = 0;
    for (int j = 0; j < 5; ++j)
        plateau += c[j] * std::exp(-2 * s[j] * 1e-13 * Omega2() * 300);
    const struct {
        int nAnswer;
        double dScale;
    } cases[] = {{kIdNo, 1.0}, {kIdYes, 0.5}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.nAnswer == kIdYes ? "normalized" : "as it is");
        TScript::AnswerBox("ATTENTION", "put synthetic distribution in", kIdOk);
        TScript::AnswerBox("ATTENTION", "is synthetic distribution normalized?", k.nAnswer);
        Generate(0.01f, -1.0f, 0.0f, 3);
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
        EXPECT_EQ(bSimulateFromDistribution, 0);
        EXPECT_EQ(bAbsorbanceData, 1);
        ASSERT_EQ(nScans, 3);
        EXPECT_TRUE(fs::exists(PathOf("syn/00003.ra0")));
        int p = 1;
        while (p < pnScanPoints[1] && ppfRadius[1][p] < 7.0f)
            ++p;
        EXPECT_NEAR(ppfSignal[1][p], k.dScale * plateau, 5e-4 * plateau);
    }
}

} // namespace

namespace {

// The plateau of one species behind its boundary thins by radial dilution, exp(-2 s w^2 t).
TEST_F(SyntheticScanSetTest, ThePlateauFollowsRadialDilution) {
    bSpeciesByMolarMass = 0;
    Writable(pfMorD)[1] = 5.986f; // D of 4.31 S and 65 kDa, 1e-7 cm^2/s
    PackParameterVector();
    Generate(0.001f, -1.0f, 0.0f, 3);
    ASSERT_EQ(nScans, 3);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    const double expected[] = {0.99294, 0.98592, 0.97896};
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        int k = 1;
        while (k < pnScanPoints[i] && ppfRadius[i][k] < 6.8f)
            ++k;
        EXPECT_NEAR(ppfSignal[i][k], expected[i - 1], 1e-3);
        EXPECT_NEAR(std::exp(-2.0 * 4.31e-13 * Omega2() * 300.0 * i), expected[i - 1], 1e-5);
    }
}

} // namespace
