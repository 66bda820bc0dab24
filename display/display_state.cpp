/*
 * Defines the globals that painting and the input handlers share, each with its start value; a
 * null plot or button pointer means none exists yet.
 */
#include "display/display_state.h"

// Nonzero start values give FitInfoBand a usable size before the first paint; a zero size yields
// an empty band.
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

uint8_t bShowData = 1;
uint8_t bShowResiduals = 1;
uint8_t bShowResidualsBitmap = 1;
uint8_t bShowResidualsHistogram = 0;
float fBitmapFullScale = 0.05f;
uint8_t bBitmapBlackWhite = 1;
uint8_t bBitmapHighlightExtremes = 1;
uint8_t bBitmapContinuousShading = 1;
uint8_t bDataMarksAsLines = 0;
uint8_t bOption210 = 1;

CScreenButton* pRemoveNoiseButton = nullptr;
