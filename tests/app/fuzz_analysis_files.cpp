// libFuzzer entry point: any bytes given as the output of the outside programs the analysis program reads,
// or as one of its own tables, are read or refused, never crash: the bead-model (BEMINE) output with the
// extrapolation of its D values, the hydrodynamics (HYDROPRO) results file, the density and viscosity files
// of the inhomogeneous solvent chosen in its dialog, the s(c) and D(c) files of a sedimenting cosolute read by
// the Lamm solver and by the cosolute stepped on its grid,
// the set list of a series (by scan numbers and as a list of lists), the calibration file of the s(M) power
// law, and the g(s*) file that command 533 turns into a direct boundary model on two loaded scans, painted
// with the residuals bitmap.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/store_access.h"
#include "numerics/hydro/bead_model.h"
#include "display/display_state.h"
#include "app/hydropro.h"
#include "fitting/commands/wexal_series.h"
#include "app/power_law_calibration.h"
#include "data/cell_limits.h"
#include "data/commands/scan_set_loader.h"
#include "data/scan_set.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/run_state.h"
#include "lamm/coefficient_file.h"
#include "lamm/lamm_ideal.h"
#include "lamm/solver_state.h"
#include "lamm_variants/cosolute_gradient.h"
#include "lamm_variants/inhomogeneous_solvent.h"
#include "numerics/hydro/physical_constants.h"
#include "resources/command_ids.h"
#include "numerics/hydro/solvent.h"
#include "numerics/polling.h"
#include "numerics/services/paths.h"
#include "platform/dc.h"
#include "tests/app/fuzz_window.h"

