// libFuzzer entry point: any bytes given to the reader of the planning parameter file are read or refused,
// never crash, and every setting afterwards lies inside its range (no count was converted out of range).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "numerics/error_box.h"
#include "planning/kiva_parameters.h"

namespace {

void Silent(const char*, int) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetErrorBoxHandler(&Silent);
    ResetKivaSettings();
    ReadKivaParameterText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
    for (const KivaSettingEntry& e : kKivaSettings)
        if (!KivaSettingAccepts(e, GetKivaSetting(e))) __builtin_trap();
    return 0;
}
