// The display ranges of the data plot: the full range at level 0 and up to nine zoomed ranges above it,
// shared by the range commands, the mouse zoom and the tools that restrict the data to the range shown.
#pragma once

constexpr int kZoomLevels = 10;
extern int nZoomLevel;                      // 0 (full range) .. kZoomLevels - 1
extern float afZoomHistory[4][kZoomLevels]; // x minimum, x maximum, y minimum, y maximum by level

// Raises the level by one (at most 9; a push at level 9 overwrites it) and stores the range there.
void PushZoomRange(float xmin, float xmax, float ymin, float ymax);
// Back to level 0 with every stored range cleared.
void ClearZoomHistory();
