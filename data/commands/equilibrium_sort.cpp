// Sorting equilibrium scans to disk, the EQ test and command 579.
#include "data/commands/equilibrium_sort.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "display/display_state.h"
#include "display/commands/paint.h"
#include "app/txla_window.h"
#include "data/cell_limits.h"
#include "data/equilibrium_groups.h"
#include "data/file_list.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "data/scan_set_loading.h"
#include "data/xp_file.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/error_box.h"
#include "numerics/hydro/solvent.h"
#include "numerics/interpolation.h"
#include "numerics/nrutil.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "numerics/services/sounds.h"
#include "platform/dialogs.h"
#include "plot/winplot.h"

namespace {

constexpr const char* kEqTestCaption = "EQ Test";

// The arrays the auxiliary plot of the EQ test borrows; replaced with each new plot.
struct TEqTestPlotData {
    // Members depend on those above them: the curve refers to the two CVectors, which wrap the
    // float vectors. Destruction runs in reverse order of declaration, so nothing is released
    // while a later member still points at it; keep this order.
    std::vector<float> x, y; // 1-based
    std::unique_ptr<CVector> pX, pY;
    std::unique_ptr<CCurve> pCurve;
};
// There is a single instance, so at most one EQ test plot can exist at a time, and the data must
// stay here for as long as pAuxPlot shows it.
TEqTestPlotData gPlotData;

// Makes a plot of the points x[1..n], y[1..n] the auxiliary plot.
CWINPlot* ShowEqTestPlot(TXLAWindow* pWindow, std::vector<float> x, std::vector<float> y, int n) {
    FreePlotArrays(pWindow); // the old plot goes before the arrays it borrowed
    // The curve goes before its points are replaced, since it refers to the vectors that wrap
    // them.
    gPlotData.pCurve.reset();
    gPlotData.x = std::move(x);
    gPlotData.y = std::move(y);
    gPlotData.pX = std::make_unique<CVector>();
    gPlotData.pY = std::make_unique<CVector>();
    // The pointers are taken after the move, from the vectors held in gPlotData; pointers to the
    // by-value parameters would dangle once the function returns.
    gPlotData.pX->Wrap(gPlotData.x.data(), n, 1);
    gPlotData.pY->Wrap(gPlotData.y.data(), n, 1);
    gPlotData.pCurve = std::make_unique<CCurve>(gPlotData.pX.get(), gPlotData.pY.get());
    CWINPlot* plot = new CWINPlot;
    plot->SetRect(50, 75, 950, 975); // the data panel
    plot->AddCurve(gPlotData.pCurve.get());
    // The plot is handed over to pAuxPlot and lasts until the next call removes it through
    // FreePlotArrays. The returned pointer is for setting labels and style only.
    pAuxPlot = plot;
    return plot;
}

bool AskEqTest(TXLAWindow* pWindow, const char* format, int nLatest) {
    char text[200];
    // The format must contain exactly two floating-point conversions, wavelength first and rotor
    // speed second, because both are passed as doubles in that order.
    std::snprintf(text, sizeof text, format, double(pScanHeaders[nLatest].fWavelength),
                  double(pScanHeaders[nLatest].fRotorSpeed));
    return MessageBox(pWindow, text, kEqTestCaption, TBoxButtons::YesNo) == kIdYes;
}

std::string ExtensionOf(const char* pszName) {
    // The last dot counts and is kept: "a.b.ra1" gives ".ra1", and a name without a dot gives an
    // empty string.
    const char* dot = std::strrchr(pszName, '.');
    return dot ? std::string(dot) : std::string();
}

// A blank scan read for the run, as pseudo-absorbance when its extension marks intensity.
struct TBlank {
    // Two cases leave this false: no blank was asked for, with sProblem empty, and a blank was
    // refused, with sProblem filled. Callers must look at sProblem to tell them apart.
    bool bLoaded = false;
    std::string sProblem; // the file and why it was refused, when it was
    float fWavelength = 0.f;
    std::vector<float> radius, values; // 1-based
};

TBlank ReadBlank(const std::string& path) {
    TBlank blank;
    if (path.empty()) return blank;
    // The reader sets the type flags of the loaded data; a blank must not change them.
    const char flags[] = {bIntensityData, bAbsorbanceData, bInterferenceData, bFluorescenceData};
    ScanHeader header{};
    int n = 0;
    float *radius = nullptr, *values = nullptr, *third = nullptr;
    std::string problem;
    const int ok = ReadScanFile(path.c_str(), &header, &n, &radius, &values, &third, nullptr, 0.f, &problem);
    bIntensityData = flags[0];
    bAbsorbanceData = flags[1];
    bInterferenceData = flags[2];
    bFluorescenceData = flags[3];
    if (!ok || n < 1) {
        // The arrays are released here only when the reader reported success without giving any
        // points; after a failed read they are not touched.
        if (ok) {
            free_vector(radius, 1, n);
            free_vector(values, 1, n);
            if (third) free_vector(third, 1, n);
        }
        // A file that reads well but is empty comes without a reason, so one is supplied; the
        // caller recognizes a refusal by a non-empty sProblem.
        if (ok && problem.empty()) problem = "no data points";
        blank.sProblem = RefusedScanText(path, problem);
        return blank;
    }
    // The kind is judged by the file name because the type flags have just been put back to those
    // of the loaded data.
    const bool intensity = ScanFileKind(FileNameOfPath(path).c_str()) == TScanFileKind::Intensity;
    blank.bLoaded = true;
    blank.fWavelength = header.fWavelength;
    // Element 0 is copied along, so index k means the same point in the blank as in the reader's
    // 1-based arrays.
    blank.radius.assign(radius, radius + n + 1);
    blank.values.assign(values, values + n + 1);
    // Pseudo-absorbance is the logarithm of third column over value: 1000 over 500 gives log10(2),
    // about 0.301. Points where either number is not positive keep the value as read, since the
    // quotient or its logarithm would be undefined or meaningless.
    for (int k = 1; k <= n; ++k)
        if (intensity && third && values[k] > 0.f && third[k] > 0.f) blank.values[size_t(k)] = std::log10(third[k] / values[k]);
    free_vector(radius, 1, n);
    free_vector(values, 1, n);
    if (third) free_vector(third, 1, n);
    return blank;
}

// The experiment file of one key: the files written for it (names in folder).
void WriteEqXpFile(TXLAWindow* pWindow, const std::string& path, const std::string& folder,
                   const std::vector<std::string>& names, bool bLastInterference, const TEqXpValues& xp) {
    // A file that cannot be opened is reported and skipped; the caller goes on with the next key,
    // as the scan files are already written.
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        PlayErrorSound();
        MessageBox(pWindow, "could not open " + path, "ERROR");
        return;
    }
    const int nFiles = int(names.size());
    // Both noise flags are set together, and only when the key's last accepted scan was
    // interference and at least two files were written. A single interference file, or a last scan
    // of another kind, gives 0.
    const int noise = bLastInterference && nFiles >= 2 ? 1 : 0;
    TXpFile text;
    text.layout = TXpLayout::kEquilibriumSort;
    text.nExperimentType = nFiles == 1 ? 3 : 4;
    text.sFolder = folder;
    text.vNames = names;
    TXpValues& v = text.values;
    v.dDensity = double(xp.fDensity);
    // Like dNoise, dPathLength and nRotor below, this is a constant for every key. Density,
    // partial-specific volume and extinctions come from xp, while meniscus, bottom and fit limits
    // are those of the loaded set at the time of writing.
    v.dViscosity = 0.001002;
    v.dVbar = double(xp.fVbar);
    v.dMeniscus = double(fMeniscus);
    v.dBottom = double(fBottom);
    v.dFitLeftLim = double(fFitLeftLim);
    v.dFitRightLim = double(fFitRightLim);
    v.dNoise = 0.005;
    v.bFitTINoise = v.bFitRINoise = noise;
    v.bFitBaseline = 1;
    v.dExtinctionA = double(xp.fExtinctionA);
    v.dExtinctionB = double(xp.fExtinctionB);
    v.dExtinctionC = double(xp.fExtinctionC);
    v.nCenterpiece = 2;
    v.nFiles = nFiles;
    v.dVbar20 = double(xp.fVbar);
    v.dPathLength = 1.2;
    v.nRotor = 8;
    v.nExtraConcentrationSets = nFiles;
    std::fputs(XpFileText(text).c_str(), file);
    std::fclose(file);
}

