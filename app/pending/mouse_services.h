// Stand-ins for the distribution range tools and the confirm buttons of marker moves that the mouse handlers
// call, until their owners write them. Each records its call and clears the flags its real
// counterpart clears.
#pragma once

#include <vector>

#include "platform/types.h"

class TXLAWindow;

struct TRangeToolCall {
    const char* pszName;
    float a, b, c, d; // the arguments in order (unused ones 0)
};
extern std::vector<TRangeToolCall> vRangeToolCalls;

// Integrates the distribution over [x1, x2] (y1, y2: the secondary values of the rectangle's rows); clears
// bDistributionRangeArmed and bIntegrateRangeSelection.
void IntegrateDistributionRange(float x1, float x2, float y1, float y2);
// Rescales the distribution plot to [x1, x2]; clears bDistributionRescaleArmed.
void RescaleDistributionPlotToRange(float x1, float x2);
// Shades the distribution between x1 and x2 with an overlay of the style and colour.
void ShadeDistributionRange(float x1, float x2, int nStyle, int nColour);

// The "confirm" and "cancel" buttons of a pending marker move at a point (recorded in vConfirmButtonPlaces),
// with the prompt "move fit limits, too?" while bConfirmBoundsPrompt is set; and their removal.
extern std::vector<TPoint> vConfirmButtonPlaces;
void ShowConfirmButtons(TXLAWindow* pWindow, const TPoint& point);
void RemoveConfirmButtons(TXLAWindow* pWindow);
