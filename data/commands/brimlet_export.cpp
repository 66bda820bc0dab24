// Export of the loaded data and the current model to Brimlet (command 577).
#include "data/commands/brimlet_export.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "distributions/mofs_table.h"
#include "distributions/peak_info.h"
#include "app/txla_window.h"
#include "data/commands/xp_file.h"
#include "data/file_list.h"
#include "distributions/distribution_state.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "lamm/solver_state.h"
#include "lamm/lamm_settings.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/hydro/hydro.h"
#include "numerics/hydro/solvent.h"
#include "numerics/services/paths.h"
#include "numerics/services/services.h"
#include "numerics/services/sounds.h"
#include "platform/dialogs.h"
#include "platform/services.h"

char bExportPeaksAsSpecies = 0;
int nExportPeaks = 0;
float pfExportPeakS[11];
float pfExportPeakM[11];

namespace {

constexpr int kSpeciesSlots = 10;
constexpr int kMaxExportPeaks = 10;

// A species slot of the parameter file: molar mass, s and the three switches (exist, fit M, fit S), each
// written as "1", "0" or "0.000000" (an empty slot among exported peaks).
struct TSlot {
    double dM = 0.0, dS = 0.0;
    const char* pszExist = "0";
    const char* pszFitM = "0";
    const char* pszFitS = "0";
};

// The peaks of the displayed distribution (at most 10, highest first) with their weight-average s and molar
// mass; none when the distribution has no point above its two neighbours on either side.
void ConvertPeaks(int nMaxPeaks) {
    nExportPeaks = 0;
    const int n = nDistributionPoints;
    if (n < 5 || !pDistribution[0] || !pDistribution[1]) return;
    CVector grid, values;
    grid.Wrap(pDistribution[0], n, 1);
    values.Wrap(pDistribution[1], n, 1);
    const CCurve curve(&grid, &values);
    float x[kMaxExportPeaks + 1], y[kMaxExportPeaks + 1];
    int index[kMaxExportPeaks + 1];
    const int found = curve.FindPeaks(x, y, index, nMaxPeaks, 2);
    const double temperatureC = double(fTemperatureK) - 273.15;
    for (int k = 1; k <= found; ++k) {
        float sLeft, sRight, sw, fraction, signal;
        int iLeft, iRight;
        FindPeakRange(index[k], sLeft, sRight, sw, iLeft, iRight, fraction, signal, 0.9f);
        double m = CalculateM(sw);
        if (bModelBimodalFf0 || bModelBimodalFf0Discrete) {
            if (sw >= fBimodalSMin && sw <= fBimodalSMax) m = CalculateMff02(sw, fBimodalFf0);
        } else if (bModelScalingLaw) {
            m = MFromSPowerLaw(sw);
        } else if (bModelWormlikeChain) {
            m = CalculateMofSforWormLikeChain(sw);
        } else if (bModelCofSWithMsTable) {
            m = MofSFromTable(sw, temperatureC);
        } else if (bModelConformationalChange) {
            if (sw >= fConformationalSMin && sw <= fConformationalSMax) m = fConformationalMw;
        } else if (bModelInvariantD) {
            m = MFromSD(sw, fInvariantD * 1e-7f, float(temperatureC));
        } else if (bModel521) {
            m = CalculateMofSforLinearRod(sw, fMassPerLength);
        }
        pfExportPeakS[k] = sw;
        pfExportPeakM[k] = float(m);
    }
    nExportPeaks = found;
}

bool OffersPeakConversion() {
    if (bModelDiscreteSpecies || nDistributionPoints < 1 || !pDistribution[1]) return false;
    return bModelCofS || bModelCofSff0 || bModelCofSff0Discrete || bModelConformationalChange ||
           bModelFixedFf0FloatVbar || bModelScalingLaw || bModelWormlikeChain || bModelBimodalFf0Discrete ||
           bModelBimodalFf0 || bModelCofSDiscrete || bBufferMismatch || bModelCofSWithMsTable ||
           bModelCofSDiscrete2 || bModelInvariantD || bModelNonidealCofS || bModel521;
}

std::vector<TSlot> SpeciesSlots() {
    std::vector<TSlot> slots(kSpeciesSlots + 1);
    const bool bDiscrete = bModelCofSDiscrete2;
    if (bExportPeaksAsSpecies) {
        for (int k = 1; k <= kSpeciesSlots; ++k)
            slots[std::size_t(k)].pszExist = slots[std::size_t(k)].pszFitM = slots[std::size_t(k)].pszFitS =
                "0.000000";
        const int n = std::min(nExportPeaks, kSpeciesSlots);
        for (int k = 1; k <= n; ++k)
            slots[std::size_t(k)] = {pfExportPeakM[k], ConvertSToS20w(pfExportPeakS[k]), "1", "1", "1"};
        if (bDiscrete && n < kSpeciesSlots)
            slots[std::size_t(n + 1)] = {fDiscreteComponentM, fDiscreteComponentS, "1", "1", "1"};
    } else if (bDiscrete) {
        slots[1] = {fDiscreteComponentM, fDiscreteComponentS, "1", bFitDiscreteComponentMorD ? "1" : "0",
                    bFitDiscreteComponentS ? "1" : "0"};
    }
    return slots;
}

void WriteParameterLines(std::FILE* f) {
    const bool bPeaks = bExportPeaksAsSpecies;
    std::fputs("1000 (hybrid discrete - c(s) model) \n", f);
    std::fprintf(f, "%d (# of parameter follow)\n", 80);
    std::fprintf(f, "%d (resolution c(s) #1)\n", bPeaks ? 0 : int(std::floor(fGridResolution)));
    std::fprintf(f, "%f (MCDsmin1)\n", double(fGridMin));
    std::fprintf(f, "%f (MCDsmax1)\n", double(fGridMax));
    std::fputs(bLogGrid ? "0 (MCDlinlog1)\n" : "1 (MCDlinlog1)\n", f);
    std::fprintf(f, "%f (ff0 c(s) #1)\n", double(fFrictionalRatio));
    std::fputs(!bPeaks && bFitFrictionalRatio ? "1 (MCDfitff01)\n" : "0 (MCDfitff01)\n", f);
    std::fprintf(f, "%d (resolution c(s) #2)\n", 0);
    std::fprintf(f, "%f (MCDsmin2)\n", double(fGridMin));
    std::fprintf(f, "%f (MCDsmax2)\n", double(fGridMax));
    std::fputs("1 (MCDlinlog2)\n", f);
    std::fprintf(f, "%f (ff0 c(s) #2)\n", 1.3);
    std::fputs("0 (MCDfitff02)\n1 (MCDWithTikhReg)\n", f);
    std::fprintf(f, "%f (MCDWPval)\n", double(fConfidenceLevel));
    std::fputs("1 (MCDbNormalize)\n", f);
    const std::vector<TSlot> slots = SpeciesSlots();
    for (int k = 1; k <= kSpeciesSlots; ++k)
        std::fprintf(f, "%f (MCDglobM #%d)\n", slots[std::size_t(k)].dM, k);
    for (int k = 1; k <= kSpeciesSlots; ++k)
        std::fprintf(f, "%s (exist #%d)\n", slots[std::size_t(k)].pszExist, k);
    for (int k = 1; k <= kSpeciesSlots; ++k)
        std::fprintf(f, "%f (MCDglobS #%d)\n", slots[std::size_t(k)].dS, k);
    for (int k = 1; k <= kSpeciesSlots; ++k)
        std::fprintf(f, "%s (MCDfitM #%d)\n", slots[std::size_t(k)].pszFitM, k);
    for (int k = 1; k <= kSpeciesSlots; ++k)
        std::fprintf(f, "%s (MCDfitS #%d)\n", slots[std::size_t(k)].pszFitS, k);
    std::fputs("0 (bMCDlinkM)\n", f);
    std::fprintf(f, "%d (nMCDlinkMBase)\n%d (nMCDlinkMfrom)\n%d (nMCDlinkMto)\n", 1, 2, 4);
    std::fputs("0 (bMCDlinkS)\n", f);
    std::fprintf(f, "%d (nMCDlinkSBase)\n%d (nMCDlinkSfrom)\n%d (nMCDlinkSto)\n", 1, 2, 4);
    std::fprintf(f, "%d (resolution c(s) #3)\n", 0);
    std::fprintf(f, "%f (MCDsmin3)\n%f (MCDsmax3)\n", 10.0, 100.0);
    std::fputs("1 (MCDlinlog3)\n", f);
    std::fprintf(f, "%f (ff0 c(s) #3)\n", 1.3);
    std::fputs("0 (MCDfitff03)\n1 (bMarquardLevenbergMin)\n", f);
}

void WriteRunLines(std::FILE* f, const std::string& xpPath, const std::string& parameterPath) {
    std::fputs("experiments:\n", f);
    std::fprintf(f, "1 1 %s\n", xpPath.c_str());
    std::fputs("-1 0 end\n", f);
    std::fprintf(f, "%f %f (vbar20, hydration)\n", double(fVbar), 0.3);
    std::fprintf(f, "g %d (#global parameters)\n", 18);
    std::fprintf(f, "%d %f\n", 1, 0.000459);
    std::fprintf(f, "%f (CompressLimit)\n", 40000.0);
    std::fprintf(f, "%f (threshold s for switching algorithms)\n", double(fSNormAutoChange));
    std::fprintf(f, "%f (nGridSize)\n", double(nGridSize));
    std::fprintf(f, "%f (adjust dt with max relative increase)\n", LammSolverState.dAdjustDtMaxIncrease);
    std::fprintf(f, "%f (SRMAXSED)\n%f (SRMAXREACT)\n", 0.1, 0.1);
    std::fputs("1 (SRLIMITRANGE)\n0 (SRTESTING)\n", f);
    std::fprintf(f, "%d (SRCORRLEVEL)\n", 2);
    std::fputs("0 (SRTESTING)\n0 (bSRFixedDt)\n0 (bShutOffBackDiffusion)\n1 (bRampOmega)\n500 (nSAItMax)\n"
               "2 (SAmaxTemp)\n10 (nSANumberOfTemps)\n1 (bSAFinalML)\n",
               f);
    std::fputs("model:\n1000 (hybrid discrete - c(s) model) \nparameter file:\n", f);
    std::fprintf(f, "%s\n", parameterPath.c_str());
    std::fputs("links:\n", f);
    std::fprintf(f, "%d (iMaxExp)\n%d (#links)\n", 20, 7);
    for (int i = 1; i <= 20; ++i)
        std::fprintf(f, "%d %d %d %d %d %d %d\n", i, i, i, i, i, 0, 0);
}

bool ReportUnwritable(TXLAWindow* pWindow, const std::string& path) {
    PlayInfoSound();
    MessageBox(pWindow, "could not open file " + path + " for writing", "ERROR", TBoxButtons::Ok, TBoxIcon::Error);
    return false;
}

// The path without its extension (a dot in a folder name is no extension).
std::string WithoutExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
}

} // namespace

