// libFuzzer entry point: any bytes given as element 72 (the continuous model) of a sound best-parameter backup
// ("load previous analysis?"). The file is taken only when the element is one of the model codes 0 to 6; any
// other number refuses it before anything is reset, so the model chosen stays; nothing crashes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fitting/best_params.h"
#include "fitting/commands/best_params_file.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "tests/app/fuzz_window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TXLAWindow* window = FuzzMainWindow();
    FuzzForgetAnswers();
    static const std::string sound = [] { // a backup of the program's own state, one number a line
        std::string text;
        for (double v : CollectBestParams(1)) {
            char line[40];
            std::snprintf(line, sizeof line, "%.9g\n", v);
            text += line;
        }
        return text;
    }();
    std::string element(reinterpret_cast<const char*>(data), size);
    element = element.substr(0, element.find_first_of("\n\r"));
    // element 72 is line 73
    size_t start = 0;
    for (int line = 0; line < 72; ++line)
        start = sound.find('\n', start) + 1;
    const std::string text = sound.substr(0, start) + element + "\n" + sound.substr(sound.find('\n', start) + 1);
    std::ofstream("~tmppars.fuzz", std::ios::binary | std::ios::trunc) << text;

    const char continuousBefore = bModelContinuous;
    const TBestParamsRead read = ReadBestParams("~tmppars.fuzz");
    const int taken = ReloadTmpBestParams(window, "~tmppars.fuzz");
    if (taken != (read.bUsable ? 1 : 0)) __builtin_trap();
    if (read.values.size() > 72) {
        const double code = read.values[72];
        const bool isModel = code == std::trunc(code) && code >= 0 && code <= kContinuousModelCodes;
        if (taken && !isModel) __builtin_trap();              // a number that is no model was taken
        if (!taken && bModelContinuous != continuousBefore) __builtin_trap(); // a refusal reset the model
    }
    return 0;
}
