// Mouse sliding on the virtual clock of the scripted mode: the velocity fitted to the pointer's last samples,
// the trajectory with friction, walls and wall attraction, and the command that switches it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "display/commands/mouse_sliding.h"
#include "app/ui_mode.h"
#include "platform/script.h"
#include "resources/command_ids.h"
#include "tests/data/loaded_scans_fixture.h"

namespace {

class TMouseSlidingTest : public TLoadedScansTest {
  protected:
    void SetUp() override {
        TLoadedScansTest::SetUp();
        SlideSettings = TSlideSettings();
        SlideSettings.bMouseSlidingOff = 0;
        ResetPointerHistory();
    }
    void TearDown() override {
        SlideSettings = TSlideSettings();
        nPointerSamples = 0;
        TLoadedScansTest::TearDown();
    }
    // Samples at the columns, 12 ms apart.
    static void Throw(const std::vector<int>& columns, int nMs = 12) {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) TScript::AdvanceClock(nMs);
            RecordPointerSample(TPoint{columns[i], 200});
        }
    }
    // A uniform throw of v columns per second ending at column x0 (8 samples 12 ms apart).
    static void UniformThrow(int x0, float v) {
        std::vector<int> c;
        for (int i = 7; i >= 0; --i)
            c.push_back(x0 - int(v * 0.012f * float(i)));
        Throw(c);
    }
};

TEST_F(TMouseSlidingTest, TheVelocityIsTheSlopeOfTheFittedParabolaAtTheLastSample) {
    struct Case {
        const char* pszName;
        std::vector<int> columns;
        int nMs;
        float expected, tolerance;
    } cases[] = {
        {"uniform 1000 columns/s", {100, 112, 124, 136, 148, 160, 172, 184}, 12, 1000.f, 0.5f},
        {"a slowing throw", {100, 112, 123, 133, 143, 153, 162, 170}, 12, 680.6f, 0.1f},
        {"two samples: the straight line", {100, 112}, 12, 1000.f, 0.5f},
        {"backwards", {300, 288, 276, 264}, 12, -1000.f, 0.5f},
        {"a rest of more than 0.3 s", {100, 112, 124}, 301, 0.f, 0.f},
        {"one sample", {100}, 12, 0.f, 0.f},
        {"equal times", {100, 112, 124}, 0, 0.f, 0.f},
        {"beyond the limit", {100, 400}, 1, 20000.f, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        ResetPointerHistory();
        Throw(c.columns, c.nMs);
        EXPECT_NEAR(EstimatePointerVelocity(), c.expected, c.tolerance);
        EXPECT_EQ(SlideSettings.fSlideVelocity, EstimatePointerVelocity());
    }
    // Only the last eight samples count.
    ResetPointerHistory();
    Throw({0, 500, 1000, 100, 112, 124, 136, 148, 160, 172, 184});
    EXPECT_EQ(nPointerSamples, 8);
    EXPECT_NEAR(EstimatePointerVelocity(), 1000.f, 0.5f);
    // Sliding off: nothing is recorded.
    SlideSettings.bMouseSlidingOff = 1;
    ResetPointerHistory();
    EXPECT_EQ(nPointerSamples, 8);
    EXPECT_EQ(EstimatePointerVelocity(), 0.f);
}

TEST_F(TMouseSlidingTest, AThrowSlowsDownByFrictionAndSettlesAtOrRebouncesFromAWall) {
    std::vector<int> pos;
    std::vector<float> dur;
    // No wall in reach: rest at column 800 after 100 steps of 5 ms.
    UniformThrow(500, 1000.f);
    ASSERT_TRUE(ComputeSlideTrajectory(pos, dur, 0, 5000, 500));
    EXPECT_EQ(pos.front(), 500);
    EXPECT_EQ(dur.front(), 0.f);
    EXPECT_EQ(pos.back(), 800);
    EXPECT_EQ(pos.size(), 101u);
    float total = 0;
    for (float h : dur)
        total += h;
    EXPECT_NEAR(total, 0.5f, 1e-3f);
    for (size_t i = 1; i < pos.size(); ++i)
        EXPECT_GE(pos[i], pos[i - 1]) << "no wall: the line only moves on";

    // A wall at 600 with attraction: the line settles within 3 columns of it.
    ResetPointerHistory();
    UniformThrow(500, 1000.f);
    ASSERT_TRUE(ComputeSlideTrajectory(pos, dur, 0, 600, 500));
    EXPECT_LE(*std::max_element(pos.begin(), pos.end()), 600) << "never beyond the wall";
    EXPECT_LT(600 - pos.back(), 3);
    EXPECT_EQ(pos.back(), 599);

    // Without attraction it rebounds once and friction stops it.
    SlideSettings.bMouseBouncing = 0;
    ResetPointerHistory();
    UniformThrow(500, 1000.f);
    ASSERT_TRUE(ComputeSlideTrajectory(pos, dur, 0, 600, 500));
    int nReversals = 0, lastStep = 0;
    for (size_t i = 1; i < pos.size(); ++i) {
        const int step = pos[i] - pos[i - 1];
        if (step == 0) continue;
        nReversals += lastStep != 0 && (step > 0) != (lastStep > 0);
        lastStep = step;
    }
    EXPECT_EQ(nReversals, 1);
    EXPECT_EQ(*std::max_element(pos.begin(), pos.end()), 600);
    EXPECT_EQ(pos.back(), 495);

    // The fastest throw stays within its capacity.
    ResetPointerHistory();
    Throw({0, 1000}, 1);
    ASSERT_TRUE(ComputeSlideTrajectory(pos, dur, -100000, 100000, 0));
    EXPECT_LE(pos.size(), 8001u);
    // A pointer at rest gives no trajectory.
    ResetPointerHistory();
    Throw({300, 300, 300});
    EXPECT_FALSE(ComputeSlideTrajectory(pos, dur, 0, 1000, 300));
    EXPECT_TRUE(pos.empty());
}

TEST_F(TMouseSlidingTest, AltMCyclesSlidingBouncingAndOff) {
    if (iUserInterfaceMode != 0) GTEST_SKIP() << "the analysis modes' accelerators";
    SlideSettings = TSlideSettings();
    const char* texts[] = {"switching on mouse sliding", "toggling mouse bouncing", "switching off mouse sliding"};
    const uint8_t off[] = {0, 0, 1}, bouncing[] = {1, 0, 1};
    for (int k = 0; k < 3; ++k) {
        TScript::AnswerBox("MOUSE SLIDING", texts[k], kIdOk);
        pWindow->SendCommand(CM_MOUSE_SLIDING);
        EXPECT_EQ(SlideSettings.bMouseSlidingOff, off[k]) << k;
        EXPECT_EQ(SlideSettings.bMouseBouncing, bouncing[k]) << k;
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

} // namespace
