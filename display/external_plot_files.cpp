/*
 * Exports the loaded scans with their fit and noise as text tables for plotting programs. Each
 * writer opens a TReplacedFile, tests it, prints from the shared 1-based scan arrays and ends with
 * Commit, which alone puts the result under its final name. Scan arrays are indexed by load index,
 * and pnScanOrder turns a display position into one. The SEdata and svdfrdata tables add the
 * already subtracted time-invariant noise back to data and fit, while the other files hold the
 * stored values. A return of 0 means either failure or an empty scan set.
 */
#include "display/external_plot_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "data/scan_file.h"
#include "data/scan_set.h"
#include "fitting/parameter_store.h"
#include "numerics/error_box.h"
#include "numerics/interpolation.h"
#include "numerics/services/paths.h"

// sTemp is built from sPath, not from the moved-out argument, so sPath must stay declared before
// sTemp in the class.
TReplacedFile::TReplacedFile(std::string path) : sPath(std::move(path)), sTemp(sPath + ".part~") {
    pFile = std::fopen(sTemp.c_str(), "w");
    if (!pFile) ShowError(("\n\aAttention: could not open " + sPath).c_str(), 0);
}

// pFile is still set here only when Commit was not called; the partial file is then closed and
// deleted, and the previous export stays as it was.
TReplacedFile::~TReplacedFile() {
    if (pFile) {
        std::fclose(pFile);
        std::remove(sTemp.c_str());
    }
}

// Needs an open file, so callers test the object first. fclose comes before the rename because it
// flushes the last buffered text and can still fail. Clearing pFile keeps the destructor from
// closing the file a second time.
bool TReplacedFile::Commit() {
    const bool bWritten = std::fclose(pFile) == 0;
    pFile = nullptr;
    if (bWritten && std::rename(sTemp.c_str(), sPath.c_str()) == 0) return true;
    std::remove(sTemp.c_str());
    ShowError(("\n\aAttention: could not open " + sPath).c_str(), 0);
    return false;
}

namespace {

// The time-invariant noise already subtracted, on the radii of scan s (0 where there is none).
std::vector<float> SubtractedNoiseOnScan(int s) {
    const int n = pnScanPoints[s];
    // One extra element because points count from 1; index 0 stays unused.
    std::vector<float> t(std::size_t(n) + 1, 0.0f);
    if (pfTINoiseSubtracted && pfGridRadius && nGridPoints > 0)
        ResampleCurve(n, ppfRadius[s], t.data(), nGridPoints, pfGridRadius, pfTINoiseSubtracted);
    return t;
}

// Sum of the subtracted and the currently fitted part at grid point k, which is an index into
// pfGridRadius and not into a scan's points.
float TINoiseAt(int k) {
    return (pfTINoiseSubtracted ? pfTINoiseSubtracted[k] : 0.0f) + (pfTINoise ? pfTINoise[k] : 0.0f);
}

int WriteScanColumnFiles(const char* pszExtension, float** ppfSecond) {
    for (int i = 1; i <= nScans; ++i) {
        // The file number is the position, the content comes from the load index: with
        // pnScanOrder[1] = 3, file 1 holds scan 3.
        const int s = pnScanOrder[i];
        TReplacedFile file(szTempFolder + std::to_string(i) + pszExtension);
        if (!file) return 0;
        for (int j = 1; j <= pnScanPoints[s]; ++j)
            std::fprintf(file.get(), "%e %e\n", ppfRadius[s][j], ppfSecond[s][j]);
        if (!file.Commit()) return 0;
    }
    return nScans;
}

} // namespace

int PlotDataTypeCode() {
    if (bFluorescenceData) return 3;
    if (bInterferenceData) return 2;
    return 1;
}

