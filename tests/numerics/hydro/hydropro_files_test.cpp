// The files of a HydroPro run without a window: the results folder of a structure that already has some.
#include "numerics/hydro/hydropro_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(HydroProFiles, ResultsFolderIsNeverOneThatExists) {
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() /
        ("hydropro_folders_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    const std::string prefix = base.string() + "/";
    EXPECT_EQ(HydroProResultsFolder(prefix, "lyso"), prefix + "lyso");
    std::filesystem::create_directories(prefix + "lyso");
    std::filesystem::create_directories(prefix + "lyso_");
    EXPECT_EQ(HydroProResultsFolder(prefix, "lyso"), prefix + "lyso__");
    { std::ofstream(prefix + "ubq") << "a file of that name"; }
    EXPECT_EQ(HydroProResultsFolder(prefix, "ubq"), prefix + "ubq_");
    std::filesystem::remove_all(base);
}

// The box text without a sedimentation line or errors is the closing remarks alone, which end with the
// reference remark.
TEST(HydroProFiles, ResultsTextEndsWithTheReference) {
    const std::string text = HydroProResultsText("");
    ASSERT_GE(text.size(), std::string(kHydroProReference).size());
    EXPECT_EQ(text.substr(text.size() - std::string(kHydroProReference).size()), kHydroProReference);
    EXPECT_EQ(text.find("Error Messages"), std::string::npos);
}

} // namespace
