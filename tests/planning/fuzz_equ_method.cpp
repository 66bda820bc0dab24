// libFuzzer entry point: any bytes given to the method reader are read or refused, never crash. The first
// byte is the scan cycle time in s. Steps it accepts are valid and are written as a method again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "numerics/error_box.h"
#include "planning/rotor_speed_profile.h"

namespace {

void Silent(const char*, int) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetErrorBoxHandler(&Silent);
    if (size < 1) return 0;
    const float cycle = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    CRotorSpeedProfile p;
    if (!p.SetStepsFromEQURows(ParseEQUMethodText(text), cycle, "fuzz")) {
        if (p.nSteps != 0) __builtin_trap();
        return 0;
    }
    if (!SpeedStepsAreValid(p.nSteps, p.pfStartTime, p.pfRpm, p.pfAcceleration)) __builtin_trap();
    std::string method, rows;
    if (p.EQUMethodText(cycle, 20, 1, 5, method, rows) && method.find('-') != std::string::npos)
        __builtin_trap();
    return 0;
}
