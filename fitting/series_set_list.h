// The set list of a monitored serial fit, as WEXAL writes it into the series folder: one record a line
// (empty lines skipped, "\r\n" line ends allowed), either one list-file path per line ("listOfLists.txt") or
// five fields "<stem> <extension> <first> <last> <step>" of scan numbers ("toBeProcessed.txt"), and the
// summary "distFinis.txt" the series writes at its end.
#pragma once

#include <string>
#include <vector>

constexpr int kMaxSeriesSets = 1000;
constexpr int kMaxSeriesFieldLength = 259; // longest name, stem, extension or path field

struct TSeriesRecord {
    std::vector<std::string> fields;
    int nFirst = 0, nLast = 0, nStep = 0; // the scan numbers of the five-field form
};

// The records of a set list; bParsed false at the first malformed record: a field longer than the bound, a
// list-file record of more than one field or with "..", a scan-number record without five fields, with a
// number that is not an integer within +-1e9, or with a stem or extension holding a separator or "..". At
// most kMaxSeriesSets records are kept, bTooMany when the text holds more (the rest is not read).
struct TSeriesSetList {
    std::vector<TSeriesRecord> records;
    bool bParsed = true;
    bool bTooMany = false;
};
TSeriesSetList ParseSeriesSetList(const std::string& text, bool bListOfLists);

// The numbers a set from first to last by step tries (first, first + step, ..., and always last; a step
// below 1 counts as 1); a missing number is replaced by the next one up, so a set takes at most this many
// files. Counted without overflow for any int bounds; 0 when last is below first.
long long ScanNumberPositions(int nFirst, int nLast, int nStep);
// The scan number of a file name "<stem><%05d>.<extension>" (the number as "%05d" writes it, no other form);
// false for any other name.
bool ScanNumberOfFileName(const std::string& name, const std::string& stem, const std::string& extension,
                          int& number);
// The numbers a set takes from those present (ascending, no repeats): from first, the next present number
// at or above the current one, then the current one becomes the smaller of last and that number plus the
// step, until last is taken or nothing is present up to last. bTooFewFiles when last is missing and fewer
// than 2 numbers were taken (the set then fails).
struct TScanNumberSelection {
    std::vector<int> numbers;
    bool bTooFewFiles = false;
};
TScanNumberSelection SelectScanNumbers(const std::vector<int>& present, int nFirst, int nLast, int nStep);

// One set of a series: its list file and its name (first field + second field), with the results of its
// analysis.
struct TSeriesSet {
    std::string sListPath;
    std::string sName;
    float fRmsd = 0, fMeniscus = 0, fFrictionalRatio = 0;
};

// The summary: one "%s\t%f\t%f\t%f" line (name, rmsd, meniscus, f/f0) per set. False when the file cannot
// be created.
bool WriteSeriesFinishFile(const std::string& path, const std::vector<TSeriesSet>& sets);
