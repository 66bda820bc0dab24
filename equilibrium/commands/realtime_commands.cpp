// The realtime update of files (commands 540 and 541, the window timer): while an experiment runs, every
// minute the data folder is probed for new numbered scan files; new files are loaded and the current model
// run again (in the test mode the approach-to-equilibrium test is repeated).
#include <cmath>
#include <cstdio>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "display/display_state.h"
#include "display/commands/paint.h"
#include "app/txla_window.h"
#include "data/commands/scan_set_loader.h"
#include "data/file_list.h"
#include "data/scan_set.h"
#include "data/scan_set_loading.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_run.h"
#include "equilibrium/commands/eq_test_commands.h"
#include "equilibrium/eq_test.h"
#include "fitting/model_flags.h"
#include "numerics/services/services.h"
#include "numerics/services/sounds.h"
#include "platform/dialogs.h"
#include "platform/script.h"
#include "platform/services.h"
#include "plot/winplot.h"
#include "resources/command_ids.h"

namespace {

constexpr const char* kRealtimeCaption = "REALTIME MODE";

// The local time of day; in the scripted mode the virtual clock from midnight.
std::tm Now() {
    if (TScript::IsActive()) {
        std::tm t{};
        const long long seconds = MonotonicMilliseconds() / 1000;
        t.tm_hour = int(seconds / 3600 % 24);
        t.tm_min = int(seconds / 60 % 60);
        t.tm_sec = int(seconds % 60);
        return t;
    }
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    if (const std::tm* local = std::localtime(&now)) t = *local;
    return t;
}

void CheckTemperatureSpread(TXLAWindow* pWindow) {
    if (TemperatureSpreadTooLarge())
        MessageBox(pWindow, "temperature fluctuations > 1 C, convection likely, restarting run should be considered",
                   "");
}

// The refusals named during this update: a file that stays refused is named once, not at every load.
std::set<std::string> sRefusalsNamed;

// New files, or a changed distribution range outside the test mode: the file list is loaded again. A file
// the reader refuses (one still being written, or not a scan) is left out with its reason, and the scans that
// can be read are loaded: the update goes on and tries the file again at the next load.
bool ProbeAndLoad(TXLAWindow* pWindow) {
    bool loaded = ProbeNewFiles();
    if (!bEqTestMode && bRealtimeRangeChanged) loaded = true;
    if (!loaded) return false;
    nListLinesPerEntry = RealtimeLoadStride();
    std::vector<std::string> refused, named;
    LoadAllDataSkippingRefused(pWindow, RealtimeSelection(), refused);
    for (const std::string& text : refused)
        if (sRefusalsNamed.insert(text).second) named.push_back(text);
    if (!named.empty()) {
        PlayErrorSound();
        MessageBox(pWindow, RefusedFilesText(named) + "\n\nleft out; the realtime update goes on", "LOAD ERROR");
    }
    return true;
}

void FormatStatus(const std::tm& checked) {
    char text[1000];
    std::snprintf(text, sizeof text, "IN REALTIME UPDATE MODE. PRESS ANY KEY TO INTERRUPT.");
    szRealtimeStatus[0] = text;
    std::snprintf(text, sizeof text, "Last changed at %02dh:%02d:%02d, last checked at %02dh:%02d:%02d.",
                  stRealtimeLastChanged.tm_hour, stRealtimeLastChanged.tm_min, stRealtimeLastChanged.tm_sec,
                  checked.tm_hour, checked.tm_min, checked.tm_sec);
    szRealtimeStatus[1] = text;
}

void KeepDistributionRange() {
    if (bKeepDistributionRange && pDistributionPlot)
        pDistributionPlot->SetXRangeAutoY(fKeptDistributionXMin, fKeptDistributionXMax);
}

} // namespace

