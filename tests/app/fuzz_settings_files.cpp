// libFuzzer entry point: any bytes given as the Lamm settings file or the preferences file are read or
// refused, never crash; every setting read is finite and inside its range. Given as the last-folder file
// ("tolvex.ini"), they become the starting folder of Load New Files, whose dialog is cancelled. The first
// byte chooses the file.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/lamm_settings_file.h"
#include "app/preferences.h"
#include "data/scan_set.h"
#include "lamm/lamm_settings.h"
#include "lamm/lamm_threads.h"
#include "numerics/services/paths.h"
#include "numerics/services/preference_values.h"
#include "platform/script.h"
#include "tests/app/fuzz_window.h"

namespace {

void CheckLammSettings() {
    for (const LammSettingEntry& e : kLammSettings)
        if (!LammSettingAccepts(e, GetLammSetting(e))) __builtin_trap();
    if (nGridLowerLimit > nGridUpperLimit) __builtin_trap();
}

void CheckPreferences() {
    if (!(fRadialResolution > 0.0f && fRadialResolution <= kMaxRadialResolution)) __builtin_trap();
    if (!(fPreference15 > 0.0f && fPreference15 <= kMaxUpdatingInterval)) __builtin_trap();
    if (!TimeStampThresholdAccepted(dTimeStampTolerance)) __builtin_trap();
    if (nNormalEquationThreads < kMinThreads || nNormalEquationThreads > kMaxThreads) __builtin_trap();
    if (nLammThreads < kMinThreads || nLammThreads > kMaxThreads) __builtin_trap();
    if (int(bMaxEntRegularization) + bTikhonovRegularization + bShowBothRegularizations != 1)
        __builtin_trap();
    if (int(bAlgorithmSimplex) + bAlgorithmAnnealing + bAlgorithmMarquardt != 1) __builtin_trap();
}

// Load New Files with the text as "tolvex.ini": the folder it names starts the file dialog, which is
// cancelled; nothing is loaded.
void StartLoadNewFilesIn(const uint8_t* data, size_t size) {
    TXLAWindow* window = FuzzMainWindow();
    szLastDirIniPath = FuzzInputFile(data, size, "tolvex.ini");
    TScript::CancelFileDialog();
    window->CmLoadNewFiles();
    FuzzForgetAnswers();
    if (nScans != 0) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The scripted mode answers the questions of a short preferences file (No) without a window.
    FuzzScriptedMode();
    if (size < 1) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 3 == 2) {
        StartLoadNewFilesIn(data + 1, size - 1);
    } else if (data[0] % 3 == 0) {
        ResetLammSolverSettings();
        ApplyLammSettingsText(text);
        CheckLammSettings();
    } else {
        ResetPreferenceValues();
        nLammThreads = 2;
        bool bRewrite = false;
        ApplyPreferencesText(text, nullptr, bRewrite);
        CheckPreferences();
    }
    return 0;
}
