/*
 * Measures how far the scans of each series still differ from the last scan of that series, and
 * finds numbered scan files for the realtime update. DeriveSeriesData orders the series and
 * prepares their arrays, SetSeriesRadiusRange fixes the points to compare, AllocEqTestCurves makes
 * the rows, and ComputeEqTestCurves fills them for the plots and the results files. For the
 * update, ProbeNewFiles records paths that RealtimeSelection turns into a selection to load. The
 * state is global; series, scans and points count from 1, extensions from 0.
 */
#include "equilibrium/eq_test.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "data/scan_set.h"
#include "distributions/distribution_results.h"
#include "distributions/distribution_state.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/error_box.h"
#include "numerics/interpolation.h"
#include "numerics/services/services.h"
#include "plot/winplot.h"

char bEqTestPlotsReady = 0, bEqTestKeepGoing = 0, bEqTestAsking = 0;
std::vector<int> pnSeriesFirstPoint, pnSeriesLastPoint, pnSeriesIncluded, pnSeriesAtCurrentSpeed;
std::vector<float> pfSeriesLastRmsd;
double dHighestSeriesSpeed = 0.0;
std::vector<std::string> ppszSeriesExtensions;
int nSeriesExtensions = 0;
std::vector<int> pnExtensionFirstNumber;
std::vector<int> pnExcludedCells, pnAcceptedCells;
std::vector<float> pfExcludedWavelengths, pfAcceptedWavelengths;
int nExcluded = 0, nAccepted = 0;
// While this is set, ScanDifferenceRmsd also stores its point differences through the two
// pointers. They are borrowed from the rows of one series for a single call; the capacity does not
// count slot 0.
char bCaptureDifferences = 0;
float* pfCaptureRadius = nullptr;
float* pfCaptureDifference = nullptr;
int nCaptureCapacity = 0;
// The number of series the curve rows were made for. Loops over the curves stop at this as well as
// at nSeries, which may have changed since.
int nEqTestCurveSeries = 0;
std::vector<std::vector<float>> ppfSeriesRmsd, ppfSeriesTime, ppfSeriesDiffRadius, ppfSeriesDiff,
    ppfSeriesProfileRadius, ppfSeriesProfileSignal;
CWINPlot* pEqTestPlot = nullptr;

// EvTimer returns at once while either is set, so a tick arriving during an open message box
// cannot start a second pass.
char bRealtimeStopping = 0, bRealtimePassRunning = 0;
int nRealtimeMaxFilesAtOnce = 20;
// Outside the test mode the slot is the file number; in the test mode it is a running count over
// several extensions.
std::vector<std::string> ppszRealtimeFiles;
// Found and known hold the highest file number outside the test mode, and a count of files in it.
int nRealtimeFirstNumber = 1, nRealtimeFound = 0, nRealtimeKnown = 0;
char bRealtimeAllCells = 0, bRealtimeNoAutoRange = 0, bRealtimeRangeChanged = 0, bRealtimeTempWarned = 0;
std::tm stRealtimeLastChanged{};
std::string sRealtimeFolder, sRealtimeExtension;
std::string szRealtimeStatus[2];

