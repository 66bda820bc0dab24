// Mouse sliding: a radial marker released while the pointer still moves slides on in the direction of the
// throw, slows down by friction, rebounds from the markers that limit it (pulled back to such a wall when
// bouncing is on) and comes to rest, where its move waits for confirmation as after a plain drag. The
// pointer's last eight positions are recorded while the marker is dragged; the trajectory is computed in
// advance and played back in 5 ms steps with the marker's inverting line.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/types.h"

class TXLAWindow;

struct TSlideSettings {
    uint8_t bMouseSlidingOff = 1;    // samples are not recorded and nothing slides
    uint8_t bMouseBouncing = 1;      // after the first contact the marker is pulled back to that wall
    float fSlideFriction = -2000.0f; // columns / s^2
    float fSlideWallPull = 20000.0f; // columns / s^2
    float fSlideBounceLoss = 0.3f;   // part of the speed lost at a contact
    float fSlideTimeStep = 0.005f;   // s
    float fSlideVelocity = 0.0f;     // the last estimate, columns / s
    float fSlideLastInterval = -1.0f; // s between the last two samples of the last estimate
};
extern TSlideSettings SlideSettings;
constexpr float fMaxSlideVelocity = 20000.0f; // columns / s: a trajectory has at most 8001 steps

struct TPointerSample {
    TPoint pt;
    std::int64_t nMs; // monotonic clock
};
constexpr int kPointerHistory = 8;
extern TPointerSample aPointerHistory[kPointerHistory];
extern int nPointerSamples;

void ResetPointerHistory();
void RecordPointerSample(const TPoint& point);
// Columns per second at the last sample from a least-squares parabola through the samples' columns against
// time; 0 while sliding is off, with fewer than 2 samples, after a rest of more than 0.3 s before the last
// sample, or when the times do not differ. Two samples (or a parabola that is not determined) give the
// straight line's slope. Limited to +-20000. Stored in SlideSettings.fSlideVelocity.
float EstimatePointerVelocity();
// The trajectory from column x0 between the walls lo and hi: positions and step durations (s), index 0 the
// start with duration 0. False (both empty) while sliding is off or without velocity.
bool ComputeSlideTrajectory(std::vector<int>& positions, std::vector<float>& durations, int lo, int hi, int x0);
// Plays the slide of the released marker; Enter or Tab during it confirm the move there, Esc cancels it,
// another key stops the slide and leaves the move pending (bSlideFinishedMove tells the caller).
void SlideMarkerAfterRelease(TXLAWindow* pWindow);
