// libFuzzer entry point: any bytes given as a scan file to Add More Files, beside a valid scan, onto two
// loaded scans: the file is added or refused, never crashes, and never costs the scans loaded before or the
// valid file of the same call. The valid scans are of one run at 40000 rpm from rest (w^2t = omega^2 t), so
// that a fuzzed scan contradicting them is the one whose header no such run has.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "data/commands/add_scan_files.h"
#include "data/commands/scan_set_loader.h"
#include "data/file_list.h"
#include "data/scan_set.h"
#include "tests/app/fuzz_window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    TXLAWindow* window = FuzzMainWindow();
    fs::remove_all("add");
    fs::create_directory("add");
    constexpr double kOmega2 = 17545963.38; // (40000 pi / 30)^2
    FuzzWriteScan("add/00001.RA1", 1000, 40000, 1000 * kOmega2);
    FuzzWriteScan("add/00002.RA1", 2000, 40000, 2000 * kOmega2);
    FuzzWriteScan("add/00004.RA1", 4000, 40000, 4000 * kOmega2);
    FuzzInputFile(data, size, "add/00003.RA1");
    const std::string folder = fs::absolute("add").string();
    LoadAllData(window, ScanSelection{folder, {"00001.RA1", "00002.RA1"}});
    if (nScans != 2) __builtin_trap();
    AddScanFiles(window, ScanSelection{folder, {"00003.RA1", "00004.RA1"}});
    if (nScans != 3 && nScans != 4) __builtin_trap();
    if (std::string(ppszScanFileNames[1]) != "00001.RA1" ||
        std::string(ppszScanFileNames[nScans]) != "00004.RA1")
        __builtin_trap();
    for (int i = 1; i <= nScans; ++i)
        if (pnScanPoints[i] < 1) __builtin_trap();
    FuzzForgetAnswers();
    FreeScanSet();
    return 0;
}
