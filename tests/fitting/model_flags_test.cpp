// Model flags: the start state, the reset table (53 distinct flags, the root finder's worm-like-chain flag
// among them) and the clearing that leaves bModelCofS and the related state alone.
#include "fitting/model_flags.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Checks the table of model flags and the functions that reset and clear it, reaching the flags
// both through the table's pointers and by name. The flags are globals, so the fixture puts them
// back before and after each test. The clearing tests first set the table's flags to 1, so that a
// flag the clearing misses shows up.
class ModelFlagsTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetModelFlagState(); }
    void TearDown() override { ResetModelFlagState(); }
};

TEST_F(ModelFlagsTest, TableHoldsFiftyThreeDistinctFlagsStartingWithTheDiscreteModel) {
    // A set of pointers compares addresses and a set of strings compares text, so a flag listed
    // twice or a repeated name leaves one set smaller than 53.
    std::set<const char*> flags;
    std::set<std::string> names;
    for (const TModelFlag& flag : kModelFlags) {
        flags.insert(flag.pFlag);
        names.insert(flag.pszName);
    }
    EXPECT_EQ(flags.size(), 53u);
    EXPECT_EQ(names.size(), 53u);
    EXPECT_EQ(kModelFlags.front().pFlag, &bModelDiscreteSpecies);
    EXPECT_EQ(kModelFlags.back().pFlag, &bEqModel523);
    EXPECT_TRUE(flags.count(&bModelWormlikeChain)) << "the root finder's flag is the table's";
    EXPECT_FALSE(flags.count(&bModelCofS));
}

TEST_F(ModelFlagsTest, StartStateSelectsTheDiscreteSpeciesModelOnly) {
    for (const TModelFlag& flag : kModelFlags)
        EXPECT_EQ(*flag.pFlag, flag.pFlag == &bModelDiscreteSpecies ? 1 : 0) << flag.pszName;
    EXPECT_EQ(nCofMGridSize, 500);
}

TEST_F(ModelFlagsTest, ClearingTheTableKeepsTheRelatedState) {
    for (const TModelFlag& flag : kModelFlags)
        *flag.pFlag = 1;
    bModelCofS = bTimesFromW2tActive = bEqTestMode = bEqTransformActive = bCofMGridSizeActive = 1;
    ClearModelFlags();
    for (const TModelFlag& flag : kModelFlags)
        EXPECT_EQ(*flag.pFlag, 0) << flag.pszName;
    EXPECT_EQ(bModelWormlikeChain, 0);
    EXPECT_EQ(bModelCofS, 1);
    EXPECT_EQ(bTimesFromW2tActive, 1);
    EXPECT_EQ(bEqTestMode, 1);
    EXPECT_EQ(bCofMGridSizeActive, 1);
}

TEST_F(ModelFlagsTest, ClearingARangeLeavesTheRestAndClampsTheEnd) {
    for (const TModelFlag& flag : kModelFlags)
        *flag.pFlag = 1;
    // The end 1000 lies past the table and is cut to its size; the start 2 spares entries 0 and 1.
    ClearModelFlags(2, 1000);
    EXPECT_EQ(bModelDiscreteSpecies, 1);
    EXPECT_EQ(bModelFlag172, 1);
    for (std::size_t i = 2; i < kModelFlagCount; ++i)
        EXPECT_EQ(*kModelFlags[i].pFlag, 0) << kModelFlags[i].pszName;
}

} // namespace
