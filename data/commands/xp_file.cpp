// Experiment files: writing from the loaded scan set, reading back into it.
#include "data/commands/xp_file.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "equilibrium/commands/equilibrium_modes.h"
#include "app/txla_window.h"
#include "data/commands/scan_set_loader.h"
#include "data/file_list.h"
#include "data/radial_grid.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "data/xp_file.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/hydro/solvent.h"
#include "numerics/serial_fit_state.h"
#include "numerics/services/services.h"
#include "numerics/services/sounds.h"
#include "platform/dialogs.h"

namespace {

constexpr const char* kXpCaption = "make BRIMLET xp file";

// One asked value: the current value is shown and kept on Cancel; nothing is asked in a batch.
float AskXpValue(float fCurrent, const char* pszPrompt) {
    if (bQuietBatch || bGenerateSeriesRunning) return fCurrent;
    float fValue = fCurrent;
    if (!AskFloat(fValue, fCurrent, true, pszPrompt, kXpCaption)) return fCurrent;
    return fValue;
}

// Decides only whether WriteXpFile asks for the molar extinction coefficient; with other models
// that value stays at its TXpValues default.
bool SelfAssociationModel() {
    return bModelMonomerDimer || bModelMonomerTrimer || bModelMonomerTetramerOctamer || bModelMonomerDimerTetramer;
}

void RefuseXpFile(TXLAWindow* pWindow, const std::string& text) {
    PlayInfoSound();
    MessageBox(pWindow, text, "ERROR");
}

} // namespace

int WriteXpFile(TXLAWindow* pWindow, const char* path) {
    if (nScans < 1 || !path) return 0;
    // Opened before anything is asked, so a bad path fails before the user has answered any
    // question. Mode "w" empties an existing file at once; every path from here on writes the text
    // and closes the file.
    std::FILE* file = std::fopen(path, "w");
    if (!file) {
        PlayInfoSound();
        MessageBox(pWindow, std::string("could not open ") + path, "ERROR");
        return 0;
    }

    // The kinds are ranked, so at most one holds even if several data switches are set: DLS wins
    // over electrophoresis, and both win over equilibrium. With none of them the data count as
    // velocity and nExperimentType keeps its initial value.
    const bool bDls = bDlsData, bElectrophoresis = !bDls && bElectrophoresisData;
    const bool bEquilibrium = !bDls && !bElectrophoresis && bEquilibriumData;
    const bool bSedimentation = !bDls && !bElectrophoresis; // velocity or equilibrium
    TXpFile xp;
    if (bDls) xp.nExperimentType = 1;
    else if (bElectrophoresis) xp.nExperimentType = 2;
    else if (bEquilibrium) xp.nExperimentType = nScans == 1 ? 3 : 4;

    TXpValues& v = xp.values;
    // The float literals are widened, so velocity data hold about 0.0099999998 here, not exactly
    // 0.01.
    v.dNoise = double(bDls ? 0.0001f : bEquilibrium ? 0.005f : 0.01f);
    v.nCenterpiece = bSedimentation ? 2 : 0;
    float fPathLength = bSedimentation ? 1.2f : 1.0f;
    v.nRotor = bSedimentation ? 4 : 0;

    // Line 2: the title; line 3: the folder and the scan files.
    xp.sTitle = XpFileTitle(pScanHeaders[1].szDescription);
    // Several scans are stored with the folder stripped of one trailing separator, a single scan
    // with the separator kept. The size test leaves a bare "/" alone: "/data/run/" becomes
    // "/data/run", but "/" stays "/".
    if (nScans > 1) {
        std::string folder = szDataDirectory;
        if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
        xp.sFolder = folder;
        for (int i = 1; i <= nScans; ++i)
            xp.vNames.push_back(ppszScanFileNames[i]);
    } else {
        xp.sFolder = WithTrailingSeparator(szDataDirectory);
        xp.vNames.push_back(ppszScanFileNames[1]);
    }

    // The asked values, kept where the model keeps them. The viscosity is shown in centipoise (mPa s) and
    // written in Pa s.
    SetModelValue(fBufferDensity, AskXpValue(fBufferDensity, "buffer density (g/ml)"));
    // fBufferViscosity is relative to water at 20 degrees. If water were 0.001 Pa s and the factor
    // 1000, a relative 1.1 would be shown as 1.1 cP, written as 0.0011 Pa s, and divided by 0.001
    // again in ReadXpFile to give 1.1.
    const float fViscosityShown =
        AskXpValue(fBufferViscosity * kCentipoisePerPaS * fWaterViscosity20, "buffer viscosity (cPoise)");
    SetModelValue(fBufferViscosity, fViscosityShown / (kCentipoisePerPaS * fWaterViscosity20));
    SetModelValue(fVbar, AskXpValue(fVbar, "partial-specific volume (ml/g)"));
    // This answer goes only into the file, so the next call offers 1.0 again.
    if (SelfAssociationModel()) v.dExtinctionA = double(AskXpValue(1.0f, "molar extinction coefficient"));
    // Any answer other than exactly 6 gives 2, and for the rotor below any answer other than
    // exactly 8 gives 4; typing 7 there stores a 4-hole rotor.
    if (bEquilibrium) v.nCenterpiece = AskXpValue(2.0f, "centerpiece (2 or 6)") == 6.0f ? 6 : 2;
    if (bSedimentation) {
        fPathLength = AskXpValue(fPathLength, "optical pathlength (cm)");
        v.nRotor = AskXpValue(4.0f, "rotor type (4 or 8)") == 8.0f ? 8 : 4;
    }

    // Copied after the questions, so the file holds the answers just given.
    v.dDensity = double(fBufferDensity);
    v.dViscosity = double(fViscosityShown) / double(kCentipoisePerPaS);
    v.dVbar = double(fVbar);
    v.dMeniscus = double(fMeniscus);
    v.dBottom = double(fBottom);
    v.dMaxMeniscus = double(fMaxMeniscus);
    v.dMinMeniscus = double(fMinMeniscus);
    v.dMaxBottom = double(fMaxBottom);
    v.dMinBottom = double(fMinBottom);
    v.dFitLeftLim = double(fFitLeftLim);
    v.dFitRightLim = double(fFitRightLim);
    v.bFitTINoise = int(bFitTINoise);
    v.bFitRINoise = int(bFitRINoise);
    v.bFitBaseline = int(bFitBaseline);
    v.bFitBottom = bFitBottom;
    v.bFitMeniscus = bFitMeniscus;
    v.bMeniscusFitWarned = bMeniscusFitWarned;
    v.dBaseline = double(fBaseline);
    v.nFiles = nScans;
    v.dVbar20 = double(fVbar20);
    v.dPathLength = double(fPathLength);
    v.nExtraConcentrationSets = bEquilibrium ? nScans : 1;
    std::fputs(XpFileText(xp).c_str(), file);
    // fputs may only fill the stream's buffer. The flush brings out a failure such as a full disk
    // while the stream is still open, because ferror cannot be asked after fclose.
    std::fflush(file);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok ? 1 : 0;
}

