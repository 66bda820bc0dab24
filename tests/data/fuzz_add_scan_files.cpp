// libFuzzer entry point: any bytes given as a scan file to Add More Files, beside a valid scan, onto two
// loaded scans: the file is added or refused, never crashes, and never costs the scans loaded before or the
// valid file of the same call.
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
    FuzzWriteScan("add/00001.RA1", 1000, 40000);
    FuzzWriteScan("add/00002.RA1", 2000, 40000);
    FuzzWriteScan("add/00004.RA1", 4000, 40000);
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
