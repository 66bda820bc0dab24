// A scripted test with a fresh, empty program folder of its own and the program's settings at their
// initial values, as at a first start.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/program_paths.h"
#include "app/txla_app.h"
#include "data/cell_limits.h"
#include "data/scan_set.h"
#include "lamm/lamm_settings.h"
#include "numerics/services/preference_values.h"
#include "platform/script_gtest.h"
#include "platform/window.h"
#include "tests/support/store_access.h"

class TProgramFolderTest : public TScriptedTest {
protected:
    TProgramFolderTest()
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::filesystem::path folder =
            std::filesystem::current_path() / (std::string(info->test_suite_name()) + "_" + info->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        sFolder = folder.string() + "/";
    }

    std::string ProgramFolder() const override { return sFolder; }

    void SetUp() override
    {
        TScriptedTest::SetUp();
        TApplication("tolvex", 0, nullptr).Run();  // a loop without a window forgets a quit posted before
        ResetPreferenceValues();
        ResetLammSolverSettings();
        SetProgramFolder(sFolder);
        // No data folder is loaded yet: another test's folder may be gone. Nor is a cell's geometry set.
        szDataDirectory.clear();
        szTmpParsPath.clear();
        Writable(fMeniscus) = Writable(fBottom) = 0.f;
        fFitLeftLim = fFitRightLim = 0.f;
        ResetSolventToStart();
    }

    std::string PathOf(const std::string& name) const { return sFolder + name; }

    std::string ReadText(const std::string& name) const
    {
        std::ifstream file(PathOf(name), std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    void WriteText(const std::string& name, const std::string& text) const
    {
        std::ofstream(PathOf(name), std::ios::binary) << text;
    }

    // Starts the program as a new run would: preferences at their initial values, then the entry.
    int StartProgram()
    {
        ResetPreferenceValues();
        ResetLammSolverSettings();
        static char szArg0[] = "tolvex";
        char* argv[] = {szArg0, nullptr};
        return OwlMain(1, argv);
    }

    std::string sFolder;  // ends in '/'
};

// The "id=value" lines of a recorded dialog: the texts and states its controls showed.
inline std::map<int, std::string> DialogControls(const TScriptRecord& r)
{
    std::map<int, std::string> controls;
    std::istringstream lines(r.sText);
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) controls[std::stoi(line.substr(0, eq))] = line.substr(eq + 1);
    }
    return controls;
}
