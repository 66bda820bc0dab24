// The files and starts of the outside plotting programs (see external_plots.h).
#include "display/commands/external_plots.h"

#include <cstdio>
#include <string>
#include <vector>

#include "distributions/monte_carlo.h" // WriteSizeShapeDistribution
#include "app/txla_window.h"
#include "data/dls_file.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_state.h"
#include "display/external_plot_files.h"
#include "fitting/model_flags.h"
#include "numerics/error_box.h"
#include "numerics/services/paths.h"
#include "numerics/services/services.h"
#include "platform/dialogs.h"
#include "platform/services.h"
#include "resources/command_ids.h"

// Filled by ProbeExternalPlotTools; until then the paths are empty and no tool counts as present.
std::string szPlotToolPaths[kPlotTools + 1];
char bPlotToolPresent[kPlotTools + 1] = {};

namespace {

struct TPlotToolDef {
    const char* pszSuffix;
    int nCommand;
};
// The index is the tool number k that the menu commands pass as a literal, so entries must not be
// reordered. The blank entry 0 keeps k counting from 1.
const TPlotToolDef kPlotToolDefs[kPlotTools + 1] = {
    {"", 0},
    {"bin/graphstack", CM_PLOT_DATA_3D},
    {"bin/graphreel", CM_MAKE_SEDIMENTATION_MOVIE},
    {"bin/graphfits", CM_MATLAB_PLOT_DATA_FIT_RES},
    {"bin/graphfitsplus", CM_MATLAB_PLOT_DATA_FIT_RES_DISTRIBUTION},
    {"bin/graphshape", CM_MATLAB_PLOT_SIZE_SHAPE_DISTRIBUTION},
    {"bin/graphbeads", CM_PLOT_TRIANGULATED_STRUCTURE},
};

} // namespace

// Numbers outside the table give an empty text here, and 0 from PlotToolCommand, instead of
// reading past its ends.
const char* PlotToolSuffix(int k) {
    return k >= 1 && k <= kPlotTools ? kPlotToolDefs[k].pszSuffix : "";
}
int PlotToolCommand(int k) {
    return k >= 1 && k <= kPlotTools ? kPlotToolDefs[k].nCommand : 0;
}

std::string WexalProgramPath() {
    return szProgramFolder + "WEXAL/WEXAL";
}

// The files are looked up even without a window, so the flags are set either way; only the menu
// clean-up needs one. An item is deleted only if it has a text, which leaves a menu without these
// commands untouched.
void ProbeExternalPlotTools(TXLAWindow* pWindow) {
    for (int k = 1; k <= kPlotTools; ++k) {
        szPlotToolPaths[k] = szProgramFolder + kPlotToolDefs[k].pszSuffix;
        if (FileExists(szPlotToolPaths[k])) bPlotToolPresent[k] = 1;
    }
    if (!pWindow) return;
    for (int k = 1; k <= kPlotTools; ++k)
        if (!bPlotToolPresent[k] && !pWindow->GetMenuItemText(kPlotToolDefs[k].nCommand).empty())
            pWindow->DeleteMenuItem(kPlotToolDefs[k].nCommand);
}

bool WriteDistributionFile(bool bClosingLine, const char* path) {
    // Both the grid and the values are needed, and an empty distribution creates no file.
    if (nDistributionPoints < 1 || !pDistribution[0] || !pDistribution[1]) return false;
    const std::string target =
        path && *path ? std::string(path) : szTempFolder + (bClosingLine ? "dist.txt" : "dist.dat");
    TReplacedFile file(target);
    if (!file) return false;
    // The grid is logarithmic for light scattering, so adding 9 multiplies the radius by 1e9, from
    // metres to nanometres: -8 becomes 1, that is 10 nm.
    const float fShift = bDlsData ? 9.0f : 0.0f;
    for (int i = 1; i <= nDistributionPoints; ++i)
        std::fprintf(file.get(), "%e %e\n", pDistribution[0][i] + fShift, pDistribution[1][i]);
    if (bClosingLine) std::fprintf(file.get(), "-999.999 -999.999\n");
    // The result is that of the commit, so true means that the finished file is in place and may
    // be handed to a program.
    return file.Commit();
}

bool WriteSizeShapeDistributionFile() {
    if (!bModelCofSff0 && !bModelCofSff0Discrete) return false;
    WriteSizeShapeDistribution((szTempFolder + "sasdist.dat").c_str());
    return true;
}

bool StartWexal(TXLAWindow* pWindow, const std::string& option, const std::string& dataFile,
                const char* pszWhat, bool bWriteLastCommand) {
    const std::string program = WexalProgramPath();
    // Checked ahead of the start so that the user is told the path that was searched, not just
    // that the start failed.
    if (!FileExists(program)) {
        MessageBox(pWindow, std::string("Can't seem to find WEXAL ") + pszWhat + " at " + program + " - Sorry!",
                   "WEXAL");
        return false;
    }
    // The record is made before the start, and a failure to write it returns without starting
    // WEXAL.
    if (bWriteLastCommand) {
        TReplacedFile last(szTempFolder + "lastcommand.txt");
        if (!last) return false;
        std::fprintf(last.get(), "%s %s %s", program.c_str(), option.c_str(), dataFile.c_str());
        if (!last.Commit()) return false;
    }
    // Option and file are passed as separate arguments, not as the single line written to
    // "lastcommand.txt".
    const TStartResult started = StartProgram(program, {option, dataFile});
    if (!started.bStarted) {
        MessageBox(pWindow, "WEXAL could not be started", "ERROR", TBoxButtons::Ok, TBoxIcon::Error);
        return false;
    }
    return true;
}

bool StartPlotTool(int k, const std::vector<std::string>& args) {
    // Guards the index into the path table. Whether the tool exists is not tested here; the menu
    // commands check bPlotToolPresent beforehand.
    if (k < 1 || k > kPlotTools) return false;
    // The code goes in front of the caller's arguments, so tool 6 receives "1" and then the path
    // of the structure file.
    std::vector<std::string> all{std::to_string(kPlotToolCode)};
    all.insert(all.end(), args.begin(), args.end());
    return StartProgram(szPlotToolPaths[k], all).bStarted;
}

void LaunchWexalDls(TXLAWindow* pWindow) {
    if (nScans < 1 || !bDlsData || !pDataPlot) return;
    if (WriteWexalDlsData() == 0) return;
    // The header of the first scan decides for the whole set: field autocorrelation data use
    // "--dls", and other data, or data without headers, use "--idls".
    const bool bField = pDlsHeaders && pDlsHeaders[1].bFieldAcf;
    StartWexal(pWindow, bField ? "--dls" : "--idls", szTempFolder + "dlsdata.dat");
}

void LaunchWexalSE(TXLAWindow* pWindow) {
    if (nScans < 1 || !bEquilibriumData || !pDataPlot) return;
    // A count of 0 means that nothing was exported, and WEXAL is then not started.
    if (WriteWexalSEDataMarked() == 0) return;
    StartWexal(pWindow, "--sedfr", szTempFolder + "SEdata.dat");
}
