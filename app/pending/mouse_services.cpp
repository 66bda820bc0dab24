#include "app/pending/mouse_services.h"

#include "app/marker_moves.h"
#include "app/mouse_selection.h"

std::vector<TRangeToolCall> vRangeToolCalls;

void IntegrateDistributionRange(float x1, float x2, float y1, float y2) {
    vRangeToolCalls.push_back({"IntegrateDistributionRange", x1, x2, y1, y2});
    bDistributionRangeArmed = 0;
    bIntegrateRangeSelection = 0;
}

void RescaleDistributionPlotToRange(float x1, float x2) {
    vRangeToolCalls.push_back({"RescaleDistributionPlotToRange", x1, x2, 0.f, 0.f});
    bDistributionRescaleArmed = 0;
}

void ShadeDistributionRange(float x1, float x2, int nStyle, int nColour) {
    vRangeToolCalls.push_back({"ShadeDistributionRange", x1, x2, float(nStyle), float(nColour)});
}

std::vector<TPoint> vConfirmButtonPlaces;

void ShowConfirmButtons(TXLAWindow*, const TPoint& point) {
    vConfirmButtonPlaces.push_back(point);
    vRangeToolCalls.push_back({bConfirmBoundsPrompt ? "ShowConfirmButtons bounds" : "ShowConfirmButtons",
                               float(point.x), float(point.y), 0.f, 0.f});
}

void RemoveConfirmButtons(TXLAWindow*) {
    vRangeToolCalls.push_back({"RemoveConfirmButtons", 0.f, 0.f, 0.f, 0.f});
}
