// The three file times of a scan file, read when the scan is read and put back after a rewrite, so that a
// rewritten scan keeps the time stamps of the measurement.
#pragma once

#include "numerics/scan_header.h"

struct ScanFileTimes {
    ScanFileTime creation;
    ScanFileTime lastAccess;
    ScanFileTime lastWrite;
};

// Reads the times of the file at path (creation: the status-change time, as no creation time is kept here);
// false when the file cannot be opened or its times not read.
bool ReadScanFileTimes(const char* path, ScanFileTimes* times);

// Sets the last-access and last-write times of an existing file (the creation time cannot be set here and is
// left as it is); false when the file does not exist or the times cannot be set.
bool RestoreScanFileTimes(const char* path, const ScanFileTimes& times);

// Conversions between file times (100-ns ticks since 1601-01-01 UTC) and nanoseconds since 1970-01-01 UTC.
ScanFileTime FileTimeFromUnixNanoseconds(long long ns);
long long UnixNanosecondsFromFileTime(ScanFileTime t);
