/*
 * Runs the two Monte Carlo commands for distributions: one shows confidence bands around the
 * distribution, the other reports on sw between two integration limits. Both collect their answers
 * in dialogs first, and a Cancel in these leaves before anything is computed. They then call the
 * simulation through a replaceable table of entry points, let the user vary the level or the
 * limits without a new run, and finish through the same closing step.
 */
#include "distributions/commands/monte_carlo_commands.h"

#include <cmath>
#include <filesystem>
#include <string>

#include "app/help.h"
#include "display/commands/paint.h"
#include "app/txla_window.h"
#include "data/scan_set.h"
#include "distributions/monte_carlo.h"
#include "fitting/model_flags.h"
#include "numerics/services/services.h"
#include "platform/dialogs.h"
#include "platform/window.h"

namespace {

constexpr const char* kCaption = "Monte Carlo for Distributions";
constexpr const char* kStatisticsOnly =
    "This Monte-Carlo routine will show the statistics only arising from the distribution and regularization.\n";

// Both commands call the simulation through this table, so an exchange by SetMonteCarloEntryPoints
// takes effect at the next call.
TMonteCarloEntryPoints entry = MonteCarloEngine();

bool Applicable() {
    return nScans > 0 && (bModelContinuous || bVanHoldeWeischet);
}

bool AskYesNo(TXLAWindow* pWindow, const char* text, const char* caption) {
    return MessageBox(pWindow, text, caption, TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes;
}

// The offered value is the dialog's proposal; false means that no value was accepted, and the
// callers then stop asking.
bool Ask(TXLAWindow* pWindow, float& value, float offered, const char* prompt) {
    return AskPositiveFloatInWindow(pWindow, value, offered, true, prompt, kCaption) != 0;
}

// The folder that receives the files of the run, with a trailing separator: only the folder of the chosen
// name is used. Then whether every iteration's distribution is written. False on Cancel.
bool AskFilesOfRun(TXLAWindow* pWindow, std::string& folder, bool& writeEach) {
    TFileDialogRequest request;
    request.sTitle = "select directory (keep dummy filename) for Distributions";
    request.sProposedName = "mc.dat";
    std::string path;
    if (!RunSaveFileDialog(pWindow, request, path)) return false;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // Appending an empty name adds the trailing separator, so file names can be attached directly:
    // for "runs/mc.dat" the parent is "runs" and the folder is "runs" plus a separator. A bare
    // "mc.dat" has no parent and gives an empty folder.
    folder = parent.empty() ? std::string() : (parent / "").string();
    // No is a valid answer here and does not cancel the run; it just leaves writeEach false.
    writeEach = AskYesNo(pWindow, "write distribution to file at each iteration?", "SET PREFERENCE");
    return true;
}

// Both commands must come through here once the run has started, because they switch to the wait
// cursor before it. The engine is ended before the repaint, so the window is redrawn in its final
// state.
void Finish(TXLAWindow* pWindow) {
    entry.end(pWindow);
    Repaint(pWindow);
    ShowArrowCursor();
}

} // namespace

TMonteCarloEntryPoints MonteCarloEngine() {
    return {&RunMonteCarloDistributions, &ShowMonteCarloBands, &RunMonteCarloSw, &ReportMonteCarloSw,
            &EndMonteCarlo};
}

// Returns the table that was in force, so that a caller can put it back afterwards.
TMonteCarloEntryPoints SetMonteCarloEntryPoints(const TMonteCarloEntryPoints& entryPoints) {
    const TMonteCarloEntryPoints previous = entry;
    entry = entryPoints;
    return previous;
}

void TXLAWindow::CmMonteCarloDistributions() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (!Applicable()) return;
    if (!AskYesNo(this, std::string(kStatisticsOnly).append(" - continue?").c_str(), kCaption)) return;
    float count = 0, level = 0;
    if (!Ask(this, count, 100, "number of simulations") || !Ask(this, level, 0.68f, "confidence level for display"))
        return;
    std::string folder;
    bool writeEach = false;
    if (!AskFilesOfRun(this, folder, writeEach)) return;

    ShowWaitCursor();
    // The count is rounded down to whole simulations: an entry of 99.9 runs 99.
    entry.run(this, int(std::floor(count)), level, folder.c_str(), writeEach);
    float newLevel = 0;
    // Redraws the bands of the finished run at another level, without simulating again, until the
    // question is cancelled. Each accepted level becomes the next proposal: after 0.68 and then
    // 0.95, the dialog offers 0.95. The engine must not be ended before this loop is over.
    while (Ask(this, newLevel, level, "change confidence level")) {
        level = newLevel;
        entry.showBands(level);
        Repaint(this);
    }
    Finish(this);
}

void TXLAWindow::CmMonteCarloSw() {
    if (OfferHelpInsteadOfCommand(this)) return;
    const std::string message = std::string(kStatisticsOnly) +
                                "It will not optimize at each step non-linear parameters (such as meniscus value) "
                                "but considers them fixed.\n"
                                "If you need to consider their influence on confidence limits on integrated sw, "
                                "too, you can use the Monte-Carlo procedure\n"
                                "to the hybrid discrete/continuous distribution of BRIMLET (slow), or, "
                                "alternatively, do a two-step analysis of determining confidence intervals\n"
                                "of the nonlinear parameter first, and then apply the present Monte-Carlo for "
                                "distributions procedure to the extreme values (faster)." +
                                " - continue?";
    if (!AskYesNo(this, message.c_str(), kCaption)) return;
    if (!Applicable()) return;
    float count = 0, level = 0, sMin = 0, sMax = 0;
    if (!Ask(this, count, 100, "number of simulations") ||
        !Ask(this, level, 0.68f, "confidence level of regularization (P-value, recommended 0.68)") ||
        !Ask(this, sMin, 1, "left integration limit (smin)") || !Ask(this, sMax, 10, "right integration limit (smax)"))
        return;
    std::string folder;
    bool writeEach = false;
    if (!AskFilesOfRun(this, folder, writeEach)) return;

    ShowWaitCursor();
    entry.runSw(this, int(std::floor(count)), level, sMin, sMax, folder.c_str(), writeEach);
    // Evaluates the same run between other limits, at the level chosen at the start. The new
    // values are held apart until both are accepted, so the limits change as a pair: after 1 to
    // 10, entering 2 and 8 reports 2 to 8 and proposes these next. No, or a Cancel at either
    // limit, leads to the closing step.
    while (AskYesNo(this, "other integration limits?", kCaption)) {
        float newMin = 0, newMax = 0;
        if (!Ask(this, newMin, sMin, "left integration limit (smin)") ||
            !Ask(this, newMax, sMax, "right integration limit (smax)"))
            break;
        sMin = newMin;
        sMax = newMax;
        entry.reportSw(this, sMin, sMax, level);
    }
    Finish(this);
}