namespace {

// A scan matches when its cell is equal and its wavelength is less than 5 nm away: 280 matches 284
// but not 285. The loop is also bounded by both vectors, in case the count runs ahead of them.
bool Matches(int nScan, const std::vector<int>& cells, const std::vector<float>& wavelengths, int count) {
    if (nScan < 1 || nScan > nScans || !pScanHeaders) return false;
    const ScanHeader& h = pScanHeaders[nScan];
    for (int e = 0; e < count && e < int(cells.size()) && e < int(wavelengths.size()); e++)
        if (h.nCell == cells[size_t(e)] && std::fabs(h.fWavelength - wavelengths[size_t(e)]) < 5.0f) return true;
    return false;
}

// The series must hold at least one scan.
int FirstScan(int s) {
    return ppnSeriesScans[s][1];
}

// Views and curves over the per-series arrays, rebuilt with them.
struct SeriesCurve {
    // The curve is given the addresses of x and y, so they are declared before it. The struct is
    // held by unique_ptr, which keeps those addresses fixed when the vector of curves is resized.
    CVector x, y;
    CCurve curve{&x, &y};
};
std::vector<std::unique_ptr<SeriesCurve>> vRmsdCurves, vDiffCurves, vProfileCurves;

// The curve looks into the data of x and y, so both must have their final size before this call
// and be attached again after a reallocation. With no points beyond slot 0 the curve exists but
// stays unwrapped.
void Attach(std::vector<std::unique_ptr<SeriesCurve>>& curves, int s, std::vector<float>& x, std::vector<float>& y) {
    const int n = int(std::min(x.size(), y.size())) - 1;
    curves[size_t(s)] = std::make_unique<SeriesCurve>();
    if (n >= 1) {
        curves[size_t(s)]->x.Wrap(x.data(), n, 1);
        curves[size_t(s)]->y.Wrap(y.data(), n, 1);
    }
}

// Pads the number to five digits: 7 and ".ra1" give "00007.ra1". The folder is put in front as it
// is and has to end in its separator.
std::string NumberedPath(int n, const std::string& extension) {
    char number[16];
    std::snprintf(number, sizeof number, "%05d", n);
    return sRealtimeFolder + number + extension;
}

} // namespace

// Null for a series out of range or not computed, for instance one with a single scan. The pointer
// lasts until the curves are next computed or freed.
CCurve* SeriesRmsdCurve(int s) {
    return s >= 1 && s < int(vRmsdCurves.size()) && vRmsdCurves[size_t(s)] ? &vRmsdCurves[size_t(s)]->curve : nullptr;
}
CCurve* SeriesDiffCurve(int s) {
    return s >= 1 && s < int(vDiffCurves.size()) && vDiffCurves[size_t(s)] ? &vDiffCurves[size_t(s)]->curve : nullptr;
}
CCurve* SeriesProfileCurve(int s) {
    return s >= 1 && s < int(vProfileCurves.size()) && vProfileCurves[size_t(s)] ? &vProfileCurves[size_t(s)]->curve
                                                                               : nullptr;
}

bool IsExcludedCombination(int nScan) {
    return Matches(nScan, pnExcludedCells, pfExcludedWavelengths, nExcluded);
}

bool IsAcceptedCombination(int nScan) {
    return Matches(nScan, pnAcceptedCells, pfAcceptedWavelengths, nAccepted);
}

// The result includes the dot. A dot in a folder name does not count, so "run.1/scan" gives an
// empty string.
std::string FileExtension(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    return path.substr(dot);
}

// Reads the leading digits of the file name: "00012.ra1" gives 12, and a name that does not start
// with a number gives 0.
int ScanFileNumber(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return std::atoi(name.c_str());
}

// Intensity scans are converted with the third column of the same point, taken as 0 when there is
// none; other kinds return the stored signal.
float EqTestValue(int i, int k) {
    const float signal = ppfSignal[i][k];
    if (ScanFileKind(ppszScanFileNames ? ppszScanFileNames[i] : nullptr) != TScanFileKind::Intensity) return signal;
    const float third = ppfThirdColumn && ppfThirdColumn[i] ? ppfThirdColumn[i][k] : 0.0f;
    return PseudoAbsorbance(signal, third);
}

