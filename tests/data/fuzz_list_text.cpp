// libFuzzer entry point: any text chosen as a list file by Load New Files is parsed into a selection and a
// stride, never crashes, and gives a stride of at least 1 and lines without line breaks.
#include <cstddef>
#include <cstdint>
#include <string>

#include "data/file_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScanSelection selection;
    int stride = 0;
    ParseListText(std::string(reinterpret_cast<const char*>(data), size), selection, stride);
    if (stride < 1) __builtin_trap();
    if (selection.sFolder.find('\n') != std::string::npos) __builtin_trap();
    for (const std::string& name : selection.vNames)
        if (name.empty() || name.find('\n') != std::string::npos) __builtin_trap();
    if (NamesByStride(selection.vNames, stride).size() > selection.vNames.size()) __builtin_trap();
    return 0;
}
