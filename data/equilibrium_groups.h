// Equilibrium scans grouped by cell, wavelength, optical section and rotor speed: the scan groups that the
// approach-to-equilibrium test reads (filled by CollectEquilibriumSeries with the grouping of the sort), and
// the measures the sort and the test share.
#pragma once

#include <vector>

// ---- EqTestState: the scan groups of the approach-to-equilibrium test, [1..nSeries] ----
extern int nSeries;
extern int* pnSeriesSize;     // scans of group g
extern int** ppnSeriesScans;  // scan indices of group g, [1..size]: earlier scans by time, the latest last
extern char bAllSeriesOneCell;  // every group of two or more scans is of cell nSeriesCell
extern int nSeriesCell;      // cell of the first group of two or more scans

// Releases the groups; nSeries = 0.
void FreeSeries();
// Appends a group of the given scans (copied).
void AppendSeries(const std::vector<int>& scans);

// ---- The grouping of the equilibrium sort ----
// One group: the scans of one key at one rotor speed (whole rpm; with a speed profile every scan counts at
// the speed of the last scan, so a key is one group).
struct TEqScanGroup {
    long nSpeed = 0;
    std::vector<int> vScans; // load indices in load order
    int nLatest = 0;         // the scan of the latest dTime (the first of equal times)
};
// One key: the scans of one cell, optical section and wavelength window (|w - key's w| < tolerance), the
// key's wavelength that of its first scan. Once a scan name with a section letter ('i', 'm', 'o' first) has
// been met, the section is part of every later key (bSections).
struct TEqScanKey {
    int nCell = 0;
    char cSection = 0;       // first character of the key's first scan name
    bool bSections = false;
    float fWavelength = 0.f;
    std::vector<TEqScanGroup> vGroups; // in the order of their first scans
};
// The keys of the loaded scans in the order of their first scans.
std::vector<TEqScanKey> GroupEquilibriumScans(float fTolerance);

// Fills the scan groups of the approach-to-equilibrium test from GroupEquilibriumScans (nSeries starts at
// 0): a group of one scan holds it; a larger one its other scans sorted by time, then the latest. While
// bAllSeriesOneCell is set, the first group of two or more scans sets nSeriesCell, and a later one of another
// cell clears bAllSeriesOneCell.
void CollectEquilibriumSeries(float fTolerance);

// Stable exchange sort of load indices by ascending ScanHeader::dTime.
void SortScansByTime(std::vector<int>& scans);

// Kind of a scan from the third character of its file-name extension (".RI1": 'I'): intensity ('i', 'I'),
// interference ('p', 'P') or other.
enum class TScanFileKind { Other, Intensity, Interference };
TScanFileKind ScanFileKind(const char* pszFileName);

// Pseudo-absorbance log10(reference / sample) of one point; 10.0 unless both are above 0.
float PseudoAbsorbance(float fSignal, float fThirdColumn);

// The values of scan i for the equilibrium analyses, [1..points]: its signal, or its pseudo-absorbance when
// its own file name marks intensity (a missing third column counts as 0).
std::vector<float> EquilibriumScanValues(int i);

// The rmsd difference of scan i to the reference scan, over the reference's fit window, after the scan is
// interpolated onto the reference's radii; a constant offset does not count. 0 when the indices are equal or
// outside 1..nScans, the reference has no points or the window is empty.
float ScanRmsdDifference(int nScan, int nReference);