int WriteDataFiles() {
    // A result of 0 is a failure only when there are scans; with none, an empty times.dat is still
    // written.
    if (WriteScanColumnFiles(".dat", ppfSignal) == 0 && nScans > 0) return 0;
    TReplacedFile times(szTempFolder + "times.dat");
    if (!times) return 0;
    for (int i = 1; i <= nScans; ++i)
        std::fprintf(times.get(), "%e\n", pScanHeaders[pnScanOrder[i]].dTime);
    return times.Commit() ? nScans : 0;
}

int WriteFitFiles() {
    return WriteScanColumnFiles(".fit", ppfFit);
}

int WriteWexalSEDataMarked() {
    TReplacedFile file(szTempFolder + "SEdata.dat");
    if (!file) return 0;
    FILE* f = file.get();
    for (int i = 1; i <= nScans; ++i) {
        // The same offset goes onto data and fit, so their difference, the residual, is unchanged.
        // Scans appear here in load order.
        const std::vector<float> t = SubtractedNoiseOnScan(i);
        for (int j = pnFitLeftIndex[i]; j <= pnFitRightIndex[i]; ++j)
            std::fprintf(f, "%f\t%f\n", ppfRadius[i][j], ppfSignal[i][j] + t[std::size_t(j)]);
        std::fprintf(f, "-666.666 -666.666\n");
        for (int j = pnFitLeftIndex[i]; j <= pnFitRightIndex[i]; ++j)
            std::fprintf(f, "%f\t%f\n", ppfRadius[i][j], ppfFit[i][j] + t[std::size_t(j)]);
        std::fprintf(f, "-777.777 -777.777\n");
        std::fprintf(f, "-999.999 -999.999\n");
    }
    std::fprintf(f, "-1001 -1001\n");
    if (bFitTINoise && pfGridRadius) {
        // Starts one grid point before the fit range, unless the range already begins at the first
        // point.
        const int k0 = iGridFitFirst >= 2 ? iGridFitFirst - 1 : iGridFitFirst;
        for (int k = k0; k <= iGridFitLast; ++k)
            std::fprintf(f, "%f\t%f\n", pfGridRadius[k], TINoiseAt(k));
    } else {
        // A placeholder row keeps the block between its sentinels from being empty.
        std::fprintf(f, "0 nan\n");
    }
    std::fprintf(f, "-1010 -1010\n");
    std::fprintf(f, "-1100 -1100\n");
    if (bFitRINoise && pfRINoise) {
        for (int i = 1; i <= nScans; ++i)
            std::fprintf(f, "0\t%f\n", pfRINoise[i]);
    } else {
        std::fprintf(f, "0 nan\n");
    }
    std::fprintf(f, "-1110 -1110\n");
    return file.Commit() ? nScans : 0;
}

int WriteWexalDlsData() {
    TReplacedFile file(szTempFolder + "dlsdata.dat");
    if (!file) return 0;
    FILE* f = file.get();
    for (int i = 1; i <= nScans; ++i) {
        const struct {
            float** ppfValues;
            const char* pszEnd;
        } blocks[] = {{ppfSignal, "-666.666 -666.666\n"},
                      {ppfFit, "-777.777 -777.777\n"},
                      {ppfResiduals, "-888.888 -888.888\n"}};
        for (const auto& block : blocks) {
            // The radius array holds base-10 logarithms here, so a stored 2 is written as 100. A
            // missing fit or residual array gives zeros, which keeps all three blocks equally
            // long.
            for (int j = pnFitLeftIndex[i]; j <= pnFitRightIndex[i]; ++j)
                std::fprintf(f, "%e\t%e\n", std::pow(10.0, double(ppfRadius[i][j])),
                             block.ppfValues && block.ppfValues[i] ? block.ppfValues[i][j] : 0.0f);
            std::fprintf(f, "%s", block.pszEnd);
        }
        std::fprintf(f, "-999.999 -999.999\n");
    }
    return file.Commit() ? nScans : 0;
}

