// Stand-ins for the services the discrete-species fit calls in parts not written yet: the progress of the
// boundary analyses, the fit curves drawn over the data panel, and the switch of
// the area-fraction dialog that turns the fit information off. Each records its call in vPendingEngineCalls.
#pragma once

class TXLAWindow;

extern char bSerialFitInterrupted;    // the last fit was stopped by a key press: a serial fit stops too (0)
extern char bAreaFractionFitInfoOff;  // the area-fraction extrapolation switched the fit information off (0)

void ShowSimplexProgress(TXLAWindow* pWindow);
// The fit curve of every scan over the data panel in the colour of its data.
void DrawScanFitOverlays(TXLAWindow* pWindow);
