/*
 * Turns the pointer's motion at the end of a marker drag into a decelerating path of pixel columns
 * and animates the marker along it. RecordPointerSample fills a small time-ordered buffer,
 * EstimatePointerVelocity fits it, and ComputeSlideTrajectory integrates the resulting speed
 * against friction and walls before anything is drawn. SlideMarkerAfterRelease picks the walls,
 * plays the path and reacts to keys. SlideSettings is shared by all of these: it holds the
 * constants and the on/off state, and also receives the last velocity estimate.
 */
#include "display/commands/mouse_sliding.h"

#include <algorithm>
#include <cmath>

#include "display/commands/marker_moves.h"
#include "display/commands/mouse_selection.h"
#include "display/commands/panel_overlays.h"
#include "app/txla_window.h"
#include "data/scan_set.h"
#include "fitting/fit_state.h"
#include "numerics/services/services.h"
#include "platform/dialogs.h"
#include "platform/services.h"
#include "plot/winplot.h"

TSlideSettings SlideSettings;
TPointerSample aPointerHistory[kPointerHistory];
int nPointerSamples = 0;

void ResetPointerHistory() {
    if (!SlideSettings.bMouseSlidingOff) nPointerSamples = 0;
}

void RecordPointerSample(const TPoint& point) {
    if (SlideSettings.bMouseSlidingOff) return;
    const TPointerSample sample{point, MonotonicMilliseconds()};
    if (nPointerSamples < kPointerHistory) {
        aPointerHistory[nPointerSamples++] = sample;
        return;
    }
    // Shifting out the oldest sample keeps the array in time order, which the estimate needs: it
    // takes index 0 as time zero and the last entry as the newest.
    std::copy(aPointerHistory + 1, aPointerHistory + kPointerHistory, aPointerHistory);
    aPointerHistory[kPointerHistory - 1] = sample;
}

float EstimatePointerVelocity() {
    TSlideSettings& s = SlideSettings;
    const int n = nPointerSamples;
    if (s.bMouseSlidingOff || n < 2) return 0.f;
    s.fSlideLastInterval = float(aPointerHistory[n - 1].nMs - aPointerHistory[n - 2].nMs) * 1000.f * 1e-6f;
    if (s.fSlideLastInterval > 0.3f) {
        s.fSlideVelocity = 0.f;
        return 0.f;
    }
    float t[kPointerHistory], x[kPointerHistory];
    float mt = 0.f, mt2 = 0.f, mx = 0.f;
    for (int i = 0; i < n; ++i) {
        // The subtraction is done on the 64-bit clock values, so only a small difference is
        // rounded to float.
        t[i] = 0.001f * float(aPointerHistory[i].nMs - aPointerHistory[0].nMs);
        x[i] = float(aPointerHistory[i].pt.x);
        mt += t[i], mt2 += t[i] * t[i], mx += x[i];
    }
    mt /= float(n), mt2 /= float(n), mx /= float(n);
    float Stt = 0.f, Sxt = 0.f, St2t = 0.f;
    for (int i = 0; i < n; ++i) {
        const float dt = t[i] - mt;
        Stt += dt * dt;
        Sxt += (x[i] - mx) * dt;
        St2t += (t[i] * t[i] - mt2) * dt;
    }
    float v = 0.f;
    if (Stt > 0.f) { // the times differ
        // The parabola is fitted in two stages: x and t² are each regressed on t, then c is the
        // slope between their residuals.
        const float b1 = Sxt / Stt, k = St2t / Stt;
        float Sre = 0.f, Srr = 0.f;
        for (int i = 0; i < n; ++i) {
            const float r = (t[i] * t[i] - mt2) - k * (t[i] - mt);
            const float e = (x[i] - mx) - b1 * (t[i] - mt);
            Sre += r * e;
            Srr += r * r;
        }
        // Without a determined parabola (two samples) the straight line's slope.
        const float c = Srr > 0.f ? Sre / Srr : 0.f;
        // The derivative at the newest sample. For times 0, 0.01, 0.02 s and columns 0, 1, 4: b1 =
        // 200, k = 0.02, c = 10000, so v = 200 - 200 + 400 = 400, where the straight line alone
        // gives 200.
        v = b1 - c * k + 2.f * c * t[n - 1];
        // std::clamp does not filter out a NaN, and v later determines an array size.
        if (!std::isfinite(v)) v = 0.f;
        v = std::clamp(v, -fMaxSlideVelocity, fMaxSlideVelocity);
    }
    s.fSlideVelocity = v;
    return v;
}

