// The best-parameter backup file (see best_params_file.h): the window's side of the codec of
// fitting/best_params.h, the model command of element 72, the questions and the check marks.
#include "fitting/commands/best_params_file.h"

#include <utility>
#include <vector>

#include "app/diagnostics.h"
#include "app/model_memory.h"
#include "app/model_reset.h"
#include "app/txla_window.h"
#include "data/scan_set.h"
#include "display/commands/panel_overlays.h"
#include "fitting/best_params.h"
#include "fitting/commands/serial_fit.h"
#include "fitting/fluorescence_corrections.h"
#include "fitting/model_flags.h"
#include "fitting/model_options.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "lamm_variants/buffer_mismatch.h"
#include "lamm_variants/commands/buffer_sed_dialog.h"
#include "numerics/hydro/solvent.h"
#include "numerics/serial_fit_state.h"
#include "platform/dialogs.h"

namespace {

// Commands that element 72 runs, as if chosen from the Model menu.
constexpr int kCmContinuousCS = 275;
constexpr int kCmZoneCentrifugationCS = 511;
constexpr int kCmCSOneDiscrete = 531;
constexpr int kCmCSFf0 = 595;
constexpr int kCmCSFf0OneDiscrete = 598;
constexpr int kCmCSScalingLaw = 872;
constexpr int kCmFMScalingLaw = 887;
// Menu items whose check marks follow the restored switches.
constexpr int kItemFitMAndS = 217;
constexpr int kItemFitT0 = 255;
constexpr int kItemTimeOffset = 256;
constexpr int kItemBufferSedimentation = 552;

void ApplyContinuousModelCode(TXLAWindow* pWindow, const std::vector<double>& v)
{
    const int nCode = int(v[72]);
    if (nCode < 1) return;
    // The model command seeds the slots of its model with values of its own (the grid limits, resolution,
    // confidence level, f/f0, the buffer, ...): afterwards the slots the file holds (the species block: slots
    // 1-12 and 16-19 with their flags) are put back, so that the model computes with the file's values.
    struct KeepSpeciesSlots {
        const std::vector<double>& v;
        ~KeepSpeciesSlots()
        {
            for (int j = 1; j <= kSpeciesCount; ++j) {
                const double* s = &v[1 + 9 * (j - 1)];
                const int slots[4] = {8 + j, j, 4 + j, 15 + j}; // concentration, M or D, s, extra
                for (int k = 0; k < 4; ++k) {
                    SetSlot(slots[k], float(s[1 + 2 * k]));
                    SetSlotFlag(slots[k], int(s[2 + 2 * k]));
                }
            }
        }
    } keep{v};
    ResetModelFlags(pWindow);
    switch (nCode) {
    case 1:
        // Zone c(s) is coded as c(s) with its zone switches (elements 122-124): its own command brings back
        // what it sets beside the values the file holds (the regularization kind), as when it was chosen.
        pWindow->Find(v.size() > 124 && v[124] == 1.0 ? kCmZoneCentrifugationCS : kCmContinuousCS);
        break;
    case 2:
        bSpeciesByMolarMass = 1;
        pWindow->Find(kCmCSOneDiscrete);
        break;
    case 3:
        bSpeciesByMolarMass = 1;
        pWindow->Find(kCmCSFf0);
        break;
    case 4:
        bSpeciesByMolarMass = 1;
        pWindow->Find(kCmCSFf0OneDiscrete);
        break;
    default: // 5 and 6: the scaling law was kept in species 3
        SetModelValue(fPowerLawKb, pfExtra[3]);
        bFitPowerLawKb = pnFitExtra[3];
        SetModelValue(fPowerLawKs, pfConcentration[3]);
        SetModelValue(bFitPowerLawKs, pnFitConcentration[3]);
        if (nCode == 6) SetModelValue(bNoDiffusionalDeconvolution, pnFitConcentration[2] != 0);
        bSpeciesByMolarMass = 1;
        pWindow->Find(nCode == 5 ? kCmCSScalingLaw : kCmFMScalingLaw);
        break;
    }
}

// Takes over a file of at least kBestParamsRequired numbers whose geometry was checked.
int ApplyBestParams(TXLAWindow* pWindow, const std::vector<double>& v)
{
    const char bMismatchBefore = char(bBufferMismatch);
    const int bFitSignalBefore = bFitBufferSignal;

    ResetModelFlags(pWindow); // the model left keeps its values
    const TModelMemoryHold hold; // the model the file names takes the file's values, not values it kept
    ApplyBestParamsBeforeModel(v);
    ApplyContinuousModelCode(pWindow, v); // element 72 is one of the codes (BestParamsModelProblem)
    ApplyBestParamsSolverChoice(v);
    ApplyBestParamsAfterModel(v);
    const TFluorescenceCorrections& f = FluorescenceCorrections;

    if (fVbar20 == 0.0f &&
        MessageBox(pWindow, "VBAR20 is 0.0 ... adjust to VBAR20=VBAR?", "reload parameters", TBoxButtons::YesNo) ==
            kIdYes)
        fVbar20 = fVbar;
    PackParameterVector();

    // The time offset's marks follow the restored switches, also in a series.
    pWindow->CheckMenuItem(kItemFitT0, bFitStartTime != 0);
    pWindow->CheckMenuItem(kItemTimeOffset, bSedimentationTimeOffset != 0);
    if (!bQuietBatch) {
        pWindow->CheckMenuItem(kItemFitMAndS, bSpeciesByMolarMass != 0);
        const bool bSwitchedOn = bBufferMismatch && !bMismatchBefore;
        if (bSwitchedOn && !CheckBufferSedimentationCompatibility(pWindow)) bBufferMismatch = 0;
        if (bFitBufferSignal != bFitSignalBefore || (bBufferMismatch && !bMismatchBefore))
            UpdateBufferSedimentationFlags();
        if (!bBufferMismatch && bMismatchBefore) SwitchOffBufferSedimentation(pWindow);
        pWindow->CheckMenuItem(kItemBufferSedimentation, bBufferMismatch != 0);
    }
    DrawMismatchMeniscusLine(pWindow);
    const std::pair<int, bool> marks[] = {
        {905, f.bRadialGradient != 0}, {907, f.bRadialGradient != 0},
        {906, f.bNonlinearDetection != 0},    {908, f.bNonlinearDetection != 0},
        {909, f.bSignalTimeDrift != 0},  {910, f.bSignalTimeDrift != 0},
        {911, f.bRadialConvolution != 0},     {912, f.bRadialConvolution != 0},
        {913, f.bExcitationShadow != 0},      {914, f.bExcitationShadow != 0},
        {925, f.bSignalDepletion != 0},
    };
    for (const auto& [nItem, bOn] : marks)
        pWindow->CheckMenuItem(nItem, bOn);
    return 1;
}

} // namespace

