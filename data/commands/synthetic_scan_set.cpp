// Synthetic velocity data sets of the current model.
#include "data/commands/synthetic_scan_set.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/commands/display_plots.h"
#include "display/display_state.h"
#include "display/commands/paint.h"
#include "display/commands/residual_views.h"
#include "app/txla_window.h"
#include "data/file_list.h"
#include "data/initial_profile.h"
#include "data/radial_grid.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "data/scan_set_loading.h"
#include "data/synthetic_scan_state.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_run.h"
#include "fitting/model_flags.h"
#include "fitting/model_options.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "lamm/lamm_settings.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/nrutil.h"
#include "numerics/random.h"
#include "numerics/serial_fit_state.h"
#include "numerics/services/paths.h"
#include "platform/dc.h"
#include "platform/dialogs.h"

namespace {

constexpr double kOmegaPerRpm = 0.10471975511965977; // 2 pi / 60
constexpr int kMaxSyntheticPoints = 100000;            // per scan

// The loading concentration of the model: the first included species, or the total of a self-association.
float LoadingConcentration() {
    if (bModelMonomerDimer || bModelMonomerDimerTetramer || bModelMonomerTetramerOctamer)
        return fLoadingConcentration;
    for (int k = 1; k <= kSpeciesCount; ++k)
        if (pnSpeciesIncluded[k]) return pfConcentration[k];
    return 0.0f;
}

// The uniform initial profile c0 over the radii, the loading condition of the simulation.
void BuildUniformInitialProfile(const std::vector<float>& radii, float rpm) {
    FreeInitialProfile();
    const int n = int(radii.size());
    pfInitialRadius = vector(1, n);
    pfInitialSignal = vector(1, n);
    pfInitialThirdColumn = vector(1, n);
    const float c0 = LoadingConcentration();
    for (int k = 1; k <= n; ++k) {
        pfInitialRadius[k] = radii[std::size_t(k - 1)];
        pfInitialSignal[k] = c0;
        pfInitialThirdColumn[k] = 0.0f;
    }
    nInitialProfilePoints = n;
    ScanHeader& h = InitialProfileHeader;
    h = ScanHeader{};
    SetSyntheticDescription(h);
    h.cType = 'R';
    h.fRotorSpeed = rpm;
    h.fWavelength = kSyntheticWavelength;
    h.nReplicates = 1;
    h.fMeniscus = fMeniscus;
    h.nPoints = n;
    h.bTimeStampTagged = 1;
}

// A new set of count scans replacing the loaded one; its fit limits and temperature.
void BuildNewScanSet(TXLAWindow* pWindow, const std::vector<float>& radii, float rpm, float acceleration,
                     float noise, float interval, float firstTime, int count) {
    if (nScans > 0) FreeScanSet();
    BuildUniformInitialProfile(radii, rpm);
    // The zone's band (the zone models' Lamm solutions read the switch) or its inverse.
    bInvertBand = 0;
    if (bModelZoneCentrifugation)
        bInvertBand =
            MessageBox(pWindow, "invert band initial distribution?", "", TBoxButtons::YesNo) == kIdYes;

    AllocateScanSet(count);
    for (int i = 1; i <= count; ++i) {
        BuildSyntheticScan(i, radii, noise);
        pScanHeaders[i] = SyntheticScanHeader(i, pnScanPoints[i], rpm, acceleration, interval, firstTime, fMeniscus);
    }
    bAbsorbanceData = 1;
    bIntensityData = bInterferenceData = bFluorescenceData = bDlsData = 0;
    dSignalPerMgMl = 1.0;
    CreateHistogramCurves();
    if (!bGenerateSeriesRunning) {
        fFitLeftLim = fMeniscus + 0.01f;
        fFitRightLim = fBottom - 0.01f;
    }
    SetTemperatureFromLastScan();
}

// The continuous model from the distribution file, on the grid of the first scan in time order; false when
// the file cannot be read.
bool SimulateFromDistributionFile(TXLAWindow* pWindow) {
    bSimulateFromDistribution = 1;
    MessageBox(nullptr, "put synthetic distribution in " + szDistribDatPath, "ATTENTION");
    // A normalized distribution (a density) is rescaled by the loader to amounts per grid point.
    bNormalizeLoadedDistribution = MessageBox(nullptr, "is synthetic distribution normalized?", "ATTENTION",
                                              TBoxButtons::YesNo) != kIdNo;
    const bool bRead = LoadDistributionFromFile(szDistribDatPath.c_str());
    if (bRead) {
        // Without the absorbance switch the common grid is the radii of the first scan in time order, as
        // the run needs it (with its fit window and noise arrays).
        bAbsorbanceData = 0;
        BuildRadialGrid();
        RunContiSed(pWindow);
        FreeRadialGrid(nScans);
        bAbsorbanceData = 1;
    }
    bSimulateFromDistribution = 0;
    return bRead;
}

} // namespace

