// A scripted program with a main window and copies of the real instrument scans in its program folder:
// the fixture of the tests that load scans and write files from them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/txla_window.h"
#include "data/cell_limits.h"
#include "data/commands/scan_set_loader.h"
#include "data/file_list.h"
#include "data/initial_profile.h"
#include "data/radial_grid.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "fitting/parameter_store.h"
#include "numerics/error_box.h"
#include "numerics/polling.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "planning/rotor_speed_profile.h"
#include "tests/app/app_fixture.h"
#include "tests/support/store_access.h"

class TLoadedScansTest : public TProgramFolderTest {
  protected:
    void SetUp() override {
        TProgramFolderTest::SetUp();
        // The program's error box and key poller for this test; the handlers before them come back at the end.
        previousErrorBox = SetErrorBoxHandler(nullptr);
        previousKeyPoll = SetKeyPollHook(nullptr);
        InstallUserInterfaceServices();
        bDisclaimerAccepted = true;
        SetupProgramPaths();
        pWindow = std::make_unique<TXLAWindow>(nullptr, "Sedimentation Analysis");
        bCheckTimeStamps = false;
        ResetLoadState();
        TScript::ClearTranscript();
    }
    void TearDown() override {
        ResetLoadState();
        pWindow.reset();
        SetErrorBoxHandler(previousErrorBox);
        SetKeyPollHook(previousKeyPoll);
        TProgramFolderTest::TearDown();
    }
    static void ResetLoadState() {
        FreeScanSet();
        FreeInitialProfile(); // a refused Set Initial Data keeps the profile before
        Writable(fMeniscus) = Writable(fBottom) = 0.f;
        fFitLeftLim = fFitRightLim = 0.f;
        bEquilibriumData = 0;
        delete pRotorSpeedProfile;
        pRotorSpeedProfile = nullptr;
        bSpeedProfileActive = 0;
        nListLinesPerEntry = 1;
    }

    // Copies scans first..last of the real run into the folder (program folder + sub) and returns their names.
    std::vector<std::string> CopyRealScans(int first, int last, const std::string& sub = "") {
        const std::string source = std::string(TOLVEX_TESTDATA_DIR) + "/scans/UltraAnalysis2/";
        std::filesystem::create_directories(PathOf(sub));
        std::vector<std::string> names;
        for (int k = first; k <= last; ++k) {
            char name[16];
            std::snprintf(name, sizeof name, "%05d.RA4", k);
            std::filesystem::copy_file(source + name, PathOf(sub + name),
                                       std::filesystem::copy_options::overwrite_existing);
            names.push_back(name);
        }
        return names;
    }
    void LoadRealScans(int first, int last, const std::string& sub = "") {
        LoadAllData(pWindow.get(), ScanSelection{PathOf(sub), CopyRealScans(first, last, sub)});
    }
    std::vector<std::string> Lines(const std::string& name) const {
        std::istringstream text(ReadText(name));
        std::vector<std::string> lines;
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }

    std::unique_ptr<TXLAWindow> pWindow;
    ErrorBoxHandler previousErrorBox = nullptr;
    KeyPollHook previousKeyPoll = nullptr;
};