// Resamples scan k onto the radii of ref, removes the mean difference and returns the rms of what
// remains, so a uniform shift between two scans counts as nothing. Differences of 0.10, 0.12 and
// 0.14 lose their mean of 0.12 and leave -0.02, 0 and 0.02, an rmsd of about 0.016. Invalid scans,
// empty ranges and k equal to ref give 0.
float ScanDifferenceRmsd(int k, int ref, int first, int last) {
    if (k == ref || k < 1 || ref < 1 || k > nScans || ref > nScans) return 0.0f;
    const int n = pnScanPoints[ref];
    if (n < 1 || pnScanPoints[k] < 1) return 0.0f;
    first = std::max(first, 1);
    last = std::min(last, n);
    if (last < first) return 0.0f;
    const std::vector<float> reference = EquilibriumScanValues(ref);
    const std::vector<float> own = EquilibriumScanValues(k);
    std::vector<float> resampled(size_t(n) + 1, 0.0f);
    ResampleCurve(n, ppfRadius[ref], resampled.data(), pnScanPoints[k], ppfRadius[k], own.data());
    const int count = last - first + 1;
    // Summed as reference minus own, the opposite sign of the difference below, which is why it is
    // added there.
    double offset = 0.0;
    for (int p = first; p <= last; p++) offset += double(reference[size_t(p)]) - resampled[size_t(p)];
    offset /= count;
    double sum = 0.0;
    int captured = 0;
    for (int p = first; p <= last; p++) {
        const double v = (double(resampled[size_t(p)]) - reference[size_t(p)]) + offset;
        sum += v * v;
        if (bCaptureDifferences && pfCaptureRadius && pfCaptureDifference && captured < nCaptureCapacity) {
            // Counting up before storing leaves slot 0 free, so the target arrays need one element
            // more than the capacity.
            captured++;
            pfCaptureRadius[captured] = ppfRadius[ref][p];
            pfCaptureDifference[captured] = float(v);
        }
    }
    return sum > 0.0 ? float(std::sqrt(sum / count)) : 0.0f;
}

// Exchanges only the scan list and the size. Values derived from them, such as the inclusion and
// current-speed marks, have to be filled after the sort.
void SwapSeries(int a, int b) {
    std::swap(ppnSeriesScans[a], ppnSeriesScans[b]);
    std::swap(pnSeriesSize[a], pnSeriesSize[b]);
}

// Needs the grouped series and the scan headers. The order of steps matters: the sort comes first,
// because the marks, the extensions and the highest speed are all read by series position.
void DeriveSeriesData() {
    const size_t size = size_t(std::max(nSeries, nMaxSeries)) + 1;
    // Resizing keeps the entries already there, so radius ranges set earlier survive a reload and
    // new slots start at 0.
    for (std::vector<int>* v : {&pnSeriesFirstPoint, &pnSeriesLastPoint, &pnSeriesIncluded, &pnSeriesAtCurrentSpeed})
        v->resize(size, 0);
    pfSeriesLastRmsd.resize(size, 0.0f);
    if (nSeries < 1) {
        nSeriesExtensions = 0;
        return;
    }
    auto speed = [](int s) { return pScanHeaders[FirstScan(s)].fRotorSpeed; };
    if (!bSpeedProfileActive) {
        // Stable exchange sort: forward when in order, else swap and step back one place.
        int s = 1;
        // Stepping back lets a slow series sink to its place. Speeds 20, 10, 15 become 10, 20, 15
        // and then 10, 15, 20. Equal speeds are not swapped, which keeps their order and lets the
        // loop end.
        while (s < nSeries) {
            if (speed(s) <= speed(s + 1)) {
                s++;
            } else {
                SwapSeries(s, s + 1);
                if (s > 1) s--;
            }
        }
    }
    if (bSpeedProfileActive) {
        for (int s = 1; s <= nSeries; s++) pnSeriesAtCurrentSpeed[size_t(s)] = 1;
    } else {
        double t = pScanHeaders[FirstScan(1)].dTime;
        float v = speed(1);
        for (int s = 2; s <= nSeries; s++)
            if (pScanHeaders[FirstScan(s)].dTime > t && speed(s) != v) {
                t = pScanHeaders[FirstScan(s)].dTime;
                v = speed(s);
            }
        // The speed in v was copied from one of these headers, so the exact comparison marks at
        // least that series.
        for (int s = 1; s <= nSeries; s++) pnSeriesAtCurrentSpeed[size_t(s)] = speed(s) == v ? 1 : 0;
    }
    ppszSeriesExtensions.clear();
    for (int s = 1; s <= nSeries && int(ppszSeriesExtensions.size()) < nMaxSeries; s++) {
        const std::string extension = FileExtension(ppszScanFileNames[FirstScan(s)]);
        if (std::find(ppszSeriesExtensions.begin(), ppszSeriesExtensions.end(), extension) ==
            ppszSeriesExtensions.end())
            ppszSeriesExtensions.push_back(extension);
    }
    nSeriesExtensions = int(ppszSeriesExtensions.size());
    // Probing in the test mode starts at the lowest loaded number of each extension: numbers 12, 3
    // and 7 give 3. The found flag lets the first number replace the initial 0.
    pnExtensionFirstNumber.assign(size_t(nSeriesExtensions), 0);
    for (int f = 0; f < nSeriesExtensions; f++) {
        bool found = false;
        for (int i = 1; i <= nScans; i++) {
            if (FileExtension(ppszScanFileNames[i]) != ppszSeriesExtensions[size_t(f)]) continue;
            const int number = ScanFileNumber(ppszScanFileNames[i]);
            if (!found || number < pnExtensionFirstNumber[size_t(f)]) pnExtensionFirstNumber[size_t(f)] = number;
            found = true;
        }
    }
    // Overwrites earlier inclusion marks, so an exclusion lasts through a reload only by being in
    // the excluded list.
    for (int s = 1; s <= nSeries; s++) pnSeriesIncluded[size_t(s)] = IsExcludedCombination(FirstScan(s)) ? 0 : 1;
    // The sort is ascending, so the last series is the fastest. Under a speed profile nothing was
    // sorted and the previous value stays.
    if (!bSpeedProfileActive) dHighestSeriesSpeed = speed(nSeries);
}