// One accepted group: the latest scan written under the key's name. False when the file could not be written.
bool WriteEqScan(int nLatest, const std::string& folder, char cSection, bool bSections, float w,
                 const TBlank& blank, float fTolerance, std::string& writtenName) {
    ScanHeader& header = pScanHeaders[nLatest];
    const char* name = ppszScanFileNames[nLatest];
    const bool intensity = ScanFileKind(name) == TScanFileKind::Intensity;
    char stem[64];
    // Whole thousands of rpm, rounded down. Section A at 25000 rpm and 280 nm from a ".ra1" file
    // is named "A_eq25k_280.ra1"; without sections the leading "A_" is dropped.
    const int speedK = int(std::floor(0.001 * double(header.fRotorSpeed)));
    if (bSections)
        std::snprintf(stem, sizeof stem, "%c_eq%dk_%.0f", cSection, speedK, double(w));
    else
        std::snprintf(stem, sizeof stem, "eq%dk_%.0f", speedK, double(w));
    std::string extension = ExtensionOf(name);
    // Intensity scans are written as pseudo-absorbance, so the letter for the kind changes with
    // them: ".ri1" becomes ".ra1". The size test keeps the index within short extensions.
    if (intensity && extension.size() >= 3) extension[2] = 'a';
    writtenName = stem + extension;

    const int n = pnScanPoints[nLatest];
    std::vector<float> values = EquilibriumScanValues(nLatest);
    if (blank.bLoaded && std::fabs(blank.fWavelength - w) < fTolerance) {
        // The blank has its own radii, so it is first interpolated onto those of the scan and then
        // subtracted point by point.
        std::vector<float> onScan(size_t(n) + 1, 0.f);
        ResampleCurve(n, ppfRadius[nLatest], onScan.data(), int(blank.radius.size()) - 1, blank.radius.data(),
                      blank.values.data());
        for (int k = 1; k <= n; ++k)
            values[size_t(k)] -= onScan[size_t(k)];
    }
    const char type = header.cType;
    // The type letter is changed in the loaded header just for the writing call, so that it
    // matches the converted values, and is put back right after. Returning between the two steps
    // would leave the loaded scan with the wrong type.
    if (intensity) header.cType = type == 'V' ? 'W' : type == 'I' ? 'R' : type;
    const float* third = intensity && ppfThirdColumn ? ppfThirdColumn[nLatest] : nullptr;
    const bool ok = WriteScanFile((folder + writtenName).c_str(), n, ppfRadius[nLatest], values.data(), third,
                                  name, true, header);
    header.cType = type;
    return ok;
}

} // namespace

