#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "numerics/services/services.h"
#include "platform/script.h"
#include "platform/services.h"

TEST(FileExists, TrueOnlyForAFileThatOpens)
{
    std::filesystem::create_directories("exists_folder");
    std::ofstream("exists_file.txt") << "x";
    EXPECT_TRUE(FileExists("exists_file.txt"));
    EXPECT_FALSE(FileExists("no_such_file.txt"));
    EXPECT_FALSE(FileExists("exists_folder"));  // a folder is not a file
    EXPECT_FALSE(FileExists(""));
}

// A lower bound only: the wait must not end early (how much later it ends is the system's business).
TEST(Delay, WaitsAtLeastTheGivenTimeAndNothingForZeroOrLess)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point t0 = Clock::now();
    Delay(0.03f);
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count(), 30);
    Delay(0.0f);
    Delay(-1.0f);
}

// In the scripted mode the clock is virtual: a wait advances it at once, and only waits and the test move it.
TEST(Delay, AdvancesTheVirtualClockOfTheScriptedMode)
{
    TScript::Begin();
    EXPECT_EQ(MonotonicMilliseconds(), 0);
    Delay(2.5f);
    EXPECT_EQ(MonotonicMilliseconds(), 2500);
    TScript::AdvanceClock(300);
    EXPECT_EQ(MonotonicMilliseconds(), 2800);
    TScript::End();
}
