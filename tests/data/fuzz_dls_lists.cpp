// libFuzzer entry point: any bytes given as the list chosen alone in "Load Light Scattering Data". The list
// may name the folder "dls" with two sound measurements, one of fewer lag times and a folder named like a
// measurement. The load takes a set whose measurements share their lag-time range, or refuses; it never
// crashes, and a refusal leaves the set before.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/scan_set.h"
#include "resources/command_ids.h"
#include "tests/app/fuzz_window.h"

namespace {

void WriteMeasurement(const std::string& path, int rows) {
    std::ofstream out(path);
    out << "fuzz\nA 20 10 1000 1.333 0.01002 90 6.328e-07\n";
    for (int k = 0; k < rows; ++k) {
        char line[80];
        std::snprintf(line, sizeof line, "   %1.5e  %1.5e \n", std::pow(10.0, -6.0 + 0.5 * k), std::exp(-0.3 * k));
        out << line;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TXLAWindow* window = FuzzMainWindow();
    static const bool files = [] {
        std::filesystem::create_directories("dls/sub.dlsdat");
        WriteMeasurement("dls/a.dlsdat", 8);
        WriteMeasurement("dls/b.dlsdat", 8);
        WriteMeasurement("dls/short.dlsdat", 5);
        return true;
    }();
    (void)files;
    FuzzForgetAnswers();
    std::filesystem::create_directories("lists");
    const std::string list = FuzzInputFile(data, size, "lists/list.dlsdat");
    const int before = nScans;
    TScript::AnswerOpenFiles({std::filesystem::absolute(list).string()});
    window->Find(CM_LOAD_DLS_DATA);
    if (nScans != before) // a set was taken: every measurement spans the first one's lag times
        for (int i = 1; i <= nScans; ++i)
            if (pnScanPoints[i] < 1 || std::fabs(ppfRadius[i][1] - ppfRadius[1][1]) > 1e-3f ||
                std::fabs(ppfRadius[i][pnScanPoints[i]] - ppfRadius[1][pnScanPoints[1]]) > 1e-3f)
                __builtin_trap();
    FreeScanSet();
    return 0;
}
