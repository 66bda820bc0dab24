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
