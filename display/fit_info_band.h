// The band at the top of the analysis screen that holds the fit information once a Run or Fit was made: the
// data panel (or the residual panel when it is shown alone) then starts below it, so that the text covers no
// plot, axis or label. The text keeps its pixel pitch and font; the band's columns follow the client's width
// and its height the rows that the columns need for the text and a cell of the pointer read-out, up to two
// thirds of the data panel (the read-out then takes a narrow column of its own, fitting/fit_info.h).
#pragma once

#include "platform/types.h"

constexpr int kFitInfoColumnWidth = 450; // pixels a column of the text needs to show its lines whole
constexpr int kFitInfoMaxColumns = 3;
constexpr int kFitInfoBandGap = 10; // pixels between the band and the data plot's frame (its top ticks)

// The band in client pixels for a client of width x height (empty when either is not positive).
TRect FitInfoBand(int width, int height);

// Whether the fit information is shown, in its band: while a fit runs (bFitRunning), and after a Run or Fit
// (bModelComputed) while it has a model (bFitAvailable) or the reason it has none (bRunFailed) to show; never
// without scans.
bool FitInfoBandShown();

// The top of the upper analysis panel in per mille of the client height: nDataPanelTop, or, while the fit
// information is shown (FitInfoBandShown), lower when the band needs more room on a client of this height.
int DataPanelTopBelowBand(int width, int height);
// The same for the current client size (nClientWidth, nClientHeight).
int DataPanelTop();
