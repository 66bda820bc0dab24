// A folder of its own for each test that writes files: ctest runs the cases of one test program in parallel
// in the same working folder, so files with the same name would collide.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class CScratchFolder {
  public:
    // Creates "<suite>.<test>" in the working folder (emptied first) and makes it the working folder.
    CScratchFolder() : previous_(std::filesystem::current_path()) {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::filesystem::path folder =
            previous_ / (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
    }
    ~CScratchFolder() { std::filesystem::current_path(previous_); }
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

  private:
    std::filesystem::path previous_;
};
