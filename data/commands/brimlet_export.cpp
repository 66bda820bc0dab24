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
#include "data/brimlet_files.h"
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

// The four export variables are shared by ConvertPeaks, which fills them, BrimletParameters, which
// turns them into species slots, and CmExportToBrimlet, which clears the flag and the count before
// its first dialog and again at its end. The arrays are 1-based, so 11 elements hold peaks 1 to
// 10; entries above nExportPeaks may be left from an earlier export and must not be read.
char bExportPeaksAsSpecies = 0;
int nExportPeaks = 0;
float pfExportPeakS[11];
float pfExportPeakM[11];

namespace {

constexpr int kSpeciesSlots = kBrimletSpeciesSlots;
constexpr int kMaxExportPeaks = 10;

// The peaks of the displayed distribution (at most 10, highest first) with their weight-average s and molar
// mass; none when the distribution has no point above its two neighbours on either side.
void ConvertPeaks(int nMaxPeaks) {
    // Zeroed before the early return, so that a missing or too short distribution gives "no peaks"
    // and not the count of an earlier call.
    nExportPeaks = 0;
    const int n = nDistributionPoints;
    // A peak must stand above two neighbours on either side, which takes at least five points.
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
        // The molar mass from the default relation stands unless one of the model branches below
        // replaces it. The first flag that is set decides, so the order of the branches matters.
        // The bimodal f/f0 and conformational change branches replace it only for an s inside
        // their range; a peak outside keeps this default.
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
            // The invariant D is held in units of 1e-7, so a stored 6 is passed on as 6e-7.
            m = MFromSD(sw, fInvariantD * 1e-7f, float(temperatureC));
        } else if (bModel521) {
            m = CalculateMofSforLinearRod(sw, fMassPerLength);
        }
        // The s value stays in the distribution's own unit here; BrimletParameters converts it to
        // s20,w when it fills the slots.
        pfExportPeakS[k] = sw;
        pfExportPeakM[k] = float(m);
    }
    nExportPeaks = found;
}

bool OffersPeakConversion() {
    // A discrete species model gets no offer even when one of the flags below is set too, and
    // without a distribution there are no peaks to convert.
    if (bModelDiscreteSpecies || nDistributionPoints < 1 || !pDistribution[1]) return false;
    return bModelCofS || bModelCofSff0 || bModelCofSff0Discrete || bModelConformationalChange ||
           bModelFixedFf0FloatVbar || bModelScalingLaw || bModelWormlikeChain || bModelBimodalFf0Discrete ||
           bModelBimodalFf0 || bModelCofSDiscrete || bBufferMismatch || bModelCofSWithMsTable ||
           bModelCofSDiscrete2 || bModelInvariantD || bModelNonidealCofS || bModel521;
}

// The parameters of the hybrid model: the c(s) grid and f/f0 of the current model, and the species slots:
// the exported peaks (then the discrete species of the c(s) model with one discrete component after them),
// or that discrete species alone.
TBrimletParameters BrimletParameters() {
    TBrimletParameters p;
    p.bPeaks = bExportPeaksAsSpecies != 0;
    // Rounded down to whole grid points: a resolution of 100.7 is written as 100.
    p.nResolution = int(std::floor(fGridResolution));
    p.dSMin = double(fGridMin);
    p.dSMax = double(fGridMax);
    p.bLogGrid = bLogGrid != 0;
    p.dFrictionalRatio = double(fFrictionalRatio);
    p.bFitFrictionalRatio = bFitFrictionalRatio != 0;
    p.dConfidence = double(fConfidenceLevel);
    TBrimletSlot* slots = p.slots;
    const bool bDiscrete = bModelCofSDiscrete2;
    if (bExportPeaksAsSpecies) {
        // In a peak export the unused slots carry "0.000000" in their switches, while the other
        // exports keep the default "0". All ten are set first, then the used ones are overwritten.
        for (int k = 1; k <= kSpeciesSlots; ++k)
            slots[k].pszExist = slots[k].pszFitM = slots[k].pszFitS = "0.000000";
        const int n = std::min(nExportPeaks, kSpeciesSlots);
        for (int k = 1; k <= n; ++k)
            slots[k] = {pfExportPeakM[k], ConvertSToS20w(pfExportPeakS[k]), "1", "1", "1"};
        // The discrete species follows the last peak: with 9 peaks it takes slot 10. With 10 peaks
        // no slot would be left, which is why CmExportToBrimlet asks for at most 9 peaks under
        // this model.
        if (bDiscrete && n < kSpeciesSlots) slots[n + 1] = {fDiscreteComponentM, fDiscreteComponentS, "1", "1", "1"};
    } else if (bDiscrete) {
        // Only slot 1 is used; slots 2 to 10 keep the defaults, "0" in every switch.
        slots[1] = {fDiscreteComponentM, fDiscreteComponentS, "1", bFitDiscreteComponentMorD ? "1" : "0",
                    bFitDiscreteComponentS ? "1" : "0"};
    }
    return p;
}

