// The fixture of the tests of model choices and model values: a main window with the analysis menu and
// the services the program installs at its start (InstallProgramServices), data generated or loaded by
// their commands, and the steps the user takes (Generate, the Parameters dialog, Set v*rho, Export to
// BRIMLET, the time offset, the buffer signal, a reload of the same files).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/txla_app.h"
#include "data/commands/scan_set_loader.h"
#include "data/file_list.h"
#include "data/scan_set.h"
#include "display/commands/computation_display.h"
#include "display/fit_info_band.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_state.h"
#include "fitting/buffer_mismatch_model.h"
#include "numerics/hydro/hydro.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/random.h"
#include "numerics/services/preference_values.h"
#include "params_fixture.h"
#include "resources/command_ids.h"
#include "tests/data/dls_measurement.h"

class TModelChoicesRunTest : public TParamsTest {
  protected:
    TimeSeedSource previousSeed = nullptr;
    void SetUp() override {
        TParamsTest::SetUp();
        InstallProgramServices(); // as the program at its start: the error box, the computations' display, the
                                  // light-scattering kernels
        bWizardMessages = false; // the residual comments after Run are not the subject here
        // The simplex starts from random points: one seed for every test, whatever ran before it.
        previousSeed = SetTimeSeedSource([] { return 20261218u; });
        ResetCombinedGenerators();
    }
    void TearDown() override {
        SetTimeSeedSource(previousSeed);
        ResetCombinedGenerators();
        bWizardMessages = true;
        dSFromMCoefficient = 0.0159;
        dSFromMExponent = 0.47;
        bDlsGridLogRh = 1;
        bDlsGridLogD = bDlsGridLinearD = 0;
        ResetDistributionData();
        TParamsTest::TearDown();
    }
    // Generate > Single of the current discrete model by M: scans scans every 300 s at 50000 rpm without a
    // ramp and without noise, points every dr cm, the Parameters dialog nResource answered with fields;
    // nInvertAnswer answers the zone model's question on the band (0: not asked).
    void GenerateSingle(int nResource, const std::map<int, std::string>& fields, const char* dr, int scans,
                        int nInvertAnswer = 0) {
        std::filesystem::create_directories(PathOf("sim"));
        TScript::AnswerBox("GENERATE DATA", "Fit with M and s instead D and s?", kIdYes);
        TScript::AnswerInput(dr);
        TScript::AnswerInput("50000");
        TScript::AnswerBox("GENERATE DATA", "simulate with rotor acceleration phase?", kIdNo);
        TScript::AnswerInput("300");
        TScript::AnswerInput(std::to_string(scans));
        TScript::AnswerInput("0");
        TScript::AnswerDialog(nResource, fields, kIdOk);
        TScript::AnswerSaveFile(PathOf("sim/0000x.RA0"));
        if (nInvertAnswer) TScript::AnswerBox("", "invert band initial distribution?", nInvertAnswer);
        pWindow->CmGenerateSingle();
    }
    // The Parameters command with its dialog answered, then Run.
    void ParametersAndRun(int nResource, const std::map<int, std::string>& fields) {
        TScript::AnswerDialog(nResource, fields, kIdOk);
        pWindow->Find(CM_PARAMETERS);
        pWindow->Find(CM_RUN);
    }
    // A light-scattering measurement of one size: g(2) - 1 of spheres of radius nm in water at 20 C, at 90
    // degrees and 632.8 nm, on 30 lag times from 1e-7 to 1e-2 s.
    void WriteMeasurement(const std::string& name, double radiusNm, long time) const {
        const double D = 1.38065e-23 * 293.15 / (6 * M_PI * 0.001002 * radiusNm * 1e-9); // m^2/s
        const double q = DlsScatteringVector();
        WriteText(name, DlsMeasurementText(time, [&](int, double tau) { return std::exp(-D * q * q * tau); }));
    }
    // The radius (nm) at the largest value of a light-scattering distribution, whose grid values are log10 of
    // the Stokes radius in m; 0 when the distribution is zero everywhere.
    static double PeakRadiusNm() {
        int best = 0;
        for (int j = 1; j <= nDistributionPoints; ++j)
            if (pDistribution[1][j] > 0 && (best == 0 || pDistribution[1][j] > pDistribution[1][best])) best = j;
        return best ? std::pow(10.0, double(pDistribution[0][best])) * 1e9 : 0.0;
    }
    // The fitted curves of every scan, one after the other.
    static std::vector<float> FitValues() {
        std::vector<float> values;
        for (int i = 1; i <= nScans; ++i)
            values.insert(values.end(), ppfFit[i] + 1, ppfFit[i] + pnScanPoints[i] + 1);
        return values;
    }
    // The largest difference between two sets of fitted curves.
    static double LargestDifference(const std::vector<float>& a, const std::vector<float>& b) {
        double d = 0;
        for (std::size_t k = 0; k < a.size() && k < b.size(); ++k)
            d = std::max(d, double(std::fabs(a[k] - b[k])));
        return d;
    }
    // Set v*rho answered with vbar (also at 20 C) and the buffer density 1.
    void SetVRho(const char* pszVbar) {
        TScript::AnswerInput(pszVbar);
        TScript::AnswerInput(pszVbar);
        TScript::AnswerInput("1");
        pWindow->Find(CM_SET_V_RHO);
    }
    // Export to BRIMLET answered with buffer density, viscosity (cP) and vbar, the path length and rotor
    // taken, BRIMLET not launched.
    void ExportToBrimlet(const char* pszDensity, const char* pszViscosity, const char* pszVbar) {
        TScript::AnswerSaveFile(PathOf("export.xp"));
        for (const char* text : {pszDensity, pszViscosity, pszVbar, "1.2", "4"})
            TScript::AnswerInput(text);
        TScript::AnswerBox("", "launch BRIMLET with data?", kIdNo);
        pWindow->Find(CM_EXPORT_TO_BRIMLET);
    }
    // Sedimentation Time Offset (on or off, as it toggles) answered with the offset.
    void TimeOffset(const char* pszSeconds) {
        TScript::AnswerInput(pszSeconds);
        pWindow->Find(CM_SEDIMENTATION_TIME_OFFSET);
    }
    // Corrections for Buffer Sedimentation (552) with its dialog answered (575 with species by molar mass);
    // the note on absorbance data comes when the model is first switched on.
    void BufferSignal(const std::map<int, std::string>& fields) {
        TScript::AnswerDialog(bSpeciesByMolarMass ? 575 : 572, fields, kIdOk);
        if (!bBufferMismatch && !BufferMismatchModel.bBufferNoteShown)
            TScript::AnswerBox("Attention", "Note: buffer sedimentation model is intended only for interference data",
                               kIdOk);
        pWindow->Find(CM_BUFFER_SEDIMENTATION);
    }
    // The file names of the loaded scans.
    static std::vector<std::string> LoadedScanNames() {
        std::vector<std::string> names;
        for (int i = 1; i <= nScans; ++i)
            names.push_back(ppszScanFileNames[i]);
        return names;
    }
    // Scans of folder loaded again from their files, as Load New Files does.
    void Reload(const std::string& folder, const std::vector<std::string>& names) {
        const bool bCheckBefore = bCheckTimeStamps;
        bCheckTimeStamps = false;
        LoadAllData(pWindow.get(), ScanSelection{folder, names});
        bCheckTimeStamps = bCheckBefore;
    }
    // Load Light Scattering Data of two measurements of 5 nm spheres, 100 s apart.
    void LoadTwoMeasurements() {
        WriteMeasurement("a.dlsdat", 5, 100);
        WriteMeasurement("b.dlsdat", 5, 200);
        TScript::AnswerOpenFiles({PathOf("a.dlsdat"), PathOf("b.dlsdat")});
        pWindow->Find(CM_LOAD_DLS_DATA);
    }
    // A c(s) model chosen by its command, its grid 0.5 - 10 S in 10 points set in its Parameters dialog.
    void ChooseCs(int nCommand, int nResource) {
        pWindow->Find(nCommand);
        TScript::AnswerDialog(nResource, {{405, "10"}, {406, "0.5"}, {407, "10"}}, kIdOk);
        pWindow->Find(CM_PARAMETERS);
    }
    // The fit of scan i at the scan radius nearest r.
    static float FitAt(int i, double r) {
        int best = 1;
        for (int k = 1; k <= pnScanPoints[i]; ++k)
            if (std::fabs(ppfRadius[i][k] - r) < std::fabs(ppfRadius[i][best] - r)) best = k;
        return ppfFit[i][best];
    }
};