// The curves are dropped before the rows, because they look into the rows' data.
void FreeEqTestCurves() {
    vRmsdCurves.clear();
    vDiffCurves.clear();
    vProfileCurves.clear();
    for (auto* rows : {&ppfSeriesRmsd, &ppfSeriesTime, &ppfSeriesDiffRadius, &ppfSeriesDiff, &ppfSeriesProfileRadius,
                       &ppfSeriesProfileSignal})
        rows->clear();
    nEqTestCurveSeries = 0;
}

// Makes one empty row per series plus slot 0. The curve pointers are still null, so the accessors
// return null until ComputeEqTestCurves has run.
void AllocEqTestCurves() {
    FreeEqTestCurves();
    nEqTestCurveSeries = nSeries;
    const size_t size = size_t(nSeries) + 1;
    for (auto* rows : {&ppfSeriesRmsd, &ppfSeriesTime, &ppfSeriesDiffRadius, &ppfSeriesDiff, &ppfSeriesProfileRadius,
                       &ppfSeriesProfileSignal})
        rows->assign(size, std::vector<float>());
    vRmsdCurves.resize(size);
    vDiffCurves.resize(size);
    vProfileCurves.resize(size);
}

// Needs AllocEqTestCurves for the current series and a point range for each. A series with fewer
// than two scans has nothing to compare and is skipped.
void ComputeEqTestCurves() {
    for (int s = 1; s <= nSeries && s <= nEqTestCurveSeries; s++) {
        const int size = pnSeriesSize[s];
        if (size < 2) continue;
        // The last scan is the reference, so a series of 5 scans gives 4 points in the rmsd plot.
        const int m = size - 1;
        const int last = ppnSeriesScans[s][size];
        const int first = std::max(pnSeriesFirstPoint[size_t(s)], 1);
        // The stored range may come from an earlier load, so it is cut to the points the last scan
        // now has. If nothing is left, np is 0 and the rows keep only slot 0.
        const int end = std::min(pnSeriesLastPoint[size_t(s)], pnScanPoints[last]);
        const int np = std::max(end - first + 1, 0);
        const size_t ss = size_t(s);
        ppfSeriesRmsd[ss].assign(size_t(m) + 1, 0.0f);
        ppfSeriesTime[ss].assign(size_t(m) + 1, 0.0f);
        for (auto* rows : {&ppfSeriesDiffRadius, &ppfSeriesDiff, &ppfSeriesProfileRadius, &ppfSeriesProfileSignal})
            (*rows)[ss].assign(size_t(np) + 1, 0.0f);
        const double tLast = pScanHeaders[last].dTime / 3600.0;
        for (int k = 1; k <= m; k++) {
            const int scan = ppnSeriesScans[s][k];
            // Hours relative to the last scan, so values before it are negative: 7200 s against
            // 10800 s gives -1.
            ppfSeriesTime[ss][size_t(k)] = float(pScanHeaders[scan].dTime / 3600.0 - tLast);
            ppfSeriesRmsd[ss][size_t(k)] = ScanDifferenceRmsd(scan, last, first, end);
        }
        // The last scan but one is compared a second time, now with capture on, to fill the
        // difference plot. The pointers are cleared straight after, since they would dangle once
        // the rows are reallocated.
        bCaptureDifferences = 1;
        pfCaptureRadius = ppfSeriesDiffRadius[ss].data();
        pfCaptureDifference = ppfSeriesDiff[ss].data();
        nCaptureCapacity = np;
        pfSeriesLastRmsd[ss] = ScanDifferenceRmsd(ppnSeriesScans[s][m], last, first, end);
        bCaptureDifferences = 0;
        pfCaptureRadius = pfCaptureDifference = nullptr;
        nCaptureCapacity = 0;
        // The normalised last scan: values less their mean over their range, radii less their mean.
        double mean = 0.0, meanRadius = 0.0;
        float lo = 1000.0f, hi = -1000.0f;
        for (int p = first; p <= end; p++) {
            const float v = EqTestValue(last, p);
            mean += v;
            meanRadius += ppfRadius[last][p];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        if (np > 0) {
            mean /= np;
            meanRadius /= np;
        }
        float range = hi - lo;
        // A flat scan would otherwise divide by zero; with 1 its profile is simply 0 throughout.
        if (range == 0.0f) range = 1.0f;
        for (int p = first, j = 1; p <= end; p++, j++) {
            // Values 0.2, 0.4 and 1.2 have mean 0.6 and range 1.0, and become -0.4, -0.2 and 0.6.
            ppfSeriesProfileSignal[ss][size_t(j)] = float((EqTestValue(last, p) - mean) / range);
            ppfSeriesProfileRadius[ss][size_t(j)] = float(ppfRadius[last][p] - meanRadius);
        }
        // Attached last, when the rows have their final size and will not move until the next
        // computation.
        Attach(vRmsdCurves, s, ppfSeriesTime[ss], ppfSeriesRmsd[ss]);
        Attach(vDiffCurves, s, ppfSeriesDiffRadius[ss], ppfSeriesDiff[ss]);
        Attach(vProfileCurves, s, ppfSeriesProfileRadius[ss], ppfSeriesProfileSignal[ss]);
    }
}

TPicture* RenderEqTestPlot() {
    if (!pEqTestPlot) return nullptr;
    pEqTestPlot->Render();
    return pEqTestPlot->hMetaFile;
}

// Returns true only when more was found than at the last probe, and then remembers the new figure.
// Each family of files is followed up to its first gap: with 1, 2 and 4 present, 4 is not seen
// until 3 exists.
bool ProbeNewFiles() {
    ppszRealtimeFiles.resize(size_t(nRealtimeMaxFileNumber) + 1);
    if (!bEqTestMode) {
        nRealtimeFound = nRealtimeKnown;
        // Starts at the known number and not after it, so the first probe also records the file
        // the update began with. Starting from 1 with files 1 to 3, slots 1 to 3 are filled and
        // found becomes 3.
        for (int n = std::max(nRealtimeKnown, 0); n <= nRealtimeMaxFileNumber; n++) {
            const std::string path = NumberedPath(n, sRealtimeExtension);
            if (!FileExists(path)) break;
            ppszRealtimeFiles[size_t(n)] = path;
            nRealtimeFound = n;
        }
    } else {
        // The count starts afresh at each probe, since a family that has grown shifts the slots of
        // those after it. Two families of 4 and 6 files fill slots 1 to 10.
        nRealtimeFound = 0;
        auto probeFamily = [](const std::string& extension, int from) {
            for (int n = std::max(from, 0); n <= nRealtimeMaxFileNumber && nRealtimeFound < nRealtimeMaxFileNumber;
                 n++) {
                const std::string path = NumberedPath(n, extension);
                if (!FileExists(path)) break;
                ppszRealtimeFiles[size_t(++nRealtimeFound)] = path;
            }
        };
        for (int f = 0; f < nSeriesExtensions; f++)
            probeFamily(ppszSeriesExtensions[size_t(f)], pnExtensionFirstNumber[size_t(f)]);
        if (bRealtimeAllCells && nSeriesExtensions >= 1) {
            // The cell digit replaces whatever follows the first three characters: ".ra1" gives
            // ".ra" and then ".ra1" to ".ra8".
            const std::string base = ppszSeriesExtensions[0].substr(0, 3);
            for (int cell = 1; cell <= 8; cell++) {
                const std::string extension = base + std::to_string(cell);
                // Extensions of the loaded series were probed above; taking them again would count
                // their files twice.
                if (std::find(ppszSeriesExtensions.begin(), ppszSeriesExtensions.end(), extension) ==
                    ppszSeriesExtensions.end())
                    probeFamily(extension, 1);
            }
        }
    }
    if (nRealtimeFound <= nRealtimeKnown) return false;
    nRealtimeKnown = nRealtimeFound;
    return true;
}

// Builds the folder and the file names, each closed by a null character, with one more null at the
// end: "data", "00001.ra1", "00002.ra1", then an empty name. A folder that is only a separator
// keeps it.
std::string BuildRealtimeFileList() {
    std::string folder = sRealtimeFolder;
    if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    std::string list = folder;
    list.push_back('\0');
    // Slots are running counts from 1 in the test mode and file numbers otherwise.
    const int from = bEqTestMode ? 1 : std::max(nRealtimeFirstNumber, 0);
    for (int n = from; n <= nRealtimeFound && n < int(ppszRealtimeFiles.size()); n++) {
        const std::string& path = ppszRealtimeFiles[size_t(n)];
        if (path.empty()) continue;
        const size_t slash = path.find_last_of("/\\");
        list += slash == std::string::npos ? path : path.substr(slash + 1);
        list.push_back('\0');
    }
    list.push_back('\0');
    return list;
}

// Takes the points of the last scan strictly between the limits, assuming ascending radii: 6.0,
// 6.1, 6.2 and 6.3 with limits 6.05 and 6.25 give points 2 to 3. When no point lies inside, it
// returns false and the stored range stays as it was.
bool SetSeriesRadiusRange(int s, float rmin, float rmax) {
    const int last = ppnSeriesScans[s][pnSeriesSize[s]];
    const int n = pnScanPoints[last];
    int first = 0, end = 0;
    for (int p = 1; p <= n; p++) {
        if (ppfRadius[last][p] > rmin && first == 0) first = p;
        if (ppfRadius[last][p] < rmax) end = p;
    }
    if (first < 1 || end < first) return false;
    pnSeriesFirstPoint[size_t(s)] = first;
    pnSeriesLastPoint[size_t(s)] = end;
    return true;
}

// Writes one file per included series, with the series number before the extension: "run.txt"
// gives "run_1.txt", "run_2.txt". ComputeEqTestCurves must have filled the rmsd rows. A file that
// cannot be opened ends the writing, and those already written remain.
void WriteApproachToEqResults(const std::string& path) {
    std::string stem = path, extension;
    const size_t dot = path.rfind('.');
    const size_t slash = path.find_last_of("/\\");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        stem = path.substr(0, dot);
        extension = path.substr(dot);
    }
    for (int s = 1; s <= nSeries && s <= nEqTestCurveSeries; s++) {
        if (!pnSeriesIncluded[size_t(s)] || pnSeriesSize[s] < 2) continue;
        const std::string name = stem + "_" + std::to_string(s) + extension;
        std::FILE* file = std::fopen(name.c_str(), "w");
        if (!file) {
            ShowError(("\n\aAttention: could not open " + name).c_str(), 0);
            return;
        }
        const int last = ppnSeriesScans[s][pnSeriesSize[s]];
        for (int k = 1; k < pnSeriesSize[s]; k++) {
            const int scan = ppnSeriesScans[s][k];
            // The columns are the scan's time in hours, its hours relative to the last scan, and
            // its rmsd against that scan, which has no row of its own.
            std::fprintf(file, "%f %f %f\n", pScanHeaders[scan].dTime / 3600.0,
                         (pScanHeaders[scan].dTime - pScanHeaders[last].dTime) / 3600.0,
                         double(ppfSeriesRmsd[size_t(s)][size_t(k)]));
        }
        std::fclose(file);
    }
}

