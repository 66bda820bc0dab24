// Instrument scan files: one radial (or wavelength) scan of one cell.
//
//   line 1   description (free text; tags "[TIMESTAMP CORRECTED" / "[T OK]", "<number> - meniscus",
//            for fluorescence scans "Voltage: ", "Gain: ", "Range: " each followed by a number)
//   line 2   type letter, cell, temperature (C), rotor speed (rpm), elapsed time (s), w^2t (rad^2/s),
//            wavelength (nm; W and V scans: a radius in cm), replicates
//   rows     radius (cm), signal [, standard deviation or second intensity]; interference (P) scans two
//   numbers
//
// ReadScanText parses the bytes of a file; ReadScanFile opens the file, reads its file times into the header
// and parses. Both return 1 when a scan was read and 0 otherwise, without a message: the caller names the
// file in its own box. The output arrays are new 1-based float arrays of nPoints entries (numerics/nrutil.h
// vector), owned by the caller, who releases them with free_vector(v, 1, nPoints).
//
// The reader sets the program-wide type flags below from the type letter of each file it reads, so that after
// a load they describe the last file read.
#pragma once

#include <cstddef>
#include <string>

#include "numerics/scan_header.h"

// ---- ScanTypeFlags: the kind of the loaded data and the reader options ----
extern char bIntensityData;    // I, V scans: signal = sample intensity, third column = reference intensity
extern char bAbsorbanceData;   // R, W scans (and F scans after reading)
extern char bInterferenceData; // P scans: fringes, two numbers per row
extern char bFluorescenceData; // F scans
extern char
    bElectrophoresisData; // electrophoresis mode: other header use, no end-of-data line, pseudo-absorbance
extern char bDlsData;     // light-scattering data loaded
// The scans carry the two-number header of electrophoresis data (set by the electrophoresis data command);
// their times are never recomputed from w^2t.
extern char bTwoNumberHeader;
// Load New Files reads electrophoresis data (set by the electrophoresis data command for its load).
extern char bElectrophoresisLoad;

extern char bDontLoadSpikes;              // drop isolated spikes of absorbance and fluorescence scans (1)
extern char bSetNColumns;                 // read nColumnsToRead numbers per row, keep the first two (0)
extern int nColumnsToRead;                // numbers per row while bSetNColumns is on (2)
extern float fAbsorbanceSpikeThreshold;   // spike level for R and W scans (0.4)
extern float fFluorescenceSpikeThreshold; // spike level for F scans (100.0)
extern float fSpikeThreshold;             // level in force; set from one of the two above for each file

// The type flags and the spike level in force, as each read leaves them: kept around reads whose scans a load
// may not take, so that a refused file leaves the flags of the loaded set.
struct TScanTypeFlags {
    char bIntensity, bAbsorbance, bInterference, bFluorescence;
    float fSpike;
};
TScanTypeFlags CurrentScanTypeFlags();
void RestoreScanTypeFlags(const TScanTypeFlags& flags);

// The numbers of the header line that the analyses compute from, and what each may hold: a rotor speed from 0
// to kMaxRotorSpeed rpm (above 0 in a velocity run), a time (s) and a w^2t (rad^2/s) that are finite, not
// negative and within the range of a float. A word that is missing or no number ("nan") is refused too: it
// would read as 0.
enum class TScanHeaderNumber { RotorSpeed, Time, Omega2t };
constexpr double kMaxRotorSpeed = 200000.0; // rpm: above any rotor
// What a scan is read for: a velocity run needs a turning rotor; other data (equilibrium, an initial profile,
// a scan to sort or transform) take a resting one.
enum class TScanRun { Any, Velocity };
// "" when value may stand in the field, else why not, naming the field and the value: "rotor speed 1e+09 rpm
// lies beyond any rotor (at most 200000 rpm)", "time -5 s is negative", "w^2t is not finite", "w^2t 1e+39
// lies beyond the range of a float".
std::string ScanHeaderNumberProblem(TScanHeaderNumber field, double value, TScanRun run = TScanRun::Any);

