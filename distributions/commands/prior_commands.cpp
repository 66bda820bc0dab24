// The prior-probability dialog and commands (see prior_commands.h).
#include "distributions/commands/prior_commands.h"

#include <cstdio>
#include <fstream>
#include <vector>

#include "app/help.h"
#include "app/txla_window.h"
#include "data/scan_set.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_state.h"
#include "distributions/prior_knowledge.h"
#include "fitting/model_flags.h"
#include "numerics/error_box.h"
#include "numerics/services/paths.h"
#include "numerics/services/services.h"
#include "platform/services.h"
#include "platform/window.h"
#include "resources/command_ids.h"
#include "resources/resources.h"

namespace {

const char* const kRegularization = "REGULARIZATION";

// On OK ApplyTransfer reads these texts back, so a listed row returns rounded to three decimals:
// an amplitude of 0.0004 shows as 0.000, comes back as 0 and makes the row absent.
std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f ", value);
    return text;
}

// A width of -1 is the mark of an absent row; a width of 0 is not, and such a row can still be
// listed.
void AbsentRow(TPriorPeak& row) {
    row = TPriorPeak{0, -1, 0};
}

// Rows whose amplitude is not above 0 are absent.
void MarkAbsentRows() {
    for (int r = 1; r <= kPriorPeaks; ++r)
        if (!(PriorPeaks[r].fAmplitude > 0)) PriorPeaks[r].fWidth = -1;
}

bool SizeShapeModel() {
    return bModelCofSff0 || bModelCofSff0Discrete;
}

// Turns the settings into the dialog's starting state. With the prior on, exactly one source is
// checked: an active prior file wins over the discrete species, and these win over typed peaks.
// With it off, none is checked.
void FillTransfer(TPriorParamsTransfer& t) {
    t.bUsePrior = bUsePriorProbability != 0;
    if (szLastPriorFile.empty()) t.sFileName = "no filename selected";
    else t.sFileName = szLastPriorFile.size() >= 999 ? "filename too long" : szLastPriorFile;
    t.bFromFile = t.bFromPeaks = t.bSelectPeaks = false;
    if (bUsePriorProbability) {
        if (!szPriorFileName.empty()) t.bFromFile = true;
        else if (bDiscreteSpeciesPrior) t.bSelectPeaks = true;
        else t.bFromPeaks = true;
    }
    t.bLoadNewFile = t.bGjtFile = false;
    MarkAbsentRows();
    bool bListed = true;
    for (int r = 1; r <= kPriorPeaks; ++r) {
        const TPriorPeak& p = PriorPeaks[r];
        // The first absent row ends the list, since bListed never turns true again: with rows 1, 2
        // and 4 filled and row 3 absent, row 4 shows unchecked with zeros, and OK makes it absent
        // unless it is checked again.
        if (p.fWidth < 0) bListed = false;
        const std::size_t i = std::size_t(r - 1);
        t.abPeak[i] = bListed;
        t.asPosition[i] = Number(bListed ? p.fPosition : 0);
        t.asWidth[i] = Number(bListed ? p.fWidth : 0);
        t.asAmplitude[i] = Number(bListed ? p.fAmplitude : 0);
    }
}

// "Could Not Open MaxEnt Prior File": the prior is off.
void PriorFileFailed() {
    ShowError("Could Not Open MaxEnt Prior File", 0);
    SwitchPriorFileOff();
    bUsePriorProbability = 0;
}

void LoadNewPriorFile(TXLAWindow* pWindow, bool bGjt) {
    TFileDialogRequest request;
    request.sTitle = "Select Prior Probability Data File";
    request.filters = {{"dat files (*.dat*)", "*.dat*"}, {"All Files (*.*)", "*.*"}};
    std::vector<std::string> paths;
    // Cancelling the file dialog counts as a failure: the error box appears and the prior ends up
    // off, even if another file was in use.
    if (!RunOpenFileDialog(pWindow, request, paths) || paths.empty()) {
        PriorFileFailed();
        return;
    }
    ShowWaitCursor();
    szLastPriorFile = paths[0];
    szPriorFileName = szLastPriorFile;
    if (bGjt) {
        const bool bImported = ImportBoundaryPrior();
        bBoundaryPriorLoaded = bImported ? 1 : 0;
        if (!bImported) bUsePriorProbability = 0;
        SwitchPriorFileOff(); // the GJT file acts only through the prior table
    }
    ShowArrowCursor();
}

// The peaks typed in: the prior file off; an incomplete row 1 switches the prior off.
void PriorFromTypedPeaks() {
    SwitchPriorFileOff();
    const TPriorPeak& p = PriorPeaks[1];
    // Row 1 alone decides, and a width of 0 passes: position 0 with width 0.5 and amplitude 1
    // switches the prior off whatever the later rows hold.
    if (p.fPosition != 0 && p.fWidth != -1 && p.fAmplitude != 0) return;
    AbsentRow(PriorPeaks[1]);
    bUsePriorProbability = 0;
}

