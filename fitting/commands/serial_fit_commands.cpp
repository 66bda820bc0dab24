// Serial fits by cell digit and folder number (593) and by "list.*" files (904).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fitting/commands/best_params_file.h"
#include "fitting/commands/serial_fit.h"
#include "app/txla_window.h"
#include "data/commands/scan_set_loader.h"
#include "data/commands/xp_file.h"
#include "data/file_list.h"
#include "data/radial_grid.h"
#include "data/scan_set.h"
#include "distributions/distribution_plot.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "numerics/hydro/hydro.h"
#include "numerics/serial_fit_state.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "platform/dc.h"
#include "platform/dialogs.h"
#include "platform/services.h"

namespace {

constexpr const char* kCaption = "SERIALIZE FIT";

bool YesTo(TXLAWindow* w, const char* text) {
    return MessageBox(w, text, kCaption, TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes;
}

// Draws straight into the client area, so the text is lost at the next repaint; it serves as a
// passing progress message.
void DrawLine(TXLAWindow* w, int x, int y, const std::string& text) {
    TClientDC dc(*w);
    dc.TextOut(x, y, text);
}

// A cell number 0..8 (others: "Invalid Entry" and asked again); false on Cancel.
bool AskCell(TXLAWindow* w, int& nCell, float fOffered, const char* pszPrompt) {
    for (;;) {
        float f = fOffered;
        if (!AskFloatInWindow(w, f, fOffered, true, pszPrompt, kCaption)) return false;
        // Rounded down before the test: 8.9 is accepted as 8, while -0.5 becomes -1 and is
        // refused. nCell is written only for an accepted value.
        const double d = std::floor(double(f));
        if (d >= 0 && d <= 8) {
            nCell = int(d);
            return true;
        }
        MessageBox(w, InvalidEntryMessage(pszPrompt), kInputErrorCaption);
    }
}

bool AskWhole(TXLAWindow* w, int& n, float fOffered, const char* pszPrompt) {
    float f = fOffered;
    if (!AskFloatInWindow(w, f, fOffered, true, pszPrompt, kCaption)) return false;
    const double d = std::floor(double(f));
    // Limited before the conversion, because converting a double outside the range of int is
    // undefined: 3e9 becomes 1000000000. On Cancel n keeps its old value.
    n = d < -1e9 ? -1000000000 : d > 1e9 ? 1000000000 : int(d);
    return true;
}

// Clears the series' flags and gives back the time-stamp check at every end.
struct TSeriesEnd {
    bool bRestoreTimeStamps = false;
    // Runs on every way out of a command, early returns included. The time-stamp check is switched
    // on again only if the command itself switched it off, so a check that was off before stays
    // off.
    ~TSeriesEnd() {
        bQuietBatch = 0;
        bSerialRestoreParams = 0;
        if (bRestoreTimeStamps) bCheckTimeStamps = true;
    }
};

} // namespace

// Asks everything first, then works through the sets in two nested loops, cells outside and
// folders inside. Each pass edits the stored file list, loads the set, runs or fits it and writes
// its result files. Cells 1 to 2 with folders 1 to 3 give six sets, the three folders of cell 1
// first.
void TXLAWindow::CmSerializeFitByCell() {
    if (nScans < 1) return;
    // Declared before the first question, so that a Cancel further down also restores the flags.
    TSeriesEnd end;
    if (bCheckTimeStamps) {
        if (!YesTo(this, "Need to switch off time stamp check - are all files corrected? Proceed? (Otherwise exit "
                         "and do timestamp corrections first)"))
            return;
        bCheckTimeStamps = false;
        end.bRestoreTimeStamps = true;
    }
    // Kept because reading an xp file can change both noise settings; they are put back after each
    // load if the user asks for it.
    const uint8_t bTINoiseAtStart = bFitTINoise, bRINoiseAtStart = bFitRINoise;
    const bool bCells = YesTo(this, "incremental cell number?");
    const bool bFolders = YesTo(this, "incremental highest subdirectory?");
    bool bXpFiles = false, bRestoreNoise = false;
    if (bFolders) {
        bXpFiles = YesTo(this, "load xpfile with incremental name (xp1.xp, xp2.xp...)?");
        if (bXpFiles) bRestoreNoise = YesTo(this, "restore TI & RI noise from current model?");
    }
    if (!bCells && !bFolders) {
        MessageBox(this, "nothing to serialize", kCaption);
        return;
    }
    // A direction that is not incremented keeps 1 to 1: its loop runs once and the file list is
    // left unchanged in that direction.
    int nCellMin = 1, nCellMax = 1, nDirMin = 1, nDirMax = 1;
    float fOfferMin = 1, fOfferMax = 7;
    if (bCells) {
        if (!AskCell(this, nCellMin, 1, "minimum cell number value")) return;
        if (!AskCell(this, nCellMax, 7, "maximum cell number value")) return;
        // The cell limits are offered as folder limits too: after cells 2 to 5, folders 2 to 5 are
        // proposed.
        fOfferMin = float(nCellMin);
        fOfferMax = float(nCellMax);
    }
    if (bFolders) {
        if (!AskWhole(this, nDirMin, fOfferMin, "minimum subdir value")) return;
        if (!AskWhole(this, nDirMax, fOfferMax, "maximum subdir value")) return;
    }
    const bool bFitEach = YesTo(this, "fit each set?");
    bSerialRestoreParams = YesTo(this, "restore previous params if available?") ? 1 : 0;

    std::vector<TIntegrationRange> ranges;
    int nIterations = 0;
    // Cleared here because AskIntegrationRanges, which sets it, may not be called at all.
    bSerialMonteCarlo = 0;
    const bool bSizeShape = bModelCofSff0 || bModelCofSff0Discrete;
    if (bModelContinuous && !bVanHoldeWeischet && YesTo(this, "with automatic integration?"))
        AskIntegrationRanges(this, bSizeShape, 100, ranges, &nIterations);

    // The loops change the cell and folder numbers of this list, so it has to be built before
    // them.
    BuildFileList(0);
    // Set after the last question of the setup; the destructor of end clears it.
    bQuietBatch = 1;
    int nFailures = 0;
    bool bStop = false;
    // A minimum above the maximum, such as 5 to 3, analyses nothing.
    for (int nCell = nCellMin; nCell <= nCellMax && !bStop; ++nCell) {
        if (bCells) SetFileListCell(nCell);
        for (int nDir = nDirMin; nDir <= nDirMax && !bStop; ++nDir) {
            if (bFolders) SetFileListDirectoryNumber(nDir);
            bool loaded = false;
            if (bXpFiles) {
                const std::vector<std::string> paths = FileListPaths();
                const std::string folder = paths.empty() ? std::string() : FolderOfPath(paths.front());
                // The file is looked for beside the first data file, after the list was moved to
                // the new folder: folder 3 needs xp3.xp there.
                loaded = ReadXpFile(this, (folder + "xp" + std::to_string(nDir) + ".xp").c_str());
                if (bRestoreNoise) {
                    bFitTINoise = bTINoiseAtStart;
                    bFitRINoise = bRINoiseAtStart;
                }
            } else {
                // Missing files skip only this folder, whereas a load that fails gives up the
                // remaining folders of the cell.
                if (!FileListFilesExist()) continue;
                loaded = ReloadScanSet(this);
            }
            // Drops codes recorded by the set before or during loading, so that the error report
            // covers only this analysis.
            nSerialFitState = 0;
            // The rest of this cell's folders; a refused set is not analysed as the set loaded before.
            if (!loaded || nScans < 1) break;
            SetSeriesCaption(this);
            // Comes after loading, since the saved parameters belong to the new data, and before
            // the run that uses them.
            if (bSerialRestoreParams) OfferTmpBestParams(this, 0);
            RunSetAnalysis(this, bFitEach);
            // Asked before anything is written: a series stopped here leaves no files for this
            // set, while after No the interrupted result is written like the others.
            if (StopRequested(this)) {
                bStop = true;
                break;
            }
            const std::vector<std::string> paths = FileListPaths();
            TSerialSet set(paths.empty() ? std::string() : paths.front());
            if (bModelContinuous) {
                // A continuous model without a curve ends the whole series, not just this set;
                // failures counted so far are still reported.
                if (!pDistributionCurve) {
                    bStop = true;
                    break;
                }
                WriteContinuousResults(this, set, ranges, bSizeShape, nIterations);
            }
            set.WriteReports(this);
            nFailures += int(set.Failures().size());
        }
    }
    bSerialMonteCarlo = 0;
    ReportSerialFileFailures(this, nFailures);
}

namespace {

// The "list.*" files of a folder in name order.
std::vector<std::string> ListFilesOf(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    // The error-code overloads keep a missing or unreadable folder from throwing: the loop ends
    // and the names found so far are returned. An empty folder name means the current directory.
    for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // At least one character must follow "list.", so "list.1" counts and "list." does not; the
        // case of the letters matters.
        if (name.size() > 5 && name.compare(0, 5, "list.") == 0 && it->is_regular_file(ec)) found.push_back(name);
    }
    // Sorted as text, so "list.10" is processed before "list.2".
    std::sort(found.begin(), found.end());
    return found;
}

bool WriteWholeText(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    const bool bOk = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first, so the file is closed after a short write too; its result counts
    // because buffered text may fail only when it is flushed.
    return std::fclose(f) == 0 && bOk;
}

} // namespace

