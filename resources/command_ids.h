// Command ids of the menus and accelerator tables, named after their handlers.
// The numbers are the program's command numbers; menus, accelerators and the response table use them.
#pragma once

// Planning tool (MENU_KIVA).
constexpr int CM_CONVERT_SPEED_FILE = 928;
constexpr int CM_LOAD_ROTOR_SPEED_PROFILE = 929;
constexpr int CM_OPTIMIZE_SPEED_PROFILE = 932;
constexpr int CM_KIVA_PARAMETERS = 933;
constexpr int CM_RUN_SPEED_PROFILE = 934;
constexpr int CM_WEXAL_SIMULATED_SCANS = 935;
constexpr int CM_SAVE_RESULTS_FILES = 936;
constexpr int CM_RUN_CONSTANT_SPEED = 938;
constexpr int CM_LOAD_PARAMETER_FILE = 940;
constexpr int CM_SAVE_PARAMETER_FILES = 941;

// Shared by the menus of every mode.
constexpr int CM_COPY_SCREENSHOT = 646;
constexpr int CM_SIMPLEX_ALGORITHM = 826;
constexpr int CM_SIMULATED_ANNEALING = 825;
constexpr int CM_MARQUARDT_LEVENBERG = 824;
constexpr int CM_FIT_UPDATING_PREFERENCES = 592;  // analysis menus only, as 824
constexpr int CM_ABOUT = 221;
constexpr int CM_EXIT = 230;

// Help, printing and the developer aids.
constexpr int CM_HOW_TO_GET_HELP = 268;
constexpr int CM_ONLINE_HELP = 249;  // in no menu: the target of the F1 help mode
constexpr int CM_MOUSE_SLIDING = 837;  // in no menu: Alt+M cycles mouse sliding and its wall attraction
constexpr int CM_KEYBOARD_SHORTCUTS = 869;
constexpr int CM_DIAGNOSTICS_OUTPUT = 867;
constexpr int CM_EXPORT_MATRICES = 877;  // in no menu
constexpr int CM_PRINT = 234;            // in no menu
constexpr int CM_PRINTER_SETUP = 233;    // in no menu

// Items whose check marks or state the window set-up and the menu helpers change.
constexpr int CM_REGULARIZATION_SECOND_DERIVATIVE = 294;
constexpr int CM_REGULARIZATION_MAX_ENT = 295;
constexpr int CM_SHOW_BOTH_REGULARIZATIONS = 642;
constexpr int CM_SOUND = 594;
constexpr int CM_SCAN_COLOR_TEMPERATURE = 609;
constexpr int CM_WIZARD_MESSAGES = 610;
constexpr int CM_INTEGRATION_RANGES_FROM_FILE = 644;
constexpr int CM_MULTIPLE_THREADS = 648;
constexpr int CM_SUPPRESS_BASELINE_CORRELATION = 829;
constexpr int CM_ALWAYS_LOAD_G2 = 894;
constexpr int CM_CHECK_TIMESTAMPS = 902;
constexpr int CM_SHOW_RESIDUALS_HISTOGRAM = 943;
constexpr int CM_ERROR_PROPAGATION = 952;
constexpr int CM_SAVE_INTENSITY_AS_ABSORBANCE = 231;
constexpr int CM_ADD_MORE_FILES = 226;
constexpr int CM_VODADUDU = 915;
// fluorescence detection corrections and tools (the second id of each pair is the menu item)
constexpr int CM_RADIAL_MAGNIFICATION_GRADIENT = 905;
constexpr int CM_RADIAL_MAGNIFICATION_GRADIENT_MENU = 907;
constexpr int CM_NONLINEAR_DETECTION = 906;
constexpr int CM_NONLINEAR_DETECTION_MENU = 908;
constexpr int CM_SIGNAL_TIME_DRIFT = 909;
constexpr int CM_SIGNAL_TIME_DRIFT_MENU = 910;
constexpr int CM_SIGNAL_RADIAL_CONVOLUTION = 911;
constexpr int CM_SIGNAL_RADIAL_CONVOLUTION_MENU = 912;
constexpr int CM_EXCITATION_SHADOW = 913;
constexpr int CM_EXCITATION_SHADOW_MENU = 914;
constexpr int CM_JOHNSTON_OGSTON_DEPLETION = 925;
constexpr int CM_SORT_FLUORESCENCE_DATA = 903;
constexpr int CM_BUFFER_SEDIMENTATION = 552; // "Corrections for &Buffer Sedimentation"
constexpr int CM_FLUORESCENCE_ANCHOR = CM_BUFFER_SEDIMENTATION; // "VodAdudu" is inserted before this item
constexpr int CM_COPY_LN_C_DATA = 918;
constexpr int CM_COPY_M_STAR_DATA = 919;
constexpr int CM_COPY_MAVG_DATA = 920;
constexpr int CM_EQUILIBRIUM_COPY_ANCHOR = 896;
// Equilibrium tools: the approach-to-equilibrium test and the realtime update of files.
constexpr int CM_TEST_EQUILIBRIUM_APPROACH = 645;
constexpr int CM_REALTIME_UPDATE = 540;
constexpr int CM_STOP_REALTIME_UPDATE = 541;  // the equilibrium copy items go before this item
constexpr int CM_ITEM_236 = 236;  // enabled after every load with CM_ADD_MORE_FILES
constexpr int CM_SORT_EQ_DATA_TO_DISK = 579;
constexpr int CM_EXPORT_TO_BRIMLET = 577;

