// The files and starts of the outside plotting programs (see external_plots.h).
#include "display/commands/external_plots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "distributions/monte_carlo.h" // WriteSizeShapeDistribution
#include "app/txla_window.h"
#include "data/dls_file.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_state.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "numerics/error_box.h"
#include "numerics/interpolation.h"
#include "numerics/nrutil.h"
#include "numerics/services/paths.h"
#include "numerics/services/services.h"
#include "platform/dialogs.h"
#include "platform/services.h"
#include "resources/command_ids.h"

std::string szPlotToolPaths[kPlotTools + 1];
char bPlotToolPresent[kPlotTools + 1] = {};

namespace {

struct TPlotToolDef {
    const char* pszSuffix;
    int nCommand;
};
const TPlotToolDef kPlotToolDefs[kPlotTools + 1] = {
    {"", 0},
    {"bin/graphstack", CM_PLOT_DATA_3D},
    {"bin/graphreel", CM_MAKE_SEDIMENTATION_MOVIE},
    {"bin/graphfits", CM_MATLAB_PLOT_DATA_FIT_RES},
    {"bin/graphfitsplus", CM_MATLAB_PLOT_DATA_FIT_RES_DISTRIBUTION},
    {"bin/graphshape", CM_MATLAB_PLOT_SIZE_SHAPE_DISTRIBUTION},
    {"bin/graphbeads", CM_PLOT_TRIANGULATED_STRUCTURE},
};

// A text file written under a temporary name beside its final path and renamed into place by Commit.
class TReplacedFile {
  public:
    explicit TReplacedFile(std::string path) : sPath(std::move(path)), sTemp(sPath + ".part~") {
        pFile = std::fopen(sTemp.c_str(), "w");
        if (!pFile) ShowError(("\n\aAttention: could not open " + sPath).c_str(), 0);
    }
    ~TReplacedFile() {
        if (pFile) {
            std::fclose(pFile);
            std::remove(sTemp.c_str());
        }
    }
    TReplacedFile(const TReplacedFile&) = delete;
    TReplacedFile& operator=(const TReplacedFile&) = delete;

    explicit operator bool() const { return pFile != nullptr; }
    FILE* get() const { return pFile; }
    // Closes the file and gives it its final name; false (reported like a failed open) when that fails.
    bool Commit() {
        const bool bWritten = std::fclose(pFile) == 0;
        pFile = nullptr;
        if (bWritten && std::rename(sTemp.c_str(), sPath.c_str()) == 0) return true;
        std::remove(sTemp.c_str());
        ShowError(("\n\aAttention: could not open " + sPath).c_str(), 0);
        return false;
    }

