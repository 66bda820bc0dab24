// Accelerator tables: 303 for the analysis modes, 939 for the planning tool.
#include "resources/resources.h"

namespace {

// Maps key and modifier pairs to command ids, in one table per mode. The same keys can mean
// different commands: Ctrl+P is 212 in table 303 but CM_KIVA_PARAMETERS in 939. Within a table, a
// letter may repeat only with another modifier, as Ctrl+F (215) and Alt+F (915) do.
const TAccelDef kAccel303[] = {
    {'A', kModControl, 226}, {'B', kModControl, 552}, {'D', kModControl, 518}, {'C', kModControl, 646},
    {'E', kModControl, 579}, {'F', kModControl, 215}, {'F', kModAlt, 915},     {'G', kModControl, 901},
    {'G', kModAlt, 611},     {'I', kModControl, 456}, {'L', kModControl, 200}, {'M', kModControl, 608},
    {'N', kModControl, 519}, {'O', kModControl, 517}, {'P', kModControl, 212}, {'R', kModControl, 213},
    {'S', kModControl, 203}, {'U', kModControl, 827}, {'X', kModControl, 633}, {'W', kModControl, 529},
    {'M', kModAlt, 837},     {'I', kModAlt, 542},
};

const TAccelDef kAccel939[] = {
    {'C', kModControl, CM_COPY_SCREENSHOT},
    {'G', kModControl, CM_WEXAL_SIMULATED_SCANS},
    {'L', kModControl, CM_LOAD_ROTOR_SPEED_PROFILE},
    {'O', kModControl, CM_OPTIMIZE_SPEED_PROFILE},
    {'P', kModControl, CM_KIVA_PARAMETERS},
    {'R', kModControl, CM_RUN_SPEED_PROFILE},
    {'S', kModControl, CM_SAVE_RESULTS_FILES},
};

} // namespace

// Namespace-scope constants are local to their source file unless declared extern beforehand.
const TAccelTableDef ACCEL_303{303, kAccel303};
const TAccelTableDef ACCEL_939{939, kAccel939};
