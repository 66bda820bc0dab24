// The approach-to-equilibrium test and the realtime update of files.
//
// The test groups the loaded scans into series (one cell, one wavelength, one rotor speed, the latest scan
// last; the series themselves are data/equilibrium_groups.h), compares every scan of a series with the
// series' last scan by the rmsd of their difference after removing a constant offset, and shows the rmsd
// against the time before the last scan, the difference of the last two scans and the normalised last scan
// of the series at the highest speed. The realtime update follows a running experiment: on a window timer it
// looks for new numbered scan files, reloads and computes again.
//
// Per-series arrays are 1-based over 1..nSeries, per-point arrays 1-based. User-interface thread only.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "data/equilibrium_groups.h"
#include "data/file_list.h"
#include "distributions/distribution_plot.h" // bKeepDistributionRange

class CCurve;
class CWINPlot;
class TPicture;

// ---- EqTestState: the test ----
constexpr int nMaxSeries = 500;
extern char bEqTestPlotsReady; // the test's plots have been set up
extern char bEqTestKeepGoing;  // during the realtime update new series are taken without questions
extern char bEqTestAsking;     // the per-series questions are being asked (the auxiliary plot stays)
extern std::vector<int> pnSeriesFirstPoint, pnSeriesLastPoint; // comparison range in the last scan's points
extern std::vector<int> pnSeriesIncluded, pnSeriesAtCurrentSpeed;
extern std::vector<float> pfSeriesLastRmsd; // rmsd between the last two scans
extern double dHighestSeriesSpeed;          // rotor speed of the series that sorts last (0)
// File families for the realtime update: the distinct extensions of the series' first scans (".RA1") and
// the smallest file number among the loaded scans with each.
extern std::vector<std::string> ppszSeriesExtensions;
extern int nSeriesExtensions;
extern std::vector<int> pnExtensionFirstNumber;
// Cell/wavelength combinations the user excluded and accepted (a scan matches within 5 nm).
extern std::vector<int> pnExcludedCells, pnAcceptedCells;
extern std::vector<float> pfExcludedWavelengths, pfAcceptedWavelengths;
extern int nExcluded, nAccepted;
// Capture of point-wise differences by ScanDifferenceRmsd.
extern char bCaptureDifferences;
extern float* pfCaptureRadius;
extern float* pfCaptureDifference;
extern int nCaptureCapacity;
// The curves, for nEqTestCurveSeries series: rmsd against time (m = size - 1 points), the difference of the
// last two scans and the normalised last scan over the comparison range.
extern int nEqTestCurveSeries;
extern std::vector<std::vector<float>> ppfSeriesRmsd, ppfSeriesTime, ppfSeriesDiffRadius, ppfSeriesDiff,
    ppfSeriesProfileRadius, ppfSeriesProfileSignal;
extern CWINPlot* pEqTestPlot; // the profile plot of the test

bool IsExcludedCombination(int nScan);
bool IsAcceptedCombination(int nScan);
// The integer value of a scan file's name without folder and extension ("/d/00012.RA1" is 12); 0 when none.
int ScanFileNumber(const std::string& path);
// The extension of a path with its dot (".RA1"), empty when none.
std::string FileExtension(const std::string& path);
// The value of scan i at point k for the test: its signal, or log10(third column / signal) for intensity
// scans (10 unless both are above 0).
float EqTestValue(int i, int k);
// The rmsd of scan k against scan ref over ref's points first..last, k resampled onto ref's radii and a
// constant offset removed; 0 when ref has no points, k equals ref, an index is outside 1..nScans or the range
// is empty. While bCaptureDifferences is set the differences and ref's radii go into the capture arrays, up
// to their capacity.
float ScanDifferenceRmsd(int k, int ref, int first, int last);
void SwapSeries(int a, int b);
// Steps after the grouping: order by the first scans' speeds (unless bSpeedProfileActive), the current speed,
// the file families, the include flags and the highest speed.
void DeriveSeriesData();
void AllocEqTestCurves();
void FreeEqTestCurves();
// The curves of every series of two or more scans (rmsd, time, difference of the last two, profile).
void ComputeEqTestCurves();

// The comparison range of series s: the points of its last scan with rmin < r < rmax. False, the range
// unchanged, when no point lies there.
bool SetSeriesRadiusRange(int s, float rmin, float rmax);

// Writes the rmsd curve of every included series of two or more scans as "<stem>_<s><extension>" of path:
// one "%f %f %f" line per earlier scan, its time in hours, its time before the last scan in hours and its
// rmsd. A file that cannot be created shows "\n\aAttention: could not open %s" (not fatal) and ends the run.
void WriteApproachToEqResults(const std::string& path);
// The curves of series s (x first): rmsd against time, difference of the last two scans, normalised last scan;
// null before they are computed.
CCurve* SeriesRmsdCurve(int s);
CCurve* SeriesDiffCurve(int s);
CCurve* SeriesProfileCurve(int s);
// Renders pEqTestPlot when it exists and returns its picture (null otherwise).
TPicture* RenderEqTestPlot();

// ---- EqTestState: the realtime update ----
constexpr unsigned nRealtimeTimerId = 13;
constexpr unsigned nRealtimeTimerPeriod = 60000; // ms
constexpr int nRealtimeMaxFileNumber = 1000;
extern char bRealtimeStopping; // the update is being ended; timer messages are ignored
extern char bRealtimePassRunning; // a pass is running; a tick meanwhile is ignored
extern int nRealtimeMaxFilesAtOnce; // (20)
extern std::vector<std::string> ppszRealtimeFiles; // the paths found, [1..]
extern int nRealtimeFirstNumber, nRealtimeFound, nRealtimeKnown;
extern char bRealtimeAllCells, bRealtimeNoAutoRange, bRealtimeRangeChanged, bRealtimeTempWarned;
extern std::tm stRealtimeLastChanged;
extern std::string sRealtimeFolder, sRealtimeExtension; // the folder (with its separator) and extension
extern std::string szRealtimeStatus[2];

// Looks for new numbered files (see the test mode in the source); true when the highest number found grew.
bool ProbeNewFiles();
// The selection string for the loader: folder, '\0', each file name, '\0', and a closing '\0'.
std::string BuildRealtimeFileList();
// The selection of BuildRealtimeFileList for the loader: its folder with a trailing separator and its names.
ScanSelection RealtimeSelection();
// The stride of the realtime load: 1 in the test mode, else ceil((nRealtimeFound - nRealtimeFirstNumber) /
// nRealtimeMaxFilesAtOnce), at least 1 (1 when that maximum is not above 0).
int RealtimeLoadStride();
// The temperature warning (once): true when it is due now.
bool TemperatureSpreadTooLarge();
// Scales the distribution maximum by 0.9 or 1.5 when the last grid interval holds less than 0.1 % or more
// than 3 % of the distribution (continuous models; not with bRealtimeNoAutoRange or a boundary analysis).
void AutoAdjustDistributionRange();