bool ReadXpFile(TXLAWindow* pWindow, const char* path) {
    // Test mode is left before the file is looked at, so it stays left even when the file is then
    // refused.
    if (bEqTestMode) LeaveEquilibriumTestMode(pWindow);
    const TXpContents xp = ReadXpContents(path);
    if (!xp.sProblem.empty()) {
        RefuseXpFile(pWindow, xp.sProblem);
        return false;
    }
    ScanSelection selection;
    selection.sFolder = xp.sFolder;
    selection.vNames = xp.vNames;
    const std::string& folder = xp.sFolder;
    const double* v = xp.v;
    const int nValues = xp.nValues;
    nListLinesPerEntry = 1;

    // The arrow cursor is restored before the result is tested, so a refused load does not leave
    // the wait cursor behind.
    ShowWaitCursor();
    const bool loaded = LoadAllDataTitled(pWindow, selection,
                                          "SEDIMENTATION ANALYSIS -> " + WithTrailingSeparator(folder) +
                                              (selection.vNames.empty() ? std::string() : selection.vNames[0]) +
                                              "...");
    ShowArrowCursor();
    if (!loaded) return false; // the values belong to the scans that were refused

    // Values are numbered from 1 in file order. A file with fewer values leaves the later settings
    // untouched, and values past 18 are ignored.
    for (int k = 1; k <= nValues; ++k) {
        // The floor makes a switch value such as 0.4 count as off, while 1 counts as on.
        const int flag = std::floor(v[k]) != 0.0 ? 1 : 0;
        switch (k) {
        case 1: SetModelValue(fBufferDensity, float(v[k])); break;
        case 2: SetModelValue(fBufferViscosity, float(v[k] / double(fWaterViscosity20))); break;
        case 3: SetModelValue(fVbar, float(v[k])); break; // and fVbarRho
        case 4: SetModelValue(fMeniscus, float(v[k])); break;
        case 5:
            SetModelValue(fBottom, float(v[k]));
            PackParameterVector();
            break;
        case 6: fMaxMeniscus = float(v[k]); break;
        case 7: fMinMeniscus = float(v[k]); break;
        case 8: fMaxBottom = float(v[k]); break;
        case 9: fMinBottom = float(v[k]); break;
        case 10:
            fFitLeftLim = float(v[k]);
            // The loop has already set meniscus and bottom (values 4 and 5) when a fit limit is
            // clamped, so the order of the cases matters.
            ClampLeftFitLimit();
            break;
        case 11:
            fFitRightLim = float(v[k]);
            ClampRightFitLimit();
            break;
        case 12:
        case 13: break; // weight and noise of the experiment: not used here
        case 14: bFitTINoise = uint8_t(flag); break;
        case 15: bFitRINoise = uint8_t(flag); break;
        case 16: SetModelValue(bFloatBaseline, flag); break; // the baseline setting (flag 15)
        case 17: SetModelValue(bFitBottom, flag); break;
        case 18: SetModelValue(bFitMeniscus, flag); break;
        default: break;
        }
    }
    // the baseline setting decides whether the baseline is solved linearly, as after the Parameters dialog
    if (nValues >= 16) {
        // Packed again because the switches 16 to 18 are set after the packing done for value 5.
        CheckParameterConsistency();
        PackParameterVector();
    }
    return true;
}
