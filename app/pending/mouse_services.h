// Stand-ins for the confirm buttons of marker moves that the mouse handlers call, until their owners write
// them. Each records its call.
#pragma once

#include <vector>

#include "platform/types.h"

class TXLAWindow;

struct TRangeToolCall {
    const char* pszName;
    float a, b, c, d; // the arguments in order (unused ones 0)
};
extern std::vector<TRangeToolCall> vRangeToolCalls;

// The "confirm" and "cancel" buttons of a pending marker move at a point (recorded in vConfirmButtonPlaces),
// with the prompt "move fit limits, too?" while bConfirmBoundsPrompt is set; and their removal.
extern std::vector<TPoint> vConfirmButtonPlaces;
void ShowConfirmButtons(TXLAWindow* pWindow, const TPoint& point);
void RemoveConfirmButtons(TXLAWindow* pWindow);
