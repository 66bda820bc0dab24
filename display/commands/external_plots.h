// Export to the outside plotting programs: WEXAL (folder "WEXAL" of the program folder) and the six plot
// tools of the folder "bin". Each receives plain text files in the temp folder and an argument list; the
// files and the arguments are the interface, what the programs draw is theirs.
//
// Every file is written through TReplacedFile (display/external_plot_files.h): under a temporary name,
// renamed into place. User-interface thread only.
#pragma once

#include <string>
#include <vector>

#include "display/external_plot_files.h"

class TXLAWindow;

// ---- the plot tools, k = 1..6 (index 0 unused) ----
constexpr int kPlotTools = 6;
constexpr int kPlotToolCode = 1;                 // passed right after the tool path, the same for every tool
extern std::string szPlotToolPaths[kPlotTools + 1]; // program folder + "bin/graphstack" ...
extern char bPlotToolPresent[kPlotTools + 1];       // set at window set-up for each tool file that exists

// The path suffix of tool k (1..6) under the program folder, and the command it serves.
const char* PlotToolSuffix(int k);
int PlotToolCommand(int k);

// The WEXAL program: program folder + "WEXAL/WEXAL".
std::string WexalProgramPath();

// Fills szPlotToolPaths and bPlotToolPresent and deletes the menu item of every missing tool (a menu
// without them stays unchanged). Called once by the window set-up.
void ProbeExternalPlotTools(TXLAWindow* pWindow);

// ---- the files (the writers of the scan set's files are in display/external_plot_files.h) ----
// The distribution "%e %e\n" (grid value + 9 for light scattering), with a last line "-999.999 -999.999"
// when bClosingLine; to path, or else to "dist.txt" (closing line) or "dist.dat" of the temp folder. False
// without distribution values or when the file cannot be created.
bool WriteDistributionFile(bool bClosingLine, const char* path = nullptr);
// "sasdist.dat" through WriteSizeShapeDistribution; false unless a c(s,f/f0) model is chosen.
bool WriteSizeShapeDistributionFile();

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