// Repeats the analysis for every "list.*" file in the folder of the loaded data. The answers are
// gathered in p and applied to each set after loading; the results go to the files of the set and
// to two texts covering the whole series. A break in the loop still reaches the closing steps,
// which give back the detection settings and open the summary.
void TXLAWindow::CmSerializeFitByList() {
    if (nScans < 1) return;
    if (!bModelCofS && !bModelCofSDiscrete && !bModelCofSDiscrete2) {
        MessageBox(this, "currently only implemented for c(s) distribution analysis (please switch first)", kCaption);
        return;
    }
    TSeriesEnd end;
    const bool bFitEach = YesTo(this, "fit each set? \n(otherwise only run will be executed in each set)");
    TSetParameters p;
    // Serves twice: as the values forced on each set if asked for, and as the state restored at
    // the end.
    p.fds = CopyFluorescenceDetection();
    const bool bBottomFloatedAtStart = bFitBottom != 0;
    bSerialRestoreParams = YesTo(this, "restore previous params if available?") ? 1 : 0;
    if (bSerialRestoreParams) p.bOverwriteFds = YesTo(this, "overwrite FDS-related parameters?");
    p.fRightLimit = fFitRightLim;
    if (YesTo(this, "overwrite FitRightLim?")) {
        p.bOverwriteRightLimit = true;
        // The answer is not tested: overwriting stays on after Cancel, with p.fRightLimit already
        // preset to the current limit.
        AskFloatInWindow(this, p.fRightLimit, fFitRightLim, true, "right lim position ", kCaption);
    }
    // The question is put only when the copied detection values are applied and include both the
    // excitation shadow and a fitted cone radius; otherwise the bottom follows its state at the
    // start.
    if (p.bOverwriteFds && p.fds.copy.bExcitationShadow && p.fds.copy.bFitConeRadius)
        p.bFloatBottom = YesTo(this, "always float bottom?");
    else
        p.bFloatBottom = bBottomFloatedAtStart;
    const bool bWexal = YesTo(this, "WEXAL dfr and c(s)?");
    std::vector<TIntegrationRange> ranges;
    int nIterations = 0;
    bSerialMonteCarlo = 0;
    if (YesTo(this, "with automatic integration?")) AskIntegrationRanges(this, false, 500, ranges, &nIterations);

    std::string summary = "smin, smax, c(in range), c(tot), sw(in range), Mwavg(in range), rmsd, rmsd/ctot(%)\n";
    std::string integrated;
    // Taken before the loop loads other data, so that it names the parameters saved for the first
    // set.
    p.sTemplate = szTmpParsPath;
    BuildFileList(0);
    const std::vector<std::string> first = FileListPaths();
    // File names are appended to this directly, so a folder that is not empty has to end with a
    // separator.
    const std::string folder = first.empty() ? szDataDirectory : FolderOfPath(first.front());
    const std::vector<std::string> lists = ListFilesOf(folder);
    if (lists.empty()) {
        bSerialMonteCarlo = 0;
        MessageBox(this, "no list.* files found", kCaption);
        RestoreFluorescenceDetection(p.fds);
        return;
    }
    const std::string summaryPath = folder + "summary.txt";
    const std::string integratedPath = folder + "idswsig.txt";
    int nFailures = 0;
    // Both texts are rewritten in full after each set, so a series that ends early leaves the
    // results up to there on disk.
    auto writeTexts = [&]() {
        if (!WriteWholeText(summaryPath, summary)) ++nFailures;
        if (!WriteWholeText(integratedPath, integrated)) ++nFailures;
    };
    char line[600];
    for (std::size_t n = 0; n < lists.size(); ++n) {
        const int nCount = int(n) + 1;
        const std::string listPath = folder + lists[n];
        std::snprintf(line, sizeof line, "#%d: next %s", nCount, lists[n].c_str());
        DrawLine(this, 300, 240, line);
        bQuietBatch = 1;
        if (!ReloadListFile(this, listPath)) break; // a refused list ends the series on the set before
        // Rebuilt after each load, so that the paths used below are those of the new set.
        BuildFileList(0);
        // A saturated set is neither run nor fitted. Zeros stand in for its integrals, three per
        // range: two ranges give the path followed by six zeros.
        if (SignalMaxedOut()) {
            summary += listPath + "\nsignal maxed out\n";
            integrated += listPath;
            for (std::size_t k = 0; k < ranges.size(); ++k)
                integrated += " 0 0 0";
            integrated += "\n";
            writeTexts();
            continue;
        }
        nSerialFitState = 0;
        if (nScans < 1) break;
        SetSeriesCaption(this);
        ApplySetParameters(this, p);
        RunSetAnalysis(this, bFitEach);
        if (StopRequested(this)) break;
        // Without a distribution there is nothing to integrate, and the series ends before any
        // file of this set is written.
        if (!pDistributionCurve) break;
        const std::vector<std::string> paths = FileListPaths();
        // The result files are named after the first data file, or after the list file when no
        // path is stored.
        TSerialSet set(paths.empty() ? listPath : paths.front());
        set.WriteDistribution();
        set.WriteFf0();
        if (bWexal) {
            CmWexalDistributionPlot();
            CmWexalDataFitResidualsPlot();
        }
        std::vector<TRangeIntegrals> results;
        for (const TIntegrationRange& g : ranges)
            results.push_back(IntegrateRange(g, false));
        if (!ranges.empty()) {
            set.WriteListIntegrals(ranges, results, fCurrentRmsd);
            // Has to precede WriteReports, which reports the code of a failed Monte Carlo folder.
            if (bSerialMonteCarlo) set.RunMonteCarlo(this, nIterations, ranges);
        }
        set.WriteReports(this);
        nFailures += int(set.Failures().size());
        // Read after WriteReports, because it can still add the xp and Brimlet files to the
        // failures.
        for (const std::string& failed : set.Failures())
            summary += "could not write " + failed + "\n";

        std::snprintf(line, sizeof line, "#%d - %s: ", nCount, listPath.c_str());
        summary += line;
        integrated += listPath + " ";
        // Keeps only the line of the last range, for the message on the screen.
        std::string lastRange;
        for (std::size_t k = 0; k < ranges.size(); ++k) {
            lastRange = SummaryRangeLine(ranges[k], results[k], fCurrentRmsd);
            summary += lastRange;
            integrated += IntegratedValuesEntry(results[k]);
        }
        if (ranges.empty()) {
            summary += "no integrations\n";
        } else {
            integrated += "\n";
            std::snprintf(line, sizeof line, "#%d: result from %s: ", nCount, lists[n].c_str());
            DrawLine(this, 300, 200, line);
            // The last two characters are cut off for the display; the size test keeps the
            // subtraction from wrapping around on a shorter text.
            DrawLine(this, 300, 220, lastRange.substr(0, lastRange.size() >= 2 ? lastRange.size() - 2 : 0));
        }
        summary += FluorescenceSummaryBlock();
        writeTexts();
    }
    bSerialMonteCarlo = 0;
    // Undoes what the sets changed in the detection settings, also after a stopped series.
    RestoreFluorescenceDetection(p.fds);
    ReportSerialFileFailures(this, nFailures);
    OpenWithDesktop(summaryPath);
}
