// The band at the top of the analysis screen that holds the fit information once a model was computed: the
// data panel (or the residual panel when it is shown alone) then starts below it, so that the text covers no
// plot, axis or label. The text keeps its pixel pitch and font; the band's columns follow the client's width
// and its height the rows that the columns need, up to two thirds of the data panel.
#pragma once

#include "platform/types.h"

constexpr int kFitInfoColumnWidth = 450; // pixels a column of the text needs to show its lines whole
constexpr int kFitInfoMaxColumns = 3;
constexpr int kFitInfoBandGap = 10; // pixels between the band and the data plot's frame (its top ticks)

// The band in client pixels for a client of width x height (empty when either is not positive).
TRect FitInfoBand(int width, int height);

// The top of the upper analysis panel in per mille of the client height: nDataPanelTop, or, while a fit is
// available (bFitAvailable), lower when the band needs more room on a client of this height.
int DataPanelTopBelowBand(int width, int height);
// The same for the current client size (nClientWidth, nClientHeight).
int DataPanelTop();
