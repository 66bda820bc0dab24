// The main window's construction and set-up.
#include "app/txla_window.h"

#include "app/diagnostics.h"
#include "app/disclaimer.h"
#include "display/commands/external_plots.h"
#include "lamm_variants/commands/flo_tool_box.h"
#include "app/lamm_pbox.h"
#include "app/lamm_settings_file.h"
#include "app/model_memory.h"
#include "display/commands/display_plots.h"
#include "display/display_state.h"
#include "equilibrium/transform_display.h"
#include "fitting/model_flags.h"
#include "app/params_box.h"
#include "app/preferences.h"
#include "distributions/commands/prior_commands.h"
#include "app/ui_mode.h"
#include "lamm_variants/commands/buffer_sed_dialog.h"
#include "lamm_variants/commands/densgrad_dialog.h"
#include "lamm_variants/inhomogeneous_solvent.h"
#include "lamm_variants/hetero_association.h"
#include "lamm_variants/single_species_solvers.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/sounds.h"
#include "planning/kiva_dialog.h"
#include "planning/kiva_parameters.h"
#include "resources/resources.h"

namespace {

// Menu, accelerator table, small and large icon, and (planning tool) caption of the build's mode.
void ApplyUserInterfaceMode(TFrameWindow& window)
{
    // A nonzero mode ends here with its own complete set. The caption is replaced only in this
    // branch; otherwise the title given to the constructor stays.
    if (iUserInterfaceMode) {
        window.AssignMenu(MENU_KIVA);
        window.SetAccelerators(ACCEL_939);
        window.SetIconSm(ICON_931);
        window.SetIcon(ICON_930);
        window.SetCaption(kKivaCaption);
        return;
    }
    // iLsgRampMenu takes precedence: with both flags set the window gets MENU_LSGRAMP, and MENU_1
    // appears only when both are zero. The three menus share one accelerator table and one pair of
    // icons.
    window.AssignMenu(iLsgRampMenu ? MENU_LSGRAMP : iMStarMenu ? MENU_MSTAR : MENU_1);
    window.SetAccelerators(ACCEL_303);
    window.SetIconSm(ICON_305);
    window.SetIcon(ICON_304);
}

// The load commands' open block: every kind of scan file, several at once, from the last data folder.
void FillOpenFileBlock(TOpenFileBlock& block)
{
    // Starting from an empty request keeps the call repeatable; the filters appended below would
    // otherwise pile up on a block that is filled again.
    block.request = TFileDialogRequest{};
    block.request.sTitle = "select files";
    block.request.filters = {
        {"All AUC Files (*.IP*;*.RA*;*.RI*;*.R0*;*.FI*;*.xp;*list*.*)", "*.IP*;*.RA*;*.RI*;*.R0*;*.FI*;*.xp;*list*.*"},
        {"Previously Loaded Lists (list*.*)", "list*.*"},
        {"BRIMLET Experiments (*.xp)", "*.xp"},
    };
    // Each cell filter selects by the last character of the file name: nCell = 3 gives the pattern
    // "*.*3", which matches a name ending in .RA3 as well as one ending in .IP3.
    for (int nCell = 1; nCell <= 8; ++nCell) {
        const std::string digit = std::to_string(nCell);
        block.request.filters.push_back({"cell " + digit + " (*.*" + digit + ")", "*.*" + digit});
    }
    block.request.filters.insert(block.request.filters.end(), {
        {"Interference Files (*.IP*)", "*.IP*"},
        {"Absorbance Files (*.RA*)", "*.RA*"},
        {"Intensity Files (*.RI*)", "*.RI*"},
        {"Fluorescence Files (*.FI*)", "*.FI*"},
        {"All Files (*.*)", "*.*"},
    });
    block.request.nFilterIndex = 1;
    block.request.sDefaultExtension.clear(); // none
    block.request.sInitialFolder = szLastDataFolder;
    block.request.bMultiSelect = true;
    block.vSelected.clear();
}

// Check mark of a menu item that follows a preference.
void CheckFrom(TFrameWindow& window, int nCommandId, bool bFlag) { window.CheckMenuItem(nCommandId, bFlag); }
// Check mark set only while the preference is on; otherwise the menu's own state stays.
void CheckWhen(TFrameWindow& window, int nCommandId, bool bFlag)
{
    if (bFlag) window.CheckMenuItem(nCommandId, true);
}

} // namespace

