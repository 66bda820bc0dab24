// libFuzzer entry point: any bytes given to the scan-file reader are read or refused, never crash.
#include <cstddef>
#include <cstdint>

#include "data/scan_file.h"
#include "numerics/nrutil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScanHeader header{};
    int n = 0;
    float *r = nullptr, *y = nullptr, *t = nullptr;
    const char* text = reinterpret_cast<const char*>(data);
    if (ReadScanText(text, size, &header, &n, &r, &y, &t, nullptr, size % 2 ? 0.001f : 0.f)) {
        free_vector(r, 1, n);
        free_vector(y, 1, n);
        free_vector(t, 1, n);
    }
    return 0;
}
