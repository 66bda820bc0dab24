// libFuzzer entry point: any bytes as the header line of the third scan of a velocity set (type letter, cell,
// temperature, rotor speed, time, w^2t, wavelength, replicates), loaded by Load New Files beside two sound
// scans and added by Add More Files, then handed to what computes from the header numbers: the times rebuilt
// from the file time stamps, the speed-step profile built from the scans and the low-speed phase of a scan,
// and a Run of one sedimenting species on the set. The scan is loaded or named and refused; nothing crashes,
// reads undefined values or steps without end (the Run's stepping polls for a stop at a bounded interval; the
// key hook reports one after a bounded number of polls).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/store_access.h"
#include "app/run_fit.h"
#include "data/commands/add_scan_files.h"
#include "data/commands/scan_set_loader.h"
#include "data/file_list.h"
#include "data/scan_set.h"
#include "data/scan_time_stamps.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "lamm/lamm_threads.h"
#include "numerics/polling.h"
#include "planning/rotor_speed_profile.h"
#include "planning/speed_profile_at_load.h"
#include "tests/app/fuzz_window.h"

namespace {

constexpr int kRpm = 40000;
constexpr double kOmega2 = 40000.0 * 40000.0 * 0.10471975511965977 * 0.10471975511965977; // (rad/s)^2

// A sound scan at time t (s) of a run at kRpm from its start.
void WriteSoundScan(const std::string& path, int seconds) {
    std::ofstream file(path);
    char line[120];
    std::snprintf(line, sizeof line, "fuzz\nR 1 20.0 %d %d %.4e 280 1\n", kRpm, seconds, seconds * kOmega2);
    file << line;
    for (int k = 0; k < 20; ++k) {
        std::snprintf(line, sizeof line, "   %.4f   %.5E    1.00000E-002\n", 6.0 + 0.05 * k, 0.05 * k);
        file << line;
    }
}

// The scan whose header line is the input (up to its first line break).
void WriteFuzzedScan(const std::string& path, const uint8_t* data, size_t size) {
    std::string header(reinterpret_cast<const char*>(data), size);
    header = header.substr(0, header.find_first_of("\r\n"));
    std::ofstream file(path, std::ios::binary);
    file << "fuzz\n" << header << "\n";
    for (int k = 0; k < 20; ++k) {
        char line[80];
        std::snprintf(line, sizeof line, "   %.4f   %.5E    1.00000E-002\n", 6.0 + 0.05 * k, 0.05 * k);
        file << line;
    }
}

long gPolls = 0;
bool StopAfterManyPolls() {
    return ++gPolls > 2000;
}

// What computes from the loaded headers.
void UseHeaders(TXLAWindow* window) {
    if (nScans < 1) return;
    RestoreTimesFromFileStamps(1);
    BuildSpeedStepsFromScans(280.f, 100.f);
    LowSpeedPhaseDuration(3000.f, 280.f, pScanHeaders[nScans]);
    ResetModelFlagState();
    bModelDiscreteSpecies = 1;
    nLammThreads = 1;
    gPolls = 0;
    const KeyPollHook before = SetKeyPollHook(&StopAfterManyPolls);
    RunCurrentModel(window);
    SetKeyPollHook(before);
    bAbort = false;
    FuzzForgetAnswers();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    TXLAWindow* window = FuzzMainWindow();
    fs::remove_all("headers");
    fs::create_directory("headers");
    WriteSoundScan("headers/00001.RA1", 1000);
    WriteSoundScan("headers/00002.RA1", 2000);
    WriteSoundScan("headers/00004.RA1", 4000);
    WriteFuzzedScan("headers/00003.RA1", data, size);
    const std::string folder = fs::absolute("headers").string();

    // Load New Files: the whole set, or the set refused with the scan named
    LoadAllData(window, ScanSelection{folder, {"00001.RA1", "00002.RA1", "00003.RA1"}});
    if (nScans != 0 && nScans != 3) __builtin_trap();
    UseHeaders(window);
    FreeScanSet();

    // Add More Files: the sound scan is added whatever the fuzzed one holds
    LoadAllData(window, ScanSelection{folder, {"00001.RA1", "00002.RA1"}});
    if (nScans != 2) __builtin_trap();
    AddScanFiles(window, ScanSelection{folder, {"00003.RA1", "00004.RA1"}});
    if (nScans != 3 && nScans != 4) __builtin_trap();
    if (std::string(ppszScanFileNames[nScans]) != "00004.RA1") __builtin_trap();
    UseHeaders(window);
    FuzzForgetAnswers();
    FreeScanSet();
    delete pRotorSpeedProfile;
    pRotorSpeedProfile = nullptr;
    bSpeedProfileActive = 0;
    Writable(fMeniscus) = Writable(fBottom) = fFitLeftLim = fFitRightLim = 0.f;
    return 0;
}
