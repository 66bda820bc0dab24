// libFuzzer entry point: any bytes given as a list file are read into a file list or refused, never crash;
// the list made has at most kMaxScans paths.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/file_list.h"
#include "data/scan_set.h"
#include "tests/support/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzScriptedMode();
    SetFileList({});
    if (!ReadListFile(nullptr, FuzzInputFile(data, size))) return 0;
    const std::vector<std::string> paths = FileListPaths();
    if (int(paths.size()) > kMaxScans || int(paths.size()) != nFileListCount) __builtin_trap();
    return 0;
}
