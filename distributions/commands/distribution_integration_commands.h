// The integration of a computed distribution over the ranges of the integration-range file
// (distributions/distribution_integration.h): the report file, the text viewer and the clipboard table.
#pragma once

class TXLAWindow;

// With the option "use integration ranges from file" on, reloads the ranges and integrates each: the report
// "integrals.dat" in the data folder, opened in the text viewer (the desktop opener, the path as one
// argument), and the clipboard table lower, upper, signal, percent of range 1, sw. False when the option is
// off, the ranges cannot be loaded, or the report cannot be created ("could not open file %s for writing",
// caption "ERROR", error sound, clipboard untouched).
bool IntegrateByRangeFile(TXLAWindow* pWindow);
