// libFuzzer entry point: any bytes given to the speed-step reader are read or refused, never crash. Steps it
// accepts are valid, have their ramps fixed, are checked against scans beside them, and become a method
// whose text holds no negative number (no duration overflows its hours) and reads back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/error_box.h"
#include "numerics/scan_header.h"
#include "planning/rotor_speed_profile.h"

namespace {

void Silent(const char*, int) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetErrorBoxHandler(&Silent);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CRotorSpeedProfile p;
    // a folder that does not exist: the fixed steps are never written
    if (!p.ReadSpeedStepsText(text, "/nonexistent-fuzz-folder/speedsteps.txt")) {
        if (p.nSteps != 0) __builtin_trap();
        return 0;
    }
    if (!SpeedStepsAreValid(p.nSteps, p.pfStartTime, p.pfRpm, p.pfAcceleration)) __builtin_trap();
    p.FixSpeedSteps(1);
    // Scans beside the file, as the loaders check them: every step's speed, before, on and after its ramp.
    std::vector<ScanHeader> scans(1);
    for (int i = 1; i <= p.nSteps && i <= 20; ++i)
        for (double dt : {-1.0, 0.0, 600.0}) {
            ScanHeader h{};
            h.dTime = double(p.pfStartTime[i]) + dt;
            h.fRotorSpeed = p.pfRpm[i];
            scans.push_back(h);
        }
    p.CheckSpeedStepsAgainstScans(int(scans.size()) - 1, scans.data());
    p.BuildTimeCourse();
    (void)p.SpeedStepsText();
    std::string method, rows;
    if (p.EQUMethodText(90.f, 20, 1, 5, method, rows)) {
        if (method.find('-') != std::string::npos) __builtin_trap();
        CRotorSpeedProfile back;
        back.SetStepsFromEQURows(ParseEQUMethodText(method), 90.f, "fuzz");
    }
    return 0;
}
