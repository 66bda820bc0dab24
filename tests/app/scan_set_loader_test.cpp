// The loaders of the scan set on the main window: LoadAllData, LoadFileListData and ReloadScanSet, with the
// refusals and defaults of a load, and the 27 real instrument scans of the project's test data (copied into a
// scratch folder, since a load writes files beside the data).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/pending/load_services.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "app_fixture.h"
#include "data/cell_limits.h"
#include "data/commands/scan_set_loader.h"
#include "data/file_list.h"
#include "data/radial_grid.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "lamm/lamm_settings.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "numerics/services/sounds.h"
#include "planning/rotor_speed_profile.h"
#include "planning/speed_profile_at_load.h"

namespace fs = std::filesystem;

namespace {

const std::string kRealScans = std::string(TOLVEX_TESTDATA_DIR) + "/scans/UltraAnalysis2/";

// A scan file: type letter, temperature, speed, time, w^2t, wavelength; radii r0, r0 + dr, ... with signal.
[[maybe_unused]] std::string ScanText(char type, float temperature, float rpm, double time, double w2t, float wavelength, float r0,
                     float dr, int n, float signal = 0.5f) {
    char line[200];
    std::snprintf(line, sizeof line, "test scan\n%c 1 %.1f %.0f %.0f %.4e %.0f 1\n", type, temperature, rpm, time,
                  w2t, wavelength);
    std::string text = line;
    for (int k = 0; k < n; ++k) {
        std::snprintf(line, sizeof line, "%.4f %.5f 0.001\n", r0 + k * dr, signal + 0.001f * k);
        text += line;
    }
    return text;
}

void ResetScanSetState() {
    FreeScanSet();
    FreeFileList();
    delete pRotorSpeedProfile;
    pRotorSpeedProfile = nullptr;
    bSpeedProfileActive = 0;
    fMeniscus = fBottom = 0.f;
    fFitLeftLim = fFitRightLim = 0.f;
    bEquilibriumData = 0;
    bMixedDataTypes = 0;
    bUseListFileFolder = 0;
    bOldFileNameConvention = 0;
    nListLinesPerEntry = 1;
    bIntensityData = bAbsorbanceData = bInterferenceData = bFluorescenceData = 0;
    szDataDirectory.clear();
}

} // namespace

class ScanSetLoaderTest : public TProgramFolderTest {
  protected:
    void SetUp() override {
        TProgramFolderTest::SetUp();
        InstallUserInterfaceServices();
        SetupProgramPaths();
        WriteText("tolvexparams.ini", "1\n0.0010\n0\n0\n0\n0\n0\n1\n1\n1\n0\n2\n1\n1\n2\n1.0\n0\n99\n99\n0\n");
        pWindow = std::make_unique<TXLAWindow>(nullptr, kMainWindowTitle);
        ForgetSoundVariants();
        ResetScanSetState();
        bCheckTimeStamps = false;
        fRadialResolution = 0.001f;
        TScript::ClearTranscript();
    }
    void TearDown() override {
        ResetScanSetState();
        pWindow.reset();
        TProgramFolderTest::TearDown();
    }

    // A scratch data folder (with its trailing '/') holding the given real scans.
    std::string CopyRealScans(const std::vector<std::string>& names, const std::string& sub = "scans") {
        std::string folder = sFolder + sub + "/";
        fs::create_directories(folder);
        for (const std::string& name : names)
            fs::copy_file(kRealScans + name, folder + name, fs::copy_options::overwrite_existing);
        return folder;
    }
    static std::vector<std::string> RealNames(int first = 1, int last = 27, int stride = 1) {
        std::vector<std::string> names;
        for (int k = first; k <= last; k += stride) {
            char name[16];
            std::snprintf(name, sizeof name, "%05d.RA4", k);
            names.push_back(name);
        }
        return names;
    }
    std::string WriteScan(const std::string& folder, const std::string& name, const std::string& text) {
        fs::create_directories(folder);
        std::ofstream(folder + name, std::ios::binary) << text;
        return folder + name;
    }
    std::vector<TScriptRecord> Boxes() { return TScript::Records("box"); }

    std::unique_ptr<TXLAWindow> pWindow;
};

// The 27 real scans: file order is time order, spike removal, meniscus and bottom of scan 1, limits after
// the clamps, the common grid and the one box of variable-speed data of mixed wavelengths.
TEST_F(ScanSetLoaderTest, RealScansLoadWithTheirGridAndLimits) {
    std::string folder = CopyRealScans(RealNames());
    TScript::AnswerBox("LOAD ERROR", "detecting approach to equilibrium data without speedsteps file", kIdOk);
    LoadAllData(pWindow.get(), ScanSelection{folder, RealNames()});

    ASSERT_EQ(nScans, 27) << TScript::TranscriptText();
    for (int k = 1; k <= 27; ++k)
        EXPECT_EQ(pnScanOrder[k], k);
    EXPECT_EQ(pnScanPoints[1], 556);
    EXPECT_EQ(pnScanPoints[4], 505);
    EXPECT_EQ(pnScanPoints[27], 629);
    EXPECT_FLOAT_EQ(fMeniscus, 5.805f);
    EXPECT_FLOAT_EQ(fBottom, 7.300f);
    EXPECT_NEAR(fFitLeftLim, 5.815f, 1e-5);
    EXPECT_NEAR(fFitRightLim, 7.150f, 1e-5);
    EXPECT_EQ(nGridPoints, 1497);
    EXPECT_NEAR(pfGridRadius[1], 5.8057f, 1e-4);
    EXPECT_NEAR(pfGridRadius[nGridPoints], 7.3017f, 1e-4);
    EXPECT_NEAR(pfGridRadius[2] - pfGridRadius[1], 0.001f, 1e-5);
    EXPECT_EQ(iGridFitFirst, 11);
    EXPECT_EQ(iGridFitLast, 1345);
    ASSERT_EQ(Boxes().size(), 1u) << TScript::TranscriptText();
    EXPECT_EQ(szDataDirectory, folder);
    EXPECT_EQ(szDataExt, ".RA4");
    EXPECT_EQ(pRotorSpeedProfile, nullptr);
}
