/*
 * Keeps the panel edges as shared globals and switches them between two presets; the distribution
 * edges, 630 to 950, are the same in both.
 */
#include "data/panel_layout.h"

int nDataPanelTop = 50, nDataPanelBottom = 475;
int nResidualsPanelTop = 550, nResidualsPanelBottom = 950;
int nDistributionPanelTop = 630, nDistributionPanelBottom = 950;
int nPanelLeft = 75, nPanelRight = 975;

void SetThreePanelLayout() {
    nDataPanelBottom = 350;
    nResidualsPanelTop = 405;
    nResidualsPanelBottom = 575;
}

void SetTwoPanelLayout() {
    nDataPanelTop = 50;
    nDataPanelBottom = 475;
    nResidualsPanelTop = 550;
    nResidualsPanelBottom = 950;
}
