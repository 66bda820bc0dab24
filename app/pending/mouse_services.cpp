/*
 * Both functions append a record to vRangeToolCalls in call order. ShowConfirmButtons also keeps
 * its point in vConfirmButtonPlaces, which RemoveConfirmButtons leaves untouched, so the points
 * accumulate.
 */
#include "app/pending/mouse_services.h"

#include "app/marker_moves.h"
#include "app/mouse_selection.h"

std::vector<TRangeToolCall> vRangeToolCalls;

std::vector<TPoint> vConfirmButtonPlaces;

void ShowConfirmButtons(TXLAWindow*, const TPoint& point) {
    vConfirmButtonPlaces.push_back(point);
    vRangeToolCalls.push_back({bConfirmBoundsPrompt ? "ShowConfirmButtons bounds" : "ShowConfirmButtons",
                               float(point.x), float(point.y), 0.f, 0.f});
}

void RemoveConfirmButtons(TXLAWindow*) {
    vRangeToolCalls.push_back({"RemoveConfirmButtons", 0.f, 0.f, 0.f, 0.f});
}
