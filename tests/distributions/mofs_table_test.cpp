// The M(s) table: interpolation and extrapolation against hand-computed values, the conversion to s20,w
// with the relative viscosity, and the refusal of missing or too short tables.
#include <cstdio>
#include <filesystem>
#include <string>

#include "distributions/distribution_grid.h"
#include "distributions/distribution_plot.h"
#include "distributions/mofs_table.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/hydro/solvent.h"
#include "numerics/services/paths.h"
#include "numerics/services/services.h"
#include "platform/script_gtest.h"
#include "tests/support/store_access.h"

namespace {

class MofSTableTest : public TScriptedTest {
  protected:
    void SetUp() override {
        TScriptedTest::SetUp();
        InstallUserInterfaceServices();
        path = (std::filesystem::current_path() / "mofs_table_test_mofs.dat").string();
        savedPath = szMofsPath;
        szMofsPath = path;
        Writable(fVbar) = 0.73f;
        Writable(fBufferDensity) = 0.99823f;
        Writable(fVbarRho) = fVbar * fBufferDensity;
        Writable(fBufferViscosity) = 1.0f;
    }
    void TearDown() override {
        FreeMofSTable();
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        szMofsPath = savedPath;
        Writable(fBufferViscosity) = 1.0f;
        Writable(fBufferDensity) = 1.0f;
        Writable(fVbarRho) = fVbar;
        TScriptedTest::TearDown();
    }
    void Write(const char* text) {
        std::FILE* f = std::fopen(path.c_str(), "w");
        std::fputs(text, f);
        std::fclose(f);
    }
    std::string path, savedPath;
};

TEST_F(MofSTableTest, InterpolatesAndExtrapolatesTheTableInS20w) {
    EXPECT_EQ(MofSFromTable(5.0, 20), 1.0) << "no table";
    Write("2.0 20\n4.0 60\n6.0 110\n");
    ASSERT_TRUE(LoadMofSTable());
    EXPECT_EQ(nMofSTableRows, 3);
    struct Case {
        double s, M;
    };
    // In water at 20 C s20,w = s: from (0, 0) to the first row, between rows, the last row, beyond it on the
    // line through the last two rows.
    for (const Case& c : {Case{1.0, 10000}, Case{5.0, 85000}, Case{6.0, 110000}, Case{7.0, 135000}, Case{3.0, 40000}})
        EXPECT_NEAR(MofSFromTable(c.s, 20), c.M, 1e-6 * c.M) << c.s;
    // A buffer 1.2 times as viscous: 5.0 S is 6.0 S in water.
    Writable(fBufferViscosity) = 1.2f;
    EXPECT_NEAR(MofSFromTable(5.0, 20), 110000, 1.0);
    Writable(fBufferViscosity) = 1.0f;
    // A denser buffer lowers s: s20,w = s (1 - vbar rho_w20) / (1 - vbar rho).
    Writable(fBufferDensity) = 1.05f;
    Writable(fVbarRho) = fVbar * fBufferDensity;
    const double s20 = 5.0 * (1 - 0.73 * double(fWaterDensity20)) / (1 - double(fVbarRho));
    EXPECT_NEAR(MofSFromTable(5.0, 20), (60 + (s20 - 4) * 25) * 1000, 1.0);
    FreeMofSTable();
    EXPECT_EQ(bMofSTableLoaded, 0);
    EXPECT_EQ(MofSFromTable(5.0, 20), 1.0);
}

TEST_F(MofSTableTest, ASegmentOfEqualSGivesOne) {
    Writable(fBufferDensity) = 0.99823f;
    Writable(fVbarRho) = fVbar * fBufferDensity;
    Write("2.0 20\n4.0 60\n4.0 70\n");
    ASSERT_TRUE(LoadMofSTable());
    EXPECT_EQ(MofSFromTable(5.0, 20), 1.0) << "the extrapolation through two rows of equal s";
}

TEST_F(MofSTableTest, MissingOrTooShortTablesAreRefused) {
    TScript::AnswerBox("Error", "\n\aAttention: could not open " + path, kIdOk);
    EXPECT_FALSE(LoadMofSTable());
    EXPECT_EQ(bMofSTableLoaded, 0);
    Write("2.0 20\n");
    TScript::AnswerBox("Error", "\n\aAttention: could not read from " + path, kIdOk);
    EXPECT_FALSE(LoadMofSTable()) << "one row cannot be extrapolated";
    EXPECT_EQ(MofSFromTable(5.0, 20), 1.0);
    // The grid set-up and the display reach the table through their hooks.
    InstallMofSTable();
    EXPECT_EQ(DistributionGridServices.pfnLoadMofSTable, &LoadMofSTable);
    EXPECT_EQ(DistributionDisplay.pfnMofSFromTable, &MofSFromTable);
    EXPECT_EQ(DistributionDisplay.pfnFreeMofSTable, &FreeMofSTable);
    DistributionGridServices = {};
    DistributionDisplay = {};
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

} // namespace
