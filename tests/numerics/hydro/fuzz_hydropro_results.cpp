// libFuzzer entry point: any bytes given as the results file of a HydroPro run (<structure>.res) are turned
// into the text of the results box, never crash: every error line ("***" to its line end, at most 999
// characters) is listed under "Error Messages:", the line of "Sedimentation coefficient:" is shown when there
// is one, and the closing remarks end the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "numerics/hydro/hydropro_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string results(reinterpret_cast<const char*>(data), size);
    const std::string text = HydroProResultsText(results);
    const std::string reference = kHydroProReference;
    if (text.size() < reference.size() || text.compare(text.size() - reference.size(), reference.size(), reference) != 0)
        __builtin_trap();
    const size_t error = results.find("***");
    if ((error != std::string::npos) != (text.rfind("Error Messages:\n", 0) == 0)) __builtin_trap();
    if (error != std::string::npos) {
        const size_t end = results.find_first_of("\r\n", error);
        const std::string first = results.substr(error, std::min<size_t>((end == std::string::npos ? results.size() : end) - error, 999));
        if (text.find(first) == std::string::npos) __builtin_trap();
    }
    const size_t s = results.find("Sedimentation coefficient:");
    if (s != std::string::npos && text.find("Sedimentation coefficient:") == std::string::npos) __builtin_trap();
    return 0;
}
