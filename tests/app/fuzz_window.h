// The main window of the analysis program for the libFuzzer programs whose readers belong to a command: made
// once, in the scripted mode (every box answered without a person), with the error boxes silent; and valid
// scan files for the files that name scans.
#pragma once

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "app/txla_app.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "numerics/error_box.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "tests/support/fuzz_input.h"

inline TXLAWindow* FuzzMainWindow() {
    static std::unique_ptr<TXLAWindow> window;
    FuzzScriptedMode();
    SetErrorBoxHandler([](const char*, int) {});
    if (!window) {
        TApplication("tolvex", 0, nullptr).Run(); // a loop without a window forgets a quit posted before
        InstallUserInterfaceServices();
        bDisclaimerAccepted = true;
        window = std::make_unique<TXLAWindow>(nullptr, kMainWindowTitle);
    }
    return window.get();
}

// Writes a valid scan file of 20 points from 6.0 cm at the time (s) and speed (rpm), with the w^2t given.
inline void FuzzWriteScan(const std::string& path, int seconds, int rpm, double w2t = 1.0e10) {
    std::ofstream file(path);
    char line[120];
    std::snprintf(line, sizeof line, "fuzz\nR 1 20.0 %05d %07d %.4E 280 1\n", rpm, seconds, w2t);
    file << line;
    for (int k = 0; k < 20; ++k) {
        std::snprintf(line, sizeof line, "   %.4f   %.5E    1.00000E-002\n", 6.0 + 0.05 * k, 0.1 * k);
        file << line;
    }
}