// The list is 1-based with element 0 unused, and count leaves that element out. Returns true only
// when the user accepts the latest scan.
bool ConfirmEquilibriumScan(TXLAWindow* pWindow, const std::vector<int>& list, int count, int nLatest) {
    const int points = pnScanPoints[nLatest];
    // An index of 0 or less means that no fit limit is set, and the end of the scan is used
    // instead. Indices 10 and 50 give 41 points; a right index below the left gives none.
    const int first = pnFitLeftIndex[nLatest] > 0 ? pnFitLeftIndex[nLatest] : 1;
    const int last = pnFitRightIndex[nLatest] > 0 ? pnFitRightIndex[nLatest] : points;
    const int n = last >= first ? last - first + 1 : 0;
    // Shared by both branches below. It replaces whatever EQ test plot is showing, so the time
    // course disappears when the profile is drawn.
    auto showProfile = [&] {
        const std::vector<float> values = EquilibriumScanValues(nLatest);
        std::vector<float> x(size_t(n) + 1, 0.f), y(size_t(n) + 1, 0.f);
        for (int k = 1; k <= n; ++k) {
            // The part within the limits is shifted to start at 1: k = 1 takes the point at index
            // first.
            x[size_t(k)] = ppfRadius[nLatest][first + k - 1];
            y[size_t(k)] = values[size_t(first + k - 1)];
        }
        CWINPlot* plot = ShowEqTestPlot(pWindow, std::move(x), std::move(y), n);
        plot->SetCurveStyle(0, -1);
        plot->SetXLabel("radius");
        plot->SetYLabel("signal");
        Repaint(pWindow);
    };

    // A group of one scan arrives as that scan listed twice, because the caller appends the latest
    // once more. There is no earlier scan to compare with, so only the profile is shown and one
    // question asked.
    const bool single = count == 1 || (count == 2 && list[1] == list[2]);
    if (single) {
        showProfile();
        return AskEqTest(pWindow, "accept EQ scan at %.0f nm and %.0f rpm to be included? (no time-course available)",
                         nLatest);
    }
    std::vector<int> earlier;
    // The latest scan is left out because its difference from itself says nothing. For scans 3, 5
    // and 7 with 7 the latest, the list is 3, 5, 7, 7 and count is 4; the loop ends before the
    // last entry and drops the remaining 7, which leaves 3 and 5.
    for (int k = 1; k < count; ++k)
        if (list[size_t(k)] != nLatest) earlier.push_back(list[size_t(k)]);
    // The points are joined by lines in the plot, so they must come in order of time.
    SortScansByTime(earlier);
    const int m = int(earlier.size());
    std::vector<float> x(size_t(m) + 1, 0.f), y(size_t(m) + 1, 0.f);
    for (int k = 1; k <= m; ++k) {
        x[size_t(k)] = float(pScanHeaders[earlier[size_t(k - 1)]].dTime);
        y[size_t(k)] = ScanRmsdDifference(earlier[size_t(k - 1)], nLatest);
    }
    CWINPlot* plot = ShowEqTestPlot(pWindow, std::move(x), std::move(y), m);
    plot->SetXLabel("elapsed time (sec)");
    plot->SetYLabel("rmsd difference");
    plot->ToggleConnectPoints();
    plot->SetCurveStyle(0, 6);
    plot->nSymbolHalfSize = 10;
    Repaint(pWindow);
    PlayInfoSound();
    // No ends the test at once: a scan not held to be at equilibrium is never offered for
    // inclusion.
    if (!AskEqTest(pWindow, "was equilibrium attained at %.0f nm and %.0f rpm?", nLatest)) return false;
    showProfile();
    PlayInfoSound();
    return AskEqTest(pWindow, "accept EQ scan at %.0f nm and %.0f rpm to be included? ", nLatest);
}