// The rows are stored before the use of the prior is decided, so typed peaks are kept even when it
// ends up off. An unchecked row becomes absent whatever its texts say.
void ApplyTransfer(TXLAWindow* pWindow, const TPriorParamsTransfer& t, bool bPriorBefore) {
    for (int r = 1; r <= kPriorPeaks; ++r) {
        const std::size_t i = std::size_t(r - 1);
        if (t.abPeak[i])
            PriorPeaks[r] = TPriorPeak{TextToFloat(t.asPosition[i].c_str()), TextToFloat(t.asWidth[i].c_str()),
                                       TextToFloat(t.asAmplitude[i].c_str())};
        else AbsentRow(PriorPeaks[r]);
    }
    MarkAbsentRows();
    bool bUsePrior = t.bUsePrior;
    // Choosing a source switches on a prior that was off when the dialog opened, even with the use
    // box unchecked. If it was on, clearing the use box switches it off although a source is still
    // checked.
    if (!bPriorBefore && (t.bFromFile || t.bFromPeaks || t.bSelectPeaks)) bUsePrior = true;
    if (!bUsePrior) {
        bUsePriorProbability = 0;
        SwitchPriorFileOff();
        return;
    }
    bUsePriorProbability = 1;
    // The order ranks the sources when several are checked. A new file is asked for just when
    // neither peak source is checked; bFromFile is not tested here, so a use box checked without a
    // source falls through to the last file.
    if (t.bSelectPeaks) {
        // Both flags hold for this one call. bSelectPeaksForDialog makes the command return before
        // it starts a run; clearing bDiscreteSpeciesPrior afterwards leaves the rows to act as
        // typed peaks.
        bDiscreteSpeciesPrior = 1;
        bSelectPeaksForDialog = 1;
        pWindow->CmPriorKnowledgeDiscreteSpecies();
        bDiscreteSpeciesPrior = 0;
        bSelectPeaksForDialog = 0;
        PriorFromTypedPeaks();
    } else if (t.bFromPeaks) {
        PriorFromTypedPeaks();
    } else if (t.bLoadNewFile) {
        LoadNewPriorFile(pWindow, t.bGjtFile);
    } else if (!SwitchPriorFileOn()) {
        // No file was ever chosen: nothing to switch on.
        PriorFileFailed();
    }
}

} // namespace

void InitPriorParamsTransfer(TPriorParamsTransfer& buffer) {
    buffer = TPriorParamsTransfer{};
}

TMCDPriorParamsBox::TMCDPriorParamsBox(TWindow* parent, TPriorParamsTransfer& t) : TDialog(parent, DIALOG_776) {
    BindEdit(777, t.sFileName);
    // Control ids run in columns of ten: row 3 (r = 2) has its check at 780, position at 790,
    // width at 800 and amplitude at 810.
    for (int r = 0; r < 10; ++r)
        BindCheck(778 + r, t.abPeak[r]);
    for (int r = 0; r < 10; ++r)
        BindEdit(788 + r, t.asPosition[r]);
    for (int r = 0; r < 10; ++r)
        BindEdit(798 + r, t.asWidth[r]);
    for (int r = 0; r < 10; ++r)
        BindEdit(808 + r, t.asAmplitude[r]);
    BindCheck(818, t.bUsePrior);
    BindCheck(819, t.bFromFile);
    BindCheck(820, t.bFromPeaks);
    BindCheck(821, t.bLoadNewFile);
    BindCheck(822, t.bGjtFile);
    BindCheck(823, t.bSelectPeaks);
}

bool TMCDPriorParamsBox::CanClose() {
    int nInvalid = 0; // the first field that fails, row by row, hidden rows too
    for (int r = 0; r < 10 && !nInvalid; ++r) {
        if (!IsNumber(GetControlText(788 + r).c_str()))
            nInvalid = 788 + r;
        else if (!IsNumber(GetControlText(798 + r).c_str()))
            nInvalid = 798 + r;
        else if (!IsNonNegativeNumber(GetControlText(808 + r).c_str()))
            nInvalid = 808 + r;
    }
    if (!nInvalid) return true;
    MessageBox(this, InvalidEntryText(nInvalid), kInputErrorCaption);
    return false;
}

void GeneratePriorFromPeaks(TXLAWindow* pWindow) {
    TPriorParamsTransfer& t = pWindow->PriorParamsTransfer;
    FillTransfer(t);
    const bool bPriorBefore = bUsePriorProbability != 0;
    TMCDPriorParamsBox box(pWindow, t);
    if (box.Execute() == kIdOk) ApplyTransfer(pWindow, t, bPriorBefore);
    // Runs after Cancel too, when FillTransfer may already have set widths to -1.
    SyncPriorTable();
}

