/*
 * Copies the fluorescence scans of a folder into its "sorted" subfolder under names that carry
 * their detector settings, and can write a list file for each group of equal settings. Each
 * accepted scan is read, filtered and copied, and its copy is entered in the table of its suffix;
 * the lists are written from the tables at the end. Groups, tables and last times are globals
 * joined by one group number, so a run that makes lists clears them before and after. The order of
 * the files matters, since a table accepts only later times.
 */
#include "data/fluorescence_sort.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "data/file_times.h"
#include "data/scan_file.h"
#include "numerics/error_box.h"
#include "numerics/nrutil.h"
#include "platform/dialogs.h"
#include "platform/window.h"

namespace fs = std::filesystem;

// The position of a suffix here is also the index of its table and of its last time. Clearing the
// names but not the tables would attach old entries to new suffixes.
std::vector<std::string> vSortGroupNames;
std::vector<std::vector<std::string>> vFileNameTables;
std::vector<float> pfFileNameTableLastTime;
int nFileNameTables = 0;

namespace {

void Box(const std::string& text, const char* caption) {
    TApplication* app = GetApplication();
    MessageBox(app ? app->GetMainWindow() : nullptr, text.c_str(), caption);
}

// The format takes one %s. The 128 extra characters hold the fixed words around the text; anything
// beyond the buffer is cut, not written past its end.
std::string Formatted(const char* format, const std::string& text) {
    std::vector<char> buffer(text.size() + 128);
    std::snprintf(buffer.data(), buffer.size(), format, text.c_str());
    return buffer.data();
}

// Searching backward from position 0 can match only at the start, so the rest of the string is not
// scanned.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

} // namespace

void AllocFileNameTables() {
    FreeFileNameTables();
    vFileNameTables.assign(std::size_t(iMaxFileNameTables) + 1, {});
    pfFileNameTableLastTime.assign(std::size_t(iMaxFileNameTables) + 1, 0.0f);
}

void FreeFileNameTables() {
    vFileNameTables.clear();
    pfFileNameTableLastTime.clear();
    nFileNameTables = 0;
}

void AllocSortGroupNames() {
    FreeSortGroupNames();
    // The empty name fills the unused index 0, so the first real group gets number 1.
    vSortGroupNames.assign(1, std::string());
}

void FreeSortGroupNames() { vSortGroupNames.clear(); }

int FindOrAddSortGroup(const std::string& suffix) {
    if (vSortGroupNames.empty()) AllocSortGroupNames();
    for (std::size_t g = 1; g < vSortGroupNames.size(); ++g)
        if (vSortGroupNames[g] == suffix) return int(g);
    // The size counts the unused entry 0: with 1000 groups it is 1001, and only then is a new
    // suffix turned away.
    if (int(vSortGroupNames.size()) > nMaxSortGroupNames) return 0;
    vSortGroupNames.push_back(suffix);
    return int(vSortGroupNames.size()) - 1;
}

void AddToFileNameTable(const std::string& path, const std::string& suffix, float t, float tMin, float step,
                        float tMax) {
    if (t <= tMin) return;
    if (vFileNameTables.empty()) AllocFileNameTables();
    // The group is made before the time tests below, so a suffix can have a group number while its
    // table is still empty.
    const int g = FindOrAddSortGroup(suffix);
    if (g < 1 || g > iMaxFileNameTables) return;
    std::vector<std::string>& table = vFileNameTables[std::size_t(g)];
    // The spacing counts from the last entry taken, not from fixed marks: with a step of 100 and a
    // last time of 150, 250 is dropped and 251 is taken. Files that come out of time order are
    // dropped as well.
    if (!table.empty() && (t <= pfFileNameTableLastTime[std::size_t(g)] + step || t >= tMax)) return;
    if (table.empty()) {
        if (nFileNameTables + 1 >= iMaxFileNameTables) {
            ShowError("\n\aAttention: too many iFileNameTalbes", 0);
            return;
        }
        ++nFileNameTables;
    }
    if (int(table.size()) >= iMaxFileNameTableSize) {
        ShowError("\n\aAttention: too many in iMaxFileNameTableSize", 0);
        return;
    }
    table.push_back(path);
    pfFileNameTableLastTime[std::size_t(g)] = t;
}

bool WriteFileNameListFiles(std::string* lastPath, void (*progress)(int, int, const char*),
                            const std::string& stem) {
    for (std::size_t t = 1; t < vFileNameTables.size(); ++t) {
        const std::vector<std::string>& table = vFileNameTables[t];
        if (table.empty()) continue;
        const fs::path first(table.front());
        const fs::path folder = first.parent_path();
        // The extension starts at the last dot, so for a sorted copy it is the whole suffix:
        // 00012.FI1_A_PMV600_r2_g1 gives list.FI1_A_PMV600_r2_g1, and the lists of different
        // groups do not collide.
        const std::string listPath = (folder / (stem + first.extension().string())).make_preferred().string();
        FILE* f = std::fopen(listPath.c_str(), "w");
        if (!f) {
            ShowError(Formatted("\n\aAttention: could not open %s", listPath).c_str(), 0);
            return false;
        }
        // The folder is written once and the entries below as bare file names, so all entries of a
        // table must lie in the folder of its first one.
        std::fprintf(f, "newformat n=1\n%s\n", folder.string().c_str());
        for (const std::string& entry : table)
            std::fprintf(f, "%s\n", fs::path(entry).filename().string().c_str());
        std::fclose(f);
        if (progress) progress(50, 50 + int(t), listPath.c_str());
        // Set after each list, so after a failure it still names the last list completed.
        if (lastPath) *lastPath = listPath;
    }
    return true;
}

