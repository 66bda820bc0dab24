// Scan time stamps: the elapsed times that the scan files record, checked against the files' last-write
// times (an independent clock written by the operating system when each scan was saved).
//
// When the recorded clock runs at a rate other than the file clock, the ratio of the two spans between the
// first and the last scan (the time dilation factor) is taken as the correction: the scans are rewritten
// beside the files read as "tcorr_" + name with times and w^2t multiplied by it and the tag
// "[TIMESTAMP CORRECTED %f]" in front of the description, and the set is reloaded from them. Tagged scans
// ("[TIMESTAMP CORRECTED" or "[T OK]") are never corrected again.
//
// Scans are taken in time order (pnScanOrder); their paths come from the file list that BuildFileList builds
// from the loaded scans.
#pragma once

#include <string>
#include <vector>

class TWindow;

// The description holds one of the two time-stamp tags.
bool HasTimeStampTag(const char* description);

// The last-write time of the file at path in whole seconds since 1970-01-01 UTC, and its calendar text
// (local time, "Sat Apr 13 10:55:59 2024"). False, with the text of the box in *problem, when the file cannot
// be opened for reading ("\n\aAttention: could not open %s") or its stamp lies before 1970 or in 2200 or
// later, where no clock of a measurement stands ("the time stamp of <path> (<date>, <n> s from 1970) lies
// outside the years 1970 to 2199: no scan time is taken from it").
bool ReadFileTimeStamp(const std::string& path, long long& seconds, std::string& text,
                       std::string* problem = nullptr);

// Whether the check is to be skipped: no scans, fluorescence data while the threshold exceeds 1.001, or a
// set whose first and last scans (in time order) are both tagged (corrected before). mixed: scan 1 is tagged
// while a scan between the first and the last is not.
bool CheckTimeStampTags(bool& mixed);

// The time dilation factor of paths (1-based, time order) with their recorded elapsed times (s, same
// order): (stamp N - stamp 1) / (recorded N - recorded 1), or 0 when the recorded span is below 60 s; 1.0
// with one path or fewer. Writes the report "timestampanalysis" + the extension of path 1 into the folder of
// path 1, a line per scan 2..N-1 (and N when the factor exceeds the threshold), each scan more than 60 s off
// the projection factor x recorded span marked "OUTLIER"; opens it in the text viewer when writeReport.
// A file that cannot be opened (a scan or the report) shows "\n\aAttention: could not open %s", a stamp out
// of range the refusal of ReadFileTimeStamp; either sets failed and gives 1.0. dtFile and dtRecorded (when given) receive the spans from scan 1 (1-based, N + 1 entries;
// filled up to the point of a failure). reportPath (when given) receives the report's path.
double TimeDilationFactorOfFiles(const std::vector<std::string>& paths, const std::vector<double>& recorded,
                                 bool writeReport, bool& failed, std::vector<double>* dtFile = nullptr,
                                 std::vector<double>* dtRecorded = nullptr,
                                 std::string* reportPath = nullptr);

// TimeDilationFactorOfFiles for the loaded scans; sets bDataChanged when there are two scans or more.
double ComputeTimeDilationFactor(bool writeReport, bool& failed, std::vector<double>* dtFile = nullptr,
                                 std::vector<double>* dtRecorded = nullptr);

// The load-time check. Equilibrium data are only marked tagged. Otherwise, unless skipped by the tags, the
// factor is computed and reported; without usable stamps the user may type it ("(manual)" tag). A factor
// above dTimeStampTolerance, once confirmed ("save corrected files and reload?", not asked while
// bAutoLoadRunning, data/scan_set.h), writes the "tcorr_" files and "list_corr", and the file list then names
// the new files. True when the caller is to reload them (LoadFileListData); false when nothing was written or
// a file could not be written (the loaded scans are then left as they were).
bool CheckScanTimeStamps(TWindow* pWindow);

// Rebuilds time and w^2t of every scan from the file time stamps around the reference scan (in time order,
// 1-based): t_i = t_ref + (stamp_i - stamp_ref), w^2t_i = w^2t_ref + omega_ref^2 (stamp_i - stamp_ref), for
// the time used, the recorded time and the time as read. A file that cannot be opened or a stamp out of range
// shows the refusal of ReadFileTimeStamp and changes no scan; false then. A scan whose new time or w^2t fails
// ScanHeaderNumberProblem (a stamp before the start of the run) keeps its entries and is named, with the
// value, in one error box ("file time stamps that give no possible scan time:\n<path>: restored time -95 s
// is negative, entries kept").
bool RestoreTimesFromFileStamps(int reference);