void AskFf0PriorRows(TXLAWindow* pWindow) {
    for (int r = 1; r <= kPriorPeaks; ++r) {
        TPriorPeak& row = Ff0PriorPeaks[r];
        float position = 0, width = 0, enhancement = 0;
        // A cancelled position ends the list as a position of 0 does.
        if (!AskFloatInWindow(pWindow, position, row.fPosition, true, "at (f/f0)-value", kRegularization))
            position = 0;
        if (position != 0) {
            float answer = 0;
            // The question shows the full width while the row holds half of it; amplitudes are
            // asked times 1000. Answers of 0.2 and 50 are kept as 0.1 and 0.05 and offered again
            // as 0.2 and 50.
            width = AskFloatInWindow(pWindow, answer, 2 * row.fWidth, true, "width ", kRegularization) ? 0.5f * answer
                                                                                                       : 0.0f;
        }
        if (width != 0) {
            float answer = 0;
            enhancement = AskFloatInWindow(pWindow, answer, 1000 * row.fAmplitude, true,
                                           "enhancement (default 10-100) ", kRegularization)
                              ? answer * 0.001f
                              : 0.0f;
        }
        row = TPriorPeak{position, width, enhancement};
        if (position == 0 || width == 0 || enhancement == 0) {
            for (int later = r; later <= kPriorPeaks; ++later)
                Ff0PriorPeaks[later] = TPriorPeak{0, 0, 0};
            break;
        }
    }
    // The callers set bUseFf0Prior to 1 before asking; an empty first row takes that back.
    const TPriorPeak& first = Ff0PriorPeaks[1];
    if (first.fPosition == 0 || first.fWidth == 0 || first.fAmplitude == 0) {
        Ff0PriorPeaks[1] = TPriorPeak{0, 0, 0};
        bUseFf0Prior = 0;
    }
}

void TXLAWindow::CmUsePriorProbabilities() {
    if (OfferHelpInsteadOfCommand(this)) return;
    bBoundaryPriorLoaded = 0; // an imported boundary prior lasts until this command runs again
    SyncPriorTable();
    GeneratePriorFromPeaks(this);
    if (SizeShapeModel()) {
        bUsePriorProbability =
            MessageBox(this, "use prior probability?", kRegularization, TBoxButtons::YesNo) == kIdYes ? 1 : 0;
        bUseFf0Prior = 0;
        if (MessageBox(this, "assemble prior p(f/f0) from Gaussians?", kRegularization, TBoxButtons::YesNo) ==
            kIdYes) {
            bUseFf0Prior = 1;
            AskFf0PriorRows(this);
        }
    }
    CheckMenuItem(CM_USE_PRIOR_PROBABILITIES, bUsePriorProbability || bUseFf0Prior);
    if (bUsePriorProbability) bDiscreteSpeciesPrior = 0;
    SyncPriorTable();
}

// Serves the menu and, with bSelectPeaksForDialog set, ApplyTransfer. Both need a plotted
// distribution and a suitable model, but the dialog's call ends before the run and the report.
void TXLAWindow::CmPriorKnowledgeDiscreteSpecies() {
    if (!pDistributionPlot || !pDistributionCurve || nDistributionPoints < 1 || !DiscreteSpeciesPriorModel()) {
        // An absent row 1 makes PriorFromTypedPeaks switch the prior off when the dialog asked for
        // peaks that cannot be had.
        if (bSelectPeaksForDialog) PriorPeaks[1] = TPriorPeak{0, -1, 0};
        return;
    }
    bool bFound = false;
    const std::vector<TDiscretePeak> peaks = MakeDiscreteSpeciesPrior(bFound);
    if (!bFound) return;
    if (SizeShapeModel()) {
        bUseFf0Prior = 0;
        if (MessageBox(this, "assemble prior p(f/f0) from Gaussians?", kRegularization, TBoxButtons::YesNo) ==
            kIdYes) {
            bUseFf0Prior = 1;
            AskFf0PriorRows(this);
        }
    }
    CheckMenuItem(CM_USE_PRIOR_PROBABILITIES, true);
    CheckMenuItem(CM_REGULARIZATION_MAX_ENT, true);
    CheckMenuItem(CM_REGULARIZATION_SECOND_DERIVATIVE, false);
    if (bSelectPeaksForDialog) return;
    CmRun();
    bUsePriorProbability = 0;
    bDropDiscretePriorAtNextRun = 1;
    const std::string text = DiscreteSpeciesReport(peaks);
    // Directory and name are joined without a separator, so both directory strings must end in
    // one.
    const std::string path = (szDataDirectory.empty() ? szTempFolder : szDataDirectory) + "DiscInts.dat";
    std::ofstream file(path, std::ios::binary);
    if (!file) {
        ShowError("Could Not Open DiscInts.dat File", 0);
        return;
    }
    file << text;
    file.close();
    OpenWithDesktop(path);
}
