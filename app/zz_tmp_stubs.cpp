#include "app/txla_window.h"
void TXLAWindow::CmCalcSwSecondMoment() {}
void TXLAWindow::CmCalcSwDifferentialSecondMoment() {}
void TXLAWindow::CmExtractSFromBeadModel() {}
void TXLAWindow::CmMinimizeTimeToEquilibrium() {}
void TXLAWindow::CmEstimateEqRotorSpeeds() {}