void TmpSaveBestParams(TXLAWindow* pWindow, int bIntermediate)
{
    WriteDebugInfo(pWindow, "\nEnter TmpSaveBestParams");
    if (szTmpParsPath.empty()) return;
    WriteBestParams(szTmpParsPath, bIntermediate);
    WriteDebugInfo(pWindow, " --> done.");
}

int ReloadTmpBestParams(TXLAWindow* pWindow, const std::string& path)
{
    const TBestParamsRead r = ReadBestParams(path);
    if (r.bUsable) return ApplyBestParams(pWindow, r.values);
    if (!r.sProblem.empty())
        MessageBox(pWindow, "parameter file " + path + " not taken over: " + r.sProblem, "reload parameters");
    return 0;
}

int OfferTmpBestParams(TXLAWindow* pWindow, int)
{
    std::vector<double> v;
    if (szTmpParsPath.empty() || !ReadBestParamsNumbers(szTmpParsPath, v, false) || int(v.size()) < kBestParamsRequired)
        return 0;
    const bool bAsk = !(bQuietBatch && bSerialFitRestoreParams);
    if (bAsk) {
        const char* pszQuestion = v[0] == 0.0 ? "restore previous data?" : "load previous analysis?";
        if (MessageBox(pWindow, pszQuestion, "", TBoxButtons::YesNo, TBoxIcon::Warning) != kIdYes) return 0;
    }
    return ReloadTmpBestParams(pWindow, szTmpParsPath);
}
