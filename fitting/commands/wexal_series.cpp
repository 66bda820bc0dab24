// The WEXAL-monitored serial fit (see wexal_series.h).
#include "fitting/commands/wexal_series.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display/commands/external_plots.h"
#include "fitting/commands/serial_fit.h"
#include "app/txla_window.h"
#include "data/cell_limits.h"
#include "data/commands/scan_set_loader.h"
#include "data/file_list.h"
#include "data/fluorescence_sort.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_plot.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "fitting/series_set_list.h"
#include "numerics/error_box.h"
#include "numerics/hydro/solvent.h"
#include "numerics/number_text.h"
#include "numerics/polling.h"
#include "numerics/serial_fit_state.h"
#include "numerics/services/services.h"
#include "platform/dc.h"
#include "platform/dialogs.h"
#include "platform/services.h"
#include "platform/window.h"

std::string szSeriesFolder;
char bSeriesFromListOfLists = 0;
std::vector<TSeriesSet> SeriesSetTable;

namespace {

constexpr const char* kCaption = "SERIALIZE FIT";

bool YesTo(TXLAWindow* w, const char* text) {
    return MessageBox(w, text, kCaption, TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes;
}

// ShowListPath has no window parameter, so the window reaches it through this pointer. It is set
// only around the call that writes the list files; at other times the callback draws nothing.
TXLAWindow* pListWindow = nullptr;
void ShowListPath(int x, int y, const char* text) {
    if (!pListWindow) return;
    TClientDC dc(*pListWindow);
    dc.TextOut(x, y, text);
}

} // namespace

std::string SeriesSetListPath() {
    return szSeriesFolder + (bSeriesFromListOfLists ? "listOfLists.txt" : "toBeProcessed.txt");
}

bool MovePathAside(const std::string& path, int nFirst, int* pnUsed, std::string* pNewPath) {
    if (!FileExists(path)) return false;
    const TPathParts parts = SplitPath(path);
    // Tries numbers upward until a name is free. If "toBeProcessed(1).txt" and
    // "toBeProcessed(2).txt" exist, the file becomes "toBeProcessed(3).txt". A start below 1
    // counts as 1.
    for (int n = nFirst > 0 ? nFirst : 1;; ++n) {
        const std::string target = parts.sFolder + parts.sName + "(" + std::to_string(n) + ")" + parts.sExtension;
        if (FileExists(target)) continue;
        // Both results are stored before the rename, so a caller can name the intended target in
        // its message when the rename fails. They stay untouched when there was nothing to move.
        if (pnUsed) *pnUsed = n;
        if (pNewPath) *pNewPath = target;
        return std::rename(path.c_str(), target.c_str()) == 0;
    }
}

// Works in a fixed order: check the data and model, settle the folder and the form of the list,
// move old files aside, start WEXAL, then wait. An old list has to be gone before the wait, which
// takes the mere existence of the file as the sign that WEXAL has written it.
bool StartWexalWatch(TXLAWindow* pWindow) {
    if (nScans < 1) return false;
    if (!YesTo(pWindow, "Are currently loaded data part of the series, and analyzed as the series should be?")) {
        MessageBox(pWindow, "please load first data set and analyze manually, then invoke serialization", kCaption);
        return false;
    }
    if (!bModelCofS && !bModelCofSDiscrete && !bModelCofSDiscrete2) {
        MessageBox(pWindow, "sorry, currently only envisioned for c(s)", kCaption);
        return false;
    }
    const std::string program = WexalProgramPath();
    if (!FileExists(program)) {
        MessageBox(pWindow, "sorry, could not find WEXAL file at " + program, kCaption);
        return false;
    }
    // The list must be rebuilt first, since the folder of its first path becomes the series
    // folder. With an empty list the data directory is used instead.
    BuildFileList(0);
    const std::vector<std::string> paths = FileListPaths();
    szSeriesFolder = paths.empty() ? szDataDirectory : FolderOfPath(paths.front());
    // Fluorescence data always use the list of lists, without a question.
    if (bFluorescenceData)
        bSeriesFromListOfLists = 1;
    else
        bSeriesFromListOfLists =
            YesTo(pWindow, "look for existing series of lists? (otherwise they will be assembled by scan numbers)")
                ? 1
                : 0;
    // Depends on the form chosen just above, which decides the file name.
    const std::string listPath = SeriesSetListPath();
    int nUsed = 1;
    std::string moved;
    if (FileExists(listPath) && !MovePathAside(listPath, 1, &nUsed, &moved) &&
        MessageBox(pWindow, "could not rename existing " + listPath + " to " + moved + " - proceed?", "",
                   TBoxButtons::YesNo, TBoxIcon::Question) != kIdYes)
        return false;
    const std::string slides = szSeriesFolder + "SerialFit.pptx";
    // The search starts at the number the list received, so that files of one earlier series keep
    // matching numbers where possible: a list moved to (3) makes the slides try (3) first. Without
    // an old list it starts at 1.
    if (FileExists(slides) && !MovePathAside(slides, nUsed, nullptr, &moved) &&
        MessageBox(pWindow, "could not rename existing " + slides + " to " + moved + " - proceed?", "",
                   TBoxButtons::YesNo, TBoxIcon::Question) != kIdYes)
        return false;

    std::string folder = szSeriesFolder;
    // The size check keeps a folder that is only "/" from becoming empty.
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    const TStartResult started =
        StartProgram(program, {"--cofs", bSeriesFromListOfLists ? "--watchlist" : "--watch", folder});
    if (!started.bStarted) {
        MessageBox(pWindow, "WEXAL could not be started", "ERROR", TBoxButtons::Ok, TBoxIcon::Error);
        return false;
    }
    MessageBox(pWindow, "now please work with WEXAL to select sets and press 'begin', then press OK here", kCaption);

    ShowWaitCursor();
    // Waits about 11 seconds at most, in pauses of one second, and a key press ends it sooner. If
    // the list is already there, no pause is made. Since the loop can also end without the file,
    // its existence is tested again afterwards.
    for (int nPauses = 0; !FileExists(listPath);) {
        WaitMilliseconds(1000);
        ++nPauses;
        if (FileExists(listPath) || nPauses >= kWexalWatchPauses || KeyPressed()) break;
    }
    ShowArrowCursor();
    if (!FileExists(listPath)) {
        MessageBox(pWindow, "oops - can't seem to find " + listPath + " ... sorry, stopping here", kCaption);
        return false;
    }
    return true;
}

bool ReadSeriesSetTable(TXLAWindow* pWindow) {
    const std::string path = SeriesSetListPath();
    std::string text, problem;
    if (!ReadWholeFile(path.c_str(), text, &problem)) {
        ShowError(("\n\aAttention: " + CouldNotOpenText(path.c_str(), problem)).c_str(), 0);
        return false;
    }

    const TSeriesSetList list = ParseSeriesSetList(text, bSeriesFromListOfLists != 0);
    if (!list.bParsed) {
        ShowError(("\aparsing error of " + path).c_str(), 0);
        return false;
    }
    const std::vector<TSeriesRecord>& records = list.records;
    // Only a notice: the records that were parsed are still processed.
    if (list.bTooMany) MessageBox(pWindow, "too many sets in " + path, kCaption);

    // Cleared only once the file has been read and parsed, so a failure before this point leaves
    // the previous table as it was.
    SeriesSetTable.clear();
    for (std::size_t k = 0; k < records.size(); ++k) {
        const TSeriesRecord& r = records[k];
        TSeriesSet set;
        if (bSeriesFromListOfLists) {
            set.sListPath = r.fields[0];
            // A path that does not start with '/' is taken relative to the series folder:
            // "run2/list.txt" with the folder "/data/" becomes "/data/run2/list.txt".
            if (set.sListPath[0] != '/') set.sListPath = szSeriesFolder + set.sListPath;
            // May still contain folders; RunMonitoredSeries reduces it to a file name before using
            // it for output.
            set.sName = r.fields[0];
        } else {
            std::string stem = r.fields[0];
            // "None" anywhere in the field stands for an absent stem, so the file names then begin
            // with the scan number.
            if (stem.find("None") != std::string::npos) stem.clear();
            if (!BuildSetListFromScanNumbers(pWindow, set.sListPath, stem, r.fields[1], r.nFirst, r.nLast, r.nStep,
                                             int(k) + 1)) {
                char line[800];
                std::snprintf(line, sizeof line, "\aproblem creating list #%d: %s %s %d %d %d", int(k) + 1,
                              r.fields[0].c_str(), r.fields[1].c_str(), r.nFirst, r.nLast, r.nStep);
                ShowError(line, 0);
                return !SeriesSetTable.empty(); // the sets before the refused row, if any, are analysed
            }
            // Stem "a" and extension "ip1" give "aip1", which later becomes part of the output
            // names, as in "dfraip1.txt".
            set.sName = stem + r.fields[1];
        }
        SeriesSetTable.push_back(set);
    }
    return true;
}

// Lists the folder, selects the scan numbers, and fills a shared file-name table that
// WriteFileNameListFiles turns into a list file. The caller's listPath is assigned only on
// success.
bool BuildSetListFromScanNumbers(TXLAWindow* pWindow, std::string& listPath, const std::string& stem,
                                 const std::string& extension, int nFirst, int nLast, int nStep, int nSet) {
    // More numbers than a list holds are refused before the folder is looked at.
    if (ScanNumberPositions(nFirst, nLast, nStep) > iMaxFileNameTableSize) {
        char line[400];
        std::snprintf(line, sizeof line,
                      "\aproblem creating list %s: the scan numbers %d to %d by %d would take more than %d files",
                      extension.c_str(), nFirst, nLast, nStep, iMaxFileNameTableSize);
        ShowError(line, 0);
        return false;
    }
    // The folder is listed once: the numbers of its files of this stem and extension, in place of one probe
    // per number of the range.
    std::vector<int> present;
    std::error_code error;
    const std::filesystem::path folder(szSeriesFolder.empty() ? std::string(".") : szSeriesFolder);
    // The error-code forms make a folder that cannot be listed end the loop instead of throwing;
    // the selection then works with the numbers found so far, possibly none.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        int number = 0;
        if (ScanNumberOfFileName(it->path().filename().string(), stem, extension, number) && number >= nFirst &&
            number <= nLast && it->is_regular_file(error))
            present.push_back(number);
    }
    // A directory iterator returns entries in no particular order, so the numbers are put in
    // ascending order for the selection.
    std::sort(present.begin(), present.end());
    const TScanNumberSelection selection = SelectScanNumbers(present, nFirst, nLast, nStep);
    // The tables are shared with the rest of the program and are only borrowed here. Each return
    // below this point has to free them first.
    AllocFileNameTables();
    if (selection.bTooFewFiles) {
        char line[400];
        std::snprintf(line, sizeof line, "\aproblem creating list %s: only %d files found", extension.c_str(),
                      int(selection.numbers.size()));
        ShowError(line, 0);
        FreeFileNameTables();
        return false;
    }
    // Tables are counted from 1, hence index 1 together with a count of 1 below.
    std::vector<std::string>& table = vFileNameTables[1];
    char name[1200];
    for (const int n : selection.numbers) {
        // Numbers are padded to five digits and the extension comes without its dot: stem "a",
        // number 12 and extension "ip1" give "a00012.ip1".
        std::snprintf(name, sizeof name, "%s%s%05d.%s", szSeriesFolder.c_str(), stem.c_str(), n, extension.c_str());
        table.push_back(name);
    }
    if (table.empty()) {
        FreeFileNameTables();
        return false;
    }
    nFileNameTables = 1;
    pListWindow = pWindow;
    std::string written;
    const bool bWritten = WriteFileNameListFiles(&written, ShowListPath, "list_" + std::to_string(nSet));
    pListWindow = nullptr;
    FreeFileNameTables();
    if (!bWritten) return false;
    listPath = written;
    return true;
}

