// Services of other parts of the program that the scan-set loaders call. Stand-ins (see README.md) until
// their owners provide them: the display (plots, histogram curves, noise buttons), the discrete-species
// engine, the shell (saved parameters, meniscus and bottom limits, Run), and the realtime update.
#pragma once

class TXLAWindow;

// Display.
void RenderDataPlot(int bRescale);
void CreateHistogramCurves();
void ShowNoiseButtons(int nPanel);
void RemoveNoiseButtons(int nPanel);
extern char bRepaintAfterContiRun; // a continuous run asked for a repaint of the data panels
extern char bDataPanelOverlay;     // the data panel shows an overlay

// Shell: offers the parameters saved beside the data by an earlier analysis; true when they were taken (the
// stand-in finds none).
bool OfferTmpBestParams(TXLAWindow* pWindow, int bAsk);
// The meniscus and bottom variation limits: the load clears their state, then sets the defaults.
void ClearMeniscusBottomLimitState();
void SetDefaultMeniscusBottomLimits();

// The realtime update of equilibrium data.
extern char bRealtimeUpdateFailed; // a load during the realtime update was refused