// Preference commands of the analysis menus, and the Lamm-solution settings.
constexpr int CM_TOGGLE_AUTOCORRELATION = 898;
constexpr int CM_PLAY_SOUND = 597;  // in no menu
constexpr int CM_SAVE_INTENSITY_AS_PSEUDO_ABSORBANCE = 289;
constexpr int CM_LAMM_EQUATION_PARAMETERS = 611;

// Run and Fit with their family.
constexpr int CM_RUN = 213;
constexpr int CM_FIT = 215;
constexpr int CM_GS_TO_DIRECT_BOUNDARY = 533;
constexpr int CM_TOGGLE_HIDDEN_SOLVER_FLAG = 223; // in no menu
constexpr int CM_OPEN_NOTE_FILE = 216;            // in no menu

// Scan time stamps.
constexpr int CM_RESTORE_TIME_AND_W2T = 922;

// Parameters, the meniscus and bottom limits, Generate and Update.
constexpr int CM_PARAMETERS = 212;
constexpr int CM_SET_MENISCUS_BOTTOM_LIMITS = 240;
constexpr int CM_GENERATE_SINGLE = 214;
constexpr int CM_GENERATE_SERIES = 647;
constexpr int CM_UPDATE = 257;

// Model commands: discrete species, geometries, self-association, nonideal and interacting models.
constexpr int CM_DISCRETE_SPECIES = 198;
constexpr int CM_LINEAR_LAMM_EQUATION = 280;
constexpr int CM_EXTERNAL_LOADING_CELL = 281;
constexpr int CM_ALTERNATIVE_GEOMETRY = 282;           // in no menu
constexpr int CM_ELECTROPHORESIS_LAMM = 291;
constexpr int CM_LOAD_ELECTROPHORESIS_DATA = 290;      // in no menu
constexpr int CM_MONOMER_DIMER_MODEL = 197;            // in no menu
constexpr int CM_MONOMER_TRIMER_MODEL = 229;           // in no menu
constexpr int CM_SELF_ASSOCIATION_124_MODEL = 228;     // in no menu
constexpr int CM_SELF_ASSOCIATION_148_MODEL = 520;     // in no menu
constexpr int CM_HETERO_ASSOCIATION_MODEL = 267;       // in no menu
constexpr int CM_NONIDEAL_SINGLE_SPECIES = 227;
constexpr int CM_NONIDEAL_MULTIPLE_SPECIES = 893;
constexpr int CM_ZONE_CENTRIFUGATION_SPECIES = 246;
constexpr int CM_FAXEN_SIMULATION = 530;
constexpr int CM_FIT_M_AND_S = 217;
constexpr int CM_INHOMOGENEOUS_SOLVENT = 542;

