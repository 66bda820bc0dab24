// The common radial grid of the loaded scans, the fit limits translated into point and grid indices, the
// per-species simulated signals on the grid, and three corrections of interference data.
//
// Grid radii are a + j h (j = 1..nGridPoints) with a, b the mean first and last radius of the scans and h the
// radial resolution; every scan is resampled onto them (ppfGridSignal). Interference (and light-scattering)
// scans with identical radii share the grid instead: the grid radius is the first scan's (in time order)
// radius array and the grid rows are the scans' own signal arrays.
#pragma once

// Calls into parts of the program above this folder; each is installed by its owner (null: nothing to do).
typedef void (*GridServiceHook)();
extern GridServiceHook pfnReapplyNonlinearDetection;      // the nonlinear detection correction, for a new grid
extern GridServiceHook pfnComputeMeanScanProfile;         // the mean profiles over scans and radii
extern GridServiceHook pfnExtendInitialProfileToMeniscus; // an initial profile, toward the meniscus
extern GridServiceHook pfnExtendInitialProfileToBottom;   // ... and toward the bottom
extern void (*pfnRenderDataPlot)(int bRescale);           // renders the data plot

// Builds the grid for the loaded scans (nScans >= 1, every scan with at least one point), the window over it,
// the noise arrays (0), then clamps the limits that are set and allocates the species signals.
void BuildRadialGrid();

// Bring fFitLeftLim / fFitRightLim into the data and recompute the point indices, the grid window and its
// means; set bDataChanged. The right clamp names every scan that ends before the limit in a non-fatal error
// box ("possible problem with right limit in file %s\nsetting right limit to %1.3f"), unless bQuietBatch.
void ClampLeftFitLimit();
void ClampRightFitLimit();
// A fit limit that is not set (0) becomes the meniscus (left) or the bottom (right), clamped into the data; one
// that lies outside the cell (left of the meniscus, right of the bottom; not for light-scattering data) is
// clamped, so that it lies inside meniscus and bottom. Called by every Run and by the commands that set meniscus
// and bottom.
void PlaceFitLimitsInTheCell();

// (Re)allocates the per-species signals on the grid for the species the model includes (all 0).
void AllocSpeciesSignals();

// Whole-fringe alignment: every scan after the first in time order is shifted by the nearest whole number of
// fringes (when more than half a fringe) of its difference to the first scan at the first point at or beyond
// r0; then offset is added to every point. A scan without a point at or beyond r0 is left unshifted (all
// scans, when the reference scan has none).
void RemoveInterferenceOffsets(float offset, float r0);

// Integral fringe jumps within each scan's fit window: a step of more than x between a point and its
// predecessor (or, in residual mode, the mean residual of the three points before) lowers or raises the rest
// of the scan by one fringe until the step is gone. Only with both fit limits set; x below 0.5 counts as 0.5.
void RemoveFringeJumps(float x, bool bResidualMode);

// Radially constant jitter of interference data: the mean over the grid window [a, b) of the first scan in
// time order is the reference; every other scan's difference of means goes into pfRINoise and is subtracted
// from its signal (and its grid row, when the grid is interpolated). An empty window changes nothing.
void EliminateJitter(float a, float b);
