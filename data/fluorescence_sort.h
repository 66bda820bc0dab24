// Sorting of instrument fluorescence scan files by their detector settings: copies named
// "<folder>/sorted/<stem without its cell letter><extension>_<letter>_PMV<voltage>_r<range>_g<gain>", grouped
// by that suffix into file-name tables (one file per step of time in each group), and one list file
// "list<suffix>" per table in the list format of the loaders. The tables and the list writer serve the serial
// fit too. User-interface thread only.
#pragma once

#include <string>
#include <vector>

constexpr int nMaxSortGroupNames = 1000;
constexpr int iMaxFileNameTables = 1000;
constexpr int iMaxFileNameTableSize = 1000;

// Groups 1..n by suffix; tables 1..n of paths, each with the time of its last entry. Index 0 is unused.
extern std::vector<std::string> vSortGroupNames;
extern std::vector<std::vector<std::string>> vFileNameTables;
extern std::vector<float> pfFileNameTableLastTime;
extern int nFileNameTables; // tables that received a file

void AllocFileNameTables();
void FreeFileNameTables();
void AllocSortGroupNames();
void FreeSortGroupNames();
// The group whose name equals suffix, else a new group; 0 when the group list is full.
int FindOrAddSortGroup(const std::string& suffix);
// Enters path into the table of its group: not at or before tMin, not at or after tMax once the group has a
// file, at most one file per step after the last one; table limits are reported through ShowError.
void AddToFileNameTable(const std::string& path, const std::string& suffix, float t, float tMin, float step,
                        float tMax);
// One list file per table with entries, beside its first entry; "\n\aAttention: could not open %s" through
// ShowError ends the writing. The path of the last list written into *lastPath when given; each written
// path is passed to progress (x = 50, y = 50 + table) when given. False after a failure. The list's name is
// stem + the extension of its first entry ("list.RA1").
bool WriteFileNameListFiles(std::string* lastPath, void (*progress)(int x, int y, const char* text) = nullptr,
                            const std::string& stem = "list");

// The suffix of a scan with these detector settings, for a file with this extension (".FI1") and stem
// ("A00012"): ".FI1_A_PMV600_r2_g1"; and the sorted copy's path in folder/sorted.
std::string SortSuffix(const std::string& extension, char cellLetter, float voltage, int range, int gain);
std::string SortedCopyPath(const std::string& sourcePath, float voltage, int range, int gain,
                           std::string* suffix = nullptr);

struct FolderSortOptions {
    bool bMakeLists = false;
    float tMin = 0, tMax = 0;
    int nTarget = 100;
    int nExcludedCell = 4;
    bool bFilterSignal = false;
    float rMin = 6.5f, rMax = 7.0f, fMinSignal = 0, fMaxNoise = 100;
};
// Sorts every instrument fluorescence file ("A0..."/"B0...", extension ".F...", larger than half the first
// file of the folder listing in name order) of the folder of firstPath. Failures are reported in boxes
// (caption "ERROR" for the folder and an unreadable file; empty for a copy); returns false after one.
bool SortFolderFluorescenceData(const std::string& firstPath, const FolderSortOptions& options,
                                void (*progress)(int x, int y, const char* text) = nullptr);
