// Generate > Single and Generate > Series: synthetic data sets of the current discrete-species model.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/help.h"
#include "app/txla_window.h"
#include "data/commands/synthetic_scan_set.h"
#include "data/synthetic_scan_state.h"
#include "data/commands/xp_file.h"
#include "data/file_list.h"
#include "data/scan_set.h"
#include "distributions/simulation_arrays.h"
#include "fitting/fit_limits.h"
#include "fitting/model_flags.h"
#include "fitting/model_options.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "lamm_variants/self_association.h"
#include "numerics/hydro/calculator_relations.h"
#include "numerics/hydro/solvent.h"
#include "numerics/serial_fit_state.h"
#include "numerics/services/paths.h"
#include "numerics/services/services.h"
#include "platform/dc.h"
#include "platform/dialogs.h"
#include "platform/services.h"
#include "platform/window.h"

namespace {

constexpr const char* kTitle = "GENERATE DATA";
constexpr float kDefaultMeniscus = 6.2f; // cm, for a model without a meniscus
constexpr float kGeneratedBottom = 7.2f; // cm
constexpr float kPathLength = 1.2f;      // cm, the cell of the self-association extinction
constexpr float kWaterDensity20 = 0.99823f;

// The same variable is the value offered and the place for the answer, so whatever the caller puts
// in it beforehand is the default shown.
bool Ask(TXLAWindow* pWindow, float& fValue, const char* pszPrompt) {
    return AskPositiveFloatInWindow(pWindow, fValue, fValue, true, pszPrompt, kTitle) != 0;
}

// "simulate with rotor acceleration phase?": Yes asks the acceleration; No or a Cancel there give -1.
float AskAcceleration(TXLAWindow* pWindow) {
    if (MessageBox(pWindow, "simulate with rotor acceleration phase?", kTitle, TBoxButtons::YesNo) != kIdYes)
        return -1.0f;
    float fAcceleration = 200.0f;
    return Ask(pWindow, fAcceleration, "acceleration (rpm/sec)") ? fAcceleration : -1.0f;
}

// The save dialog of the generated data: the chosen path need not exist; an existing file asks before it
// is overwritten. It opens in the program's temp folder, so that generated scans go beside real ones only
// where the user takes them.
bool ChooseGeneratedFile(TXLAWindow* pWindow, std::string& path) {
    // Works on a copy of the window's open request: its filters carry over, while the title,
    // folder and name set here leave the window's own block alone.
    TFileDialogRequest request = pWindow->ofnFiles.request;
    request.sTitle = "save generated data as";
    request.sInitialFolder = szTempFolder;
    request.sProposedName = "0000x.RA0";
    request.bMultiSelect = false;
    return RunSaveFileDialog(pWindow, request, path);
}

// The self-association models: extinction, total concentration and association constants.
bool AskSelfAssociation(TXLAWindow* pWindow) {
    // For the other models there is nothing to ask, and true tells the caller to go on.
    if (!(bModelMonomerDimer || bModelMonomerTrimer || bModelMonomerDimerTetramer ||
          bModelMonomerTetramerOctamer))
        return true;
    float fExtinction = 100000.0f, fConcentration = 1.0f;
    if (!Ask(pWindow, fExtinction, "extinction coefficient [M^-1cm^-1]")) return false;
    // Signal per mol/l over the path length: the default extinction of 100000 gives 100000 x 1.2 =
    // 120000.
    const double e = double(fExtinction) * kPathLength;
    if (!Ask(pWindow, fConcentration, "total molar concentration [uM]")) return false;
    // The answer is in uM, hence the 1e-6. With the defaults the stored loading is 120000 x 1 x
    // 1e-6 = 0.12 signal units.
    SetModelValue(fLoadingConcentration, float(e * fConcentration * 1e-6)); // slot 11
    float fKa = 5e5f, fKa2 = 5e5f;
    // The flags are tested in this order and the tetramer-octamer model is what remains, which is
    // right only because the test at the top let no other model through.
    const TSelfAssocKind kind = bModelMonomerDimer          ? TSelfAssocKind::kDimer
                                : bModelMonomerTrimer       ? TSelfAssocKind::kTrimer
                                : bModelMonomerDimerTetramer ? TSelfAssocKind::kDimerTetramer
                                                             : TSelfAssocKind::kTetramerOctamer;
    // A null second prompt marks a model with one constant. It decides below both whether a second
    // question is asked and which variables are set.
    const char* prompt[2] = {"Ka12 [1/M]", nullptr};
    if (kind == TSelfAssocKind::kTrimer) prompt[0] = "Ka13 [1/M]";
    if (kind == TSelfAssocKind::kDimerTetramer) prompt[1] = "Ka14 [1/M]";
    if (kind == TSelfAssocKind::kTetramerOctamer) prompt[0] = "Ka14 [1/M]", prompt[1] = "Ka18 [1/M]";
    if (!Ask(pWindow, fKa, prompt[0])) return false;
    if (prompt[1] && !Ask(pWindow, fKa2, prompt[1])) return false;
    // The answers are in molar units, the model works in signal units; e converts between them and
    // the results are log10 values. No constant is stored before every prompt has been answered.
    const TSignalAssociationConstants k = SignalAssociationConstants(kind, e, fKa, fKa2);
    if (prompt[1]) {
        SetModelValue(fMultiLogK1, float(k.dLog10K1)); // slot 3
        SetModelValue(fMultiLogK2, float(k.dLog10K2)); // slot 7
    } else {
        SetModelValue(fLogKa, float(k.dLog10K1)); // slot 3
    }
    return true;
}

// Asks the length of a list and then its entries (1-based). False on Cancel.
bool AskList(TXLAWindow* pWindow, const char* pszCount, const char* pszEntry, float fDefault,
             std::vector<float>& list) {
    float fCount = 2.0f;
    // Element 0 is a placeholder so that entries count from 1, like the numbers in the prompts.
    list.assign(1, 0.0f);
    if (!Ask(pWindow, fCount, pszCount)) return false;
    // A fractional count is rounded down: 2.7 asks for two entries.
    const int n = int(std::floor(fCount));
    // A count of 0 leaves only the placeholder. In CmGenerateSeries the loop over such a list then
    // never runs, so a single empty list means that nothing is generated.
    list.assign(std::size_t(std::max(n, 0) + 1), fDefault);
    for (int k = 1; k <= n; ++k) {
        char szPrompt[96];
        // pszEntry is used as a format and must hold exactly one %d; a literal percent sign in it
        // has to be doubled, as in the trace concentration prompt.
        std::snprintf(szPrompt, sizeof szPrompt, pszEntry, k);
        if (!Ask(pWindow, list[std::size_t(k)], szPrompt)) return false;
    }
    return true;
}

// Scan files of the names to be written that the folder holds already (real scans of cell 0 among them on a
// file system that ignores case) are replaced only when the user says so.
bool OverwriteAllowed(TXLAWindow* pWindow, const std::string& folder, int count) {
    int nExisting = 0;
    // Scan names are numbered from 1, so the check covers the names 1 to count.
    for (int i = 1; i <= count; ++i)
        if (FileExists(folder + SyntheticScanName(i))) ++nExisting;
    if (nExisting == 0) return true;
    char text[120];
    std::snprintf(text, sizeof text, "%d of the scan files %s to %s exist", nExisting,
                  SyntheticScanName(1).c_str(), SyntheticScanName(count).c_str());
    return MessageBox(pWindow, std::string(text) + " in " + folder + " - overwrite them?", kTitle,
                      TBoxButtons::YesNo) == kIdYes;
}

// The discrete species without an included species would give scans of noise alone: refused with a box.
bool RefuseWithoutSpecies(TXLAWindow* pWindow) {
    // Only the discrete-species model is checked; for other models the inclusion flags say nothing
    // here.
    if (!bModelDiscreteSpecies) return false;
    for (int j = 1; j <= kSpeciesCount; ++j)
        if (pnSpeciesIncluded[j]) return false;
    MessageBox(pWindow, "no species is included in the model - nothing to generate", kTitle);
    return true;
}

} // namespace