void SortEqDataToDisk(TXLAWindow* pWindow, const std::string& outputPath, const std::string& blankPath,
                      float fTolerance, bool bMakeXpFiles, const TEqXpValues& xp) {
    // Read once and used for all keys. An empty path gives a blank that is neither loaded nor
    // refused, and the scans are then written uncorrected.
    const TBlank blank = ReadBlank(blankPath);
    // Data written without the blank they were sorted for would pass for corrected ones: nothing is written.
    if (!blank.sProblem.empty()) {
        ShowError(("LOAD ERROR in blank\n" + blank.sProblem + "\nnothing written").c_str(), 0);
        return;
    }
    const std::vector<TEqScanKey> keys = GroupEquilibriumScans(fTolerance);
    // A blank of another wavelength would leave the scans as they are, and they would pass for corrected ones:
    // nothing is written.
    for (const TEqScanKey& key : keys) {
        // All keys are tested before the first file is written. The comparison is strict and the
        // same as in WriteEqScan: with a tolerance of 5, a blank of 280 nm suits data of 284 nm
        // but not of 285 nm.
        if (!blank.bLoaded || std::fabs(blank.fWavelength - key.fWavelength) < fTolerance) continue;
        char text[160];
        std::snprintf(text, sizeof text, "\nthe blank is of %g nm, the data of %g nm: it cannot be subtracted",
                      double(blank.fWavelength), double(key.fWavelength));
        ShowError(("LOAD ERROR in blank\n" + blankPath + text + "\nnothing written").c_str(), 0);
        return;
    }
    const std::string folder = FolderOfPath(outputPath);
    std::string listFolder = folder;
    // The experiment file gets the folder without its trailing separator, while the scan paths
    // need it. A lone "/" is kept, since removing it would leave no folder.
    if (listFolder.size() > 1 && (listFolder.back() == '/' || listFolder.back() == '\\')) listFolder.pop_back();

    for (const TEqScanKey& key : keys) {
        const float w = key.fWavelength;
        std::vector<std::string> writtenNames; // the files written for the key, for its experiment file
        bool bLastInterference = false;
        for (const TEqScanGroup& group : key.vGroups) {
            // The EQ test's list: the group's scans, then the latest once more (1-based).
            std::vector<int> list = {0};
            list.insert(list.end(), group.vScans.begin(), group.vScans.end());
            list.push_back(group.nLatest);
            // The size minus one is passed because element 0 is not a scan. A declined group is
            // skipped, and the others of the key are still offered.
            if (!ConfirmEquilibriumScan(pWindow, list, int(list.size()) - 1, group.nLatest)) continue;
            std::string written;
            // A failed write stops the whole run, so this key and those after it get no experiment
            // file.
            if (!WriteEqScan(group.nLatest, folder, key.cSection, key.bSections, w, blank, fTolerance, written)) {
                Repaint(pWindow);
                return; // the files written so far stay
            }
            // Each accepted scan overwrites this, so the experiment file's noise flags depend on
            // the last one.
            bLastInterference = ScanFileKind(ppszScanFileNames[group.nLatest]) == TScanFileKind::Interference;
            writtenNames.push_back(written);
        }

        // A key with every group declined has no files to list and gets no experiment file.
        if (bMakeXpFiles && !writtenNames.empty()) {
            char stem[64];
            // Both wavelengths are whole numbers that a float holds exactly, so comparing with ==
            // works. Such keys are named by IF instead of the wavelength: "A_cell1_IF.xp" against
            // "A_cell1_280.xp".
            const bool laser = w == 675.0f || w == 660.0f;
            if (key.bSections && laser)
                std::snprintf(stem, sizeof stem, "%c_cell%d_IF", key.cSection, key.nCell);
            else if (key.bSections)
                std::snprintf(stem, sizeof stem, "%c_cell%d_%d", key.cSection, key.nCell, int(std::floor(w)));
            else if (laser)
                std::snprintf(stem, sizeof stem, "cell%d_IF", key.nCell);
            else
                std::snprintf(stem, sizeof stem, "cell%d_%d", key.nCell, int(std::floor(w)));
            WriteEqXpFile(pWindow, folder + stem + ".xp", listFolder, writtenNames, bLastInterference, xp);
        }
    }
    Repaint(pWindow);
}

