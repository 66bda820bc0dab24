// Export to the outside plotting programs: WEXAL (folder "WEXAL" of the program folder) and the six plot
// tools of the folder "bin". Each receives plain text files in the temp folder and an argument list; the
// files and the arguments are the interface, what the programs draw is theirs.
//
// Every file is written under a temporary name and renamed into place, so that a program still reading the
// previous export never sees a half-written file. A file that cannot be created shows
// "\n\aAttention: could not open %s" (ShowError, not fatal) and the writer returns 0 or false.
// User-interface thread only.
#pragma once

#include <string>
#include <vector>

class TXLAWindow;

// ---- the plot tools, k = 1..6 (index 0 unused) ----
constexpr int kPlotTools = 6;
constexpr int kPlotToolCode = 1;                 // passed right after the tool path, the same for every tool
extern std::string szPlotToolPaths[kPlotTools + 1]; // program folder + "bin/graphstack" ...
extern char bPlotToolPresent[kPlotTools + 1];       // set at window set-up for each tool file that exists

// The path suffix of tool k (1..6) under the program folder, and the command it serves.
const char* PlotToolSuffix(int k);
int PlotToolCommand(int k);

// 1 absorbance and other data, 2 interference, 3 fluorescence (fluorescence wins).
int PlotDataTypeCode();

// The WEXAL program: program folder + "WEXAL/WEXAL".
std::string WexalProgramPath();

// Fills szPlotToolPaths and bPlotToolPresent and deletes the menu item of every missing tool (a menu
// without them stays unchanged). Called once by the window set-up.
void ProbeExternalPlotTools(TXLAWindow* pWindow);

// ---- the files ----
// "<i>.dat" for each position i of the scan order (all points, "%e %e\n"), then "times.dat" ("%e\n" per
// position). nScans when all were written, 0 after the first failure (files written stay).
int WriteDataFiles();
// "<i>.fit" likewise with the fit.
int WriteFitFiles();
// The distribution "%e %e\n" (grid value + 9 for light scattering), with a last line "-999.999 -999.999"
// when bClosingLine; to path, or else to "dist.txt" (closing line) or "dist.dat" of the temp folder. False
// without distribution values or when the file cannot be created.
bool WriteDistributionFile(bool bClosingLine, const char* path = nullptr);
// "sasdist.dat" through WriteSizeShapeDistribution; false unless a c(s,f/f0) model is chosen.
bool WriteSizeShapeDistributionFile();
// "SEdata.dat": equilibrium data, fits and noise blocks between sentinels. nScans, or 0.
int WriteWexalSEDataMarked();
// "dlsdata.dat": light-scattering data (10^x), fit and residuals between sentinels. nScans, or 0.
int WriteWexalDlsData();
// "svdfrdata.dat" (or path): the column table of noise, data and fit. nScans, or 0.
int WriteWexalSvdfrData(const char* path = nullptr);

// ---- starts ----
// Starts WEXAL with the option and the data file; a missing WEXAL shows "Can't seem to find WEXAL %s at
// %s - Sorry!" (pszWhat "script" or "executable"), a failed start "WEXAL could not be started". With
// bWriteLastCommand the command line "<program> <option> <file>" goes to "lastcommand.txt" of the temp
// folder first (no line end; nothing starts when it cannot be written). True when started.
bool StartWexal(TXLAWindow* pWindow, const std::string& option, const std::string& dataFile,
                const char* pszWhat = "script", bool bWriteLastCommand = false);
// Starts plot tool k with its code and the given arguments; false when not started.
bool StartPlotTool(int k, const std::vector<std::string>& args);
void LaunchWexalDls(TXLAWindow* pWindow);
void LaunchWexalSE(TXLAWindow* pWindow);
