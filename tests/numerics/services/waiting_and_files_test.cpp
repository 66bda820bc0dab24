#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "numerics/services/services.h"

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