  private:
    std::string sPath, sTemp;
    FILE* pFile = nullptr;
};

// The time-invariant noise already subtracted, on the radii of scan s (0 where there is none).
std::vector<float> SubtractedNoiseOnScan(int s) {
    const int n = pnScanPoints[s];
    std::vector<float> t(std::size_t(n) + 1, 0.0f);
    if (pfTINoiseSubtracted && pfGridRadius && nGridPoints > 0)
        ResampleCurve(n, ppfRadius[s], t.data(), nGridPoints, pfGridRadius, pfTINoiseSubtracted);
    return t;
}

float TINoiseAt(int k) {
    return (pfTINoiseSubtracted ? pfTINoiseSubtracted[k] : 0.0f) + (pfTINoise ? pfTINoise[k] : 0.0f);
}

int WriteScanColumnFiles(const char* pszExtension, float** ppfSecond) {
    for (int i = 1; i <= nScans; ++i) {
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

const char* PlotToolSuffix(int k) {
    return k >= 1 && k <= kPlotTools ? kPlotToolDefs[k].pszSuffix : "";
}
int PlotToolCommand(int k) {
    return k >= 1 && k <= kPlotTools ? kPlotToolDefs[k].nCommand : 0;
}

int PlotDataTypeCode() {
    if (bFluorescenceData) return 3;
    if (bInterferenceData) return 2;
    return 1;
}

std::string WexalProgramPath() {
    return szProgramFolder + "WEXAL/WEXAL";
}

void ProbeExternalPlotTools(TXLAWindow* pWindow) {
    for (int k = 1; k <= kPlotTools; ++k) {
        szPlotToolPaths[k] = szProgramFolder + kPlotToolDefs[k].pszSuffix;
        if (FileExists(szPlotToolPaths[k])) bPlotToolPresent[k] = 1;
    }
    if (!pWindow) return;
    for (int k = 1; k <= kPlotTools; ++k)
        if (!bPlotToolPresent[k] && !pWindow->GetMenuItemText(kPlotToolDefs[k].nCommand).empty())
            pWindow->DeleteMenuItem(kPlotToolDefs[k].nCommand);
}

int WriteDataFiles() {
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

bool WriteDistributionFile(bool bClosingLine, const char* path) {
    if (nDistributionPoints < 1 || !pDistribution[0] || !pDistribution[1]) return false;
    const std::string target =
        path && *path ? std::string(path) : szTempFolder + (bClosingLine ? "dist.txt" : "dist.dat");
    TReplacedFile file(target);
    if (!file) return false;
    const float fShift = bDlsData ? 9.0f : 0.0f;
    for (int i = 1; i <= nDistributionPoints; ++i)
        std::fprintf(file.get(), "%e %e\n", pDistribution[0][i] + fShift, pDistribution[1][i]);
    if (bClosingLine) std::fprintf(file.get(), "-999.999 -999.999\n");
    return file.Commit();
}

bool WriteSizeShapeDistributionFile() {
    if (!bModelCofSff0 && !bModelCofSff0Discrete) return false;
    WriteSizeShapeDistribution((szTempFolder + "sasdist.dat").c_str());
    return true;
}

int WriteWexalSEDataMarked() {
    TReplacedFile file(szTempFolder + "SEdata.dat");
    if (!file) return 0;
    FILE* f = file.get();
    for (int i = 1; i <= nScans; ++i) {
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
        const int k0 = iGridFitFirst >= 2 ? iGridFitFirst - 1 : iGridFitFirst;
        for (int k = k0; k <= iGridFitLast; ++k)
            std::fprintf(f, "%f\t%f\n", pfGridRadius[k], TINoiseAt(k));
    } else {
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
    bool bNoFit = true;
    for (int i = 1; i <= nScans && bNoFit; ++i)
        for (int j = 1; j <= pnScanPoints[i]; ++j)
            if (ppfFit[i][j] != 0.0f) {
                bNoFit = false;
                break;
            }
    int g0 = iGridFitFirst > 1 ? iGridFitFirst - 1 : iGridFitFirst;
    int g1 = iGridFitLast < nGridPoints ? iGridFitLast + 1 : iGridFitLast;
    if (!pfGridRadius || nGridPoints < 1) g1 = g0 - 1; // no grid: no noise rows
    const int nNoise = std::max(0, g1 - g0 + 1);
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

bool StartWexal(TXLAWindow* pWindow, const std::string& option, const std::string& dataFile,
                const char* pszWhat, bool bWriteLastCommand) {
    const std::string program = WexalProgramPath();
    if (!FileExists(program)) {
        MessageBox(pWindow, std::string("Can't seem to find WEXAL ") + pszWhat + " at " + program + " - Sorry!",
                   "WEXAL");
        return false;
    }
    if (bWriteLastCommand) {
        TReplacedFile last(szTempFolder + "lastcommand.txt");
        if (!last) return false;
        std::fprintf(last.get(), "%s %s %s", program.c_str(), option.c_str(), dataFile.c_str());
        if (!last.Commit()) return false;
    }
    const TStartResult started = StartProgram(program, {option, dataFile});
    if (!started.bStarted) {
        MessageBox(pWindow, "WEXAL could not be started", "ERROR", TBoxButtons::Ok, TBoxIcon::Error);
        return false;
    }
    return true;
}

bool StartPlotTool(int k, const std::vector<std::string>& args) {
    if (k < 1 || k > kPlotTools) return false;
    std::vector<std::string> all{std::to_string(kPlotToolCode)};
    all.insert(all.end(), args.begin(), args.end());
    return StartProgram(szPlotToolPaths[k], all).bStarted;
}

void LaunchWexalDls(TXLAWindow* pWindow) {
    if (nScans < 1 || !bDlsData || !pDataPlot) return;
    if (WriteWexalDlsData() == 0) return;
    const bool bField = pDlsHeaders && pDlsHeaders[1].bFieldAcf;
    StartWexal(pWindow, bField ? "--dls" : "--idls", szTempFolder + "dlsdata.dat");
}

void LaunchWexalSE(TXLAWindow* pWindow) {
    if (nScans < 1 || !bEquilibriumData || !pDataPlot) return;
    if (WriteWexalSEDataMarked() == 0) return;
    StartWexal(pWindow, "--sedfr", szTempFolder + "SEdata.dat");
}