// Splits the list from BuildRealtimeFileList again and gives the folder back the separator removed
// there.
ScanSelection RealtimeSelection() {
    const std::string list = BuildRealtimeFileList();
    ScanSelection selection;
    size_t start = list.find('\0');
    selection.sFolder = list.substr(0, start);
    if (!selection.sFolder.empty() && selection.sFolder.back() != '/' && selection.sFolder.back() != '\\')
        selection.sFolder += '/';
    // Each turn moves start to the null that closes the name just read; a null directly after it
    // is the end of the list.
    while (start != std::string::npos && start + 1 < list.size() && list[start + 1] != '\0') {
        const size_t end = list.find('\0', start + 1);
        selection.vNames.push_back(list.substr(start + 1, end - start - 1));
        start = end;
    }
    return selection;
}

// Rounds up, so that the limit on files at once is respected: first number 1, found 45 and limit
// 20 give (44 + 19) / 20 = 3. With no span the quotient is 0 and becomes 1. The test mode uses 1.
int RealtimeLoadStride() {
    if (bEqTestMode) return 1;
    const int span = nRealtimeFound - nRealtimeFirstNumber;
    const int stride =
        nRealtimeMaxFilesAtOnce > 0 ? (span + nRealtimeMaxFilesAtOnce - 1) / nRealtimeMaxFilesAtOnce : 1;
    return stride < 1 ? 1 : stride;
}