// Asks the settings, fixes the cell, lets the user edit the parameters and only then chooses the
// file and writes the scans. A Cancel on the way ends the command before any file is written, but
// model values set up to that point stay.
void TXLAWindow::CmGenerateSingle() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (bVanHoldeWeischet) {
        MessageBox(this, "no simulation for van Holde-Weischet boundaries implemented", kTitle);
        return;
    }
    // The continuous models are always taken by molar mass; only the others get the question.
    if (bModelContinuous)
        bSpeciesByMolarMass = 1;
    else
        bSpeciesByMolarMass =
            MessageBox(this, "Fit with M and s instead D and s?", kTitle, TBoxButtons::YesNo) == kIdYes;
    float fDr = 0.001f, fRotorSpeed = 50000.0f, fInterval = 300.0f, fScans = 50.0f, fNoise = 0.01f;
    if (!Ask(this, fDr, "density of points dr (cm)")) return;
    if (!Ask(this, fRotorSpeed, "rotor speed (rpm)")) return;
    // A Cancel inside this question means no acceleration phase and does not end the command,
    // unlike the questions around it.
    const float fAcceleration = AskAcceleration(this);
    if (!Ask(this, fInterval, "time interval of scans (sec)")) return;
    if (!Ask(this, fScans, "number of simulated scans")) return;
    if (!Ask(this, fNoise, "std of noise (OD)")) return;

    UnpackParameterVector();
    // A meniscus the model already has is kept, while the bottom is always replaced. Both are set
    // before the vector is packed, so that it carries the new values.
    if (fMeniscus == 0.0f) SetModelValue(fMeniscus, kDefaultMeniscus);
    SetModelValue(fBottom, kGeneratedBottom);
    PackParameterVector();
    SetDefaultMeniscusBottomLimits();
    if (!AskSelfAssociation(this)) return;

    CmParameters();
    // Tested after the parameter dialog, so that the model is judged as the dialog leaves it.
    if (RefuseWithoutSpecies(this)) return;
    // The ranges of a floated meniscus and bottom around those of the cell generated (unless the user set
    // them).
    SetDefaultMeniscusBottomLimits();
    std::string path;
    // The overwrite question needs the chosen folder, so it comes second. The count is cut to a
    // whole number just as in the generating call: 50.9 checks and writes 50 scans.
    if (!ChooseGeneratedFile(this, path) || !OverwriteAllowed(this, FolderOfPath(path), int(fScans))) return;
    ShowWaitCursor();
    bComputing = 1;
    {
        // The inner block ends the life of this object as soon as the scans are done, before the
        // cursor and bComputing are reset.
        const TShowSimulationProgress showProgress;
        // The 0 before the scan count is the extra time allowance, which CmGenerateSeries fills in
        // when the rotor accelerates.
        GenerateSyntheticScanSet(this, 0, fDr, fRotorSpeed, fAcceleration, fNoise, fInterval, 0.0f, int(fScans),
                                 path);
    }
    ShowArrowCursor();
    bComputing = 0;
    // The title names the generated files now shown, not the set loaded before.
    if (nScans > 0) SetCaption("SEDIMENTATION ANALYSIS -> " + FolderOfPath(path) + "00001.ra0...");
}