// Continuous-distribution, ls-g*(s), light-scattering, equilibrium and boundary-analysis models.
constexpr int CM_CONTINUOUS_CM = 235;
constexpr int CM_CONTINUOUS_CS = 275;
constexpr int CM_CM_INVARIANT_D = 277;
constexpr int CM_CM_POWER_LAW = 278;        // in no menu
constexpr int CM_CM_PRIOR_VBAR = 279;
constexpr int CM_FM_SCALING_LAW = 887;
constexpr int CM_NONIDEAL_CS = 585;
constexpr int CM_CS_WITH_MS_TABLE = 587;
constexpr int CM_CS_ONE_DISCRETE = 531;
constexpr int CM_CS_CONFORMATIONAL_CHANGE = 514;
constexpr int CM_CS_BIMODAL_FF0 = 548;
constexpr int CM_CS_BIMODAL_FF0_ONE_DISCRETE = 870;
constexpr int CM_CS_FIXED_FF0_FLOATING_VBAR = 602;
constexpr int CM_CS_SCALING_LAW = 872;
constexpr int CM_CS_WORMLIKE_CHAIN = 603;
constexpr int CM_CS_INVARIANT_D = 526;
constexpr int CM_CS_LINEAR_RODS = 521;      // in no menu
constexpr int CM_CS_FF0 = 595;
constexpr int CM_CS_FF0_ONE_DISCRETE = 598;
constexpr int CM_ZONE_CENTRIFUGATION_CS = 511;
constexpr int CM_ELECTROPHORESIS_CV = 513;
constexpr int CM_LS_GS = 288;
constexpr int CM_LS_GS_ONE_DISCRETE = 539;
constexpr int CM_HYBRID_CS_LS_GS = 950;
constexpr int CM_ZONE_CENTRIFUGATION_LS_GS = 510;
constexpr int CM_ELECTROPHORESIS_LS_GV = 501;
constexpr int CM_DISCRETE_STOKES_RADII = 536;
constexpr int CM_CUMULANTS = 890;
constexpr int CM_DLS_I_RH = 503;
constexpr int CM_DLS_I_D = 502;
constexpr int CM_DLS_I_RH_TIME_COURSE = 522;
constexpr int CM_EQUILIBRIUM_SPECIES_MODEL = 284;               // in no menu
constexpr int CM_EQUILIBRIUM_HETERO_ASSOCIATION_MODEL = 523;    // in no menu
constexpr int CM_VAN_HOLDE_WEISCHET = 292;
constexpr int CM_EXTRAPOLATE_AREA_FRACTIONS = 293;
// Calculators, the bead-model extraction and the equilibrium planning commands of the analysis menus.
constexpr int CM_CALC_SHAPES_FROM_FRICTIONAL_RATIO = 547;
constexpr int CM_CALC_FRICTION_FORCE = 578;
constexpr int CM_CALC_AXIAL_RATIOS = 270;
constexpr int CM_CALC_SPREAD_RATIO = 889;
constexpr int CM_CALC_RADIAL_DILUTION = 461;
constexpr int CM_CALC_PRESSURE = 463;
constexpr int CM_CALC_S_OF_M_SPHERE = 276;
constexpr int CM_CALC_S_OF_RH_SPHERE = 830;
constexpr int CM_CALC_RH_OF_S_SPHERE = 831;
constexpr int CM_CALC_M_OF_S = 606;
constexpr int CM_CALC_S20W = 582;
constexpr int CM_CALC_VARIANCE_RATIO = 272;
constexpr int CM_CALC_FROM_PROTEIN_SEQUENCE = 895;
constexpr int CM_START_HYDROPRO = 876;
constexpr int CM_CALC_SW_SECOND_MOMENT = 462;
constexpr int CM_CALC_SW_DIFFERENTIAL_SECOND_MOMENT = 545;
constexpr int CM_EXTRACT_S_FROM_BEAD_MODEL = 885;
constexpr int CM_MINIMIZE_TIME_TO_EQUILIBRIUM = 874;
constexpr int CM_ESTIMATE_EQ_ROTOR_SPEEDS = 875;
// Data file commands, scan-set edits and raw-data tools.
constexpr int CM_LOAD_NEW_FILES = 200;
constexpr int CM_EDIT_DATA_FILES = 201;
constexpr int CM_SET_INITIAL_DATA = 202;
constexpr int CM_SAVE_FIT_DATA = 203;
constexpr int CM_SAVE_EQUILIBRIUM_FIT = 225;  // in no menu
constexpr int CM_SAVE_NOISE = 252;
constexpr int CM_SUBTRACT_NOISE_FROM_EQ_DATA = 253;
constexpr int CM_SAVE_RAW_DATA_SET = 263;
constexpr int CM_ELIMINATE_JITTER = 264;
constexpr int CM_SET_N_COLUMNS = 265;
constexpr int CM_SUBTRACT_BLANK_SCAN = 283;
constexpr int CM_REMOVE_FRINGE_JUMPS = 287;
constexpr int CM_ADD_SIMULATED_DATA = 459;
constexpr int CM_LOAD_EQUILIBRIUM_DATA = 515;
constexpr int CM_SAVE_SIX_CHANNEL_SUBSETS = 524;
constexpr int CM_INVERT_RAW_DATA = 535;
constexpr int CM_CORRECT_IF_RADIAL_CALIBRATION = 549;
constexpr int CM_ADD_TIME_AND_W2T = 550;
constexpr int CM_ADD_NOISE_OR_MULTIPLY = 551;
constexpr int CM_EXCLUDE_REGION = 581;
constexpr int CM_SUBTRACT_CONSTANT = 634;
constexpr int CM_UPDATE_SAVED_FIT_PARAMETERS = 827;
constexpr int CM_MIRROR_RAW_DATA = 886;
constexpr int CM_TRANSFORM_MSTAR = 896;
constexpr int CM_AVERAGE_SCANS = 917;
constexpr int CM_UNDO_ROTOR_STRETCH = 927;
constexpr int CM_CREATE_SPEED_STEPS_FILE = 947;
constexpr int CM_AUTO_LOAD_MULTI_SPEED_DATA = 949;
// Distribution options and special options.
constexpr int CM_TRANSFORM_TO_S20W_DISTRIBUTION = 836;
constexpr int CM_TRANSFORM_TO_R_DISTRIBUTION = 525;
constexpr int CM_SAVE_CONTINUOUS_DISTRIBUTION = 271;
constexpr int CM_FIT_TIME_DEPENDENT_SM = 266;
constexpr int CM_SET_V_RHO = 218;
constexpr int CM_SET_RADIAL_RESOLUTION = 590;
constexpr int CM_CHANGE_CELL = 828;
constexpr int CM_EXCLUDE_WORST_SCAN = 591;
constexpr int CM_FLAG_TOO_STRONG_GRADIENTS = 868;
constexpr int CM_DONT_LOAD_SPIKES = 247;
constexpr int CM_SET_POLYNOM_ORDER = 219;
constexpr int CM_ELIMINATE_INTERFERENCE_OFFSET = 220;
constexpr int CM_OLD_FILENAME_CONVENTION = 243;
constexpr int CM_FIT_T0 = 255;
constexpr int CM_SEDIMENTATION_TIME_OFFSET = 256;
constexpr int CM_SIMPLEX_SETTINGS = 224;  // in no menu
constexpr int CM_SM_CONTOUR = 241;        // in no menu
constexpr int CM_K_CONTOUR = 245;         // in no menu
constexpr int CM_S1S2_CONTOUR = 244;      // in no menu