bool ComputeSlideTrajectory(std::vector<int>& positions, std::vector<float>& durations, int lo, int hi, int x0) {
    positions.clear();
    durations.clear();
    const TSlideSettings& s = SlideSettings;
    if (s.bMouseSlidingOff) return false;
    const float v = EstimatePointerVelocity();
    if (v == 0.f) return false;
    const float friction = std::fabs(s.fSlideFriction);
    // Room for four times the steps friction alone needs to stop. With v = 1000 and the default
    // settings, stopping takes 0.5 s or 100 steps, and N is 401.
    const int N = 2 * int(std::ceil((std::fabs(v) / (0.5f * friction)) / s.fSlideTimeStep)) + 1;
    std::vector<int> pos(size_t(N) + 1, 0);
    std::vector<float> dur(size_t(N) + 1, 0.f);
    // Index 0 is unused; entry 1 is the start and keeps duration 0.
    pos[1] = x0;
    float u = v, a = (v > 0 ? 1.f : -1.f) * s.fSlideFriction, P = 0.f;
    bool bContact = false;
    int wall = 0, m = 1;
    for (int i = 2; i <= N; ++i) {
        float h = s.fSlideTimeStep;
        // Friction would reverse the motion within this step, so the step is shortened to the
        // moment the speed reaches zero: u = 5 and a = -2000 give 0.0025 s instead of 0.005 s.
        if (std::fabs(u) - std::fabs(a) * h < 0) h = std::fabs(u) / std::fabs(a);
        dur[size_t(i)] = h;
        if (h < 1e-6f) h = 0.f;
        const float fd = u * h;
        // Rounding away from zero keeps a slow line moving by at least one column: 0.75 becomes 1,
        // -0.75 becomes -1.
        int d = int(u > 0 ? std::ceil(fd) : std::floor(fd));
        bool bContactNow = false;
        if (pos[size_t(i - 1)] + d < lo) {
            // Only the first contact chooses the wall and the direction of the pull; reaching the
            // opposite wall later changes neither.
            if (!bContact) {
                wall = lo;
                if (s.bMouseBouncing) P = -s.fSlideWallPull;
            }
            bContact = bContactNow = true;
            d = lo - pos[size_t(i - 1)];
            // The step ends exactly on the wall and the speed is reversed and reduced: with a loss
            // of 0.3, -1000 becomes 700.
            u = -(1.f - s.fSlideBounceLoss) * u;
        } else if (pos[size_t(i - 1)] + d > hi) {
            if (!bContact) {
                wall = hi;
                if (s.bMouseBouncing) P = s.fSlideWallPull;
            }
            bContact = bContactNow = true;
            d = hi - pos[size_t(i - 1)];
            u = -(1.f - s.fSlideBounceLoss) * u;
        }
        pos[size_t(i)] = pos[size_t(i - 1)] + d;
        m = i;
        if (u == 0.f) break; // at rest: no direction for the friction
        // A rebound or the pull may have turned the motion, so friction is pointed against the
        // current direction before it is applied.
        a = -(u > 0 ? 1.f : -1.f) * std::fabs(a);
        u += (a + P) * h;
        // Once pulled to a wall, the line may stop only close to it and slowly, since it also
        // slows down at the far point of each rebound. Otherwise a step without movement ends the
        // slide, except a contact step, which has just reversed the speed.
        if (s.bMouseBouncing && bContact) {
            if (std::abs(pos[size_t(i)] - wall) < 3 && std::abs(d) <= 1 && std::fabs(u) <= 10.f) break;
        } else if ((!bContactNow && d == 0) || std::fabs(u) <= 1.f) {
            break;
        }
    }
    // The tail: the first step after which the line stays where it is for ten steps ends the trajectory.
    int end = m;
    for (int j = 1; j <= m; ++j) {
        // The start entry has no duration and so cannot end the path.
        if (!(dur[size_t(j)] > 0.f)) continue;
        bool bStill = true;
        for (int k = j + 1; k <= std::min(j + 10, N) && bStill; ++k)
            bStill = (k <= m ? pos[size_t(k)] : 0) == pos[size_t(j)];
        if (bStill) {
            end = j;
            break;
        }
    }
    positions.assign(pos.begin() + 1, pos.begin() + end + 1);
    durations.assign(dur.begin() + 1, dur.begin() + end + 1);
    return true;
}