void SaveEquilibriumFitScan(const std::string& path) {
    if (nScans < 1 || !ppfFit) return;
    ShowWaitCursor();
    // The scan is the last one in the current order, not the last one loaded; its fitted curve is
    // written with its own radii and header. Without scans or a fit, no file is made.
    const int i = pnScanOrder[nScans];
    WriteScanFile(path.c_str(), pnScanPoints[i], ppfRadius[i], ppfFit[i], nullptr, "equilibrium",
                  pScanHeaders[i].bTimeStampTagged != 0, pScanHeaders[i]);
    ShowArrowCursor();
}

void TXLAWindow::CmSortEqDataToDisk() {
    if (nScans < 1) {
        MessageBox(this, "please load data first", "Sort SE data");
        return;
    }
    if (fRadialResolution > 0.001f) {
        PlayInfoSound();
        if (MessageBox(this, "resolution is limiting data points - continue?", "sort EQ data", TBoxButtons::YesNo) !=
            kIdYes) {
            // Declining to continue ends the command even when the resolution is then changed; the
            // user has to start it again with the newly set value.
            if (MessageBox(this, "change resolution?", "sort EQ data", TBoxButtons::YesNo) == kIdYes)
                CmSetRadialResolution();
            return;
        }
    }
    TEqXpValues xp;
    // Density and volume start from the current model values; the extinctions start from what
    // TEqXpValues sets. All five are only proposals if experiment files are wanted.
    xp.fDensity = fBufferDensity;
    xp.fVbar = fVbar;
    TFileDialogRequest request;
    request.sTitle = "select filename for sorted eq data";
    request.sProposedName = "eq.ra1";
    std::string outputPath;
    if (!RunSaveFileDialog(this, request, outputPath)) {
        PlayOkSound();
        return;
    }
    // An empty path stands for no blank. It stays empty when the data are not interference, when
    // the user declines and when the file dialog is cancelled.
    std::string blankPath;
    if (bInterferenceData && MessageBox(this, "subtract blank file?", "", TBoxButtons::YesNo) == kIdYes) {
        // the blank is a file that exists: chosen to be read, not to be written
        TFileDialogRequest blankRequest;
        blankRequest.sTitle = "select blank scan";
        blankRequest.sInitialFolder = szDataDirectory;
        std::vector<std::string> chosen;
        if (RunOpenFileDialog(this, blankRequest, chosen) && !chosen.empty()) blankPath = chosen.front();
    }
    bool bMakeXp = false;
    if (MessageBox(this, "make xp files?", "", TBoxButtons::YesNo) == kIdYes) {
        bMakeXp = true;
        // Each prompt is tied to the field it fills, so adding a value means adding one row.
        const struct {
            const char* prompt;
            float* value;
        } asked[] = {{"buffer density (g/ml)", &xp.fDensity},
                     {"partial-specific volume (ml/g)", &xp.fVbar},
                     {"molar extinction coefficient A", &xp.fExtinctionA},
                     {"molar extinction coefficient B", &xp.fExtinctionB},
                     {"molar extinction coefficient C", &xp.fExtinctionC}};
        for (const auto& a : asked) {
            float value = *a.value;
            // Cancelling a prompt keeps the proposed value and moves on to the next one; it does
            // not end the command.
            if (AskFloat(value, *a.value, true, a.prompt, "make BRIMLET xp file")) *a.value = value;
        }
    }
    // The tolerance of 5 nm serves twice: it groups the scans by wavelength and decides whether
    // the blank suits them.
    SortEqDataToDisk(this, outputPath, blankPath, 5.0f, bMakeXp, xp);
    PlayOkSound();
}
