#include "display/fit_info_band.h"

#include <algorithm>

#include "data/panel_layout.h"
#include "display/display_state.h"
#include "data/scan_set.h"
#include "fitting/fit_info.h"
#include "fitting/lamm_error_report.h"
#include "fitting/run_state.h"

namespace {

constexpr int kBandMargin = kFitInfoLeft - kFitInfoInset; // the first line starts at (10, 10), as without the band

// The lowest top of the upper panel, in per mille: the band takes at most two thirds of the data panel.
int LowestPanelTop() {
    return nDataPanelTop + 2 * (nDataPanelBottom - nDataPanelTop) / 3;
}

} // namespace

TRect FitInfoBand(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    const int columns = std::clamp((width - 2 * kFitInfoLeft) / kFitInfoColumnWidth, 2, kFitInfoMaxColumns);
    const int rows = FitInfoSlotsInUse() / columns + 1; // the read-out's cell after the text's slots
    int bottom = kBandMargin + 2 * kFitInfoInset + rows * kFitInfoPitch;
    // A low client gives the band what the panel can spare: fewer rows, more and narrower columns.
    const int room = LowestPanelTop() * height / 1000 - kFitInfoBandGap;
    bottom = std::min(bottom, std::max(room, kBandMargin + 2 * kFitInfoInset + kFitInfoPitch));
    return {kBandMargin, kBandMargin, width - kBandMargin, bottom};
}

bool FitInfoBandShown() {
    return nScans > 0 && (bFitRunning || (bModelComputed && (bFitAvailable || bRunFailed)));
}

int DataPanelTopBelowBand(int width, int height) {
    const TRect band = FitInfoBand(width, height);
    if (!FitInfoBandShown() || band.IsEmpty()) return nDataPanelTop;
    const int top = ((band.bottom + kFitInfoBandGap) * 1000 + height - 1) / height;
    return std::clamp(top, nDataPanelTop, std::max(nDataPanelTop, LowestPanelTop()));
}

int DataPanelTop() {
    return DataPanelTopBelowBand(nClientWidth, nClientHeight);
}