// Prepares state only: check marks and plots wait for SetupWindow. The dialog buffers get their
// starting contents before the preferences are read, because initialising them later would
// overwrite anything read into them.
TXLAWindow::TXLAWindow(TWindow* parent, const std::string& title) : TFrameWindow(parent, title)
{
    InitParamsBoxBuffer(ParamsBoxTransfer);
    ForgetModelValues(); // no model has values of its own yet
    InitPriorParamsTransfer(PriorParamsTransfer);
    ClearLammPBoxBuffer(LammPBoxTransfer);
    InitKivaTransfer(KivaTransfer);
    InitFloToolTransfer(FloToolTransfer);
    InitDensgradTransfer(DensgradTransfer);
    InstallInhomogeneousSolventServices();
    InstallSingleSpeciesSolvers();
    // The captureless lambda converts the window to its base class here, where the complete
    // definition of TXLAWindow is included.
    InstallHeteroAssociationSolver([](TXLAWindow* w) -> TFrameWindow* { return w; });
    InitBufferSedTransfer(BufferSedTransfer);

    bHelpMode = false;
    ApplyUserInterfaceMode(*this);
    LoadDefaultKivaParameters(this);

    bPrinterCreated = false;
    FillOpenFileBlock(ofnFiles);
    FillOpenFileBlock(ofnFiles2);
    bRunning = false;
    bFitting = false;

    // Has to precede the disclaimer branch, whose WritePreferences would otherwise save starting
    // values over the user's stored settings.
    ReadPreferences(this);
    ReadLammEqParameterPreferences(this, &DebugLog);

    // First start: the warranty disclaimer. The window is not shown yet, so the dialog has no owner.
    if (!bDisclaimerAccepted) {
        if (RunDisclaimerDialog(nullptr)) {
            // Set before the write so that the saved preferences carry the acceptance. A refusal
            // saves nothing, and the constructor still runs to its end.
            bDisclaimerAccepted = true;
            WritePreferences(this);
        } else {
            CmExit();  // posts quit: the message loop ends as soon as it starts
        }
    }

    // Discards whatever the settings reader above put into the log, so WriteDebugInfo starts from
    // a fresh one.
    DebugLog = TDebugLog{};
    WriteDebugInfo(this, nullptr);
}

TXLAWindow::~TXLAWindow()
{
    if (bEqTransformActive || bMStarMode) CloseTransformDisplay(); // its plots and buttons go with the window
    // The window owns the printer object; deleting a null pointer does nothing.
    delete pPrinter;
}

// Brings the menu into line with the flags read in the constructor, after the base class has done
// its own set-up, and then draws the plots.
void TXLAWindow::SetupWindow()
{
    TFrameWindow::SetupWindow();

    CheckWhen(*this, CM_SUPPRESS_BASELINE_CORRELATION, bSuppressBaselineCorrelation);
    CheckWhen(*this, CM_INTEGRATION_RANGES_FROM_FILE, bUseIntegrationRangeFile);
    CheckFrom(*this, CM_SOUND, bSoundOn);
    CheckFrom(*this, CM_MULTIPLE_THREADS, bMultiThreading);
    CheckFrom(*this, CM_WIZARD_MESSAGES, bWizardMessages);
    // All three marks are cleared first, then the chain sets at most one. If several flags are on,
    // the earliest test wins: Tikhonov and maximum entropy together mark only the second
    // derivative.
    for (int nId : {CM_REGULARIZATION_SECOND_DERIVATIVE, CM_REGULARIZATION_MAX_ENT, CM_SHOW_BOTH_REGULARIZATIONS})
        CheckMenuItem(nId, false);
    if (bTikhonovRegularization)
        CheckMenuItem(CM_REGULARIZATION_SECOND_DERIVATIVE, true);
    else if (bMaxEntRegularization)
        CheckMenuItem(CM_REGULARIZATION_MAX_ENT, true);
    else if (bShowBothRegularizations)
        CheckMenuItem(CM_SHOW_BOTH_REGULARIZATIONS, true);
    // CheckWhen never removes a mark, so the three algorithm items are cleared before the active
    // one is marked.
    CheckFrom(*this, CM_SIMPLEX_ALGORITHM, false);
    CheckFrom(*this, CM_SIMULATED_ANNEALING, false);
    CheckFrom(*this, CM_MARQUARDT_LEVENBERG, false);
    CheckWhen(*this, CM_SIMPLEX_ALGORITHM, bAlgorithmSimplex);
    CheckWhen(*this, CM_SIMULATED_ANNEALING, bAlgorithmAnnealing);
    CheckWhen(*this, CM_MARQUARDT_LEVENBERG, bAlgorithmMarquardt);
    CheckWhen(*this, CM_ALWAYS_LOAD_G2, bLoadDlsAsG2);
    CheckWhen(*this, CM_CHECK_TIMESTAMPS, bCheckTimeStamps);
    CheckFrom(*this, CM_SCAN_COLOR_TEMPERATURE, bScanColourByTime);
    CheckFrom(*this, CM_ERROR_PROPAGATION, bErrorPropagationToSw);

    ProbeExternalPlotTools(this);

    // Flag and check mark are reset together so they agree, and before the first layout, which
    // therefore runs with the histogram off.
    bShowResidualsHistogram = false;
    CheckMenuItem(CM_SHOW_RESIDUALS_HISTOGRAM, false);

    LayoutAndRenderPlots();

    CountSoundVariants();
    PlayHiSound();

    // Comes last, so files can be dropped on the window only once its menu and plots are set up.
    DragAcceptFiles(true);
}
