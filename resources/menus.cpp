// Menus of the four user-interface modes.
//
// The planning tool's menu is complete. The analysis menus grow with their commands; the equilibrium and
// ls-g*(s) menus are the full-analysis menu without the items listed for them below.
#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "resources/resources.h"

namespace {

// Defines the menus as flat tables in which a popup entry opens a level and an end entry closes
// it, so nesting depends purely on their order. Two tables are written out by hand. The other two
// are computed from the full-analysis table at compile time: entries are first filtered out, then
// one text is replaced, and for one menu a few items are inserted. A command added to the full
// table therefore also shows up in both computed menus unless their lists leave it out, while a
// new entry in its "Model" popup stays out of them until it is listed as kept.
const TMenuItemDef kKivaItems[] = {
    MenuPopup("&File"),
        MenuItem("load rotor speed profile \t^L", CM_LOAD_ROTOR_SPEED_PROFILE),
        MenuItem("load parameter file ", CM_LOAD_PARAMETER_FILE),
        MenuSeparator(),
        MenuItem("save results files", CM_SAVE_RESULTS_FILES),
        MenuItem("save parameter files", CM_SAVE_PARAMETER_FILES),
        MenuSeparator(),
        MenuItem("convert speed file <-> EQU methods file", CM_CONVERT_SPEED_FILE),
    MenuEnd(),
    MenuItem("&Copy", CM_COPY_SCREENSHOT),
    MenuItem("&Parameters", CM_KIVA_PARAMETERS),
    MenuPopup("&Run"),
        MenuItem("&Run speed profile ^R", CM_RUN_SPEED_PROFILE),
        MenuItem("&Run constant speed", CM_RUN_CONSTANT_SPEED),
    MenuEnd(),
    MenuItem("&Optimize", CM_OPTIMIZE_SPEED_PROFILE),
    MenuPopup("Options"),
        MenuItem("Simplex Algorithm", CM_SIMPLEX_ALGORITHM),
        MenuItem("Simulated Annealing", CM_SIMULATED_ANNEALING),
    MenuEnd(),
    MenuPopup("Plot"),
        MenuItem("WEXAL simulated approach to SE scans \t^G", CM_WEXAL_SIMULATED_SCANS),
    MenuEnd(),
    MenuItem("About", CM_ABOUT),
    MenuItem("Exit", CM_EXIT),
};

// The full-analysis menu.
constexpr TMenuItemDef kAnalysisItems[] = {
    MenuPopup("Data"),
        MenuItem("&Load New Files\t^L", CM_LOAD_NEW_FILES),
        MenuItem("Load Raw Multi-Speed Data and Autocorrect", CM_AUTO_LOAD_MULTI_SPEED_DATA),
        MenuItem("Add More Files\t^A", CM_ADD_MORE_FILES),
        MenuItem("load sedimentation equilibrium data", CM_LOAD_EQUILIBRIUM_DATA),
        MenuItem("load DLS Data", CM_LOAD_DLS_DATA),
        MenuItem("&Edit Data Files", CM_EDIT_DATA_FILES),
        MenuItem("&Set Initial Data", CM_SET_INITIAL_DATA),
        MenuSeparator(),
        MenuItem("Update Saved Fit Parameters", CM_UPDATE_SAVED_FIT_PARAMETERS),
        MenuItem("&Save Fit Data\t^S", CM_SAVE_FIT_DATA),
        MenuItem("Save Raw Data Set", CM_SAVE_RAW_DATA_SET),
        MenuItem("Save 6-channel Raw Data in 3 Subsets", CM_SAVE_SIX_CHANNEL_SUBSETS),
        MenuItem("Save &Intensity Data as Absorbance Data", CM_SAVE_INTENSITY_AS_ABSORBANCE),
        MenuItem("save Noise in file", CM_SAVE_NOISE),
        MenuItem("subtract Noise from Eq Data", CM_SUBTRACT_NOISE_FROM_EQ_DATA),
        MenuItem("transform equilibrium data and calculate M*", CM_TRANSFORM_MSTAR),
        MenuSeparator(),
        MenuItem("Restore Time and w^2t Entries", CM_RESTORE_TIME_AND_W2T),
        MenuItem("Sort Eq Data to Disk", CM_SORT_EQ_DATA_TO_DISK),
        MenuItem("Export Data to BRIMLET", CM_EXPORT_TO_BRIMLET),
        MenuPopup("Equilibrium Tools"),
            MenuItem("Test Approach to Equilibrium", CM_TEST_EQUILIBRIUM_APPROACH),
            MenuItem("Realtime Update of Files", CM_REALTIME_UPDATE),
            MenuItem("Stop Realtime Update", CM_STOP_REALTIME_UPDATE),
            MenuSeparator(),
            MenuItem("Copy Ln(c) Data", CM_COPY_LN_C_DATA),
            MenuItem("Copy M* Data", CM_COPY_M_STAR_DATA),
            MenuItem("Copy Mavg Data", CM_COPY_MAVG_DATA),
        MenuEnd(),
        MenuSeparator(),
        MenuPopup("Raw Data Tools"),
            MenuItem("Average Scans", CM_AVERAGE_SCANS),
            MenuItem("Shift Scans to Undo Rotor Stretch", CM_UNDO_ROTOR_STRETCH),
            MenuItem("Create speedsteps.txt File From Loaded Scans", CM_CREATE_SPEED_STEPS_FILE),
            MenuItem("Correct erroneous IF radial calibration", CM_CORRECT_IF_RADIAL_CALIBRATION),
            MenuItem("Add Constant Time and w^2t to data", CM_ADD_TIME_AND_W2T),
            MenuItem("Invert Raw Data", CM_INVERT_RAW_DATA),
            MenuItem("Exclude Region from Raw Data", CM_EXCLUDE_REGION),
            MenuItem("Eliminate Jitter", CM_ELIMINATE_JITTER),
            MenuItem("Set n Columns", CM_SET_N_COLUMNS),
            MenuItem("Subtract Blank Scan", CM_SUBTRACT_BLANK_SCAN),
            MenuItem("Subtract Constant Value from Scan", CM_SUBTRACT_CONSTANT),
            MenuItem("Add or Subtract Simulated Sedimentation Data", CM_ADD_SIMULATED_DATA),
            MenuItem("Mirror Image of Raw Data", CM_MIRROR_RAW_DATA),
            MenuItem("Add Noise to Data or Multiply Signals", CM_ADD_NOISE_OR_MULTIPLY),
            MenuItem("Remove Integral Fringe Jumps (within one scan)", CM_REMOVE_FRINGE_JUMPS),
        MenuEnd(),
        MenuPopup("DLS Tools"),
            MenuItem("save mean DLS Data in tolvex format", CM_SAVE_MEAN_DLS_DATA),
            MenuPopup("Convert DLS Data To TOLVEX format"),
                MenuItem("Dynamics 7", CM_CONVERT_DLS_DYNAMICS),
                MenuItem("Protein Solutions 99, version 6.2.05", CM_CONVERT_DLS_PS99_V6),
                MenuItem("Protein Solutions 99, version 5.26.38", CM_CONVERT_DLS_PS99_V526),
                MenuItem("Protein Solutions 99, version 5.20.05", CM_CONVERT_DLS_PS99_V5),
                MenuItem("Protein Solutions version 4", CM_CONVERT_DLS_PS_V4),
                MenuItem("ALV", CM_CONVERT_DLS_ALV),
                MenuItem("BIC 9kdlsw32.exe ver. 3.19", CM_CONVERT_DLS_BIC),
                MenuItem("old DOS BIC", CM_CONVERT_DLS_BIC_DOS),
                MenuItem("PhotoCor", CM_CONVERT_DLS_PHOTOCOR),
                MenuItem("2 column ASCII data", CM_CONVERT_DLS_TWO_COLUMN),
                MenuItem("2 column ASCII g(2)-1 ", CM_CONVERT_DLS_TWO_COLUMN_G2),
            MenuEnd(),
        MenuEnd(),
    MenuEnd(),
    MenuPopup("Display"),
        MenuItem("Update", CM_UPDATE),
        MenuItem("Set Range", CM_SET_RANGE),
        MenuItem("Full Range", CM_FULL_RANGE),
        MenuItem("Data Range \t^D", CM_DATA_RANGE),
        MenuItem("Show Residuals", CM_SHOW_RESIDUALS, kMenuChecked),
        MenuItem("Show Data", CM_SHOW_DATA, kMenuChecked),
        MenuItem("Data Mark Size", CM_DATA_MARK_SIZE),
        MenuSeparator(),
        MenuItem("Show Residuals Bitmap", CM_SHOW_RESIDUALS_BITMAP, kMenuChecked),
        MenuPopup("Bitmaps + Colors"),
            MenuItem("black and white", CM_BITMAP_BLACK_WHITE, kMenuChecked),
            MenuItem("continuous shading", CM_BITMAP_CONTINUOUS_SHADING, kMenuChecked),
        MenuEnd(),
        MenuItem("Show Residuals Histogram", CM_SHOW_RESIDUALS_HISTOGRAM),
        MenuItem("Show Temperature Plot", CM_SHOW_TEMPERATURE_PLOT),
        MenuItem("Show Rotor Speed Plot", CM_SHOW_ROTOR_SPEED_PLOT),
        MenuItem("Show Last Fit Info Again \t^o", CM_SHOW_LAST_FIT_INFO),
        MenuItem("Show Peak Mw in c(s) \t^M", CM_SHOW_PEAK_MW),
        MenuSeparator(),
        MenuItem("Subtract Calculated TI Noise From Raw Data", CM_SUBTRACT_TI_NOISE),
        MenuItem("Subtract Calculated RI Noise From Raw Data", CM_SUBTRACT_RI_NOISE),
        MenuItem("Subtract All Systematic Noise From Raw Data \t^N", CM_SUBTRACT_ALL_NOISE),
        MenuItem("Restore Original TI Noise to Data", CM_RESTORE_TI_NOISE),
        MenuSeparator(),
        MenuItem("Set fit limits for meniscus & bottom", CM_SET_MENISCUS_BOTTOM_LIMITS),
    MenuEnd(),
    MenuItem("&Parameters", CM_PARAMETERS),
    MenuItem("&Run", CM_RUN),
    MenuItem("&Fit", CM_FIT),
    MenuItem("Serialize Fit by Cell or dir#", CM_SERIALIZE_FIT_BY_CELL),
    MenuItem("Serialize Fit by list.* File", CM_SERIALIZE_FIT_BY_LIST),
    MenuItem("Serialize Fit With WEXAL Monitoring", CM_SERIALIZE_FIT_WITH_WEXAL_MONITORING),
    MenuPopup("Model"),
        MenuItem("Non-Interacting Discrete Species", CM_DISCRETE_SPECIES, kMenuChecked),
        MenuItem("linear Lamm Equation", CM_LINEAR_LAMM_EQUATION),
        MenuItem("external loading cell", CM_EXTERNAL_LOADING_CELL),
        MenuItem("Electrophoresis: Lamm equation for discrete species", CM_ELECTROPHORESIS_LAMM),
        MenuItem("Analytical Zone Centrifugation indep. species", CM_ZONE_CENTRIFUGATION_SPECIES),
        MenuPopup("Nonideal Sedimentation"),
            MenuItem("Single Species", CM_NONIDEAL_SINGLE_SPECIES),
            MenuItem("Multiple Species", CM_NONIDEAL_MULTIPLE_SPECIES),
        MenuEnd(),
        MenuItem("Continuous c(M) Distribution", CM_CONTINUOUS_CM),
        MenuItem("Continuous c(s) Distribution", CM_CONTINUOUS_CS),
        MenuItem("c(M) with invariant D ", CM_CM_INVARIANT_D),
        MenuItem("c(M) with prior knowledge vbar(M)", CM_CM_PRIOR_VBAR),
        MenuItem("f(M) vs M (with scaling law)", CM_FM_SCALING_LAW),
        MenuItem("Nonideal c(s)", CM_NONIDEAL_CS),
        MenuItem("Continuous c(s) with M(s) table", CM_CS_WITH_MS_TABLE),
        MenuItem("Continuous c(s) with 1 discrete component", CM_CS_ONE_DISCRETE),
        MenuItem("Continuous c(s) Conformational Change Model", CM_CS_CONFORMATIONAL_CHANGE),
        MenuItem("Continuous c(s) with bimodal f/f0", CM_CS_BIMODAL_FF0),
        MenuItem("Continuous c(s) with bimodal f/f0 and 1 discrete component", CM_CS_BIMODAL_FF0_ONE_DISCRETE),
        MenuItem("Continuous c(s) with fix f/f0 and floating vbar", CM_CS_FIXED_FF0_FLOATING_VBAR),
        MenuItem("Continuous c(s) with general scaling law", CM_CS_SCALING_LAW),
        MenuItem("Continuous c(s) for wormlike chain", CM_CS_WORMLIKE_CHAIN),
        MenuItem("Continuous c(s) with invariant D", CM_CS_INVARIANT_D),
        MenuItem("Continuous c(s,ff0)", CM_CS_FF0),
        MenuItem("Continuous c(s,ff0) with 1 discrete component", CM_CS_FF0_ONE_DISCRETE),
        MenuItem("Analytical Zone Centrifugation c(s)", CM_ZONE_CENTRIFUGATION_CS),
        MenuItem("Electrophoresis: c(v) distribution with constant D", CM_ELECTROPHORESIS_CV),
        MenuItem("ls-g*(s)", CM_LS_GS),
        MenuItem("ls-g*(s) with 1 discrete Lamm Eq. component", CM_LS_GS_ONE_DISCRETE),
        MenuItem("hybrid c(s)/ls-g*(s)", CM_HYBRID_CS_LS_GS),
        MenuItem("Analytical Zone Centrifugation ls-g*(s)", CM_ZONE_CENTRIFUGATION_LS_GS),
        MenuItem("Electrophoresis: ls-g*(v)", CM_ELECTROPHORESIS_LS_GV),
        MenuItem("discrete Stokes Radii", CM_DISCRETE_STOKES_RADII),
        MenuItem("cumulant analysis", CM_CUMULANTS),
        MenuItem("DLS: Continuous I(Rh)-Distribution", CM_DLS_I_RH),
        MenuItem("DLS: Continuous I(D)-Distribution", CM_DLS_I_D),
        MenuItem("Continuous I(Rh,t)-Time-Course", CM_DLS_I_RH_TIME_COURSE),
        MenuItem("van Holde - Weischet transform", CM_VAN_HOLDE_WEISCHET),
        MenuItem("extrapolate area fractions of ls-g*(s) vs 1/sqrt(time)", CM_EXTRAPOLATE_AREA_FRACTIONS),
    MenuEnd(),
    MenuPopup("Generate"),
        MenuItem("Single", CM_GENERATE_SINGLE),
        MenuItem("Series", CM_GENERATE_SERIES),
        MenuItem("transform g(s*) (as ASCII) to direct boundary model", CM_GS_TO_DIRECT_BOUNDARY),
    MenuEnd(),
    MenuPopup("Plot"),
        MenuItem("WEXAL data-fit-residuals plot", CM_WEXAL_DATA_FIT_RESIDUALS_PLOT),
        MenuItem("WEXAL c(s) plot", CM_WEXAL_DISTRIBUTION_PLOT),
        MenuSeparator(),
        MenuItem("Plot Data as 3d", CM_PLOT_DATA_3D),
        MenuItem("Make Sedimentation Movie", CM_MAKE_SEDIMENTATION_MOVIE),
        MenuSeparator(),
        MenuItem("MATLAB Plot Data + Fit + Res", CM_MATLAB_PLOT_DATA_FIT_RES),
        MenuItem("MATLAB Plot Data + Fit + Res + Distribution", CM_MATLAB_PLOT_DATA_FIT_RES_DISTRIBUTION),
        MenuItem("MATLAB Plot Size-and-Shape Distribution", CM_MATLAB_PLOT_SIZE_SHAPE_DISTRIBUTION),
        MenuSeparator(),
        MenuItem("Plot Triangulated Structure from BEST", CM_PLOT_TRIANGULATED_STRUCTURE),
    MenuEnd(),
    MenuPopup("Copy"),
        MenuItem("Copy &Fit Parameters", CM_COPY_FIT_PARAMETERS),
        MenuItem("Copy &Data Plot", CM_COPY_DATA_PLOT),
        MenuItem("Copy &Residuals Plot", CM_COPY_RESIDUALS_PLOT),
        MenuItem("Copy Residuals Histogram", CM_COPY_RESIDUALS_HISTOGRAM),
        MenuItem("Copy &Residuals Bitmap", CM_COPY_RESIDUALS_BITMAP),
        MenuItem("Copy Distribution Plot", CM_COPY_DISTRIBUTION_PLOT),
        MenuSeparator(),
        MenuItem("Copy &Data Table", CM_COPY_DATA_TABLE),
        MenuItem("Copy &Fit Data Table", CM_COPY_FIT_DATA_TABLE),
        MenuItem("Copy &Residuals Table", CM_COPY_RESIDUALS_TABLE),
        MenuItem("Copy &RI Noise Table", CM_COPY_RI_NOISE_TABLE),
        MenuItem("Copy &TI Noise Table", CM_COPY_TI_NOISE_TABLE),
        MenuItem("Copy Distribution", CM_COPY_DISTRIBUTION),
        MenuItem("Copy Prior Knowledge Table", CM_COPY_PRIOR_KNOWLEDGE_TABLE),
        MenuSeparator(),
        MenuItem("Copy Screenshot \t^C", CM_COPY_SCREENSHOT),
    MenuEnd(),
    MenuPopup("Options"),
        MenuPopup("Fitting Options"),
            MenuItem("Simplex Algorithm", CM_SIMPLEX_ALGORITHM),
            MenuItem("Simulated Annealing", CM_SIMULATED_ANNEALING),
            MenuItem("Marquardt Levenberg", CM_MARQUARDT_LEVENBERG),
            MenuItem("Change Fit Updating Preferences", CM_FIT_UPDATING_PREFERENCES),
            MenuSeparator(),
            MenuItem("Lamm Equation Parameters", CM_LAMM_EQUATION_PARAMETERS),
            MenuItem("Corrections for &Buffer Sedimentation", CM_BUFFER_SEDIMENTATION),
        MenuEnd(),
        MenuPopup("Preferences"),
            MenuItem("Sound", CM_SOUND),
            MenuItem("scan color temperature from time", CM_SCAN_COLOR_TEMPERATURE),
            MenuItem("compute with multiple threads", CM_MULTIPLE_THREADS),
            MenuItem("suppress baseline correlation in Max Ent", CM_SUPPRESS_BASELINE_CORRELATION),
            MenuItem("always load intensity autocorrelation g(2)-1", CM_ALWAYS_LOAD_G2),
            MenuItem("toggle intensity <-> field autocorrelation fct", CM_TOGGLE_AUTOCORRELATION),
            MenuItem("check recorded elapsed time against file timestamp", CM_CHECK_TIMESTAMPS),
            MenuItem("Error Propagation of Residuals to sw", CM_ERROR_PROPAGATION),
            MenuItem("Save Intensity as 2 Pseudo Absorbance data sets", CM_SAVE_INTENSITY_AS_PSEUDO_ABSORBANCE),
        MenuEnd(),
        MenuPopup("Size-Distribution Options"),
            MenuItem("Regularization by 2nd derivative", CM_REGULARIZATION_SECOND_DERIVATIVE),
            MenuItem("Regularization by Max Ent", CM_REGULARIZATION_MAX_ENT),
            MenuItem("Show both regularizations", CM_SHOW_BOTH_REGULARIZATIONS),
            MenuSeparator(),
            MenuItem("transform s-distribution to s20w-distribution", CM_TRANSFORM_TO_S20W_DISTRIBUTION),
            MenuItem("transform s-distribution to r-distribution", CM_TRANSFORM_TO_R_DISTRIBUTION),
            MenuItem("Save Continuous Distribution", CM_SAVE_CONTINUOUS_DISTRIBUTION),
            MenuSeparator(),
            MenuItem("Use Prior Probabilities\t^W", CM_USE_PRIOR_PROBABILITIES),
            MenuItem("Prior Knowledge of Discrete Species \t^X", CM_PRIOR_KNOWLEDGE_DISCRETE_SPECIES),
            MenuSeparator(),
            MenuItem("integrate distribution \t^I", CM_INTEGRATE_DISTRIBUTION),
            MenuItem("use c(s) integration ranges from file", CM_INTEGRATION_RANGES_FROM_FILE),
            MenuItem("Rescale Distribution Plot", CM_RESCALE_DISTRIBUTION_PLOT),
            MenuItem("Fullscale Distribution Plot", CM_FULLSCALE_DISTRIBUTION_PLOT),
            MenuItem("transfrom differential to integral distribution", CM_INTEGRAL_DISTRIBUTION),
            MenuItem("transform c(s) to c(M)", CM_TRANSFORM_CS_TO_CM),
        MenuEnd(),
        MenuPopup("Loading Options"),
            MenuItem("set radial resolution", CM_SET_RADIAL_RESOLUTION),
            MenuItem("Change Cell (Same Selection)", CM_CHANGE_CELL),
            MenuItem("Exclude Worst Scan", CM_EXCLUDE_WORST_SCAN),
            MenuItem("Flag Too Strong Gradients", CM_FLAG_TOO_STRONG_GRADIENTS),
            MenuItem("Don't Load Spikes", CM_DONT_LOAD_SPIKES, kMenuChecked),
            MenuItem("Set &Polynom Order for Initial Data", CM_SET_POLYNOM_ORDER),
            MenuItem("Eliminate Interference Offset", CM_ELIMINATE_INTERFERENCE_OFFSET),
        MenuEnd(),
        MenuPopup("Fluorescence Tools"),
            MenuItem("Signal Radial Convolution", CM_SIGNAL_RADIAL_CONVOLUTION_MENU),
            MenuItem("Excitation Shadow at Bottom", CM_EXCITATION_SHADOW_MENU),
            MenuItem("Signal Magnification Radial Gradient", CM_RADIAL_MAGNIFICATION_GRADIENT_MENU),
            MenuItem("Signal Magnification Drift With Time", CM_SIGNAL_TIME_DRIFT_MENU),
            MenuItem("Nonlinear Detection", CM_NONLINEAR_DETECTION_MENU),
            MenuItem("Sort Fluorescence Data To Disk", CM_SORT_FLUORESCENCE_DATA),
        MenuEnd(),
        MenuItem("Old Filename Convention", CM_OLD_FILENAME_CONVENTION),
        MenuPopup("Special"),
            MenuItem("Set &v*rho", CM_SET_V_RHO),
            MenuItem("&Sedimentation Time Offset", CM_SEDIMENTATION_TIME_OFFSET),
            MenuItem("&Fit t0 of sedimentation", CM_FIT_T0),
            MenuItem("Fit &Time Dependent s,M (e.g. in Archibald analysis)", CM_FIT_TIME_DEPENDENT_SM),
        MenuEnd(),
        MenuItem("Fit &M and s", CM_FIT_M_AND_S, kMenuChecked),
        MenuItem("Inhomogeneous Solvent\talt-I", CM_INHOMOGENEOUS_SOLVENT),
        MenuSeparator(),
        MenuItem("Convert speedsteps.txt And speedssteps.EQU", CM_CONVERT_SPEED_FILE),
    MenuEnd(),
    MenuPopup("Calculator"),
        MenuItem("calculate shapes from frictional ratio", CM_CALC_SHAPES_FROM_FRICTIONAL_RATIO),
        MenuItem("calculate hydrodynamic friction force", CM_CALC_FRICTION_FORCE),
        MenuItem("calculate axial and frictional coefficient ratios", CM_CALC_AXIAL_RATIOS),
        MenuItem("calculate ratio diffusional spread / differential sedimentation", CM_CALC_SPREAD_RATIO),
        MenuItem("calculate radial dilution", CM_CALC_RADIAL_DILUTION),
        MenuItem("calculate pressure", CM_CALC_PRESSURE),
        MenuItem("calculate s(M) for spherical particle", CM_CALC_S_OF_M_SPHERE),
        MenuItem("calculate s(Rh) for spherical particle", CM_CALC_S_OF_RH_SPHERE),
        MenuItem("calculate Rh(s) for spherical particle", CM_CALC_RH_OF_S_SPHERE),
        MenuItem("calculate M(s) for spherical or asymmetric particle", CM_CALC_M_OF_S),
        MenuItem("calculate s(20,w) from s(xp)", CM_CALC_S20W),
        MenuItem("calculate variance ratio (F-statistics)", CM_CALC_VARIANCE_RATIO),
        MenuItem("calculate vbar, dndc, and extinction280 from protein sequence", CM_CALC_FROM_PROTEIN_SEQUENCE),
        MenuItem("calculate weight-average s by second moment integration", CM_CALC_SW_SECOND_MOMENT),
        MenuItem("calculate weight-average s by differential second moment integration",
                 CM_CALC_SW_DIFFERENTIAL_SECOND_MOMENT),
        MenuItem("extract s-value from BEST/BEMINE output (bead-model programs by their author)",
                 CM_EXTRACT_S_FROM_BEAD_MODEL),
        MenuItem("start HydroPro (hydrodynamics program by its author)", CM_START_HYDROPRO),
        MenuItem("simulate non-interacting species with Faxen approximation", CM_FAXEN_SIMULATION),
        MenuSeparator(),
        MenuItem("Minimize Time to Equilibrium", CM_MINIMIZE_TIME_TO_EQUILIBRIUM),
        MenuItem("Estimate Equilibrium Rotor Speeds", CM_ESTIMATE_EQ_ROTOR_SPEEDS),
    MenuEnd(),
    MenuPopup("Statistics"),
        MenuItem("calculate variance ratio (F-statistics)", CM_CALC_VARIANCE_RATIO),
        MenuItem("Monte-Carlo for Distributions", CM_MONTE_CARLO_DISTRIBUTIONS),
        MenuItem("Monte-Carlo for integrated weight-average s values", CM_MONTE_CARLO_SW),
    MenuEnd(),
    MenuPopup("Help"),
        MenuItem("&How to Get Help", CM_HOW_TO_GET_HELP),
        MenuItem("Keyboard Shortcuts", CM_KEYBOARD_SHORTCUTS),
        MenuItem("Diagnostics Output to Files", CM_DIAGNOSTICS_OUTPUT),
        MenuSeparator(),
        MenuItem("Info and Wizard Messages", CM_WIZARD_MESSAGES),
    MenuEnd(),
    MenuItem("About", CM_ABOUT),
    MenuItem("Exit", CM_EXIT),
};

// A menu table with some command items left out, and of the "Model" popup only the items kept; a separator
// left at the end of its popup, and a popup left empty, go too.
template <std::size_t N>
struct TReducedMenu {
    // Capacity is that of the source table, since the final count is known only after filtering.
    // The braces value-initialize the unused slots too, which a constexpr object of this type
    // needs: it may not contain indeterminate values.
    std::array<TMenuItemDef, N> items{};
    // Number of valid entries, packed at the front of items, and also the index where the next one
    // goes. It stays at or below N; slots from nCount on are not part of the menu.
    std::size_t nCount = 0;
    // The span points into this object and copies nothing, so it is valid only while the object
    // lives. Call it on a named object with static storage, as the menu definitions at the end do,
    // and not on the temporary returned by one of the functions below.
    constexpr std::span<const TMenuItemDef> Items() const { return {items.data(), nCount}; }
};

// Copies the source in order and skips what is not wanted, in a single pass. The two lists work in
// opposite ways: leftOut names commands to drop anywhere in the menu, while keptModelItems names
// the ones to keep inside "Model". An id in both lists is dropped. Ids that do not occur in the
// source are ignored without an error. The source must have balanced popup and end entries,
// because the depth counting relies on it.
template <std::size_t N>
constexpr TReducedMenu<N> MenuWithout(const TMenuItemDef (&source)[N], std::initializer_list<int> leftOut,
                                      std::initializer_list<int> keptModelItems)
{
    // Starts with a count of zero and is used like a stack: entries are pushed at the back, and
    // closing a popup may pop some of them again.
    TReducedMenu<N> menu;
    // Number of popups open at the current entry, 0 at the top level. It follows the source, not
    // the result, so it counts popups that are later removed as well.
    int nDepth = 0;
    // Zero can serve as "not inside" because a popup entry raises nDepth before the depth is
    // stored, so a stored depth is at least 1.
    int nModelDepth = 0; // depth of the "Model" popup while inside it, else 0
    // The order of the checks matters: a popup entry updates the depths first, then unwanted
    // commands are skipped, then an end entry tidies up its popup, and what is left gets appended.
    for (const TMenuItemDef& item : source) {
        // A popup entry is appended before it is known whether any of its items survive. If none
        // do, its end entry takes it back out.
        if (item.kind == TMenuItemKind::Popup) {
            // Counted before the name test, so that the depth stored for "Model" includes that
            // popup itself and matches the depth seen at its end entry.
            ++nDepth;
            // The popup is recognized by its exact text. If "Model" is renamed in the source
            // table, this test has to follow, or else keptModelItems has no effect and the whole
            // popup stays in the menu. The check for 0 keeps a nested popup of the same name from
            // overwriting the stored depth.
            if (nModelDepth == 0 && std::string_view(item.pszText) == "Model") nModelDepth = nDepth;
        }
        // Only command items are filtered here; separators and popup entries pass through and are
        // dealt with at the end entry. The test goes by id, so an id used twice, such as
        // CM_CALC_VARIANCE_RATIO in "Calculator" and "Statistics", would vanish from both places.
        // The nModelDepth test also covers popups nested in "Model": the two items of "Nonideal
        // Sedimentation" must be listed as kept to survive.
        if (item.kind == TMenuItemKind::Item &&
            (std::find(leftOut.begin(), leftOut.end(), item.nCommandId) != leftOut.end() ||
             (nModelDepth > 0 &&
              std::find(keptModelItems.begin(), keptModelItems.end(), item.nCommandId) == keptModelItems.end())))
            continue;
        // Tidying happens just at the end of a popup. Separators at its end are removed in a loop
        // because several can pile up: the ls-g*(s) menu drops everything in "Plot" after the two
        // WEXAL items, which leaves three separators in a row. Separators that become neighbours
        // in the middle of a popup, or that trail at the top level, are kept, so choose the lists
        // with that in mind.
        if (item.kind == TMenuItemKind::End) {
            // Compared before the decrement, while nDepth still counts the popup being closed.
            // "Model" sits at depth 1 and "Nonideal Sedimentation" inside it at depth 2, so the
            // inner end compares 2 with 1 and filtering goes on. With the decrement first, the
            // inner end would compare 1 with 1, and the rest of "Model" would slip through
            // unfiltered.
            if (nDepth == nModelDepth) nModelDepth = 0;
            // Done ahead of the continue below, so the depth is also right after a popup that is
            // dropped. The loop that follows cannot run past the start of this popup, because it
            // stops at the first entry that is not a separator.
            --nDepth;
            while (menu.nCount > 0 && menu.items[menu.nCount - 1].kind == TMenuItemKind::Separator) --menu.nCount;
            // If the last entry is now a popup entry, it is the one being closed and nothing in it
            // survived. An inner popup cannot be mistaken for it: a surviving one has left its end
            // entry here, and an empty one has already been removed.
            if (menu.nCount > 0 && menu.items[menu.nCount - 1].kind == TMenuItemKind::Popup) {
                // Takes the opening entry back. An example is "Nonideal Sedimentation" in both
                // computed menus: its two items are not kept, so its popup entry is last when its
                // end entry arrives.
                --menu.nCount;
                // Skips the end entry as well. Appending it without its opening entry would
                // unbalance the table and close the enclosing popup too early. An outer popup that
                // has become empty through this is removed in turn at its own end entry.
                continue;
            }
        }
        // Reached by kept commands, popup entries, separators and the end entries of popups that
        // are not empty. Each source entry is appended at most once, so the index stays below N
        // without a check.
        menu.items[menu.nCount++] = item;
    }
    // The array keeps its full size N whatever was dropped, so users must go through nCount or
    // Items() and not through the array's own size.
    return menu;
}

// The same menu with the text of one command item replaced.
template <std::size_t N>
constexpr TReducedMenu<N> WithItemText(TReducedMenu<N> menu, int nCommandId, const char* pszText) {
    // The menu is a by-value parameter, so the caller's object stays unchanged. There is no early
    // exit: if the id occurs more than once, each occurrence gets the new text. An id that is not
    // in the menu, for instance because it was filtered out before, changes nothing and raises no
    // error. The pointer is stored, not the characters, so the text must outlive the menu, as
    // string literals do.
    for (std::size_t i = 0; i < menu.nCount; ++i)
        if (menu.items[i].kind == TMenuItemKind::Item && menu.items[i].nCommandId == nCommandId)
            menu.items[i].pszText = pszText;
    // Count, order and capacity are the same as before, so the result can be passed on to another
    // of these functions.
    return menu;
}

// The same menu with items inserted after the command item nAfter.
template <std::size_t N, std::size_t M>
constexpr TReducedMenu<N + M> WithItemsAfter(TReducedMenu<N> menu, int nAfter, const TMenuItemDef (&added)[M]) {
    // A larger type is needed because the input may be full: N entries plus one insertion of M
    // always fit. If nAfter occurred more than once, the items would be inserted at each place and
    // could exceed that room; in a constexpr initializer, writing past the array fails to compile.
    TReducedMenu<N + M> result;
    // Runs to nCount and not to N, so the unused slots of the input do not end up as entries in
    // the middle of the result.
    for (std::size_t i = 0; i < menu.nCount; ++i) {
        // Copied before the comparison, which puts the new items behind the matching entry and
        // ahead of whatever followed it.
        result.items[result.nCount++] = menu.items[i];
        // The kind test limits matches to command items, so a popup or separator cannot trigger
        // the insertion through its id field. The added entries are taken over unchecked: a popup
        // among them must bring its own end entry, and separators are not tidied here.
        if (menu.items[i].kind == TMenuItemKind::Item && menu.items[i].nCommandId == nAfter)
            for (const TMenuItemDef& item : added) result.items[result.nCount++] = item;
    }
    // If nAfter was not found, the result holds the same entries as the input and the added items
    // are missing, with no error. Check this when the anchor command is removed or filtered out.
    return result;
}

// The equilibrium menu keeps its copy commands of the transform display in its "Copy" menu.
constexpr TMenuItemDef kMStarCopyItems[] = {
    MenuSeparator(),
    MenuItem("Copy Ln(c) Data", CM_COPY_LN_C_DATA),
    MenuItem("Copy M* Data", CM_COPY_M_STAR_DATA),
    MenuItem("Copy Mwavg Data", CM_COPY_MAVG_DATA),
};
// Filtering has to come first here, since the inserted copy commands use the same ids that are
// left out of "Equilibrium Tools"; filtering afterwards would remove them again. Dropping them
// there also leaves a trailing separator, which is trimmed. In "Copy" the new group goes behind
// "Copy Prior Knowledge Table" with its own separator in front, and the separator already in the
// table divides it from "Copy Screenshot". The anchor command and CM_TRANSFORM_MSTAR must
// therefore stay off the left-out list.
constexpr auto kMStarItems = WithItemsAfter(
    WithItemText(MenuWithout(kAnalysisItems,
                             {CM_FIT_UPDATING_PREFERENCES, CM_CONVERT_SPEED_FILE, CM_RESTORE_TIME_AND_W2T,
                              CM_CHANGE_CELL, CM_SET_POLYNOM_ORDER, CM_FIT_T0, CM_SEDIMENTATION_TIME_OFFSET,
                              CM_COPY_LN_C_DATA, CM_COPY_M_STAR_DATA, CM_COPY_MAVG_DATA},
                             {CM_DISCRETE_SPECIES, CM_CONTINUOUS_CM}),
                 CM_TRANSFORM_MSTAR, "MSTAR"),
    CM_COPY_PRIOR_KNOWLEDGE_TABLE, kMStarCopyItems);
// Some popups shrink to one item and remain, since only empty ones are removed: "Loading Options"
// keeps "Change Cell (Same Selection)" and "Special" keeps the time-dependent s,M fit. In
// "Options", leaving out CM_CONVERT_SPEED_FILE exposes the separator before it, which is trimmed
// too. The relabelled command is one of the two that survive in "Plot"; if it were left out, the
// new text would be lost without notice.
constexpr auto kLsgRampItems = WithItemText(
    MenuWithout(kAnalysisItems,
                {CM_SIMULATED_ANNEALING, CM_FIT_UPDATING_PREFERENCES, CM_CONVERT_SPEED_FILE,
                 CM_RESTORE_TIME_AND_W2T, CM_FIT_M_AND_S, CM_SET_V_RHO, CM_SET_RADIAL_RESOLUTION,
                 CM_EXCLUDE_WORST_SCAN, CM_FLAG_TOO_STRONG_GRADIENTS, CM_DONT_LOAD_SPIKES, CM_SET_POLYNOM_ORDER,
                 CM_ELIMINATE_INTERFERENCE_OFFSET, CM_FIT_T0, CM_SEDIMENTATION_TIME_OFFSET,
                 // of the Plot popup only the two WEXAL plots
                 CM_PLOT_DATA_3D, CM_MAKE_SEDIMENTATION_MOVIE, CM_MATLAB_PLOT_DATA_FIT_RES,
                 CM_MATLAB_PLOT_DATA_FIT_RES_DISTRIBUTION, CM_MATLAB_PLOT_SIZE_SHAPE_DISTRIBUTION,
                 CM_PLOT_TRIANGULATED_STRUCTURE},
                {CM_LS_GS, CM_LS_GS_ONE_DISCRETE, CM_HYBRID_CS_LS_GS}),
    CM_WEXAL_DISTRIBUTION_PLOT, "WEXAL distribution plot");

} // namespace

// This table is passed as written and shares no entries with the analysis table. Commands found in
// both, such as CM_SIMPLEX_ALGORITHM, have to be edited in each.
const TMenuDef MENU_KIVA{"MENU_KIVA", kKivaItems};
// The full table is used unfiltered, so it has to be well formed as written: nothing trims its
// separators or removes empty popups.
const TMenuDef MENU_1{"MENU_1", kAnalysisItems};
// Passes Items() and not the array, which would bring in the unused slots at its end. The span
// stays valid because kMStarItems has static storage, and as a constexpr object it is initialized
// before any dynamic initialization runs.
const TMenuDef MENU_MSTAR{"MENU_MSTAR", kMStarItems.Items()};
// The same holds for kLsgRampItems: it must remain a namespace-scope object, because the span
// refers to its array.
const TMenuDef MENU_LSGRAMP{"MENU_LSGRAMP", kLsgRampItems.Items()};
