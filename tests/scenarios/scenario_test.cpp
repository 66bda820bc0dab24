// Runs every scenario folder: its files, in name order, are successive starts of the program in one
// fresh program folder, each in a process of its own (as a user would start it again). Folders named
// "full_..." drive the full analysis program, the others the planning tool; each runs in its own build.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/ui_mode.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::vector<std::string> ScenarioFolders()
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(TOLVEX_SCENARIO_DIR))
        if (entry.is_directory()) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs the scenario runner on one file; its report goes to reportPath. Returns the runner's exit status
// (-1 when it could not be started or did not exit normally).
int RunOneStart(const std::string& scenario, const std::string& programFolder, const std::string& reportPath)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, reportPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string runner = TOLVEX_SCENARIO_RUNNER;
    std::vector<char*> argv = {runner.data(), const_cast<char*>(scenario.c_str()),
                               const_cast<char*>(programFolder.c_str()), nullptr};
    pid_t pid = 0;
    const int nSpawn = posix_spawn(&pid, runner.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (nSpawn != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool RunsInThisBuild(const std::string& folder)
{
    if (folder.rfind("full_", 0) == 0) return iUserInterfaceMode == 0 && iLsgRampMenu == 0 && iMStarMenu == 0;
    return iUserInterfaceMode != 0;
}

} // namespace

class ScenarioTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ScenarioTest, EveryStartMeetsItsExpectations)
{
    if (!RunsInThisBuild(GetParam())) GTEST_SKIP() << "a scenario of another build";
    const fs::path source = fs::path(TOLVEX_SCENARIO_DIR) / GetParam();
    std::vector<std::string> starts;
    for (const auto& entry : fs::directory_iterator(source))
        if (entry.path().extension() == ".scn") starts.push_back(entry.path());
    std::sort(starts.begin(), starts.end());
    ASSERT_FALSE(starts.empty()) << source;

    const fs::path folder = fs::current_path() / ("scenario_" + GetParam());
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const std::string& start : starts) {
        const std::string report = (fs::current_path() / ("scenario_" + GetParam() + ".report")).string();
        const int nStatus = RunOneStart(start, folder.string() + "/", report);
        ASSERT_EQ(nStatus, 0) << ReadWhole(report);
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ScenarioTest, ::testing::ValuesIn(ScenarioFolders()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
