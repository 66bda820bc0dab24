/*
 * Defines the shared display flags and sizes with their starting values; no auxiliary plot exists
 * at first.
 */
#include "app/display_state.h"

int nClientWidth = 1400, nClientHeight = 1000;

uint8_t bShowDisclaimerText = 1;
uint8_t bRepaintWithErase = 0;
uint8_t bLoadingData = 0;
uint8_t bKivaPlotShown = 0;
uint8_t bAuxPlotShown = 0;
uint8_t bKeepAdHocPlots = 0;
uint8_t bAuxPlotFixedRange = 0;
uint8_t bShowSpeedProfileOverlay = 0;

CWINPlot* pAuxPlot = nullptr;