namespace {

// As the bead-model command: the largest models first, D at 1/N = 0.
void ExtrapolateBeadModelOutput(const std::string& text) {
    std::vector<std::pair<float, float>> models = ParseBeadModelOutput(text);
    if (models.size() > 100) __builtin_trap();
    if (models.empty()) return;
    std::stable_sort(models.begin(), models.end(), [](const auto& p, const auto& q) { return p.first > q.first; });
    const int n = int(models.size());
    std::vector<float> x(std::size_t(n) + 1), y(std::size_t(n) + 1);
    for (int i = 1; i <= n; ++i) {
        x[std::size_t(i)] = 1.0f / models[std::size_t(i - 1)].first;
        y[std::size_t(i)] = models[std::size_t(i - 1)].second;
    }
    int nUsed = n;
    float slope = 0;
    ExtrapolateBeadModels(x, y, nUsed, slope);
    if (nUsed < 1 || nUsed > n) __builtin_trap();
}

// The set list of a series in a folder that holds the scans 00001.RA1 to 00003.RA1, so that a row by scan
// numbers can find its files and have its list written.
void ReadSeriesSets(TXLAWindow* window, const uint8_t* data, size_t size) {
    static const bool scans = [] {
        std::filesystem::create_directory("series");
        for (int k = 1; k <= 3; ++k)
            FuzzWriteScan("series/0000" + std::to_string(k) + ".RA1", 600 * k, 40000);
        return true;
    }();
    (void)scans;
    szSeriesFolder = "series/";
    for (char listOfLists : {0, 1}) {
        bSeriesFromListOfLists = listOfLists;
        FuzzInputFile(data, size, SeriesSetListPath());
        SeriesSetTable.clear();
        ReadSeriesSetTable(window);
        if (SeriesSetTable.size() > std::size_t(kMaxSeriesSets)) __builtin_trap();
    }
    bSeriesFromListOfLists = 0;
}

// As a run whose sedimenting cosolute takes s(c) and D(c) from "snonid.dat" and "dnonid.dat": the input is the
// s file up to its first empty line and the D file after it (both the whole input without one), loading 1.5 M.
// The solver of the species is handed the cosolute as a c(s) or species run hands it: it takes both files or
// names the one it refuses, and takes what the checker takes. The cosolute is then started on its grid of
// 6.0-7.2 cm at 50 000 rpm and stepped for 20 minutes; a start that refuses a file keeps no coefficients.
void StepCosoluteWithPolynomials(const std::string& text) {
    const size_t gap = text.find("\n\n");
    const std::string sText = gap == std::string::npos ? text : text.substr(0, gap + 1);
    const std::string dText = gap == std::string::npos ? text : text.substr(gap + 2);
    std::ofstream("snonid.dat", std::ios::binary | std::ios::trunc) << sText;
    std::ofstream("dnonid.dat", std::ios::binary | std::ios::trunc) << dText;
    const TLammSolverState solverBefore = LammSolverState;
    const float meniscus = fMeniscus, bottom = fBottom;
    szSNonidPath = "snonid.dat";
    szDNonidPath = "dnonid.dat";
    ResetInhomogeneousSolvent();
    ResetLammSolverState();
    Writable(fMeniscus) = 6.0f;
    Writable(fBottom) = 7.2f;
    LammSolverState.dRotorSpeed = 50000;
    TInhomogeneousSolvent& is = InhomogeneousSolvent;
    is.bInhomogeneousSolvent = is.bSedimentingCosolute = is.bDynamicCosoluteGradient = is.bNonidealCosolute = 1;
    is.bCompressibleSolvent = 0;
    is.nCosoluteGridSize = 40;

    int sCount = 0, dCount = 0;
    double* s = ParseCoefficientText(sText, &sCount);
    double* d = ParseCoefficientText(dText, &dCount);
    const bool sound = CoefficientFileFault(kCosoluteDCoefficients, szDNonidPath, d, dCount, 1.5).empty() &&
                       CoefficientFileFault(kCosoluteSCoefficients, szSNonidPath, s, sCount, 1.5).empty();
    std::free(s);
    std::free(d);
    {
        CLammIdeal lamm;
        HandInhomogeneousSolvent(lamm, 1.0f, fWaterDensity20, 0.73f, 0.73f * fWaterDensity20);
        const bool taken = lamm.pdCosoluteSPoly && lamm.pdCosoluteDPoly;
        if (taken != sound || taken != lamm.sCosoluteFileFault.empty()) __builtin_trap();
        if (!taken && lamm.sCosoluteFileFault.find("nonid.dat") == std::string::npos) __builtin_trap();
    }

    if (StartCosoluteGradient()) {
        if (!sound) __builtin_trap();
        for (int step = 0; step < 40; ++step) {
            is.dCosoluteStepStart = LammSolverState.dSimTime;
            LammSolverState.dSimTime += 30;
            AdvanceCosoluteGradient();
        }
    } else if (CosoluteCoefficients.pdCosoluteSCoefficients || CosoluteCoefficients.pdCosoluteDCoefficients) {
        __builtin_trap();
    }
    FreeCosoluteSolverArrays();
    is.bCosoluteCsCl = 1;
    LoadCosoluteCoefficientFiles(1.5); // with the CsCl relations: releases the coefficients
    ResetInhomogeneousSolvent();
    bRunFailed = 0;
    LammSolverState = solverBefore;
    Writable(fMeniscus) = meniscus;
    Writable(fBottom) = bottom;
}

// As dialog 866 confirming a sedimenting cosolute at 1.5 M with the input chosen as the DENSITY(c) and the
// VISCOSITY(c) file: each is refused or taken, and the solution's density and viscosity stay finite and above
// 0.
void ChooseSolventFiles(TXLAWindow* window, const std::string& path) {
    const std::string density = szDensityTablePath, viscosity = szViscosityTablePath;
    ResetInhomogeneousSolvent();
    TScript::AnswerDialog(866, {{857, "0"}, {840, "0"}, {844, "1"}, {846, "1.5"}, {860, "1"}, {861, "1"}}, kIdOk);
    TScript::AnswerOpenFiles({path});
    TScript::AnswerOpenFiles({path});
    window->Find(CM_INHOMOGENEOUS_SOLVENT);
    FuzzForgetAnswers();
    const TInhomogeneousSolvent& is = InhomogeneousSolvent;
    for (const float v : {is.fSolventDensity, is.fSolventViscosity, is.fSolventRelViscosity})
        if (!(v > 0) || !std::isfinite(v)) __builtin_trap();
    ResetInhomogeneousSolvent();
    szDensityTablePath = density;
    szViscosityTablePath = viscosity;
}

// As command 887 on Yes: the calibration file chosen and the result accepted; a file of one point is
// calibrated again with the exponent 0.5 given. The key that ends the look at the plot is pressed at once.
void CalibratePowerLaw(TXLAWindow* window, const std::string& path) {
    const KeyPollHook before = SetKeyPollHook([] { return true; });
    for (const bool exponent : {false, true}) {
        TScript::AnswerBox("CALIBRATE C(M) POWER LAW", "select enter ASCII file", kIdYes);
        TScript::AnswerOpenFiles({path});
        if (exponent) TScript::AnswerInput("0.5");
        TScript::AnswerBox("CALIBRATE C(M) POWER LAW", "accept?", kIdYes);
        CalibrateSMPowerLaw(window);
        const bool asked = !TScript::Records("input").empty();
        FuzzForgetAnswers();
        if (!asked) break;
    }
    SetKeyPollHook(before);
    if (!std::isfinite(fPowerLawKs) || !std::isfinite(fPowerLawKb)) __builtin_trap();
}

// Two scans of 20 points from 6.0 cm at 40 000 rpm, loaded once; loaded again should an input have freed them.
void LoadTwoScans(TXLAWindow* window) {
    if (nScans == 2) return;
    std::filesystem::create_directory("gscans");
    FuzzWriteScan("gscans/00001.RA1", 3600, 40000);
    FuzzWriteScan("gscans/00002.RA1", 7200, 40000);
    LoadAllData(window, ScanSelection{std::filesystem::absolute("gscans").string(), {"00001.RA1", "00002.RA1"}});
    FuzzForgetAnswers();
}

// Command 533 on the input as the g(s*) file, then a paint with the residuals bitmap in the shading the first
// byte chooses; the scans keep their values.
void DirectBoundaryFromGStarFile(TXLAWindow* window, const std::string& path, uint8_t shading) {
    LoadTwoScans(window);
    if (nScans != 2) __builtin_trap();
    Writable(fMeniscus) = 5.95f;
    Writable(fBottom) = 7.2f;
    const float signal = ppfSignal[2][20];
    TScript::AnswerBox("Make direct boundary model from g(s*)", "", kIdOk);
    TScript::AnswerOpenFiles({path});
    window->CmGsToDirectBoundary();
    FuzzForgetAnswers();
    bShowResiduals = bShowResidualsBitmap = 1;
    bBitmapBlackWhite = shading & 1;
    bBitmapContinuousShading = (shading >> 1) & 1;
    bBitmapHighlightExtremes = (shading >> 2) & 1;
    fBitmapFullScale = (shading >> 3) & 1 ? 0.01f : 0.0f;
    TBitmap page(350, 250);
    {
        TBitmapDC dc(page);
        window->Paint(dc, true, TRect{0, 0, 350, 250});
    }
    if (nScans != 2 || ppfSignal[2][20] != signal) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TXLAWindow* window = FuzzMainWindow();
    const std::string text(reinterpret_cast<const char*>(data), size);
    ExtrapolateBeadModelOutput(text);
    HydroProResultsText(text);

    const std::string path = FuzzInputFile(data, size);
    ChooseSolventFiles(window, path);
    ReadSeriesSets(window, data, size);
    StepCosoluteWithPolynomials(text);
    CalibratePowerLaw(window, path);
    DirectBoundaryFromGStarFile(window, path, size > 0 ? data[0] : 0);
    return 0;
}
