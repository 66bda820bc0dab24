// The vertical layout of the panels of the main window, in per mille of the plotting area (tops and bottoms
// of the data and residual panels, the distribution panel and the common left and right edges). Two panels
// (data above residuals) while no distribution is shown, three while a distribution plot exists.
#pragma once

extern int nDataPanelTop, nDataPanelBottom;                 // 50, 475 (three panels: 50, 350)
extern int nResidualsPanelTop, nResidualsPanelBottom;       // 550, 950 (three panels: 405, 575)
extern int nDistributionPanelTop, nDistributionPanelBottom; // 630, 950
extern int nPanelLeft, nPanelRight;                         // 75, 975

// Data 50-350, residuals 405-575 (the distribution panel below them).
void SetThreePanelLayout();
// Data 50-475, residuals 550-950.
void SetTwoPanelLayout();
