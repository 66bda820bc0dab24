// Equilibrium scans to disk: the loaded scans are grouped by cell, wavelength, optical section and rotor
// speed; for each group the user judges in the EQ test whether equilibrium was reached (the rmsd difference
// of every earlier scan to the latest, against time, then the latest profile); the latest scan of each
// accepted group is written as "eq<speed/1000>k_<wavelength>" with its extension, and one experiment file per
// cell, wavelength and section names them. The approach-to-equilibrium test takes the same grouping without
// dialogs or files (CollectEquilibriumSeries, data/equilibrium_groups.h).
#pragma once

#include <string>
#include <vector>

class TXLAWindow;

// The values written into the experiment files of the sort.
struct TEqXpValues {
    float fDensity = 1.0f;
    float fVbar = 0.73f;
    float fExtinctionA = 1.0f, fExtinctionB = 1.0f, fExtinctionC = 0.0f;
};

// Groups and writes the loaded scans; files go into the folder of outputPath. A blank (path not
// empty) within the tolerance of a key's wavelength is interpolated onto each written scan and subtracted;
// one that cannot be read, or is of another wavelength than a key ("the blank is of 280 nm, the data of 660
// nm: it cannot be subtracted"), gives "LOAD ERROR in blank" with its path and the reason (not fatal) and
// nothing is written. A scan file that cannot be written ends the run; the files written so far stay.
void SortEqDataToDisk(TXLAWindow* pWindow, const std::string& outputPath, const std::string& blankPath,
                      float fWavelengthTolerance, bool bMakeXpFiles, const TEqXpValues& xp);

// The EQ test of one group: list[1..count] holds the scans in index order and the latest scan once more.
// Returns true when the user accepts the latest scan.
bool ConfirmEquilibriumScan(TXLAWindow* pWindow, const std::vector<int>& list, int count, int nLatest);

// Writes the fitted values of the scan last in time order as a scan file (description "equilibrium").
void SaveEquilibriumFitScan(const std::string& path);
