// Services of other parts of the program that the scan-set loaders call. Stand-ins (see README.md) until
// their owners provide them: the display (plots, histogram curves, noise buttons), the discrete-species
// engine, the shell (saved parameters, meniscus and bottom limits, Run), the model flags and the parameter
// store's noise and baseline switches.
#pragma once

class TXLAWindow;

// Display.
void RenderDataPlot(int bRescale);
void CreateHistogramCurves();
void ShowNoiseButtons(int nPanel);
void RemoveNoiseButtons(int nPanel);
extern char bRepaintAfterContiRun; // a continuous run asked for a repaint of the data panels
extern char bDataPanelOverlay;     // the data panel shows an overlay

// Discrete-species engine and Run.
void EvaluateDiscreteModel(TXLAWindow* pWindow);
float ScanSetRmsd();
void RunCurrentModel(TXLAWindow* pWindow);

// Shell: offers the parameters saved beside the data by an earlier analysis; true when they were taken (the
// stand-in finds none).
bool OfferTmpBestParams(TXLAWindow* pWindow, int bAsk);
// The meniscus and bottom variation limits: the load clears their state, then sets the defaults.
void ClearMeniscusBottomLimitState();
void SetDefaultMeniscusBottomLimits();

// Parameter store: the meniscus and bottom go into their slots of the parameter vector (13, 14); the warning
// about floating the meniscus is cleared by every load; the noise and baseline defaults of a load (TI and RI
// noise fitted when bFitNoise, the baseline setting 1), returning whether TI or RI noise is fitted.
void StoreMeniscusInFitVector(float fValue);
void StoreBottomInFitVector(float fValue);
void ClearMeniscusFitWarned();
bool ApplyNoiseDefaultsAtLoad(bool bFitNoise);
bool NoiseFitted();

// Model flags and the realtime update of equilibrium data.
extern char bEqExponentialModel;
extern char bEqTestMode;
extern char bRealtimeUpdateRunning;
extern char bRealtimeUpdateFailed; // a load during the realtime update was refused
