// Sorting of fluorescence scan files by detector settings (command 903): the loaded scans, or every
// instrument fluorescence file of their folder with optional list files and a signal filter.
#include <filesystem>
#include <string>
#include <system_error>

#include "app/txla_window.h"
#include "data/file_list.h"
#include "data/file_times.h"
#include "data/fluorescence_sort.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "numerics/services/services.h"
#include "numerics/services/sounds.h"
#include "platform/dc.h"
#include "platform/dialogs.h"

namespace {

const char* kSortCaption = "SORT FLUORESCENCE AUC DATA";
// Progress has no parameter for a window, so the window travels through this variable. It is set
// just before the folder sort and cleared right after it; outside that span it is null and
// Progress draws nothing.
TXLAWindow* pProgressWindow = nullptr;

// The progress lines, straight onto the main window.
void Progress(int x, int y, const char* text) {
    if (!pProgressWindow) return;
    TClientDC dc(*pProgressWindow);
    dc.TextOut(x, y, text);
}

bool Ask(TXLAWindow* pWindow, const char* question) {
    return MessageBox(pWindow, question, kSortCaption, TBoxButtons::YesNo) == kIdYes;
}

void AskValue(float& value, const char* prompt) {
    // The current value is offered as the default and is replaced just when AskFloat returns true,
    // so leaving the box keeps the default of the options.
    float answer = 0;
    if (AskFloat(answer, value, true, prompt)) value = answer;
}

} // namespace

// Copies each loaded scan's file, in scan order, under its sorted name; a failed copy ends the loop.
void SortLoadedFluorescenceData(TXLAWindow* pWindow) {
    BuildFileList(0);
    // Paths and headers count from 1. The path is taken at position k, the header through
    // pnScanOrder, so the file list must stand in scan order; without an order array, position k
    // is also the scan index. The loop stops at the shorter of the two lists.
    for (int k = 1; k <= nFileListCount && k <= nScans; ++k) {
        const ScanHeader& h = pScanHeaders[pnScanOrder ? pnScanOrder[k] : k];
        const std::string source = ppszFileListPaths[k];
        const std::string target = SortedCopyPath(source, h.fVoltage, h.nRange, h.nGain);
        // The target folder is created once, with the first scan. Its error code is not examined,
        // because a folder that is still missing makes the copy below fail, and that failure is
        // reported.
        if (k == 1) {
            std::error_code ec;
            std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ec);
        }
        std::error_code ec;
        // The error_code overload reports failure without throwing. An existing target is
        // replaced, so the sort can be repeated into the same folder.
        std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) {
            const std::string text = "could not copy file to new destination " + target;
            MessageBox(pWindow, text.c_str(), "");
            return;
        }
        // This has to follow the copy, since writing the new file gives it times of its own.
        // Headers without valid file times leave the copy as it is.
        if (h.bFileTimesValid)
            RestoreScanFileTimes(target.c_str(), ScanFileTimes{h.ftCreation, h.ftLastAccess, h.ftLastWrite});
    }
}

void TXLAWindow::CmSortFluorescenceData() {
    if (!bFluorescenceData || nScans < 1) {
        MessageBox(this, "please load data", "Sort Fluorescence AUC data");
        return;
    }
    if (!Ask(this, "sort all data in this folder?")) {
        SortLoadedFluorescenceData(this);
        PlayOkSound();
        return;
    }
    FolderSortOptions o;
    // AskValue works on floats, while these two options are integers. They are edited as floats
    // and cut back to int below, so an entry of 12.7 counts as 12; if list files are declined, the
    // defaults pass through.
    float target = float(o.nTarget), excluded = float(o.nExcludedCell);
    if (Ask(this, "make list files?")) {
        o.bMakeLists = true;
        AskValue(o.tMin, "t min [sec]");
        AskValue(o.tMax, "t max [sec]");
        AskValue(target, "target # of scans");
        AskValue(excluded, "exclude fluorescence reference in cell#");
    }
    if (Ask(this, "exclude files with signal below thresold in [rmin rmax] interval?")) {
        o.bFilterSignal = true;
        AskValue(o.rMin, "r min [cm]");
        AskValue(o.rMax, "r max [cm]");
        AskValue(o.fMinSignal, "minimal signal");
        AskValue(o.fMaxNoise, "maximal noise");
    }
    o.nTarget = int(target);
    o.nExcludedCell = int(excluded);
    BuildFileList(0);
    if (nFileListCount < 1) return;
    pProgressWindow = this;
    // The first listed path tells the sorter which folder to work on, which is why loaded scans
    // are required even when the whole folder is sorted.
    const bool bOk = SortFolderFluorescenceData(ppszFileListPaths[1], o, &Progress);
    pProgressWindow = nullptr;
    if (bOk) PlayOkSound();
}
