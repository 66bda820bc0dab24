// Checks of the loaded scans around a fit: where a scan rises too steeply inside its fit window (the gradient
// check before Run and Fit), and how large the residuals are at the two edges of the fit windows (the
// residual wizard after them). Both read the scan set and its fit; nothing is shown here.
#pragma once

#include <string>

// The first place (scans by index, each from its left fit limit outward) where four successive slopes (signal
// per cm) inside the fit window of a scan all exceed maxGradient: the scan (0 when none), the radius where
// they start and the largest of the four. Slopes between radii that do not rise count as 0; fluorescence data
// and fit limits out of order (meniscus < left < right < bottom, none 0) are not checked.
struct TSteepGradient {
    int iScan = 0;
    float fRadius = 0, fGradient = 0;
};
TSteepGradient FindSteepGradient(float maxGradient);

// rms of signal minus fit over the first and the last tenth (floor(0.1 (right - left)) + 1 points) of every
// scan's fit window, over all scans together; 0 for an edge without points.
struct TEdgeResiduals {
    double dMeniscusRms = 0, dBottomRms = 0;
};
TEdgeResiduals EdgeResidualRms();
