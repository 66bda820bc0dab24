/*
 * Fills the function-pointer slots of two shared structs with solver entry points, so code that
 * calls through those slots depends on this having run first.
 */
#include "lamm_variants/single_species_solvers.h"

#include "distributions/scan_recording.h"
#include "distributions/variant_evaluation.h"
#include "lamm_variants/adaptive_lamm.h"
#include "lamm_variants/moving_frame_lamm.h"

void InstallSingleSpeciesSolvers() {
    VariantSolvers.pfnRunAdaptiveLammSolver = &RunAdaptiveLammSolver;
    VariantSolvers.pfnMovingFrameLammRun = &MovingFrameLammRun;
    VariantSolvers.pfnMovingFrameLammOutput = &MovingFrameLammOutput;
    RecordingServices.pfnMovingFrameOutput = &MovingFrameLammOutput;
}