// Asks its questions before the loop and then works through the table with bQuietBatch set. Each
// set is loaded, given its parameters, analysed and written out. Every early end of the loop is a
// break, so the resetting of the flags and the restoring of the detection settings after it always
// take place.
void RunMonitoredSeries(TXLAWindow* pWindow) {
    const bool bFitEach = YesTo(pWindow, "fit each set? \n(otherwise only run will be executed in each set)");
    TSetParameters p;
    // Taken before any set is loaded; it serves both as the source for the sets and as the state
    // restored at the end.
    p.fds = CopyFluorescenceDetection();
    bSerialRestoreParams = YesTo(pWindow, "restore previous params if available?") ? 1 : 0;
    if (bFluorescenceData && bSerialRestoreParams)
        p.bOverwriteFds = YesTo(pWindow, "overwrite FDS-related parameters?");
    p.fRightLimit = fFitRightLim;
    if (bSerialRestoreParams && YesTo(pWindow, "overwrite FitRightLim?")) {
        p.bOverwriteRightLimit = true;
        AskFloatInWindow(pWindow, p.fRightLimit, fFitRightLim, true, "right lim position ", kCaption);
    }
    // Remembered before the loop, so every set gets the setting from the start of the series and
    // not one left by the set before it.
    const bool bBottomFloatedAtStart = bFitBottom != 0;
    if (bFluorescenceData) {
        // The question comes up only if the overwriting detection settings have both the
        // excitation shadow and the cone radius fit switched on. Otherwise the setting from the
        // start applies.
        if (p.bOverwriteFds && p.fds.copy.bExcitationShadow && p.fds.copy.bFitConeRadius)
            p.bFloatBottom = YesTo(pWindow, "always float bottom?");
        else
            p.bFloatBottom = bBottomFloatedAtStart;
    }
    p.sTemplate = szTmpParsPath;

    int nFailures = 0;
    for (TSeriesSet& set : SeriesSetTable) {
        bQuietBatch = 1;
        if (!ReloadListFile(pWindow, set.sListPath)) break; // a refused list ends the series on the set before
        BuildFileList(0);
        nSerialFitState = 0;
        if (nScans < 1) break;
        SetSeriesCaption(pWindow);
        ApplySetParameters(pWindow, p);
        RunSetAnalysis(pWindow, bFitEach);
        // Leaves before anything is written, so a stopped set gets no output files and no results
        // in the table. The same holds for a set without a distribution curve.
        if (StopRequested(pWindow)) break;
        if (!pDistributionCurve) break;
        const std::vector<std::string> paths = FileListPaths();
        TSerialSet files(paths.empty() ? set.sListPath : paths.front());
        files.WriteDistribution();
        const std::string outputName = FileNameOfPath(set.sName); // stays in the set's folder
        const std::string dfr = files.Folder() + "dfr" + outputName + ".txt";
        const std::string dist = files.Folder() + "dist" + outputName + ".txt";
        // The two writers report differently: the first returns 0 on failure, the second false.
        // Failures are only counted here and reported once after the loop, so one bad file does
        // not halt the series.
        if (WriteWexalSvdfrData(dfr.c_str()) == 0) ++nFailures;
        if (!WriteDistributionFile(true, dist.c_str())) ++nFailures;
        // The loop variable is a reference, so these values land in SeriesSetTable, where
        // WriteSeriesFinishFile picks them up. Sets that were not reached stay in the table
        // without new values.
        set.fRmsd = fCurrentRmsd;
        set.fMeniscus = fMeniscus;
        set.fFrictionalRatio = fFrictionalRatio;
        files.WriteReports(pWindow);
        nFailures += int(files.Failures().size());
    }
    bQuietBatch = 0;
    bSerialRestoreParams = 0;
    RestoreFluorescenceDetection(p.fds);
    ReportSerialFileFailures(pWindow, nFailures);
}

bool WriteSeriesFinishFile(TXLAWindow*) {
    const std::string path = szSeriesFolder + "distFinis.txt";
    // Calls the overload that takes a path and a table, not this function again.
    if (!WriteSeriesFinishFile(path, SeriesSetTable)) {
        ShowError(("\n\aAttention: could not open " + path + " - please create manually to stop WEXAL's watch").c_str(),
                  0);
        return false;
    }
    // Emptied only after a successful write; a failure keeps the results.
    SeriesSetTable.clear();
    return true;
}

void TXLAWindow::CmSerializeFitWithWexalMonitoring() {
    // The table is read only if the watch began and the list appeared, because the reader opens
    // that very file.
    if (!StartWexalWatch(this) || !ReadSeriesSetTable(this)) return;
    RunMonitoredSeries(this);
    // Runs even when the series ended early, so that WEXAL's watch is still brought to an end.
    WriteSeriesFinishFile(this);
}