std::string BrimletRunFilePath(const std::string& xpPath) {
    return WithoutExtension(xpPath) + "_from_tolvex_c(s).brimlet";
}

bool WriteBrimletParameterFile(TXLAWindow* pWindow, const std::string& configPath, const std::string& xpPath) {
    const std::string parameterPath = WithoutExtension(configPath) + ".brimlet_PAR";
    std::FILE* f = std::fopen(parameterPath.c_str(), "w");
    if (!f) return ReportUnwritable(pWindow, parameterPath);
    WriteParameterLines(f);
    std::fclose(f);
    f = std::fopen(configPath.c_str(), "w");
    if (!f) return ReportUnwritable(pWindow, configPath);
    WriteRunLines(f, xpPath, parameterPath);
    std::fclose(f);
    return true;
}

void TXLAWindow::CmExportToBrimlet() {
    if (bModelFofM) return;
    TFileDialogRequest request = ofnFiles.request; // the shared block itself stays as it is
    request.sTitle = "export data as BRIMLET xp file";
    request.filters = {{"BRIMLET xp Files (*.xp)", "*.xp"}, {"All Files (*.*)", "*.*"}};
    request.nFilterIndex = 1;
    request.sProposedName = "data.xp";
    request.sDefaultExtension = "xp";
    request.bMultiSelect = false;
    bExportPeaksAsSpecies = 0;
    nExportPeaks = 0;
    std::string xpPath;
    if (!RunSaveFileDialog(this, request, xpPath)) return;
    if (!WriteXpFile(this, xpPath.c_str())) return;
    if (MessageBox(this, "launch BRIMLET with data?", "", TBoxButtons::YesNo) != kIdYes) return;

    if (OffersPeakConversion() &&
        MessageBox(this, "convert all c(s) peaks to discrete species?", "", TBoxButtons::YesNo) == kIdYes) {
        bExportPeaksAsSpecies = 1;
        // The discrete species of the c(s) model with one discrete component keeps its slot of the ten.
        ConvertPeaks(bModelCofSDiscrete2 ? kMaxExportPeaks - 1 : kMaxExportPeaks);
        if (nExportPeaks == 0) bExportPeaksAsSpecies = 0;
    }
    const std::string runPath = BrimletRunFilePath(xpPath);
    const std::string argument =
        bModelContinuous && WriteBrimletParameterFile(this, runPath, xpPath) ? runPath : xpPath;
    const TStartResult started = FileExists(szBrimletExePath)
                                     ? StartProgram(szBrimletExePath, {argument}, szProgramFolder, false)
                                     : TStartResult{};
    if (!started.bStarted) MessageBox(this, "could not start " + szBrimletExePath, "ERROR");
    nExportPeaks = 0;
    bExportPeaksAsSpecies = 0;
}