// Parses one scan file held in text[0..length) (a carriage return before a line feed is dropped, as in text
// mode; the text ends at its first zero byte). Fills header (file-time fields are left as they are), *nPoints
// and new arrays *radius, *values and, when the row layout keeps three columns and thirdColumn is given,
// *thirdColumn (otherwise *thirdColumn is set to null). *tagged, when given, receives
// header->bTimeStampTagged. Points closer than mergeStep (cm) to the first point of their group are averaged
// into it; 0 merges nothing. Returns 0 (outputs untouched except the type flags) for missing arguments, an
// empty text, a text without a line break, a header without a known type letter, or a layout-4 scan whose
// radii are all 0. Outside wavelength scans and electrophoresis data, a data row whose radius does not rise
// above the row before, or lies outside 1..20 cm, where no centrifuge cell is, also gives 0 and, when problem
// is given, "line N: ..." naming the file's line and the radius. So does a line among the data rows that
// holds no row (a radius or value missing or no number, such as "nan"), and a last line without its line
// break that is no row, holds fewer numbers than the row before or ends in a number shorter than the one
// above it (a file cut off while it was written): no row is dropped in silence. A word of a row must be a
// number as a whole ("5.0x000e-01" is none), and a row holds no more numbers than its layout reads (two
// rows run together lose none). Blank lines are skipped; rows of radius 0 at the end of a layout-4 scan are
// dropped, not refused. Outside electrophoresis data a header whose rotor speed, time or w^2t fails
// ScanHeaderNumberProblem for run gives 0 too, with "line N: " and the reason, and so does a cell,
// temperature, wavelength or replicate count beyond the range of its field: no damaged header number
// reaches an analysis.
int ReadScanText(const char* text, size_t length, ScanHeader* header, int* nPoints, float** radius,
                 float** values, float** thirdColumn, char* tagged, float mergeStep,
                 std::string* problem = nullptr, TScanRun run = TScanRun::Any);

// Reads the file at path with ReadScanText, after taking its creation, last-access and last-write times into
// the header (bFileTimesValid 1 when they could be read). Returns 0 when the path names a folder or the file
// cannot be opened or read (the reason of ReadWholeFile in *problem).
int ReadScanFile(const char* path, ScanHeader* header, int* nPoints, float** radius, float** values,
                 float** thirdColumn, char* tagged, float mergeStep, std::string* problem = nullptr,
                 TScanRun run = TScanRun::Any);

// The line number of the header (the type letter's line) of the scan file at path; 2 when it cannot be found.
int ScanHeaderLine(const char* path);

// Why ReadScanFile refused path, in words for the load's error box: the reader's own reason ("line N: ..."),
// else "the file cannot be opened", "it is a folder, not a file", "empty file",
// "unknown format: ..." (no scan header, or a header without a scan type), "line n unreadable" (the first
// data row without two numbers) or "no data points".
std::string ScanFileProblem(const char* path);

// The text of a scan file: line 1 is the description (or, when description is null, header.szDescription),
// prefixed by "[T OK]" unless it already holds a time-stamp tag; line 2 the header; one row per point
// (radius, signal, third column or 0; P scans without a third column: two numbers). Arrays are 1-based with
// nPoints entries; thirdColumn may be null. tagged does not change the text (line 1 is always tagged).
std::string FormatScanText(int nPoints, const float* radius, const float* values, const float* thirdColumn,
                           const char* description, bool tagged, const ScanHeader& header);

// Writes FormatScanText to path. When header.bFileTimesValid is set, the file then gets back the file times
// of the header (a rewritten scan keeps the time stamps it had when read). When the file cannot be created it
// shows
// "\n\aAttention: could not open %s" through ShowError (not fatal) and returns false.
bool WriteScanFile(const char* path, int nPoints, const float* radius, const float* values,
                   const float* thirdColumn, const char* description, bool tagged, const ScanHeader& header);