void TXLAWindow::CmRealtimeUpdate() {
    if (nScans < 1) return;
    if (bEqTestMode) {
        nRealtimeMaxFilesAtOnce = 1000;
        bEqTestKeepGoing = MessageBox(this, "keep going automatically with using default fitting limits for all new series?",
                                      "EQ TEST", TBoxButtons::YesNo) == kIdYes;
        bRealtimeAllCells = MessageBox(this, "load data from all cells?", "EQ TEST", TBoxButtons::YesNo) == kIdYes;
    } else {
        float answer = 0.0f;
        if (AskFloat(answer, float(nRealtimeMaxFilesAtOnce), true, "maximal total number of files to load at once",
                     kRealtimeCaption) &&
            answer >= 1.0f && answer < 1e6f)
            nRealtimeMaxFilesAtOnce = int(std::floor(answer));
    }
    CheckMenuItem(CM_REALTIME_UPDATE, true);
    ShowWaitCursor();
    if (!bEqTestMode) {
        if (!bOption210) CmToggleMouseMoveDisplay();
        if (bModelContinuous)
            bRealtimeNoAutoRange =
                MessageBox(this, "auto adjust distribution range?", kRealtimeCaption, TBoxButtons::YesNo) != kIdYes;
    }
    const int first = pnScanOrder ? pnScanOrder[1] : 1;
    sRealtimeFolder = szDataDirectory;
    sRealtimeExtension = FileExtension(ppszScanFileNames[first]);
    ppszRealtimeFiles.assign(size_t(nRealtimeMaxFileNumber) + 1, std::string());
    bRealtimeActive = 1;
    if (bEqTestMode) {
        int total = 0;
        for (int s = 1; s <= nSeries; s++) total += pnSeriesSize[s];
        nRealtimeFound = nRealtimeKnown = total;
        bRealtimeTempWarned = 1;
    } else {
        nRealtimeFirstNumber = nRealtimeKnown = nRealtimeFound = ScanFileNumber(ppszScanFileNames[first]);
        bRealtimeTempWarned = 0;
    }
    bRealtimeRangeChanged = 0;
    sRefusalsNamed.clear();
    stRealtimeLastChanged = Now();
    bRealtimePassRunning = 1;
    ProbeAndLoad(this);
    CmRun();
    if (!bEqTestMode) {
        CmSubtractAllNoise();
        CheckTemperatureSpread(this);
        AutoAdjustDistributionRange();
        bKeepDistributionRange = 0;
    }
    bRealtimePassRunning = 0;
    bRealtimeStopRequest = 0;
    bKeyPressSeen = false;
    bRealtimeStopping = 0;
    FormatStatus(Now());
    SetTimer(nRealtimeTimerId, nRealtimeTimerPeriod);
}

void TXLAWindow::EvTimer(unsigned nTimerId) {
    // Ticks are not queued: one that arrives while a pass runs (a box of the pass is open) is dropped.
    if (bRealtimeStopping || nTimerId != nRealtimeTimerId || bRealtimePassRunning || !bRealtimeActive) return;
    const std::tm checked = Now();
    if (!bRealtimeStopRequest) {
        bRealtimePassRunning = 1;
        if (ProbeAndLoad(this)) {
            stRealtimeLastChanged = Now();
            CmRun();
            PlayOkSound();
            if (!bRealtimeStopRequest && !bEqTestMode) {
                CmSubtractAllNoise();
                CheckTemperatureSpread(this);
                if (bModelContinuous) {
                    AutoAdjustDistributionRange();
                    KeepDistributionRange();
                }
            }
        } else {
            Invalidate(true);
            if (!bEqTestMode) CmShowLastFitInfo();
        }
        FormatStatus(checked);
        if (InterruptRequested(this)) bRealtimeStopRequest = 1;
        bRealtimePassRunning = 0;
    }
    if (bRealtimeStopRequest) {
        bRealtimeStopping = 1;
        PlayOkSound();
        MessageBox(this, "realtime update stopped by user interrupt", "");
        CmStopRealtimeUpdate();
    }
}

void TXLAWindow::CmStopRealtimeUpdate() {
    KillTimer(nRealtimeTimerId);
    bRealtimeActive = 0;
    ppszRealtimeFiles.clear();
    if (bOption210) CmToggleMouseMoveDisplay();
    ShowArrowCursor();
    CheckMenuItem(CM_REALTIME_UPDATE, false);
    Repaint(this);
}
