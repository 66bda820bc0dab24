// libFuzzer entry point: any bytes given as the pointer file "integratrangefile.txt" are read as the option
// "use integration ranges from file" reads them, never crash. Its first line names the range file; when that
// is a plain file name, the rest of the input is written there, so that the range file is fuzzed with it.
// Ranges taken are finite and named after the pointer's first line; a pointer naming no usable range file is
// refused with a box naming that path.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "distributions/distribution_integration.h"
#include "numerics/error_box.h"
#include "numerics/services/paths.h"
#include "tests/support/fuzz_input.h"

namespace {

void Silent(const char*, int) {}

// A name of the working folder the input may write: no folder, nothing above, not the pointer itself.
bool PlainName(const std::string& name) {
    return !name.empty() && name.find_first_of("/\\") == std::string::npos && name != "." && name != ".." &&
           name != "integratrangefile.txt" && name.find('\0') == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetErrorBoxHandler(&Silent);
    FuzzScriptedMode();
    szProgramFolder.clear(); // the pointer file in the working folder
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t lineEnd = input.find('\n');
    std::string named = input.substr(0, lineEnd);
    while (!named.empty() && named.back() == '\r')
        named.pop_back();
    std::error_code ec;
    if (PlainName(named) && !std::filesystem::is_directory(named, ec)) {
        std::ofstream(named, std::ios::binary | std::ios::trunc)
            << (lineEnd == std::string::npos ? std::string() : input.substr(lineEnd + 1));
    } else if (!named.empty() && (named.front() == '/' || named.find("..") != std::string::npos)) {
        return 0; // a path outside the working folder is no input of this program
    }
    FuzzInputFile(data, size, "integratrangefile.txt");

    if (LoadIntegrationRanges()) {
        if (nIntegrationRanges < 1 || !ppfIntegrationRanges || szIntegrationRangeFile != named) __builtin_trap();
        for (int i = 1; i <= nIntegrationRanges; ++i)
            if (!std::isfinite(ppfIntegrationRanges[i][1]) || !std::isfinite(ppfIntegrationRanges[i][2]))
                __builtin_trap();
    } else {
        bool named_in_box = false;
        for (const TScriptRecord& r : TScript::Records("box"))
            named_in_box = named_in_box || r.sText == "could not load distribution ranges from file " + named;
        if (!named_in_box) __builtin_trap();
    }
    FreeIntegrationRanges();
    if (PlainName(named)) std::filesystem::remove(named, ec);
    return 0;
}
