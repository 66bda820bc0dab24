// libFuzzer entry point: any bytes given to the wave reader are read or refused at once, never crash or hang.
#include <cstddef>
#include <cstdint>

#include "platform/wave_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CWave w;
    if (ParseWave(data, size, w) && (w.data.empty() || w.nChannels < 1 || (w.nBits != 8 && w.nBits != 16)))
        __builtin_trap(); // a file taken must be playable
    return 0;
}
