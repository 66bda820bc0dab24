/*
 * Keeps one level index for four parallel arrays, so a push writes the same column in each.
 */
#include "data/zoom_history.h"

#include <algorithm>
#include <iterator>

int nZoomLevel = 0;
float afZoomHistory[4][kZoomLevels] = {};

void PushZoomRange(float xmin, float xmax, float ymin, float ymax) {
    // From a valid level the result is at least 1, so the full range in column 0 survives.
    nZoomLevel = std::clamp(nZoomLevel + 1, 0, kZoomLevels - 1);
    afZoomHistory[0][nZoomLevel] = xmin;
    afZoomHistory[1][nZoomLevel] = xmax;
    afZoomHistory[2][nZoomLevel] = ymin;
    afZoomHistory[3][nZoomLevel] = ymax;
}

void ClearZoomHistory() {
    nZoomLevel = 0;
    for (auto& stack : afZoomHistory)
        std::fill(std::begin(stack), std::end(stack), 0.f);
}
