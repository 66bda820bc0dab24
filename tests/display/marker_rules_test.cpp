// The values a confirmed marker move writes, worked by hand from one spread of markers: meniscus 6.00 (bounds
// 5.95, 6.05), fit limits 6.08 and 6.90, bottom 7.10 (bounds 7.05, 7.15).
#include "display/marker_rules.h"
#include "tests/support/store_access.h"

#include <gtest/gtest.h>

#include "data/cell_limits.h"
#include "data/scan_set.h"
#include "fitting/buffer_mismatch_model.h"
#include "fitting/fit_state.h"

namespace {

// One position in cm for each of the eight markers that ExpectMarkers compares. The tables below
// fill it by position, so moving a field here changes the meaning of the numbers in them.
struct TMarkers {
    float meniscus, minMeniscus, maxMeniscus, left, right, bottom, minBottom, maxBottom;
};
// The fit limits start 0.03 cm right of the max meniscus and 0.15 cm left of the min bottom, so
// markers push each other only when a case moves one past its neighbour.
constexpr TMarkers kSpread = {6.0f, 5.95f, 6.05f, 6.08f, 6.9f, 7.1f, 7.05f, 7.15f};

class MarkerRulesTest : public ::testing::Test {
protected:
    void SetUp() override { Set(kSpread); }
    // The markers, grabs, open questions and mismatch record are program globals; left as they
    // are, they would carry into the next test. Set({}) zeroes all eight positions.
    void TearDown() override {
        Set({});
        for (uint8_t& b : abMarkerGrab)
            b = 0;
        bMeniscusBoundsMoved = bBottomBoundsMoved = 0;
        fShiftedMaxBound = fShiftedMinBound = 0.f;
        BufferMismatchModel = TBufferMismatchRecord{};
    }
    // Writes the globals directly, without applying a rule, so a case starts from exactly the
    // positions given.
    static void Set(const TMarkers& m) {
        Writable(fMeniscus) = m.meniscus, fMinMeniscus = m.minMeniscus, fMaxMeniscus = m.maxMeniscus;
        fFitLeftLim = m.left, fFitRightLim = m.right;
        Writable(fBottom) = m.bottom, fMinBottom = m.minBottom, fMaxBottom = m.maxBottom;
    }
    // The tolerance of 1e-5 cm is above float rounding near 7 cm and far below 0.001 cm, the
    // smallest gap expected between markers, so a missing gap fails.
    static void ExpectMarkers(const TMarkers& e) {
        EXPECT_NEAR(fMeniscus, e.meniscus, 1e-5);
        EXPECT_NEAR(fMinMeniscus, e.minMeniscus, 1e-5);
        EXPECT_NEAR(fMaxMeniscus, e.maxMeniscus, 1e-5);
        EXPECT_NEAR(fFitLeftLim, e.left, 1e-5);
        EXPECT_NEAR(fFitRightLim, e.right, 1e-5);
        EXPECT_NEAR(fBottom, e.bottom, 1e-5);
        EXPECT_NEAR(fMinBottom, e.minBottom, 1e-5);
        EXPECT_NEAR(fMaxBottom, e.maxBottom, 1e-5);
    }
};

// Each case moves one marker from kSpread. Traced for the min meniscus at 6.10: it passes the max
// of 6.05, so the two swap to 6.05 and 6.10; the meniscus at 6.00 is now below its min and rises
// to 6.05; the max of 6.10 is right of the left limit 6.08 and goes back to 6.079.
TEST_F(MarkerRulesTest, OneMarkerMoveKeepsTheOthersConsistent) {
    struct Case {
        const char* name;
        int marker;
        float R;
        bool transform;
        TMarkers expected;
    } cases[] = {
        {"meniscus inside its bounds", kMarkerMeniscus, 6.02f, false,
         {6.02f, 5.95f, 6.05f, 6.08f, 6.9f, 7.1f, 7.05f, 7.15f}},
        {"meniscus past its max and the left limit: max 0.002 cm beyond, limit 0.005 cm beyond", kMarkerMeniscus, 6.1f,
         false, {6.1f, 5.95f, 6.102f, 6.105f, 6.9f, 7.1f, 7.05f, 7.15f}},
        {"meniscus under a transform: nothing else moves", kMarkerMeniscus, 6.1f, true,
         {6.1f, 5.95f, 6.05f, 6.08f, 6.9f, 7.1f, 7.05f, 7.15f}},
        {"meniscus below its min", kMarkerMeniscus, 5.9f, false,
         {5.9f, 5.9f, 6.05f, 6.08f, 6.9f, 7.1f, 7.05f, 7.15f}},
        {"bottom inside the fit range pulls the right limit and min bottom", kMarkerBottom, 6.85f, false,
         {6.0f, 5.95f, 6.05f, 6.08f, 6.85f, 6.85f, 6.85f, 7.15f}},
        {"bottom past its max", kMarkerBottom, 7.2f, false, {6.0f, 5.95f, 6.05f, 6.08f, 6.9f, 7.2f, 7.05f, 7.2f}},
        {"min meniscus past max: swapped, meniscus raised, max 0.001 cm left of the limit", kMarkerMinMeniscus, 6.1f,
         false, {6.05f, 6.05f, 6.079f, 6.08f, 6.9f, 7.1f, 7.05f, 7.15f}},
        {"max meniscus below the meniscus", kMarkerMaxMeniscus, 5.98f, false,
         {5.98f, 5.95f, 5.98f, 6.08f, 6.9f, 7.1f, 7.05f, 7.15f}},
        {"min bottom above the bottom", kMarkerMinBottom, 7.12f, false,
         {6.0f, 5.95f, 6.05f, 6.08f, 6.9f, 7.12f, 7.12f, 7.15f}},
        {"max bottom below min: swapped, bottom lowered", kMarkerMaxBottom, 7.0f, false,
         {6.0f, 5.95f, 6.05f, 6.08f, 6.9f, 7.05f, 7.0f, 7.05f}},
        {"left limit left of the meniscus: 0.005 cm right of it, max meniscus 0.001 cm left", kMarkerLeftLimit, 5.9f, false,
         {6.0f, 5.95f, 6.004f, 6.005f, 6.9f, 7.1f, 7.05f, 7.15f}},
        {"left limit left of the meniscus under a transform: bounds stay", kMarkerLeftLimit, 5.9f, true,
         {6.0f, 5.95f, 6.05f, 6.005f, 6.9f, 7.1f, 7.05f, 7.15f}},
        {"left limit past the right: swapped", kMarkerLeftLimit, 7.0f, false,
         {6.0f, 5.95f, 6.05f, 6.9f, 7.0f, 7.1f, 7.05f, 7.15f}},
        {"right limit past the bottom: on the bottom, min bottom 0.001 cm right", kMarkerRightLimit, 7.3f, false,
         {6.0f, 5.95f, 6.05f, 6.08f, 7.1f, 7.1f, 7.101f, 7.15f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set(kSpread);
        // A meniscus or bottom case leaves its question about the bounds open, and it must not
        // reach the next case.
        bMeniscusBoundsMoved = bBottomBoundsMoved = 0;
        abMarkerGrab[c.marker] = 1;
        // Only the meniscus and the bottom have bounds that could follow them, so only their moves
        // end with a question, under a transform too.
        const bool ask = c.marker == kMarkerMeniscus || c.marker == kMarkerBottom;
        EXPECT_EQ(ApplyMarkerRules(c.R, c.transform),
                  ask ? TMarkerRuleResult::kMovedAskBounds : TMarkerRuleResult::kMoved);
        // The call uses up the grab; one left set would make a later call move the marker again.
        EXPECT_EQ(abMarkerGrab[c.marker], 0);
        ExpectMarkers(c.expected);
    }
}

TEST_F(MarkerRulesTest, TheNextConfirmationMovesTheBoundsByTheMarkersShift) {
    // Meniscus 6.00 -> 6.10: bounds shifted to 6.05 and 6.15, the max then held 0.001 cm left of the limit (6.105).
    abMarkerGrab[kMarkerMeniscus] = 1;
    ASSERT_EQ(ApplyMarkerRules(6.1f, false), TMarkerRuleResult::kMovedAskBounds);
    EXPECT_EQ(bMeniscusBoundsMoved, 1);
    // No marker is grabbed now, so the open question alone drives this call, and the radius of 0
    // is not taken as a position.
    EXPECT_EQ(ApplyMarkerRules(0.f, false), TMarkerRuleResult::kBoundsFollowed);
    EXPECT_EQ(bMeniscusBoundsMoved, 0);
    ExpectMarkers({6.1f, 6.05f, 6.104f, 6.105f, 6.9f, 7.1f, 7.05f, 7.15f});
    EXPECT_EQ(ApplyMarkerRules(0.f, false), TMarkerRuleResult::kNone) << "the question is answered once";

    // Bottom 7.10 -> 6.85: bounds shifted to 6.80 and 6.90, the min then held 0.001 cm right of the limit (6.85).
    Set(kSpread);
    abMarkerGrab[kMarkerBottom] = 1;
    // The shift is -0.25 cm, which takes the bounds 7.05 and 7.15 to 6.80 and 6.90. The first call
    // already pulled the right limit to 6.85, so the min of 6.80 would lie left of it and ends at
    // 6.851.
    ASSERT_EQ(ApplyMarkerRules(6.85f, false), TMarkerRuleResult::kMovedAskBounds);
    EXPECT_EQ(ApplyMarkerRules(0.f, false), TMarkerRuleResult::kBoundsFollowed);
    ExpectMarkers({6.0f, 5.95f, 6.05f, 6.08f, 6.85f, 6.85f, 6.851f, 6.9f});
}

TEST_F(MarkerRulesTest, UnderATransformTheBoundsQuestionStaysOpenAndNothingMoves) {
    abMarkerGrab[kMarkerMeniscus] = 1;
    // The meniscus itself still goes to 6.10, beyond its max of 6.05 and the left limit of 6.08,
    // and both stay where they are.
    ASSERT_EQ(ApplyMarkerRules(6.1f, true), TMarkerRuleResult::kMovedAskBounds);
    EXPECT_EQ(ApplyMarkerRules(0.f, true), TMarkerRuleResult::kNone);
    EXPECT_EQ(bMeniscusBoundsMoved, 1);
    ExpectMarkers({6.1f, 5.95f, 6.05f, 6.08f, 6.9f, 7.1f, 7.05f, 7.15f});
}

TEST_F(MarkerRulesTest, TheMismatchMeniscusKeepsItsOffsetFromTheMeniscus) {
    abMarkerGrab[kMarkerMismatchMeniscus] = 1;
    // The marker's position is not stored itself: 6.00 - 5.80 = 0.20 goes into the mismatch
    // record, and none of the eight markers moves.
    EXPECT_EQ(ApplyMarkerRules(5.8f, false), TMarkerRuleResult::kMoved);
    EXPECT_NEAR(BufferMismatchModel.dMeniscusDifference, 0.2, 1e-6) << "sample minus reference meniscus";
    ExpectMarkers(kSpread);
}

} // namespace
