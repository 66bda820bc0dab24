// The raw-data tools: commands that correct or transform the loaded scans in memory, redraw, and offer to save
// the changed set through Save Raw Data Set; averaging the scans and undoing the rotor stretch.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "display/commands/display_plots.h"
#include "app/file_choosers.h"
#include "app/help.h"
#include "app/txla_window.h"
#include "data/commands/scan_set_edits.h"
#include "data/commands/scan_set_loader.h"
#include "data/file_list.h"
#include "data/radial_grid.h"
#include "data/raw_data_transforms.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "data/scan_set_loading.h"
#include "fitting/systematic_noise.h"
#include "lamm/lamm_settings.h"
#include "numerics/services/services.h"
#include "numerics/services/sounds.h"
#include "planning/speed_profile_at_load.h"
#include "platform/dialogs.h"
#include "platform/services.h"

namespace {


// Shared ending of the tools that change signals: the plot is rendered from the changed scans
// first, then the window is invalidated.
void Redraw(TXLAWindow* pWindow) {
    RenderDataPlot(1);
    pWindow->Invalidate();
}

// By the time this is asked, the change is already made in memory. A No skips the save and does
// not undo the change.
void OfferSave(TXLAWindow* pWindow, const char* question) {
    if (MessageBox(pWindow, question, "", TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes)
        pWindow->CmSaveRawDataSet();
}

// Sets a flag for the lifetime of the guard.
class CPaintBlock {
  public:
    // The old value is remembered and put back instead of a plain false, so a guard created while
    // the flag is already set does not clear it too early.
    explicit CPaintBlock(TXLAWindow* pWindow) : flag_(pWindow->bInModalDialog), before_(flag_) { flag_ = true; }
    ~CPaintBlock() { flag_ = before_; }
    CPaintBlock(const CPaintBlock&) = delete;
    CPaintBlock& operator=(const CPaintBlock&) = delete;

  private:
    // The reference must stay declared before before_, because members are initialised in
    // declaration order and before_ is read through flag_. The window has to outlive the guard.
    bool& flag_;
    bool before_;
};

constexpr double kRpmToRadPerS = 0.10471975511965977; // pi / 30

} // namespace

// ---- scan-set commands ----

void TXLAWindow::CmAverageScans() {
    if (nScans < 1 || nGridPoints < 1) {
        MessageBox(this, "please load scans first", "AVERAGE SCANS");
        return;
    }
    BuildFileList(0);
    const std::vector<std::string> paths = FileListPaths();
    if (paths.empty()) return;
    const TPathParts first = SplitPath(paths.front());
    TFileDialogRequest request;
    request.sTitle = "select filename for averaged scan";
    request.sInitialFolder = first.sFolder;
    // The parts are joined without a separator, so sFolder has to end in one. The proposal keeps
    // the extension of the first loaded file.
    request.sProposedName = first.sFolder + "average" + first.sExtension;
    std::string path;
    if (!RunSaveFileDialog(this, request, path)) return;
    const int s1 = 1;
    // The averaged signal over the common grid is written with the header of scan 1, the first
    // scan since the arrays count from 1. The average therefore carries that scan's header data,
    // not averaged ones.
    if (!WriteScanFile(path.c_str(), nGridPoints, pfGridRadius, pfGridMeanPerPoint, nullptr, "averaged",
                       pScanHeaders[s1].bTimeStampTagged != 0, pScanHeaders[s1]))
        return;
    // The list is cut down to the new file before the reload, so the average replaces the loaded
    // set. A failed write returns earlier and leaves the list alone.
    SetFileList({path});
    PlayOkSound();
    ReloadScanSet(this);
}

void TXLAWindow::CmUndoRotorStretch() {
    if (nScans < 1) return;
    // The guard covers the whole command, so each early return below also restores the flag.
    CPaintBlock paintBlock(this);
    // During an automatic load the yes/no questions, the save dialog and the module confirmation
    // are skipped; the rotor question is still asked, and 0 there leads to the module prompt.
    const bool ask = !bAutoLoadRunning;
    constexpr const char* kCaption = "Undo Rotor Stretch";
    float answer = 8.f;
    if (!AskFloatInWindow(this, answer, 8.f, true, bAutoLoadRunning ? "rotor (4 or 8) or 0 for manual" : "rotor (4 or 8)",
                          kCaption))
        return;
    // Fractions are dropped before the check, so 8.4 counts as rotor 8 and 4.9 as rotor 4.
    int rotor = int(std::floor(answer));
    float module = 0.f;
    if (rotor != 0 && rotor != 4 && rotor != 8) {
        MessageBox(this, "invalid rotor", kCaption);
        // The value -1 matches neither a preset nor the manual choice below, so in an interactive
        // run the module is still 0 when the confirmation box offers it.
        rotor = -1;
    }
    // With ask false the short circuit returns true without opening a box, so an automatic run
    // takes each question as answered with yes.
    auto yes = [this, ask](const char* question) {
        return !ask || MessageBox(this, question, kCaption, TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes;
    };
    if (!yes("save new data?")) return; // nothing is written without a place for the new files
    BuildFileList(0);
    // The paths are copied into strings of their own, so they stay usable after the shared list is
    // freed on the next line.
    const std::vector<std::string> listed = FileListPaths();
    FreeFileList();
    if (listed.empty()) return;
    const std::string folder = FolderOfPath(listed.front()) + "unstretch";
    const bool created = CreateFolder(folder);
    // If CreateFolder returns false, the path starts from the first loaded file instead of a name
    // in the new folder. An interactive run can still change it in the save dialog.
    std::string path = created ? folder + "/newscandata" : listed.front();
    if (ask && !ChooseSaveFile(this, path, "select save path", nullptr)) return;
    const bool maintainField = yes("maintain field?");
    if (rotor == 4) module = 8.62e-6f;
    else if (rotor == 8) module = 9.59e-6f;
    else if (rotor == 0 && !AskFloatInWindow(this, module, 9.59e-6f, true, "stretch module", kCaption)) return;
    // Interactive runs can adjust the module here whichever way it was set, for example the
    // 9.59e-6 preset of rotor 8. Leaving the box ends the command before any scan is written.
    if (ask && !AskFloatInWindow(this, module, module, true, "stretch module", kCaption)) return;
    if (!yes("reload stretched data?")) {
        WriteRotorStretchShiftedScans(this, module, path, maintainField, false);
    } else {
        WriteRotorStretchShiftedScans(this, module, path, maintainField, true);
        // The order matters: the list was freed above and must be rebuilt before its folder can be
        // switched to that of the new files. The list file and the data directory follow, and the
        // reload comes last so that it works from the new location.
        BuildFileList(0);
        SetFileListFolder(FolderOfPath(path));
        WriteListCorrFile();
        szDataDirectory = FolderOfPath(path); // the loaded files are the shifted ones
        ReloadScanSet(this);
    }
    Invalidate();
}

// ---- raw-data tools ----

void TXLAWindow::CmCreateSpeedStepsFile() {
    if (nScans < 1) return;
    float a = 280.f, d = 100.f;
    // The variable serves as both the offered default and the result. Both rates are needed before
    // the schedule is built, so leaving either box ends the command with nothing changed.
    if (!AskFloatInWindow(this, a, a, true, "acceleration rate (rpm/sec)", "EXTRACT SPEED SCHEDULE")) return;
    if (!AskFloatInWindow(this, d, d, true, "deceleration rate (rpm/sec)", "EXTRACT SPEED SCHEDULE")) return;
    if (BuildSpeedStepsFromScans(a, d)) CmShowRotorSpeedPlot();
    // This is tested after the build and does not depend on its return value: with a speed profile
    // active, taking times from w^2t is switched off.
    if (bSpeedProfileActive) SwitchOffTimesFromW2t(this);
}

void TXLAWindow::CmCorrectIFRadialCalibration() {
    if (nScans < 1) return;
    constexpr const char* kCaption = "RECALIBRATE RADIUS";
    MessageBox(this,
               "correct radial calibration in interference requires location of the \n transition from fringes to "
               "grey in the counterbalance image.\nIf the transition grey-black has been used erroneously, please "
               "\nenter the estimated radial positions of these points: \n(accept defaults if not known)",
               kCaption);
    float L = 5.9f, R = 7.1f;
    if (!AskFloatInWindow(this, L, L, true, "left transition grey-black was at", kCaption)) return;
    if (!AskFloatInWindow(this, R, R, true, "right transition grey-black was at", kCaption)) return;
    // The straight line a * r + b takes 5.85 to L and 7.15 to R. With the defaults 5.9 and 7.1, a
    // = 1.2 / 1.3 = 0.923 and b = 5.9 - 5.4 = 0.5. Entering 5.85 and 7.15 gives a = 1 and b = 0,
    // the identity.
    const float a = (R - L) / (7.15f - 5.85f);
    const float b = L - 5.85f * a;
    ShowEditRefusal(RecalibrateRadii(a, b));
    Invalidate();
    PlayOkSound();
    OfferSave(this, "save new data?");
}

void TXLAWindow::CmAddTimeAndW2t() {
    if (nScans < 1) return;
    constexpr const char* kCaption = "TIME OFFSET";
    MessageBox(this, "correct time and w^2t entry of file (e.g. after power failure)", kCaption);
    float dt = 0.f;
    if (!AskFloatInWindow(this, dt, 0.f, true, "elapsed time offset (sec)", kCaption)) return;
    const double omega = pScanHeaders[1].fRotorSpeed * kRpmToRadPerS;
    // The offer assumes that the rotor ran at the speed of scan 1 for the whole offset. At 50000
    // rpm omega is about 5236 rad/s, so 60 s give about 1.64e9 rad^2/s. The user can replace the
    // value if the speed was different; a negative time offset gives a negative offer.
    const float offered = float(omega * omega * dt);
    float dw = offered;
    if (!AskFloatInWindow(this, dw, offered, true, "elapsed w^2t offset (rad^2/sec)", kCaption)) return;
    ShowEditRefusal(ShiftScanTimes(dt, dw, bTimesFromW2t != 0));
    PlayOkSound();
    Invalidate();
    OfferSave(this, "save new data?");
}

void TXLAWindow::CmInvertRawData() {
    if (nScans < 1) return;
    // Inverting is scaling by -1, so running the command a second time brings back the original
    // signs.
    ShowEditRefusal(ScaleScanSignals(-1.f));
    RenderDataPlot(0);
    PlayOkSound();
    Invalidate();
    OfferSave(this, "save new data?");
}

void TXLAWindow::CmExcludeRegion() {
    if (nScans < 1) return;
    if (MessageBox(this, "is the displayed radial range the region to exclude?", "exclude data from scans",
                   TBoxButtons::YesNo, TBoxIcon::Question) != kIdYes)
        return;
    ShowWaitCursor();
    // The region is not typed in: its two ends are the radial limits of the current zoom level.
    // The user therefore has to zoom to the unwanted region before choosing the command, and a No
    // above leaves the scans untouched.
    ExcludeRadialRegion(afZoomHistory[0][nZoomLevel], afZoomHistory[1][nZoomLevel]);
    ShowArrowCursor();
    CmDataRange();
    OfferSave(this, "save new data?");
}

void TXLAWindow::CmEliminateJitter() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (MessageBox(this, "is the displayed data range the air-to-air region chosen for alignment?", "eliminate jitter",
                   TBoxButtons::YesNo, TBoxIcon::Question) != kIdYes)
        return;
    // As in the region exclusion, the limits come from the current zoom level, so the air-to-air
    // region must fill the display first. Unlike most tools here, this one ends without offering
    // to save.
    EliminateJitter(afZoomHistory[0][nZoomLevel], afZoomHistory[1][nZoomLevel]);
    PlayOkSound();
    Invalidate();
}

void TXLAWindow::CmSetNColumns() {
    if (OfferHelpInsteadOfCommand(this)) return;
    // The command is a toggle: while the setting is on, choosing it again turns it off without a
    // question. nColumnsToRead is kept and offered the next time. The menu check mark is changed
    // together with the flag so that the two agree.
    if (bSetNColumns) {
        bSetNColumns = 0;
        CheckMenuItem(CM_SET_N_COLUMNS, false);
        return;
    }
    float n = float(nColumnsToRead);
    if (!AskFloatInWindow(this, n, n, true, "enter number of columns in data file (r|A|?...)", "SET N COLUMNS")) return;
    // The count is asked as a float and cut to an integer, so 3.9 becomes 3. The flag is set after
    // the count, and leaving the box changes neither.
    nColumnsToRead = int(n);
    bSetNColumns = 1;
    CheckMenuItem(CM_SET_N_COLUMNS, true);
}

void TXLAWindow::CmSubtractBlankScan() {
    if (OfferHelpInsteadOfCommand(this)) return;
    TFileDialogRequest request;
    request.sTitle = "select blank scan to be subtracted";
    request.sInitialFolder = szDataDirectory;
    request.sProposedName = "blank";
    std::vector<std::string> paths;
    // The dialog can return several paths, but the first one alone is used as the blank. The empty
    // check must come before front(), which is undefined on an empty vector.
    if (RunOpenFileDialog(this, request, paths) && !paths.empty()) ShowEditRefusal(SubtractBlankScan(paths.front()));
    Redraw(this);
    OfferSave(this, "save data?");
}

void TXLAWindow::CmSubtractConstant() {
    float c = 0.f;
    if (!AskFloatInWindow(this, c, 0.f, true, "subtract constant (e.g. known baseline)", "SUBTRACT CONSTANT")) return;
    // The user enters the baseline itself, with its own sign, as the amount to take away: a
    // baseline of 0.05 is entered as 0.05, not as -0.05.
    ShowEditRefusal(SubtractConstantFromScans(c));
    Redraw(this);
    OfferSave(this, "save data?");
}

void TXLAWindow::CmAddSimulatedData() {
    constexpr const char* kCaption = "ADD OR SUBTRACT SCANS";
    if (MessageBox(this, "add simulated data to existing data?", kCaption, TBoxButtons::YesNo, TBoxIcon::Question) ==
        kIdYes)
        ShowEditRefusal(AddSimulatedSignals(1.f));
    else if (MessageBox(this, "subtract simulated data from existing data?", kCaption, TBoxButtons::YesNo,
                        TBoxIcon::Question) == kIdYes)
        ShowEditRefusal(AddSimulatedSignals(-1.f));
    else
        return;
    Redraw(this);
    OfferSave(this, "save data?");
}

void TXLAWindow::CmMirrorRawData() {
    constexpr const char* kCaption = "MIRROR DATA";
    if (MessageBox(this,
                   "This function makes a mirror image of the data, assuming that there are two reference points "
                   "whose radial values are correct but exchanged.\nFor example, the true value of r1 is r2 and the "
                   "true vaue of r2 is r1.\nThis may occur if the fringe pattern is experiencing an extra "
                   "reflection, \ncausing the inside reference radius to appear on the right and the outside "
                   "reference radius to be on the left.",
                   kCaption, TBoxButtons::OkCancel) != kIdOk)
        return;
    // A mirror that exchanges two points takes r to r1 + r2 - r. With the defaults the sum is
    // 13.0, so 5.85 and 7.15 change places, 6.0 goes to 7.0, and 6.5 stays where it is.
    float r1 = 5.85f, r2 = 7.15f;
    if (!AskFloatInWindow(this, r1, r1, true, "first reference radius (cm)", kCaption)) return;
    if (!AskFloatInWindow(this, r2, r2, true, "second reference radius (cm)", kCaption)) return;
    const bool negate =
        MessageBox(this, "with upside-down reflection?", kCaption, TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes;
    ShowEditRefusal(MirrorScans(r1, r2, negate));
    Redraw(this);
    OfferSave(this, "save data?");
}

void TXLAWindow::CmAddNoiseOrMultiply() {
    float f = 1.f, sigma = 0.005f;
    if (!AskFloatInWindow(this, f, 1.f, true, "scale factor for scan signals", "SCALE SIGNAL")) return;
    if (!AskFloatInWindow(this, sigma, 0.005f, true, "enter magnitude of noise", "ADD NOISE TO DATA")) return;
    // Both values are collected before the scans are touched, so leaving the second box also drops
    // the scale factor. Note the argument order: the noise comes first and the factor second, the
    // reverse of the questions. The defaults are a factor of 1 and noise of 0.005.
    ShowEditRefusal(ScaleAndAddNoise(sigma, f));
    Redraw(this);
    OfferSave(this, "save data?");
}

void TXLAWindow::CmRemoveFringeJumps() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (nScans < 1) return;
    constexpr const char* kCaption = "REMOVE INTEGRAL FRINGE JUMP WITHIN SCAN";
    float x = 0.8f;
    if (!AskFloatInWindow(this, x, 0.8f, true, "enter threshold value", kCaption)) return;
    // Too small a threshold is raised rather than refused: an entry of 0.3 gives the message and
    // the command goes on with 0.5. Jumps are whole fringes, and a step of less than half a fringe
    // is nearer to no jump than to one.
    if (x < 0.5f) {
        MessageBox(this, "threshold cannot be smaller than 0.5", kCaption);
        x = 0.5f;
    }
    const bool residuals =
        MessageBox(this, "judge from residuals?", kCaption, TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes;
    RemoveFringeJumps(x, residuals);
    Redraw(this);
    OfferSave(this, "save data?");
}