// The result is false in every case, so that a caller can report and fail in one return statement.
bool ReportUnwritable(TXLAWindow* pWindow, const std::string& path) {
    PlayInfoSound();
    MessageBox(pWindow, "could not open file " + path + " for writing", "ERROR", TBoxButtons::Ok, TBoxIcon::Error);
    return false;
}

} // namespace

bool WriteBrimletParameterFile(TXLAWindow* pWindow, const std::string& configPath, const std::string& xpPath) {
    // The parameter path is derived from the run path, so both files lie side by side under one
    // name, and the run file can name a parameter file that is already written.
    const std::string parameterPath = BrimletParameterFilePath(configPath);
    std::FILE* f = std::fopen(parameterPath.c_str(), "w");
    if (!f) return ReportUnwritable(pWindow, parameterPath);
    std::fputs(BrimletParameterText(BrimletParameters()).c_str(), f);
    std::fclose(f);
    f = std::fopen(configPath.c_str(), "w");
    if (!f) return ReportUnwritable(pWindow, configPath);
    TBrimletRun run;
    run.sXpPath = xpPath;
    run.sParameterPath = parameterPath;
    run.dVbar = double(fVbar);
    run.dSNormAutoChange = double(fSNormAutoChange);
    run.dGridSize = double(nGridSize);
    run.dAdjustDtMaxIncrease = LammSolverState.dAdjustDtMaxIncrease;
    std::fputs(BrimletRunText(run).c_str(), f);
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
    // Cleared before the first possible return, so that a cancelled export leaves no peaks behind
    // for a later call of WriteBrimletParameterFile.
    bExportPeaksAsSpecies = 0;
    nExportPeaks = 0;
    std::string xpPath;
    if (!RunSaveFileDialog(this, request, xpPath)) return;
    if (!WriteXpFile(this, xpPath.c_str())) return;
    // Declining the launch keeps the experiment file just written; the run and parameter files are
    // made only for a launch.
    if (MessageBox(this, "launch BRIMLET with data?", "", TBoxButtons::YesNo) != kIdYes) return;

    if (OffersPeakConversion() &&
        MessageBox(this, "convert all c(s) peaks to discrete species?", "", TBoxButtons::YesNo) == kIdYes) {
        bExportPeaksAsSpecies = 1;
        // The discrete species of the c(s) model with one discrete component keeps its slot of the ten.
        ConvertPeaks(bModelCofSDiscrete2 ? kMaxExportPeaks - 1 : kMaxExportPeaks);
        // Without a peak the export falls back to the c(s) grid; with the flag left on,
        // BrimletParameters would describe a peak model without any peak species.
        if (nExportPeaks == 0) bExportPeaksAsSpecies = 0;
    }
    const std::string runPath = BrimletRunFilePath(xpPath);
    // For a model that is not continuous the second operand is not evaluated, so no run file is
    // written. In that case, and when writing fails, Brimlet gets the experiment file itself as
    // its argument.
    const std::string argument =
        bModelContinuous && WriteBrimletParameterFile(this, runPath, xpPath) ? runPath : xpPath;
    const TStartResult started = FileExists(szBrimletExePath)
                                     ? StartProgram(szBrimletExePath, {argument}, szProgramFolder, false)
                                     : TStartResult{};
    if (!started.bStarted) MessageBox(this, "could not start " + szBrimletExePath, "ERROR");
    nExportPeaks = 0;
    bExportPeaksAsSpecies = 0;
}