// Compares each scan with the first one, not with its neighbours: 20.0, 20.6 and 19.5 pass
// although the last two are 1.1 apart. Once it has returned true, the flag makes later calls
// return false, so the warning appears once per update.
bool TemperatureSpreadTooLarge() {
    if (bRealtimeTempWarned || nScans < 1 || !pScanHeaders) return false;
    auto scan = [](int p) { return pnScanOrder ? pnScanOrder[p] : p; };
    const float first = pScanHeaders[scan(1)].fTemperature;
    for (int p = 2; p <= nScans; p++)
        if (std::fabs(pScanHeaders[scan(p)].fTemperature - first) >= 1.0f) {
            bRealtimeTempWarned = 1;
            return true;
        }
    return false;
}

void AutoAdjustDistributionRange() {
    if (bRealtimeNoAutoRange || bVanHoldeWeischet || !bModelContinuous) return;
    const int n = nDistributionPoints;
    const float* x = pDistribution[0];
    const bool discreteFirst = bModelCofSDiscrete || bModelCofSDiscrete2 || bModelHybridCsLsg ||
                               bModelCofSWithMsTable || bModelNonidealCofS || bModelLsgStarDiscrete;
    // The models flagged above begin the integral one point later than the others, at 3 instead of
    // 2.
    const int k = discreteFirst ? 3 : 2;
    if (!x || n < k || n < 2) return;
    float total = 0.0f, tail = 0.0f;
    IntegrateDistribution(x[k], x[n], &total, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The share of the last grid interval in the whole tells whether the upper limit fits: almost
    // nothing there means it is too high, a lot means it cuts the distribution off.
    IntegrateDistribution(x[n - 1], x[n], &tail, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (total == 0.0f) return;
    const float ratio = tail / total;
    // With the upper limit at 10, a share of 0.0005 lowers it to 9 and one of 0.05 raises it to
    // 15. The flag then makes the next tick load and run again even without new files, until the
    // share falls between the two bounds.
    if (ratio < 0.001f || ratio > 0.03f) {
        SetModelValue(fGridMax, fGridMax * (ratio < 0.001f ? 0.9f : 1.5f));
        bRealtimeRangeChanged = 1;
    } else {
        bRealtimeRangeChanged = 0;
    }
}
