// The menu commands that switch one preference, show it by a check mark and offer to keep it as the
// default in "tolvexparams.ini". Items missing from the current menu (the planning tool's menu has none
// of them) simply show no check mark; the values are kept in memory and in the file all the same.
#include <algorithm>
#include <cmath>

#include "display/commands/display_plots.h"
#include "app/help.h"
#include "data/commands/dls_commands.h"
#include "data/commands/scan_set_edits.h"
#include "app/preferences.h"
#include "app/txla_window.h"
#include "data/commands/scan_set_loader.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "data/scan_time_stamps.h"
#include "lamm/lamm_threads.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "numerics/services/sounds.h"
#include "platform/dialogs.h"

namespace {

constexpr const char* kCaption = "SET PREFERENCE";

// Entry positions in "tolvexparams.ini".
enum {
    // Positions count from zero and must match the order of kPreferences in app/preferences.cpp,
    // since SetPreferenceEntry replaces a value by its index alone.
    kEntrySound = 6,
    kEntryScanColour = 7,
    kEntryWizard = 8,
    kEntryMultiThreading = 11,
    kEntrySuppressBaseline = 13,
    kEntryLammThreads = 14,
    kEntryDlsAsG2 = 16,
    kEntryCheckTimeStamps = 17,
    kEntryTimeStampThreshold = 18,
    kEntryErrorPropagation = 19,
};

bool Ask(TXLAWindow* pWindow, const char* pszQuestion, const char* pszCaption = kCaption) {
    return MessageBox(pWindow, pszQuestion, pszCaption, TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes;
}

// A yes/no preference: the answer sets the flag and the check mark, then "save as default setting?"
// and the ok sound.
void AskFlagPreference(TXLAWindow* pWindow, const char* pszQuestion, bool& bFlag, int nCommandId,
                       int nEntry) {
    // An answer other than Yes clears the flag. The new value holds in memory even if the user
    // then declines to save it.
    bFlag = Ask(pWindow, pszQuestion);
    pWindow->CheckMenuItem(nCommandId, bFlag);
    OfferSavePreference(pWindow, nEntry, bFlag ? 1 : 0);
    PlayOkSound();
}

// The floor of an entered thread count, kept within what the thread drivers accept.
int ThreadCountOf(float fEntry) {
    const double d = std::floor(double(fEntry));
    // Written as a negation so that NaN, for which the comparison is false, also gives
    // kMinThreads. Both limits are tested before the conversion to int, which would be undefined
    // for a value out of range.
    if (!(d >= kMinThreads)) return kMinThreads;
    return d > kMaxThreads ? kMaxThreads : int(d);
}

} // namespace

void TXLAWindow::CmSound() {
    AskFlagPreference(this, "Play Sounds?", bSoundOn, CM_SOUND, kEntrySound);
}

void TXLAWindow::CmScanColorTemperature() {
    bScanColourByTime = !bScanColourByTime;
    CheckMenuItem(CM_SCAN_COLOR_TEMPERATURE, bScanColourByTime);
    OfferSavePreference(this, kEntryScanColour, bScanColourByTime ? 1 : 0);
    PlayOkSound();
    // The plots are rebuilt after the flag has changed and before the repaint is requested, so the
    // window is redrawn from the new ones.
    BuildDataAndResidualPlots();
    Invalidate();
}

void TXLAWindow::CmWizardMessages() {
    bWizardMessages = !bWizardMessages;
    CheckMenuItem(CM_WIZARD_MESSAGES, bWizardMessages);
    // After Yes, the single entry is replaced first; only if that fails is the whole file written
    // from the values in memory, which stores the other current preferences too.
    if (Ask(this, "Save Setting?", "HELP MESSAGES") &&
        !SetPreferenceEntry(this, kEntryWizard, bWizardMessages ? 1 : 0))
        WritePreferences(this);
}

void TXLAWindow::CmMultipleThreads() {
    if (Ask(this, "Use Multiple Threads?")) {
        bMultiThreading = true;
        float fEntry = 0.0f;
        // Cancelling here turns multithreading off but keeps the old count in memory. The Lamm
        // count is asked in either case, and cancelling that one sets it to 1.
        if (AskFloat(fEntry, float(nNormalEquationThreads), true, "number of threads", kCaption))
            nNormalEquationThreads = ThreadCountOf(fEntry);
        else
            bMultiThreading = false;
        if (AskFloat(fEntry, float(nLammThreads), true, "number of threads for Lamm equations", kCaption))
            nLammThreads = ThreadCountOf(fEntry);
        else
            nLammThreads = 1;
    } else {
        nNormalEquationThreads = 1;
        nLammThreads = 1;
        bMultiThreading = false;
    }
    CheckMenuItem(CM_MULTIPLE_THREADS, bMultiThreading);
    // Entry 11 carries switch and count in one number: 0 means off, 4 means on with four threads.
    // The Lamm count has its own entry, written only if the user agreed to save.
    if (OfferSavePreference(this, kEntryMultiThreading, bMultiThreading ? nNormalEquationThreads : 0) &&
        !SetPreferenceEntry(this, kEntryLammThreads, nLammThreads))
        WritePreferences(this);
    PlayOkSound();
}

void TXLAWindow::CmSuppressBaselineCorrelation() {
    AskFlagPreference(this, "Suppress Baseline Correlation in Max Ent?", bSuppressBaselineCorrelation,
                      CM_SUPPRESS_BASELINE_CORRELATION, kEntrySuppressBaseline);
}

void TXLAWindow::CmAlwaysLoadG2() {
    AskFlagPreference(this, "calculate with DLS data as g(2)-1 intensity autocorrelation function?",
                      bLoadDlsAsG2, CM_ALWAYS_LOAD_G2, kEntryDlsAsG2);
}

void TXLAWindow::CmToggleAutocorrelation() {
    if (nScans > 0 && bDlsData && DlsHeadersPresent()) ToggleAutocorrelationKind(this);
}

void TXLAWindow::CmCheckTimestamps() {
    // The loaded scans are checked at once, whatever is answered below; a comparison needs at
    // least two of them. The files are loaded again only if the check returns true.
    if (nScans > 1 && CheckScanTimeStamps(this)) LoadFileListData(this);
    if (!Ask(this, "Always Check Timestamps Automatically?")) {
        bCheckTimeStamps = false;
        // Unlike the other flags, this answer goes to the file without a further question. The
        // early return leaves the threshold as it was.
        if (!SetPreferenceEntry(this, kEntryCheckTimeStamps, 0)) WritePreferences(this);
        CheckMenuItem(CM_CHECK_TIMESTAMPS, false);
        return;
    }
    bCheckTimeStamps = true;
    // A plain 1 is enough, because the reader takes any value above zero in this entry as on.
    if (!SetPreferenceEntry(this, kEntryCheckTimeStamps, 1)) WritePreferences(this);
    CheckMenuItem(CM_CHECK_TIMESTAMPS, true);
    float fThreshold = 0.0f;
    // Cancelling keeps the previous threshold and its entry, while the automatic check stays on.
    if (AskFloatInRange(nullptr, fThreshold, float(dTimeStampTolerance), true,
                        "threshold for correction factor", kCaption, 1.0f, float(kMaxTimeStampThreshold))) {
        dTimeStampTolerance = fThreshold;
        // The file holds the excess over 1 in units of 0.00001, so a factor of 1.25 is stored as
        // 25000. The clamp keeps the conversion to int within range.
        const double dEntry = std::floor((dTimeStampTolerance - 1.0) * 100000.0);
        const int nEntry = int(std::clamp(dEntry, -2147483647.0, 2147483647.0));
        if (!SetPreferenceEntry(this, kEntryTimeStampThreshold, nEntry)) WritePreferences(this);
    }
}

void TXLAWindow::CmErrorPropagation() {
    AskFlagPreference(this, "Calculate Error Propagation from Residuals to Sw in Integration Range?",
                      bErrorPropagationToSw, CM_ERROR_PROPAGATION, kEntryErrorPropagation);
}

void TXLAWindow::CmPlaySound() {
    PlayBeerSound();
}

void TXLAWindow::CmSaveIntensityAsPseudoAbsorbance() {
    // In help mode the command only offers help and ends the mode; nothing is saved until it is
    // chosen again.
    if (bHelpMode) {
        OfferOnlineHelp(this);
        bHelpMode = false;
        return;
    }
    SaveIntensityAsPseudoAbsorbance();
}
