// The commands of the main window: one line per command, TOLVEX_COMMAND(command id, handler).
//
// This list declares each handler as a parameterless member of TXLAWindow and enters it into the
// window's response table, so a new command needs one line here and its definition
//     void TXLAWindow::CmSomething() { ... }
// in the folder of the part of the program that it serves (its source file joins the window library
// through the global property TOLVEX_WINDOW_SOURCES, see app/CMakeLists.txt).
#pragma once

#include "resources/command_ids.h"

// TOLVEX_COMMAND is this macro's parameter, so the user passes the name of a two-argument macro,
// which is expanded once per line. The window class passes one that drops the id: the pair CM_RUN,
// CmRun becomes void CmRun();. Nothing separates the entries, so the passed macro must bring its
// own semicolon or comma. A handler named twice would be declared twice in the class, which does
// not compile. All lines but the last end in a backslash with nothing after it, and section notes
// use block comments, because a line comment would swallow the rest of the joined list.
#define TOLVEX_WINDOW_COMMANDS(TOLVEX_COMMAND)                                    \
    /* planning tool */                                                           \
    TOLVEX_COMMAND(CM_LOAD_ROTOR_SPEED_PROFILE, CmLoadRotorSpeedProfile)          \
    TOLVEX_COMMAND(CM_LOAD_PARAMETER_FILE, CmLoadParameterFile)                   \
    TOLVEX_COMMAND(CM_SAVE_RESULTS_FILES, CmSaveResultsFiles)                     \
    TOLVEX_COMMAND(CM_SAVE_PARAMETER_FILES, CmSaveParameterFiles)                 \
    TOLVEX_COMMAND(CM_CONVERT_SPEED_FILE, CmConvertSpeedFile)                     \
    TOLVEX_COMMAND(CM_KIVA_PARAMETERS, CmKivaParameters)                          \
    TOLVEX_COMMAND(CM_RUN_SPEED_PROFILE, CmRunSpeedProfile)                       \
    TOLVEX_COMMAND(CM_RUN_CONSTANT_SPEED, CmRunConstantSpeed)                     \
    TOLVEX_COMMAND(CM_OPTIMIZE_SPEED_PROFILE, CmOptimizeSpeedProfile)             \
    TOLVEX_COMMAND(CM_WEXAL_SIMULATED_SCANS, CmWexalSimulatedScans)               \
    /* display and copy */                                                        \
    TOLVEX_COMMAND(CM_COPY_SCREENSHOT, CmCopyScreenshot)                          \
    TOLVEX_COMMAND(CM_COPY_FIT_PARAMETERS, CmCopyFitParameters)                   \
    TOLVEX_COMMAND(CM_COPY_DATA_PLOT, CmCopyDataPlot)                             \
    TOLVEX_COMMAND(CM_COPY_RESIDUALS_PLOT, CmCopyResidualsPlot)                   \
    TOLVEX_COMMAND(CM_COPY_RESIDUALS_HISTOGRAM, CmCopyResidualsHistogram)         \
    TOLVEX_COMMAND(CM_COPY_DISTRIBUTION_PLOT, CmCopyDistributionPlot)             \
    TOLVEX_COMMAND(CM_COPY_DATA_TABLE, CmCopyDataTable)                           \
    TOLVEX_COMMAND(CM_COPY_FIT_DATA_TABLE, CmCopyFitDataTable)                    \
    TOLVEX_COMMAND(CM_COPY_RESIDUALS_TABLE, CmCopyResidualsTable)                 \
    TOLVEX_COMMAND(CM_COPY_RI_NOISE_TABLE, CmCopyRINoiseTable)                    \
    TOLVEX_COMMAND(CM_COPY_TI_NOISE_TABLE, CmCopyTINoiseTable)                    \
    TOLVEX_COMMAND(CM_COPY_DISTRIBUTION, CmCopyDistribution)                      \
    TOLVEX_COMMAND(CM_COPY_PRIOR_KNOWLEDGE_TABLE, CmCopyPriorKnowledgeTable)      \
    TOLVEX_COMMAND(CM_SET_RANGE, CmSetRange)                                      \
    TOLVEX_COMMAND(CM_FULL_RANGE, CmFullRange)                                    \
    TOLVEX_COMMAND(CM_SHOW_RESIDUALS, CmShowResiduals)                            \
    TOLVEX_COMMAND(CM_SHOW_DATA, CmShowData)                                      \
    TOLVEX_COMMAND(CM_DATA_MARK_SIZE, CmDataMarkSize)                             \
    TOLVEX_COMMAND(CM_TOGGLE_MOUSE_MOVE_DISPLAY, CmToggleMouseMoveDisplay)        \
    TOLVEX_COMMAND(CM_SHOW_RESIDUALS_BITMAP, CmShowResidualsBitmap)               \
    TOLVEX_COMMAND(CM_BITMAP_BLACK_WHITE, CmBitmapBlackWhite)                     \
    TOLVEX_COMMAND(CM_BITMAP_CONTINUOUS_SHADING, CmBitmapContinuousShading)       \
    TOLVEX_COMMAND(CM_COPY_RESIDUALS_BITMAP, CmCopyResidualsBitmap)               \
    TOLVEX_COMMAND(CM_SHOW_RESIDUALS_HISTOGRAM, CmShowResidualsHistogram)         \
    TOLVEX_COMMAND(CM_SHOW_TEMPERATURE_PLOT, CmShowTemperaturePlot)               \
    TOLVEX_COMMAND(CM_SHOW_ROTOR_SPEED_PLOT, CmShowRotorSpeedPlot)                \
    TOLVEX_COMMAND(CM_DATA_RANGE, CmDataRange)                                    \
    TOLVEX_COMMAND(CM_SHOW_LAST_FIT_INFO, CmShowLastFitInfo)                      \
    TOLVEX_COMMAND(CM_SUBTRACT_TI_NOISE, CmSubtractTINoise)                       \
    TOLVEX_COMMAND(CM_SUBTRACT_RI_NOISE, CmSubtractRINoise)                       \
    TOLVEX_COMMAND(CM_SUBTRACT_ALL_NOISE, CmSubtractAllNoise)                     \
    TOLVEX_COMMAND(CM_RESTORE_TI_NOISE, CmRestoreTINoise)                         \
    TOLVEX_COMMAND(CM_SUBTRACT_BUFFER_ESTIMATE, CmSubtractBufferEstimate)         \
    /* fitting options */                                                         \
    TOLVEX_COMMAND(CM_SIMPLEX_ALGORITHM, CmSimplexAlgorithm)                      \
    TOLVEX_COMMAND(CM_SIMULATED_ANNEALING, CmSimulatedAnnealing)                  \
    TOLVEX_COMMAND(CM_MARQUARDT_LEVENBERG, CmMarquardtLevenberg)                  \
    TOLVEX_COMMAND(CM_FIT_UPDATING_PREFERENCES, CmFitUpdatingPreferences)         \
    /* preferences */                                                             \
    TOLVEX_COMMAND(CM_SOUND, CmSound)                                             \
    TOLVEX_COMMAND(CM_SCAN_COLOR_TEMPERATURE, CmScanColorTemperature)             \
    TOLVEX_COMMAND(CM_WIZARD_MESSAGES, CmWizardMessages)                          \
    TOLVEX_COMMAND(CM_MULTIPLE_THREADS, CmMultipleThreads)                        \
    TOLVEX_COMMAND(CM_SUPPRESS_BASELINE_CORRELATION, CmSuppressBaselineCorrelation) \
    TOLVEX_COMMAND(CM_ALWAYS_LOAD_G2, CmAlwaysLoadG2)                             \
    TOLVEX_COMMAND(CM_TOGGLE_AUTOCORRELATION, CmToggleAutocorrelation)            \
    TOLVEX_COMMAND(CM_CHECK_TIMESTAMPS, CmCheckTimestamps)                        \
    TOLVEX_COMMAND(CM_ERROR_PROPAGATION, CmErrorPropagation)                      \
    TOLVEX_COMMAND(CM_PLAY_SOUND, CmPlaySound)                                    \
    TOLVEX_COMMAND(CM_SAVE_INTENSITY_AS_PSEUDO_ABSORBANCE, CmSaveIntensityAsPseudoAbsorbance) \
    TOLVEX_COMMAND(CM_LAMM_EQUATION_PARAMETERS, CmLammEquationParameters)         \
    /* run and fit */                                                             \
    TOLVEX_COMMAND(CM_RUN, CmRun)                                                 \
    TOLVEX_COMMAND(CM_FIT, CmFit)                                                 \
    TOLVEX_COMMAND(CM_GS_TO_DIRECT_BOUNDARY, CmGsToDirectBoundary)                \
    TOLVEX_COMMAND(CM_TOGGLE_HIDDEN_SOLVER_FLAG, CmToggleHiddenSolverFlag)        \
    TOLVEX_COMMAND(CM_OPEN_NOTE_FILE, CmOpenNoteFile)                             \
    /* scan time stamps */                                                        \
    TOLVEX_COMMAND(CM_RESTORE_TIME_AND_W2T, CmRestoreTimeAndW2t)                  \
    /* parameters, fit limits, generate and update */                             \
    TOLVEX_COMMAND(CM_PARAMETERS, CmParameters)                                   \
    TOLVEX_COMMAND(CM_SET_MENISCUS_BOTTOM_LIMITS, CmSetMeniscusBottomLimits)      \
    TOLVEX_COMMAND(CM_GENERATE_SINGLE, CmGenerateSingle)                          \
    TOLVEX_COMMAND(CM_GENERATE_SERIES, CmGenerateSeries)                          \
    TOLVEX_COMMAND(CM_UPDATE, CmUpdate)                                           \
    /* equilibrium scans */                                                       \
    TOLVEX_COMMAND(CM_SORT_EQ_DATA_TO_DISK, CmSortEqDataToDisk)                   \
    /* export to the sibling fitting program */                                   \
    TOLVEX_COMMAND(CM_EXPORT_TO_BRIMLET, CmExportToBrimlet)                       \
    /* model commands: discrete species, geometries, self-association, nonideal, interacting */ \
    TOLVEX_COMMAND(CM_DISCRETE_SPECIES, CmDiscreteSpecies)                        \
    TOLVEX_COMMAND(CM_LINEAR_LAMM_EQUATION, CmLinearLammEquation)                 \
    TOLVEX_COMMAND(CM_EXTERNAL_LOADING_CELL, CmExternalLoadingCell)               \
    TOLVEX_COMMAND(CM_ALTERNATIVE_GEOMETRY, CmAlternativeGeometry)                \
    TOLVEX_COMMAND(CM_ELECTROPHORESIS_LAMM, CmElectrophoresisLamm)                \
    TOLVEX_COMMAND(CM_LOAD_ELECTROPHORESIS_DATA, CmLoadElectrophoresisData)       \
    TOLVEX_COMMAND(CM_MONOMER_DIMER_MODEL, CmMonomerDimerModel)                   \
    TOLVEX_COMMAND(CM_MONOMER_TRIMER_MODEL, CmMonomerTrimerModel)                 \
    TOLVEX_COMMAND(CM_SELF_ASSOCIATION_124_MODEL, CmSelfAssociation124Model)      \
    TOLVEX_COMMAND(CM_SELF_ASSOCIATION_148_MODEL, CmSelfAssociation148Model)      \
    TOLVEX_COMMAND(CM_HETERO_ASSOCIATION_MODEL, CmHeteroAssociationModel)         \
    TOLVEX_COMMAND(CM_NONIDEAL_SINGLE_SPECIES, CmNonidealSingleSpecies)           \
    TOLVEX_COMMAND(CM_NONIDEAL_MULTIPLE_SPECIES, CmNonidealMultipleSpecies)       \
    TOLVEX_COMMAND(CM_ZONE_CENTRIFUGATION_SPECIES, CmZoneCentrifugationSpecies)   \
    TOLVEX_COMMAND(CM_FAXEN_SIMULATION, CmFaxenSimulation)                        \
    TOLVEX_COMMAND(CM_FIT_M_AND_S, CmFitMAndS)                                    \
    TOLVEX_COMMAND(CM_INHOMOGENEOUS_SOLVENT, CmInhomogeneousSolvent)              \
    TOLVEX_COMMAND(CM_BUFFER_SEDIMENTATION, CmBufferSedimentation)                \
    /* continuous, ls-g*(s), light-scattering, equilibrium and boundary models */  \
    TOLVEX_COMMAND(CM_CONTINUOUS_CM, CmContinuousCM)                              \
    TOLVEX_COMMAND(CM_CONTINUOUS_CS, CmContinuousCS)                              \
    TOLVEX_COMMAND(CM_CM_INVARIANT_D, CmCMInvariantD)                             \
    TOLVEX_COMMAND(CM_CM_POWER_LAW, CmCMPowerLaw)                                 \
    TOLVEX_COMMAND(CM_CM_PRIOR_VBAR, CmCMPriorVbar)                               \
    TOLVEX_COMMAND(CM_FM_SCALING_LAW, CmFMScalingLaw)                             \
    TOLVEX_COMMAND(CM_NONIDEAL_CS, CmNonidealCS)                                  \
    TOLVEX_COMMAND(CM_CS_WITH_MS_TABLE, CmCSWithMsTable)                          \
    TOLVEX_COMMAND(CM_CS_ONE_DISCRETE, CmCSOneDiscrete)                           \
    TOLVEX_COMMAND(CM_CS_CONFORMATIONAL_CHANGE, CmCSConformationalChange)         \
    TOLVEX_COMMAND(CM_CS_BIMODAL_FF0, CmCSBimodalFf0)                             \
    TOLVEX_COMMAND(CM_CS_BIMODAL_FF0_ONE_DISCRETE, CmCSBimodalFf0OneDiscrete)     \
    TOLVEX_COMMAND(CM_CS_FIXED_FF0_FLOATING_VBAR, CmCSFixedFf0FloatingVbar)       \
    TOLVEX_COMMAND(CM_CS_SCALING_LAW, CmCSScalingLaw)                             \
    TOLVEX_COMMAND(CM_CS_WORMLIKE_CHAIN, CmCSWormlikeChain)                       \
    TOLVEX_COMMAND(CM_CS_INVARIANT_D, CmCSInvariantD)                             \
    TOLVEX_COMMAND(CM_CS_LINEAR_RODS, CmCSLinearRods)                             \
    TOLVEX_COMMAND(CM_CS_FF0, CmCSFf0)                                            \
    TOLVEX_COMMAND(CM_CS_FF0_ONE_DISCRETE, CmCSFf0OneDiscrete)                    \
    TOLVEX_COMMAND(CM_ZONE_CENTRIFUGATION_CS, CmZoneCentrifugationCS)             \
    TOLVEX_COMMAND(CM_ELECTROPHORESIS_CV, CmElectrophoresisCV)                    \
    TOLVEX_COMMAND(CM_LS_GS, CmLsGs)                                              \
    TOLVEX_COMMAND(CM_LS_GS_ONE_DISCRETE, CmLsGsOneDiscrete)                      \
    TOLVEX_COMMAND(CM_HYBRID_CS_LS_GS, CmHybridCsLsGs)                            \
    TOLVEX_COMMAND(CM_ZONE_CENTRIFUGATION_LS_GS, CmZoneCentrifugationLsGs)        \
    TOLVEX_COMMAND(CM_ELECTROPHORESIS_LS_GV, CmElectrophoresisLsGv)               \
    TOLVEX_COMMAND(CM_DISCRETE_STOKES_RADII, CmDiscreteStokesRadii)               \
    TOLVEX_COMMAND(CM_CUMULANTS, CmCumulants)                                     \
    TOLVEX_COMMAND(CM_DLS_I_RH, CmDlsIRh)                                         \
    TOLVEX_COMMAND(CM_DLS_I_D, CmDlsID)                                           \
    TOLVEX_COMMAND(CM_DLS_I_RH_TIME_COURSE, CmDlsIRhTimeCourse)                   \
    TOLVEX_COMMAND(CM_EQUILIBRIUM_SPECIES_MODEL, CmEquilibriumSpeciesModel)       \
    TOLVEX_COMMAND(CM_EQUILIBRIUM_HETERO_ASSOCIATION_MODEL, CmEquilibriumHeteroAssociationModel) \
    TOLVEX_COMMAND(CM_VAN_HOLDE_WEISCHET, CmVanHoldeWeischet)                     \
    TOLVEX_COMMAND(CM_EXTRAPOLATE_AREA_FRACTIONS, CmExtrapolateAreaFractions)     \
    /* calculators and the equilibrium planning commands */                       \
    TOLVEX_COMMAND(CM_CALC_SHAPES_FROM_FRICTIONAL_RATIO, CmCalcShapesFromFrictionalRatio) \
    TOLVEX_COMMAND(CM_CALC_FRICTION_FORCE, CmCalcFrictionForce)                   \
    TOLVEX_COMMAND(CM_CALC_AXIAL_RATIOS, CmCalcAxialRatios)                       \
    TOLVEX_COMMAND(CM_CALC_SPREAD_RATIO, CmCalcSpreadRatio)                       \
    TOLVEX_COMMAND(CM_CALC_RADIAL_DILUTION, CmCalcRadialDilution)                 \
    TOLVEX_COMMAND(CM_CALC_PRESSURE, CmCalcPressure)                              \
    TOLVEX_COMMAND(CM_CALC_S_OF_M_SPHERE, CmCalcSOfMSphere)                       \
    TOLVEX_COMMAND(CM_CALC_S_OF_RH_SPHERE, CmCalcSOfRhSphere)                     \
    TOLVEX_COMMAND(CM_CALC_RH_OF_S_SPHERE, CmCalcRhOfSSphere)                     \
    TOLVEX_COMMAND(CM_CALC_M_OF_S, CmCalcMOfS)                                    \
    TOLVEX_COMMAND(CM_CALC_S20W, CmCalcS20w)                                      \
    TOLVEX_COMMAND(CM_CALC_VARIANCE_RATIO, CmCalcVarianceRatio)                   \
    TOLVEX_COMMAND(CM_CALC_FROM_PROTEIN_SEQUENCE, CmCalcFromProteinSequence)      \
    TOLVEX_COMMAND(CM_START_HYDROPRO, CmStartHydroPro)                            \
    TOLVEX_COMMAND(CM_CALC_SW_SECOND_MOMENT, CmCalcSwSecondMoment)                \
    TOLVEX_COMMAND(CM_CALC_SW_DIFFERENTIAL_SECOND_MOMENT, CmCalcSwDifferentialSecondMoment) \
    TOLVEX_COMMAND(CM_EXTRACT_S_FROM_BEAD_MODEL, CmExtractSFromBeadModel)         \
    TOLVEX_COMMAND(CM_MINIMIZE_TIME_TO_EQUILIBRIUM, CmMinimizeTimeToEquilibrium)  \
    TOLVEX_COMMAND(CM_ESTIMATE_EQ_ROTOR_SPEEDS, CmEstimateEqRotorSpeeds)          \
    /* data file commands, scan-set edits and raw-data tools */                   \
    TOLVEX_COMMAND(CM_LOAD_NEW_FILES, CmLoadNewFiles)                             \
    TOLVEX_COMMAND(CM_AUTO_LOAD_MULTI_SPEED_DATA, CmAutoLoadMultiSpeedData)       \
    TOLVEX_COMMAND(CM_ADD_MORE_FILES, CmAddMoreFiles)                             \
    TOLVEX_COMMAND(CM_LOAD_EQUILIBRIUM_DATA, CmLoadEquilibriumData)               \
    TOLVEX_COMMAND(CM_EDIT_DATA_FILES, CmEditDataFiles)                           \
    TOLVEX_COMMAND(CM_SET_INITIAL_DATA, CmSetInitialData)                         \
    TOLVEX_COMMAND(CM_UPDATE_SAVED_FIT_PARAMETERS, CmUpdateSavedFitParameters)    \
    TOLVEX_COMMAND(CM_SAVE_FIT_DATA, CmSaveFitData)                               \
    TOLVEX_COMMAND(CM_SAVE_RAW_DATA_SET, CmSaveRawDataSet)                        \
    TOLVEX_COMMAND(CM_SAVE_SIX_CHANNEL_SUBSETS, CmSaveSixChannelSubsets)          \
    TOLVEX_COMMAND(CM_TRANSFORM_MSTAR, CmTransformMstar)                          \
    /* equilibrium tools */                                                       \
    TOLVEX_COMMAND(CM_COPY_LN_C_DATA, CmCopyLnCData)                              \
    TOLVEX_COMMAND(CM_COPY_M_STAR_DATA, CmCopyMStarData)                          \
    TOLVEX_COMMAND(CM_COPY_MAVG_DATA, CmCopyMavgData)                             \
    TOLVEX_COMMAND(CM_TEST_EQUILIBRIUM_APPROACH, CmTestEquilibriumApproach)       \
    TOLVEX_COMMAND(CM_REALTIME_UPDATE, CmRealtimeUpdate)                          \
    TOLVEX_COMMAND(CM_STOP_REALTIME_UPDATE, CmStopRealtimeUpdate)                 \
    TOLVEX_COMMAND(CM_SAVE_NOISE, CmSaveNoise)                                    \
    TOLVEX_COMMAND(CM_SUBTRACT_NOISE_FROM_EQ_DATA, CmSubtractNoiseFromEqData)     \
    TOLVEX_COMMAND(CM_SAVE_EQUILIBRIUM_FIT, CmSaveEquilibriumFit)                 \
    TOLVEX_COMMAND(CM_SAVE_INTENSITY_AS_ABSORBANCE, CmSaveIntensityAsAbsorbance)  \
    TOLVEX_COMMAND(CM_AVERAGE_SCANS, CmAverageScans)                              \
    TOLVEX_COMMAND(CM_UNDO_ROTOR_STRETCH, CmUndoRotorStretch)                     \
    TOLVEX_COMMAND(CM_CREATE_SPEED_STEPS_FILE, CmCreateSpeedStepsFile)            \
    TOLVEX_COMMAND(CM_CORRECT_IF_RADIAL_CALIBRATION, CmCorrectIFRadialCalibration) \
    TOLVEX_COMMAND(CM_ADD_TIME_AND_W2T, CmAddTimeAndW2t)                          \
    TOLVEX_COMMAND(CM_INVERT_RAW_DATA, CmInvertRawData)                           \
    TOLVEX_COMMAND(CM_EXCLUDE_REGION, CmExcludeRegion)                            \
    TOLVEX_COMMAND(CM_ELIMINATE_JITTER, CmEliminateJitter)                        \
    TOLVEX_COMMAND(CM_SET_N_COLUMNS, CmSetNColumns)                               \
    TOLVEX_COMMAND(CM_SUBTRACT_BLANK_SCAN, CmSubtractBlankScan)                   \
    TOLVEX_COMMAND(CM_SUBTRACT_CONSTANT, CmSubtractConstant)                      \
    TOLVEX_COMMAND(CM_ADD_SIMULATED_DATA, CmAddSimulatedData)                     \
    TOLVEX_COMMAND(CM_MIRROR_RAW_DATA, CmMirrorRawData)                           \
    TOLVEX_COMMAND(CM_ADD_NOISE_OR_MULTIPLY, CmAddNoiseOrMultiply)                \
    TOLVEX_COMMAND(CM_REMOVE_FRINGE_JUMPS, CmRemoveFringeJumps)                   \
    /* distribution options and special options */                                \
    TOLVEX_COMMAND(CM_REGULARIZATION_SECOND_DERIVATIVE, CmRegularizationSecondDerivative) \
    TOLVEX_COMMAND(CM_REGULARIZATION_MAX_ENT, CmRegularizationMaxEnt)             \
    TOLVEX_COMMAND(CM_SHOW_BOTH_REGULARIZATIONS, CmShowBothRegularizations)       \
    TOLVEX_COMMAND(CM_TRANSFORM_TO_S20W_DISTRIBUTION, CmTransformToS20wDistribution) \
    TOLVEX_COMMAND(CM_TRANSFORM_TO_R_DISTRIBUTION, CmTransformToRDistribution)    \
    TOLVEX_COMMAND(CM_SAVE_CONTINUOUS_DISTRIBUTION, CmSaveContinuousDistribution) \
    TOLVEX_COMMAND(CM_FIT_TIME_DEPENDENT_SM, CmFitTimeDependentSM)                \
    TOLVEX_COMMAND(CM_SET_V_RHO, CmSetVRho)                                       \
    TOLVEX_COMMAND(CM_SET_RADIAL_RESOLUTION, CmSetRadialResolution)               \
    TOLVEX_COMMAND(CM_CHANGE_CELL, CmChangeCell)                                  \
    TOLVEX_COMMAND(CM_EXCLUDE_WORST_SCAN, CmExcludeWorstScan)                     \
    TOLVEX_COMMAND(CM_FLAG_TOO_STRONG_GRADIENTS, CmFlagTooStrongGradients)        \
    TOLVEX_COMMAND(CM_DONT_LOAD_SPIKES, CmDontLoadSpikes)                         \
    TOLVEX_COMMAND(CM_OLD_FILENAME_CONVENTION, CmOldFilenameConvention)           \
    TOLVEX_COMMAND(CM_SET_POLYNOM_ORDER, CmSetPolynomOrder)                       \
    TOLVEX_COMMAND(CM_ELIMINATE_INTERFERENCE_OFFSET, CmEliminateInterferenceOffset) \
    TOLVEX_COMMAND(CM_FIT_T0, CmFitT0)                                            \
    TOLVEX_COMMAND(CM_SEDIMENTATION_TIME_OFFSET, CmSedimentationTimeOffset)       \
    TOLVEX_COMMAND(CM_SIMPLEX_SETTINGS, CmSimplexSettings)                        \
    TOLVEX_COMMAND(CM_SM_CONTOUR, CmSMContour)                                    \
    TOLVEX_COMMAND(CM_K_CONTOUR, CmKContour)                                      \
    TOLVEX_COMMAND(CM_S1S2_CONTOUR, CmS1S2Contour)                                \
    /* error projection and Monte Carlo (fitting/commands/, distributions/commands/) */ \
    TOLVEX_COMMAND(CM_ERROR_OF_S, CmErrorOfS)                                     \
    TOLVEX_COMMAND(CM_ERROR_OF_M, CmErrorOfM)                                     \
    TOLVEX_COMMAND(CM_MONTE_CARLO_DISTRIBUTIONS, CmMonteCarloDistributions)       \
    TOLVEX_COMMAND(CM_MONTE_CARLO_SW, CmMonteCarloSw)                             \
    /* light-scattering data (data/commands/dls_commands.cpp) */                  \
    TOLVEX_COMMAND(CM_LOAD_DLS_DATA, CmLoadDlsData)                               \
    TOLVEX_COMMAND(CM_SAVE_MEAN_DLS_DATA, CmSaveMeanDlsData)                      \
    TOLVEX_COMMAND(CM_CONVERT_DLS_DYNAMICS, CmConvertDlsDynamics)                 \
    TOLVEX_COMMAND(CM_CONVERT_DLS_PS99_V6, CmConvertDlsPS99v6)                    \
    TOLVEX_COMMAND(CM_CONVERT_DLS_PS99_V526, CmConvertDlsPS99v526)                \
    TOLVEX_COMMAND(CM_CONVERT_DLS_PS99_V5, CmConvertDlsPS99v5)                    \
    TOLVEX_COMMAND(CM_CONVERT_DLS_PS_V4, CmConvertDlsPSv4)                        \
    TOLVEX_COMMAND(CM_CONVERT_DLS_ALV, CmConvertDlsAlv)                           \
    TOLVEX_COMMAND(CM_CONVERT_DLS_BIC, CmConvertDlsBic)                           \
    TOLVEX_COMMAND(CM_CONVERT_DLS_BIC_DOS, CmConvertDlsBicDos)                    \
    TOLVEX_COMMAND(CM_CONVERT_DLS_PHOTOCOR, CmConvertDlsPhotoCor)                 \
    TOLVEX_COMMAND(CM_CONVERT_DLS_TWO_COLUMN, CmConvertDlsTwoColumn)              \
    TOLVEX_COMMAND(CM_CONVERT_DLS_TWO_COLUMN_G2, CmConvertDlsTwoColumnG2)         \
    TOLVEX_COMMAND(CM_CONVERT_DLS_CD_DATA, CmConvertDlsCdData)                    \
    /* fluorescence corrections (lamm_variants/commands/fluorescence_commands.cpp, flo_tool_box.cpp) */ \
    TOLVEX_COMMAND(CM_RADIAL_MAGNIFICATION_GRADIENT, CmRadialMagnificationGradient) \
    TOLVEX_COMMAND(CM_RADIAL_MAGNIFICATION_GRADIENT_MENU, CmRadialMagnificationGradientMenu) \
    TOLVEX_COMMAND(CM_SIGNAL_TIME_DRIFT, CmSignalTimeDrift)                    \
    TOLVEX_COMMAND(CM_SIGNAL_TIME_DRIFT_MENU, CmSignalTimeDriftMenu)           \
    TOLVEX_COMMAND(CM_SIGNAL_RADIAL_CONVOLUTION, CmSignalRadialConvolution)    \
    TOLVEX_COMMAND(CM_SIGNAL_RADIAL_CONVOLUTION_MENU, CmSignalRadialConvolutionMenu) \
    TOLVEX_COMMAND(CM_EXCITATION_SHADOW, CmExcitationShadow)                   \
    TOLVEX_COMMAND(CM_EXCITATION_SHADOW_MENU, CmExcitationShadowMenu)          \
    TOLVEX_COMMAND(CM_NONLINEAR_DETECTION, CmNonlinearDetection)               \
    TOLVEX_COMMAND(CM_NONLINEAR_DETECTION_MENU, CmNonlinearDetectionMenu)      \
    TOLVEX_COMMAND(CM_JOHNSTON_OGSTON_DEPLETION, CmJohnstonOgstonDepletion)    \
    TOLVEX_COMMAND(CM_VODADUDU, CmVodAdudu)                                    \
    TOLVEX_COMMAND(CM_SORT_FLUORESCENCE_DATA, CmSortFluorescenceData)          \
    /* outside plotting programs and serial fits (display/commands/, fitting/commands/) */ \
    TOLVEX_COMMAND(CM_PLOT_DATA_3D, CmPlotData3D)                                 \
    TOLVEX_COMMAND(CM_MAKE_SEDIMENTATION_MOVIE, CmMakeSedimentationMovie)         \
    TOLVEX_COMMAND(CM_MATLAB_PLOT_DATA_FIT_RES, CmMatlabPlotDataFitRes)           \
    TOLVEX_COMMAND(CM_MATLAB_PLOT_DATA_FIT_RES_DISTRIBUTION, CmMatlabPlotDataFitResDistribution) \
    TOLVEX_COMMAND(CM_MATLAB_PLOT_SIZE_SHAPE_DISTRIBUTION, CmMatlabPlotSizeShapeDistribution) \
    TOLVEX_COMMAND(CM_PLOT_TRIANGULATED_STRUCTURE, CmPlotTriangulatedStructure)   \
    TOLVEX_COMMAND(CM_WEXAL_DISTRIBUTION_PLOT, CmWexalDistributionPlot)           \
    TOLVEX_COMMAND(CM_WEXAL_DATA_FIT_RESIDUALS_PLOT, CmWexalDataFitResidualsPlot) \
    TOLVEX_COMMAND(CM_WEXAL_PLOTS, CmWexalPlots)                                  \
    TOLVEX_COMMAND(CM_SERIALIZE_FIT_BY_CELL, CmSerializeFitByCell)                \
    TOLVEX_COMMAND(CM_SERIALIZE_FIT_BY_LIST, CmSerializeFitByList)                \
    TOLVEX_COMMAND(CM_SERIALIZE_FIT_WITH_WEXAL_MONITORING, CmSerializeFitWithWexalMonitoring) \
    /* prior probabilities, peaks and integration of the distributions */        \
    TOLVEX_COMMAND(CM_USE_PRIOR_PROBABILITIES, CmUsePriorProbabilities)           \
    TOLVEX_COMMAND(CM_PRIOR_KNOWLEDGE_DISCRETE_SPECIES, CmPriorKnowledgeDiscreteSpecies) \
    TOLVEX_COMMAND(CM_SHOW_PEAK_MW, CmShowPeakMw)                                 \
    TOLVEX_COMMAND(CM_INTEGRATE_DISTRIBUTION, CmIntegrateDistribution)           \
    TOLVEX_COMMAND(CM_INTEGRATION_RANGES_FROM_FILE, CmIntegrationRangesFromFile)  \
    TOLVEX_COMMAND(CM_RESCALE_DISTRIBUTION_PLOT, CmRescaleDistributionPlot)       \
    TOLVEX_COMMAND(CM_FULLSCALE_DISTRIBUTION_PLOT, CmFullscaleDistributionPlot)   \
    TOLVEX_COMMAND(CM_INTEGRAL_DISTRIBUTION, CmIntegralDistribution)              \
    TOLVEX_COMMAND(CM_TRANSFORM_CS_TO_CM, CmTransformToMolarMass)                 \
    /* application */                                                             \
    TOLVEX_COMMAND(CM_ABOUT, CmAbout)                                             \
    TOLVEX_COMMAND(CM_HOW_TO_GET_HELP, CmHowToGetHelp)                            \
    TOLVEX_COMMAND(CM_ONLINE_HELP, CmOnlineHelp)                                  \
    TOLVEX_COMMAND(CM_KEYBOARD_SHORTCUTS, CmKeyboardShortcuts)                    \
    TOLVEX_COMMAND(CM_DIAGNOSTICS_OUTPUT, CmDiagnosticsOutput)                    \
    TOLVEX_COMMAND(CM_EXPORT_MATRICES, CmExportMatrices)                          \
    TOLVEX_COMMAND(CM_PRINT, CmPrint)                                             \
    TOLVEX_COMMAND(CM_PRINTER_SETUP, CmPrinterSetup)                              \
    TOLVEX_COMMAND(CM_MOUSE_SLIDING, CmMouseSliding)                              \
    TOLVEX_COMMAND(CM_EXIT, CmExit)