namespace {

// The walls of a marker's slide: the columns of the markers that limit it, the frame's edges where none.
bool SlideLimits(const TXLAWindow& window, int& lo, int& hi) {
    // The caller has checked pDataPlot. The first grabbed marker in the chain below decides, and
    // false means none of them is grabbed.
    const CWINPlot& plot = *pDataPlot;
    const int left = plot.nLeft, right = plot.nRight;
    auto C = [&](float v) { return ColumnOfPlotX(window, plot, v); };
    if (abMarkerGrab[kMarkerMeniscus] || abMarkerGrab[kMarkerMismatchMeniscus])
        lo = left, hi = C(fMinBottom);
    else if (abMarkerGrab[kMarkerBottom])
        lo = C(fMaxMeniscus), hi = right;
    else if (abMarkerGrab[kMarkerLeftLimit])
        lo = C(fMaxMeniscus), hi = C(fFitRightLim);
    else if (abMarkerGrab[kMarkerRightLimit])
        lo = C(fFitLeftLim), hi = C(fMinBottom);
    else if (abMarkerGrab[kMarkerMinMeniscus])
        lo = left, hi = C(fMaxMeniscus);
    else if (abMarkerGrab[kMarkerMaxMeniscus])
        lo = C(fMinMeniscus), hi = C(fFitLeftLim);
    else if (abMarkerGrab[kMarkerMinBottom])
        lo = C(fFitRightLim), hi = C(fMaxBottom);
    else if (abMarkerGrab[kMarkerMaxBottom])
        lo = C(fMinBottom), hi = right;
    else
        return false;
    return true;
}

} // namespace

void SlideMarkerAfterRelease(TXLAWindow* pWindow) {
    if (!pWindow || !pDataPlot) return;
    if (nPendingMarkerX < pDataPlot->nLeft || nPendingMarkerX > pDataPlot->nRight) return;
    int lo = 0, hi = 0;
    if (!SlideLimits(*pWindow, lo, hi)) return;
    std::vector<int> positions;
    std::vector<float> durations;
    if (!ComputeSlideTrajectory(positions, durations, lo, hi, nPendingMarkerX)) return;
    bSlideFinishedMove = 0;
    int nKey = 0;
    for (size_t i = 0; i < positions.size(); ++i) {
        if (!(durations[i] > 0.f)) continue;
        if (ReadKeyPressed(nKey)) break;
        // Cleared so that a slide played to its end matches none of the key tests below.
        nKey = 0;
        Delay(durations[i]);
        // Column and radius advance together with the drawn line, so stopping at a key leaves the
        // move pending at the last position shown.
        nPendingMarkerX = positions[i];
        fMarkedRadius = PlotXOfColumn(*pWindow, *pDataPlot, positions[i]);
        DrawXorMarkerLine(pWindow, positions[i], true, 1);
    }
    if (nKey == kKeyTab || nKey == kKeyReturn) {
        bSlideFinishedMove = 1;
        FinishMouseSelection(pWindow, true);
    } else if (nKey == kKeyEscape) {
        bSlideFinishedMove = 1;
        FinishMouseSelection(pWindow, false);
    }
}

// Steps through three states: off, sliding with bouncing, sliding without bouncing, then off
// again.
void TXLAWindow::CmMouseSliding() {
    TSlideSettings& s = SlideSettings;
    const char* pszText;
    if (s.bMouseSlidingOff) {
        pszText = "switching on mouse sliding";
        s.bMouseSlidingOff = 0;
    } else if (s.bMouseBouncing) {
        pszText = "toggling mouse bouncing";
        s.bMouseBouncing = 0;
    } else {
        pszText = "switching off mouse sliding";
        // Bouncing is set again while switching off, so the next switch-on starts with it.
        s.bMouseBouncing = 1;
        s.bMouseSlidingOff = 1;
    }
    MessageBox(this, pszText, "MOUSE SLIDING", TBoxButtons::Ok);
}
