// The serial c(s) fit whose sets are chosen in WEXAL (command 923). The program and WEXAL meet through files
// in the series folder (the folder of the data loaded at the start): WEXAL, started watching that folder,
// writes the set list ("listOfLists.txt" of list-file paths, or "toBeProcessed.txt" of scan-number ranges),
// the program analyses the sets and writes per set "dfr<name>.txt", "dist<name>.txt" and
// "distribution<ext>" beside its data, and at the end "distFinis.txt", which ends WEXAL's watch.
// User-interface thread only.
#pragma once

#include <string>
#include <vector>

#include "fitting/series_set_list.h"

class TXLAWindow;

constexpr int kWexalWatchPauses = 11; // pauses of 1000 ms waiting for the set list

extern std::string szSeriesFolder;           // ends with '/'
extern char bSeriesFromListOfLists;          // sets given as list files (else by scan numbers)
extern std::vector<TSeriesSet> SeriesSetTable; // the sets read, in order

// The set-list file of the chosen form in the series folder.
std::string SeriesSetListPath();

// Moves path aside to "<stem>(n)<ext>" with the smallest free n >= nFirst; the n used in *pnUsed. True when
// moved (false also when there was nothing to move).
bool MovePathAside(const std::string& path, int nFirst, int* pnUsed, std::string* pNewPath);

// The dialogue, WEXAL's start ("--cofs", "--watchlist" or "--watch", the series folder without its final
// separator) and the wait for the set list; true when the set list exists.
bool StartWexalWatch(TXLAWindow* pWindow);
// Reads the set list into SeriesSetTable; false after an unreadable or malformed file, and when its first row
// is refused (no set to analyse: the command asks nothing more). A later refused row ends the reading with the
// sets before it.
bool ReadSeriesSetTable(TXLAWindow* pWindow);
// Collects the scan files "<folder><stem><%05d>.<ext>" from first to last by step (the last number always
// tried, a missing number replaced by the next one up; SelectScanNumbers on one listing of the folder) and
// writes their list "list_<nSet><.ext>" beside the first of them; its path into listPath. False with fewer
// than 2 files when the last one is missing, and, before the folder is looked at, when the range tries more
// numbers than a list holds (iMaxFileNameTableSize).
bool BuildSetListFromScanNumbers(TXLAWindow* pWindow, std::string& listPath, const std::string& stem,
                                 const std::string& extension, int nFirst, int nLast, int nStep, int nSet);
// The series over SeriesSetTable.
void RunMonitoredSeries(TXLAWindow* pWindow);
// "distFinis.txt": one "%s\t%f\t%f\t%f" line per set; empties the table. False when it cannot be created.
bool WriteSeriesFinishFile(TXLAWindow* pWindow);
