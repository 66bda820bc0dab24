// Stand-ins that record their calls; see distribution_option_services.h.
#include "app/pending/distribution_option_services.h"

#include "app/pending/analysis_engines.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/model_settings.h"

TInhomogeneousSolventSwitches& InhomogeneousSolventSwitches() {
    static TInhomogeneousSolventSwitches switches;
    // Both switches are derived again on every call, so a caller's change to them is lost at the
    // next call; the other fields persist in the static object.
    switches.bModelOn = switches.bBufferFixed = InhomogeneousSolvent.bInhomogeneousSolvent != 0;
    return switches;
}
