// libFuzzer entry point: any bytes given as the best-parameter backup file ("~tmppars") or as an experiment
// (xp) file are read or refused through the functions their commands call, never crash. The folder "xpscans"
// holds two scans for the experiment files to name.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fitting/commands/best_params_file.h"
#include "data/commands/xp_file.h"
#include "data/scan_set.h"
#include "tests/app/fuzz_window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TXLAWindow* window = FuzzMainWindow();
    static const bool scans = [] {
        std::filesystem::create_directory("xpscans");
        FuzzWriteScan("xpscans/00001.RA1", 3600, 40000);
        FuzzWriteScan("xpscans/00002.RA1", 7200, 40000);
        return true;
    }();
    (void)scans;
    const std::string path = FuzzInputFile(data, size);
    ReloadTmpBestParams(window, path);
    ReadXpFile(window, path.c_str());
    FreeScanSet();
    return 0;
}