void GenerateSyntheticScanSet(TXLAWindow* pWindow, int bReuse, float dr, float rpm, float acceleration,
                              float noise, float interval, float firstTime, int count, const std::string& path) {
    if (count < 1) return;
    if (!bReuse && dr > 0.0f && fMeniscus <= fBottom) {
        // Real scans hold a few thousand points; a spacing giving far more would only exhaust the memory.
        const double points = (double(fBottom) - double(fMeniscus)) / double(dr) + 1.0;
        if (points > kMaxSyntheticPoints) {
            char text[240];
            std::snprintf(text, sizeof text,
                          "density of points dr = %g cm gives %.0f points per scan between meniscus and bottom; "
                          "at most %d are possible",
                          double(dr), points, kMaxSyntheticPoints);
            MessageBox(pWindow, text, "ERROR");
            return;
        }
    }
    bDataChanged = 1;
    bOptimizeTimeInvariantGrid = 0;
    bLinearConcentrations = 0; // the model is simulated with the given concentrations
    bFitTINoise = bFitRINoise = bFitBaseline = 0;
    bZoneLoading = 1; // the initial profile is the loading condition
    szDataDirectory = FolderOfPath(path);

    if (!(dr > 0.0f) || fMeniscus > fBottom) return;
    if (bReuse && nScans < 1) return; // nothing loaded to simulate on again

    if (!bReuse)
        BuildNewScanSet(pWindow, SyntheticRadii(fMeniscus, fBottom, dr), rpm, acceleration, noise, interval,
                        firstTime, count);
    // The deviates added to the model: the fresh noise, or the residuals the reused set holds.
    std::vector<std::vector<float>> deviates(std::size_t(nScans) + 1);
    for (int i = 1; i <= nScans; ++i)
        deviates[std::size_t(i)].assign(ppfResiduals[i] + 1, ppfResiduals[i] + 1 + pnScanPoints[i]);

    bRepaintAfterContiRun = 1;
    const uint8_t bRampBefore = bRampRotorSpeed, bW2tBefore = bTimesFromW2t;
    if (acceleration >= 0.0f) {
        bRampRotorSpeed = 1;
        bTimesFromW2t = 0;
    } else {
        bRampRotorSpeed = 0;
    }
    bool bSimulated = true;
    if (bModelContinuous) bSimulated = SimulateFromDistributionFile(pWindow);
    else EvaluateDiscreteModel(pWindow);
    bRampRotorSpeed = bRampBefore;
    bTimesFromW2t = bW2tBefore;
    if (!bSimulated) {
        MessageBox(pWindow, "could not read " + szDistribDatPath, "ERROR");
        FreeScanSet();
        FreeInitialProfile();
        return;
    }
    if (bTimesFromW2t) {
        for (int i = 1; i <= nScans; ++i) {
            const double omega = double(rpm) * kOmegaPerRpm;
            pScanHeaders[i].dTime = pScanHeaders[i].dOmega2t / (omega * omega);
        }
    }

    for (int i = 1; i <= nScans; ++i)
        for (int k = 1; k <= pnScanPoints[i]; ++k) {
            const float deviate = deviates[std::size_t(i)][std::size_t(k - 1)];
            ppfSignal[i][k] = ppfFit[i][k] + deviate;
            ppfResiduals[i][k] = deviate;
        }

    SortScanOrderByTime();
    BuildRadialGrid(); // clamps the fit limits that are set and allocates the species signals

    SetDataFolderPaths(szDataDirectory, ppszScanFileNames[1], ppszScanFileNames[nScans]);
    for (int i = 1; i <= nScans; ++i) {
        const std::string file = szDataDirectory + ppszScanFileNames[i];
        if (!WriteScanFile(file.c_str(), pnScanPoints[i], ppfRadius[i], ppfSignal[i], nullptr, kSyntheticDescription,
                           true, pScanHeaders[i]))
            break; // the writer named the file; the rest would fail alike
    }

    char szText[64] = "";
    if (noise > 0.0f) std::snprintf(szText, sizeof szText, "mean dev = %f  ", double(ScanSetRmsd()));
    BuildDataAndResidualPlots();
    RenderDataPlot(1);
    if (!bGenerateSeriesRunning && pWindow) {
        Repaint(pWindow);
        if (szText[0]) {
            TClientDC dc(*pWindow);
            dc.TextOut(10, 50, szText);
        }
    }
}