// Generates one data set for each combination of five lists, each in its own numbered folder below
// the chosen one. Two entries in every list give 2 x 2 x 2 x 2 x 2 = 32 folders. The trace
// concentration changes fastest, so neighbouring folders usually differ only in that.
void TXLAWindow::CmGenerateSeries() {
    if (bVanHoldeWeischet || bModelContinuous || !bModelDiscreteSpecies) return;
    CmParameters();
    // Here a parameter dialog that was not confirmed ends the command.
    if (!bParametersConfirmed || RefuseWithoutSpecies(this)) return;
    std::string path;
    if (!ChooseGeneratedFile(this, path)) return;

    std::vector<float> dr, speeds, noises, menisci, traces;
    float fInterval = 300.0f, fScans = 0.0f, fOffset = 0.0f, fAcceleration = -1.0f;
    if (!AskList(this, "# radial increments?", "%d - density of points dr (cm)", 0.001f, dr)) return;
    if (!AskList(this, "# rotor speeds?", "%d - rotor speed (rpm)?", 50000.0f, speeds)) return;
    fAcceleration = AskAcceleration(this);
    if (!Ask(this, fInterval, "time interval of scans (sec)")) return;
    if (!Ask(this, fScans, "number of simulated scans (0 for auto)")) return;
    if (!AskList(this, "# noise levels?", "%d - noise level?", 0.01f, noises)) return;
    if (!AskList(this, "# menisci?", "%d - meniscus (cm)?", 6.2f, menisci)) return;
    if (!AskList(this, "# trace concentrations?", "%d - 2nd species concentration (%%)?", 1.0f, traces))
        return;
    // Percent to fraction, from index 1 to skip the placeholder: the default 1 becomes 0.01, which
    // is set directly as the concentration of species 2.
    for (std::size_t k = 1; k < traces.size(); ++k)
        traces[k] /= 100.0f;
    if (!Ask(this, fOffset, "directory # offset")) return;

    const TPathParts chosen = SplitPath(path);
    const std::string fileName = chosen.sName + chosen.sExtension;
    const int nOffset = int(std::floor(fOffset));
    // Stays set through all the loops. The only early way out inside them is a break, which still
    // reaches the reset at the end.
    bGenerateSeriesRunning = 1;
    int nCounter = 0;
    for (std::size_t a = 1; a < dr.size(); ++a)
        for (std::size_t b = 1; b < speeds.size(); ++b)
            for (std::size_t c = 1; c < noises.size(); ++c)
                for (std::size_t d = 1; d < menisci.size(); ++d)
                    for (std::size_t e = 1; e < traces.size(); ++e) {
                        // Counted before the folder is made, so a folder that cannot be created
                        // still uses up its number.
                        ++nCounter;
                        const float fMeniscusNow = menisci[d], fTrace = traces[e];
                        SetModelValue(fMeniscus, fMeniscusNow);
                        SetModelValue(pfConcentration[2], fTrace); // slot 10
                        const std::string folder = chosen.sFolder + std::to_string(nOffset + nCounter) + "/";
                        // The path keeps its final slash for joining file names; it is cut off
                        // only for this call.
                        if (!CreateFolder(folder.substr(0, folder.size() - 1))) {
                            MessageBox(this, "could not create new directory", "");
                            break; // the rest of this innermost pass
                        }
                        // The trace concentration is recorded as the fraction, not as the
                        // percentage typed in.
                        WriteGeneratedSeriesInfo(folder, nCounter,
                                                 {fTrace, dr[a], speeds[b], noises[c], fMeniscusNow});
                        {
                            // Shows the current folder as progress; the block releases the device
                            // context before the long computation starts.
                            TClientDC dc(*this);
                            dc.TextOut(10, 50, folder);
                        }
                        UnpackParameterVector();
                        SetModelValue(fBottom, kGeneratedBottom);
                        PackParameterVector();
                        // Repeated in each pass because the meniscus changes from one combination
                        // to the next.
                        SetDefaultMeniscusBottomLimits();
                        // The left fit limit follows the meniscus at 0.01 cm: 6.2 gives 6.21.
                        fFitLeftLim = fMeniscus + 0.01f;

                        // The time to reach full speed plus 10 s: 50000 rpm at 200 rpm/sec gives
                        // 250 + 10 = 260 s. The -1 for no acceleration phase gives 0.
                        const float fAllowance =
                            fAcceleration >= 0.0f ? speeds[b] / fAcceleration + 10.0f : 0.0f;
                        // A positive answer is cut to a whole number. For auto the travel time is
                        // divided by the scan interval and rounded down: 15100 s at 300 s gives 50
                        // scans.
                        int nScansNow = int(fScans);
                        // auto: the scans while species 1 moves from the meniscus to the right fit limit
                        if (!(fScans > 0.0f))
                            nScansNow =
                                int(std::floor(SedimentationTime(pfS[1], speeds[b], fMeniscus, fFitRightLim) /
                                               double(fInterval)));
                        bComputing = 1;
                        ShowWaitCursor();
                        {
                            const TShowSimulationProgress showProgress;
                            // The file name is the same in every folder; only the folder tells the
                            // sets apart.
                            GenerateSyntheticScanSet(this, 0, dr[a], speeds[b], fAcceleration, noises[c],
                                                     fInterval, fAllowance, nScansNow, folder + fileName);
                        }
                        // The xp file is written with the density of water, so the user's buffer
                        // density is kept aside and put back before the next combination.
                        const float fDensityBefore = fBufferDensity;
                        SetModelValue(fBufferDensity, kWaterDensity20);
                        // The file carries the number of its folder: with an offset of 10 the
                        // first set is folder 11 with xp11.xp.
                        WriteXpFile(this, (folder + "xp" + std::to_string(nOffset + nCounter) + ".xp").c_str());
                        SetModelValue(fBufferDensity, fDensityBefore);
                        ShowArrowCursor();
                        bComputing = 0;
                    }
    bGenerateSeriesRunning = 0;
}