// Light-scattering data: loading, the mean file and the instrument converters (Data menu, "DLS Tools").
constexpr int CM_LOAD_DLS_DATA = 298;
constexpr int CM_SAVE_MEAN_DLS_DATA = 500;
constexpr int CM_CONVERT_DLS_DYNAMICS = 897;
constexpr int CM_CONVERT_DLS_PS99_V6 = 584;
constexpr int CM_CONVERT_DLS_PS99_V526 = 543;
constexpr int CM_CONVERT_DLS_PS99_V5 = 299;
constexpr int CM_CONVERT_DLS_PS_V4 = 601;
constexpr int CM_CONVERT_DLS_ALV = 534;
constexpr int CM_CONVERT_DLS_BIC = 527;
constexpr int CM_CONVERT_DLS_BIC_DOS = 544;
constexpr int CM_CONVERT_DLS_PHOTOCOR = 583;
constexpr int CM_CONVERT_DLS_TWO_COLUMN = 532;
constexpr int CM_CONVERT_DLS_TWO_COLUMN_G2 = 600;
constexpr int CM_CONVERT_DLS_CD_DATA = 528; // in no menu
// Display, Copy and "Bitmaps + Colors": ranges, panels, residual displays, auxiliary plots, noise subtraction.
// (Update 257, Copy Screenshot 646 and Show Residuals Histogram 943 are above.)
constexpr int CM_COPY_FIT_PARAMETERS = 204;
constexpr int CM_COPY_DATA_PLOT = 205;
constexpr int CM_COPY_RESIDUALS_PLOT = 206;
constexpr int CM_SET_RANGE = 207;
constexpr int CM_FULL_RANGE = 208;
constexpr int CM_SHOW_RESIDUALS = 209;
constexpr int CM_TOGGLE_MOUSE_MOVE_DISPLAY = 210; // in no menu
constexpr int CM_DATA_MARK_SIZE = 211;
constexpr int CM_SHOW_DATA = 232;
constexpr int CM_COPY_DATA_TABLE = 258;
constexpr int CM_COPY_FIT_DATA_TABLE = 259;
constexpr int CM_COPY_RESIDUALS_TABLE = 260;
constexpr int CM_COPY_RI_NOISE_TABLE = 261;
constexpr int CM_COPY_TI_NOISE_TABLE = 262;
constexpr int CM_COPY_DISTRIBUTION_PLOT = 273;
constexpr int CM_COPY_DISTRIBUTION = 274;
constexpr int CM_COPY_PRIOR_KNOWLEDGE_TABLE = 632;
constexpr int CM_COPY_RESIDUALS_HISTOGRAM = 945;
constexpr int CM_SHOW_RESIDUALS_BITMAP = 504;
constexpr int CM_BITMAP_BLACK_WHITE = 505;
constexpr int CM_BITMAP_CONTINUOUS_SHADING = 506;
constexpr int CM_COPY_RESIDUALS_BITMAP = 507;
constexpr int CM_SHOW_TEMPERATURE_PLOT = 537;
constexpr int CM_SHOW_ROTOR_SPEED_PLOT = 946;
constexpr int CM_DATA_RANGE = 518;
constexpr int CM_SHOW_LAST_FIT_INFO = 517;
constexpr int CM_SUBTRACT_TI_NOISE = 508;
constexpr int CM_SUBTRACT_RI_NOISE = 509;
constexpr int CM_SUBTRACT_ALL_NOISE = 519;
constexpr int CM_RESTORE_TI_NOISE = 607;
constexpr int CM_SUBTRACT_BUFFER_ESTIMATE = 576; // in no menu
// Error projection of the discrete fit (in no menu) and the Monte Carlo commands of the Statistics popup.
constexpr int CM_ERROR_OF_S = 285;
constexpr int CM_ERROR_OF_M = 286;
constexpr int CM_MONTE_CARLO_DISTRIBUTIONS = 296;
constexpr int CM_MONTE_CARLO_SW = 546;
// Export to the outside plotting programs and the serial fits.
constexpr int CM_PLOT_DATA_3D = 878;
constexpr int CM_MAKE_SEDIMENTATION_MOVIE = 879;
constexpr int CM_MATLAB_PLOT_DATA_FIT_RES = 880;
constexpr int CM_MATLAB_PLOT_DATA_FIT_RES_DISTRIBUTION = 881;
constexpr int CM_MATLAB_PLOT_SIZE_SHAPE_DISTRIBUTION = 882;
constexpr int CM_PLOT_TRIANGULATED_STRUCTURE = 883;
constexpr int CM_WEXAL_DISTRIBUTION_PLOT = 899;
constexpr int CM_WEXAL_DATA_FIT_RESIDUALS_PLOT = 900;
constexpr int CM_WEXAL_PLOTS = 901; // in no menu: Ctrl+G in table 303
constexpr int CM_SERIALIZE_FIT_BY_CELL = 593;
constexpr int CM_SERIALIZE_FIT_BY_LIST = 904;
constexpr int CM_SERIALIZE_FIT_WITH_WEXAL_MONITORING = 923;

// The distribution's prior probabilities, peaks, integration and display.
constexpr int CM_USE_PRIOR_PROBABILITIES = 529;
constexpr int CM_PRIOR_KNOWLEDGE_DISCRETE_SPECIES = 633;
constexpr int CM_SHOW_PEAK_MW = 608;
constexpr int CM_INTEGRATE_DISTRIBUTION = 456;
constexpr int CM_RESCALE_DISTRIBUTION_PLOT = 457;
constexpr int CM_FULLSCALE_DISTRIBUTION_PLOT = 458;
constexpr int CM_INTEGRAL_DISTRIBUTION = 460;
constexpr int CM_TRANSFORM_CS_TO_CM = 589;
