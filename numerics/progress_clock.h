// Progress lines of a loop on the user-interface thread: the first and the last step's line, and between them at
// most one in every kProgressInterval. A text costs far more to draw than a step of most loops, and no display
// shows more than a few frames a second; the last step's line is always drawn, so the line left is the last one.
#pragma once

#include <chrono>

inline constexpr std::chrono::milliseconds kProgressInterval{100};

class TProgressLineClock {
  public:
    // Whether step i of 1..n draws its line (the interval then starts again).
    bool Due(int i, int n) {
        const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
        if (i > 1 && i < n && now - tLast < kProgressInterval) return false;
        tLast = now;
        return true;
    }

  private:
    std::chrono::steady_clock::time_point tLast{};
};