int WriteWexalSvdfrData(const char* path) {
    // The fit counts as absent when every value is exactly zero; the fit column then repeats the
    // data shifted by 0.001.
    bool bNoFit = true;
    for (int i = 1; i <= nScans && bNoFit; ++i)
        for (int j = 1; j <= pnScanPoints[i]; ++j)
            if (ppfFit[i][j] != 0.0f) {
                bNoFit = false;
                break;
            }
    // With a fit range of 10 to 50 on 100 grid points, g0 is 9 and g1 is 51, giving 43 noise rows.
    int g0 = iGridFitFirst > 1 ? iGridFitFirst - 1 : iGridFitFirst;
    int g1 = iGridFitLast < nGridPoints ? iGridFitLast + 1 : iGridFitLast;
    if (!pfGridRadius || nGridPoints < 1) g1 = g0 - 1; // no grid: no noise rows
    const int nNoise = std::max(0, g1 - g0 + 1);
    // The table is as long as its longest column: noise rows, one row per scan, or the widest fit
    // range. Shorter columns end in zeros.
    int L = std::max(nNoise, nScans);
    for (int i = 1; i <= nScans; ++i)
        L = std::max(L, pnFitRightIndex[i] - pnFitLeftIndex[i] + 1);

    const int nColumns = 3 + 3 * nScans;
    std::vector<double> table(std::size_t(L) * std::size_t(nColumns), 0.0);
    auto cell = [&](int row, int column) -> double& { // 1-based
        return table[std::size_t(row - 1) * std::size_t(nColumns) + std::size_t(column - 1)];
    };
    // columns 1, 2: the time-invariant noise, one grid point beyond each fit limit
    int firstRow = 1;
    // Fluorescence repeats the first noise row: with 5 noise rows in a table of 8, they fill rows
    // 2 to 6 and row 1 copies row 2. When the noise fills the whole table, shifting would write
    // past its end, so the first radius is lowered by 0.001 instead.
    if (bFluorescenceData && nNoise > 0 && nNoise < L) firstRow = 2;
    for (int g = g0; g <= g1; ++g) {
        cell(firstRow + g - g0, 1) = pfGridRadius[g];
        cell(firstRow + g - g0, 2) = TINoiseAt(g);
    }
    if (bFluorescenceData && nNoise > 0) {
        if (firstRow == 2) {
            cell(1, 1) = cell(2, 1);
            cell(1, 2) = cell(2, 2);
        } else {
            cell(1, 1) -= 0.001;
        }
    }
    // column 3: the radially invariant noise in the row of each scan's order position
    if (bFitRINoise && pfRINoise)
        for (int i = 1; i <= nScans; ++i)
            cell(pnScanOrder[i], 3) = pfRINoise[i];
    // three columns per scan in time order
    for (int k = 1; k <= nScans; ++k) {
        const int s = pnScanOrder[k];
        const std::vector<float> t = SubtractedNoiseOnScan(s);
        const int n = pnFitRightIndex[s] - pnFitLeftIndex[s] + 1;
        for (int m = 1; m <= n; ++m) {
            const int p = pnFitLeftIndex[s] + m - 1;
            const double tp = t[std::size_t(p)];
            // The scan at position k takes columns 3k+1 to 3k+3, so the second scan's radius, data
            // and fit are in columns 7 to 9.
            cell(m, 3 * k + 1) = ppfRadius[s][p];
            cell(m, 3 * k + 2) = double(ppfSignal[s][p]) + tp;
            cell(m, 3 * k + 3) = bNoFit ? double(ppfSignal[s][p]) + 0.001 + tp : double(ppfFit[s][p]) + tp;
        }
    }

    TReplacedFile file(path && *path ? std::string(path) : szTempFolder + "svdfrdata.dat");
    if (!file) return 0;
    for (int row = 1; row <= L; ++row) {
        for (int column = 1; column <= nColumns; ++column)
            std::fprintf(file.get(), "%e ", cell(row, column));
        std::fprintf(file.get(), "\n");
    }
    return file.Commit() ? nScans : 0;
}