// The voltage is cut to whole volts, not rounded, so 599.9 gives PMV599 and falls into another
// group than 600.
std::string SortSuffix(const std::string& extension, char cellLetter, float voltage, int range, int gain) {
    char text[300];
    std::snprintf(text, sizeof text, "%s_%c_PMV%d_r%d_g%d", extension.c_str(), cellLetter, int(voltage), range,
                  gain);
    return text;
}

// The cell letter moves from the front of the stem into the suffix: d/A00012.FI1 with 600, 2 and 1
// becomes d/sorted/00012.FI1_A_PMV600_r2_g1. Without it in the suffix, scans of cells A and B with
// the same number would overwrite each other.
std::string SortedCopyPath(const std::string& sourcePath, float voltage, int range, int gain,
                           std::string* suffix) {
    const fs::path source(sourcePath);
    const std::string stem = source.stem().string();
    const std::string extension = source.extension().string();
    const std::string s = SortSuffix(extension, stem.empty() ? ' ' : stem[0], voltage, range, gain);
    if (suffix) *suffix = s;
    const std::string name = (stem.empty() ? stem : stem.substr(1)) + s;
    return (source.parent_path() / "sorted" / name).make_preferred().string();
}

namespace {

// Copies source to target with the times of the instrument file; false when the copy fails.
bool CopyWithTimes(const std::string& source, const std::string& target, const ScanHeader& header) {
    // A copy from an earlier run is replaced. The times are set after the copying, which would
    // otherwise leave its own, and the result depends on the copy alone.
    std::error_code ec;
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    if (ec) return false;
    if (header.bFileTimesValid)
        RestoreScanFileTimes(target.c_str(), ScanFileTimes{header.ftCreation, header.ftLastAccess,
                                                           header.ftLastWrite});
    return true;
}

// A point in [rMin, rMax] below the minimum signal or with noise above the maximum.
bool FailsSignalFilter(int n, const float* r, const float* v, const float* noise, const FolderSortOptions& o) {
    // One failing point in the window rejects the scan. Without a noise column only the signal is
    // tested, and a scan with no point in the window passes.
    for (int k = 1; k <= n; ++k) {
        if (r[k] < o.rMin || r[k] > o.rMax) continue;
        if (v[k] < o.fMinSignal || (noise && noise[k] > o.fMaxNoise)) return true;
    }
    return false;
}

} // namespace

bool SortFolderFluorescenceData(const std::string& firstPath, const FolderSortOptions& o,
                                void (*progress)(int, int, const char*)) {
    // Asking for a positive nTarget also keeps the division for the step from dividing by zero.
    // From 0 to 50000 with 100 files wanted, the step is 500.
    const bool bLists = o.bMakeLists && o.nTarget > 0;
    if (bLists) {
        FreeSortGroupNames();
        FreeFileNameTables();
    }
    const float step = bLists ? (o.tMax - o.tMin) / float(o.nTarget) : 0.0f;
    const fs::path folder = fs::path(firstPath).parent_path();
    const fs::path sorted = folder / "sorted";
    std::error_code ec;
    fs::create_directories(sorted, ec);
    // The folder itself is tested rather than the result of creating it, so one that already
    // exists is accepted.
    if (!fs::is_directory(sorted, ec)) {
        Box(Formatted("could not create %s", sorted.string()), "ERROR");
        return false;
    }
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file(ec)) files.push_back(e.path());
    // Directory iteration has no defined order. Sorting fixes which file sets the reference size
    // and in what order the tables see the times.
    std::sort(files.begin(), files.end());
    bool bOk = true;
    const std::uintmax_t s0 = files.empty() ? 0 : fs::file_size(files.front(), ec);
    for (const fs::path& file : files) {
        const std::string stem = file.stem().string(), extension = file.extension().string();
        if (!(fs::file_size(file, ec) > s0 / 2)) continue;
        if (!(StartsWith(stem, "A0") || StartsWith(stem, "B0")) || !StartsWith(extension, ".F")) continue;
        ScanHeader header{};
        int n = 0;
        float *r = nullptr, *v = nullptr, *noise = nullptr;
        std::string problem;
        if (!ReadScanFile(file.string().c_str(), &header, &n, &r, &v, &noise, nullptr, 0, &problem)) {
            Box(Formatted("could not read %s", file.string()) + "\n" +
                    (problem.empty() ? ScanFileProblem(file.string().c_str()) : problem),
                "ERROR");
            // An unreadable file ends the run, but copies made so far stay and their lists are
            // still written below.
            bOk = false;
            break;
        }
        const bool bSkip = header.nCell == o.nExcludedCell || (o.bFilterSignal && FailsSignalFilter(n, r, v, noise, o));
        // Freed before the skip test so that rejected scans release their vectors too; from here
        // on only the header is needed.
        if (r) free_vector(r, 1, n);
        if (v) free_vector(v, 1, n);
        if (noise) free_vector(noise, 1, n);
        if (bSkip) continue;
        std::string suffix;
        const std::string target = SortedCopyPath(file.string(), header.fVoltage, header.nRange, header.nGain, &suffix);
        if (progress) progress(50, 50 + header.nCell, target.c_str());
        if (!CopyWithTimes(file.string(), target, header)) {
            Box(Formatted("could not copy file to new destination %s", target), "");
            bOk = false;
            break;
        }
        // The copy's path is entered, not the source's, so the lists end up in the sorted folder
        // beside the files they name.
        if (bLists) AddToFileNameTable(target, suffix, float(header.dTime), o.tMin, step, o.tMax);
    }
    if (bLists) {
        if (!WriteFileNameListFiles(nullptr, progress)) bOk = false;
        if (progress) progress(50, 50 + nFileNameTables, "all done                    ");
        FreeSortGroupNames();
        FreeFileNameTables();
    }
    return bOk;
}
