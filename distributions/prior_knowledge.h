// Prior knowledge for the regularization of a continuous distribution: the settings that the prior set-up of
// the grid (SetupPriorProbability, distributions/distribution_grid.h) reads besides the peak rows and the
// prior file, the prior table made from the peaks of the current distribution (discrete species) or imported
// from a boundary shape ("GJT file"), and the two-point delta peak that places a discrete species of a given
// amplitude and position on the grid with its centre of mass at that position.
//
// The prior file is "switched off" by emptying szPriorFileName (distributions/distribution_grid.h) and on
// again from szLastPriorFile, the path last chosen. User-interface thread only.
#pragma once

#include <string>
#include <vector>

// ---- settings ----
extern std::string szLastPriorFile;     // the prior file last chosen; empty: none ever chosen
extern char bDiscreteSpeciesPrior;      // the prior table holds the discrete-species prior of the distribution
extern char bBoundaryPriorLoaded;       // the prior table holds a boundary prior imported from a GJT file
extern char bDropDiscretePriorAtNextRun; // the next Run clears bDiscreteSpeciesPrior first
extern char bSelectPeaksForDialog;      // the discrete-species command only fills the peak rows (the dialog)

// ---- the prior table: abscissae (s) and prior values [1..nPriorTable] ----
extern int nPriorTable;
extern double* pdPriorGrid;
extern double* pdPriorTable;
// A new table of n points (the old one freed first); values 0. n < 1 frees it.
void AllocPriorTable(int n);
void FreePriorTable();
// The prior set-up takes the table while either table flag is set and a table exists.
void SyncPriorTable();

// ---- prior file switches ----
void SwitchPriorFileOff();
// Back to the last chosen file; false (and nothing switched on) when none was ever chosen.
bool SwitchPriorFileOn();

// ---- the two-point delta peak ----
// The grid values g(j-1) .. g(j+2) around a peak position s0 and the height h, read by PriorWidthRoot.
struct TDeltaPeakContext {
    double g[4] = {0, 0, 0, 0}; // g(j-1), g(j), g(j+1), g(j+2)
    double h = 0;
    double s0 = 0;
};
extern TDeltaPeakContext DeltaPeakContext;
// The centre of mass of the piecewise-linear profile through (g(j-1), 0), (g(j), h + x), (g(j+1), h - x),
// (g(j+2), 0), minus s0; s0 itself when the area is 0.
double PriorWidthRoot(double x);
// A peak of integrated amplitude A at s0, g[j] <= s0 < g[j + 1], 2 <= j <= n - 2 (g[1..n]): the values of
// points j and j + 1 (h + x, h - x; 2h and 0 when s0 is on g[j]) with h = 2A / (g(j+1) - g(j-1) + g(j+2) -
// g(j)) and the centre of mass at s0 (root tolerance 1e-4). False (nothing computed) when j is out of range.
bool TwoPointDeltaPeak(const double* g, int n, int j, double A, double s0, double& valueJ, double& valueJ1);

// ---- the boundary prior ----
// Reads the GJT file szLastPriorFile: lines 1..n-2 a boundary shape (s decreasing), line n-1 a discrete
// species (s1, a1), line n the boundary (s2, a2). The shape is interpolated onto the grid points inside its
// range widened by 1e-4 S, the species becomes a delta peak, a boundary narrower than one grid step the delta
// peak of (s2, a2); the prior table becomes the grid with that plus 0.01 a2 (values not above 0 raised to
// 0.001). Errors (ShowError, not fatal; false): another model "Error: Importing GJ Prior requires c(s) model
// to be active"; no grid, a range or peak outside the grid "GJ boundary out of s-range"; an unreadable file
// or fewer than three lines "Could Not Open MaxEnt Prior File" (after the reader's own message).
bool ImportBoundaryPrior();
// True when the current model is of the c(s) family for the boundary import (c(s,f/f0) included).
bool BoundaryPriorModel();
// True when the discrete-species prior can be made for the current model (the c(s)-type models).
bool DiscreteSpeciesPriorModel();

// ---- the discrete-species prior ----
// One accepted peak of the current distribution.
struct TDiscretePeak {
    int nPeak = 0;          // its number in the order of decreasing height (1-based)
    float fSw = 0, fSignal = 0;
    bool bInTable = false;   // placed as a delta peak; then [fFrom, fTo] is its report range
    float fFrom = 0, fTo = 0;
};
// The peaks of the displayed distribution (at most 10, each above 2 neighbours on either side), their ranges
// at level 0.9, accepted when both range ends are at most half the peak and the fraction exceeds 0.01. With
// bSelectPeaksForDialog the accepted peaks fill the peak rows from row 1 (sw, 0, signal) and the table is
// left alone; otherwise the table becomes the grid with 0.001 plus a delta peak per accepted peak, row p of
// the peak list (sw, 0, signal). Sets bDiscreteSpeciesPrior and bUsePriorProbability when peaks exist;
// without any peak the table is freed, the flag cleared and row 1 absent (dialog). Returns the accepted
// peaks; `found` tells whether any peak existed.
std::vector<TDiscretePeak> MakeDiscreteSpeciesPrior(bool& found);
// The "DiscInts.dat" text for the peaks after the run with the prior: one line per peak with a report range,
// then "\nOTHER MATERIAL:  %.2f%% (sw=%.2f)"; percentages of the signal between the second and the
// second-last grid point (0 when that is 0).
std::string DiscreteSpeciesReport(const std::vector<TDiscretePeak>& peaks);
