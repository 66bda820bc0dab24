// The fitted systematic noise and baseline removed from (and the time-invariant noise restored to) the loaded
// scans in memory. The time-invariant (TI) noise moves between pfTINoise (still in the data) and
// pfTINoiseSubtracted (removed), so it can be restored; radial-invariant (RI) noise and the baseline are 0
// once subtracted. Signal and fit of every scan change; the grid rows change too unless the grid shares the
// scans' own arrays or the data are interference data. Each operation does nothing for light-scattering data
// or without scans, and ends with the grid means and a display refresh.
#pragma once

#include "data/zoom_history.h"

// Display services installed by the display (null: nothing to do).
extern void (*pfnUpdateResidualsPlot)(int bRescale);
extern void (*pfnUpdateHistogramPlot)(int bRescale);

void SubtractTINoiseFromRawData();  // when bFitTINoise
void SubtractRINoiseFromRawData();  // when bFitRINoise
void SubtractAllNoiseFromRawData(); // when bFitRINoise: RI, then TI whatever bFitTINoise says
void RestoreOriginalTINoise();      // whenever subtracted TI noise is held
void SubtractFittedBaseline();      // when bFitBaseline
