// libFuzzer entry point: any bytes given as a scan file to the commands that read one are read or refused,
// never crash: Load New Files (the scan set), and with that set loaded the blank scan, the initial profile and
// the equilibrium file whose TI noise is subtracted; the fluorescence sort of a folder holding it; as the
// speed-step file beside two scans at two speeds, the speed profile that Load New Files reads with them; and,
// as the third numbered scan of a series in the approach-to-equilibrium test, the file that the test's
// realtime update finds, loads and compares.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "equilibrium/commands/equilibrium_modes.h"
#include "data/commands/fit_files.h"
#include "data/raw_data_transforms.h"
#include "data/commands/scan_set_loader.h"
#include "data/file_list.h"
#include "data/fluorescence_sort.h"
#include "data/initial_profile.h"
#include "data/scan_set.h"
#include "tests/app/fuzz_window.h"

namespace {

// Command 645 on two scans of one cell at one speed, every question answered as a user who accepts the
// limits and starts the realtime update; the input, as 00003.RA1 beside them, is what the update loads.
void TestApproachWithNewFile(TXLAWindow* window, const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    fs::remove_all("eq");
    fs::create_directory("eq");
    FuzzWriteScan("eq/00001.RA1", 3600, 20000);
    FuzzWriteScan("eq/00002.RA1", 7200, 20000);
    LoadAllData(window, ScanSelection{fs::absolute("eq").string(), {"00001.RA1", "00002.RA1"}});
    FuzzForgetAnswers();
    if (nScans != 2) __builtin_trap();
    FuzzInputFile(data, size, "eq/00003.RA1");
    TScript::AnswerBox("EQ TEST", "accept radial limits", kIdYes);
    TScript::AnswerBox("EQ TEST", "save approach to equilibrium data?", kIdNo);
    TScript::AnswerBox("EQ TEST", "realtime update?", kIdYes);
    TScript::AnswerBox("EQ TEST", "keep going automatically", kIdYes);
    TScript::AnswerBox("EQ TEST", "load data from all cells?", kIdNo);
    window->CmTestEquilibriumApproach();
    window->CmStopRealtimeUpdate();
    LeaveEquilibriumTestMode(window);
    FuzzForgetAnswers();
    FreeScanSet();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    TXLAWindow* window = FuzzMainWindow();
    fs::remove_all("scans");
    fs::create_directory("scans");
    const std::string scan = FuzzInputFile(data, size, "scans/00001.RA1");
    const std::string folder = fs::absolute("scans").string();
    LoadAllData(window, ScanSelection{folder, {"00001.RA1"}});
    if (nScans > 0) {
        SubtractBlankScan(scan);
        LoadInitialProfile(window, scan, false);
        SubtractTINoiseFromEqFile(window, scan, "scans/noise-subtracted.RA1");
        FreeInitialProfile();
        FreeScanSet();
    }

    fs::remove_all("fluorescence");
    fs::create_directory("fluorescence");
    const std::string fluorescence = FuzzInputFile(data, size, "fluorescence/A00001.FI1");
    FolderSortOptions options;
    options.bMakeLists = true;
    options.tMax = 1e9f;
    SortFolderFluorescenceData(fs::absolute(fluorescence).string(), options);

    fs::remove_all("steps");
    fs::create_directory("steps");
    FuzzWriteScan("steps/00001.RA1", 3600, 20000);
    FuzzWriteScan("steps/00002.RA1", 7200, 40000);
    FuzzInputFile(data, size, "steps/speedsteps.txt");
    LoadAllData(window, ScanSelection{fs::absolute("steps").string(), {"00001.RA1", "00002.RA1"}});
    FreeScanSet();

    TestApproachWithNewFile(window, data, size);
    return 0;
}
