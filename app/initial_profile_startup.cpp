// The extension of the initial profile, installed into the clamps of the fit limits, at the model's baseline.
#include "app/initial_profile_startup.h"

#include "data/initial_profile.h"
#include "data/radial_grid.h"
#include "fitting/parameter_store.h"
#include "lamm/lamm_settings.h"

void InstallInitialProfileExtension() {
    pfnExtendInitialProfileToMeniscus = [] {
        ExtrapolateInitialProfileToMeniscus(fBaseline, bOptimizeTimeInvariantGrid != 0);
    };
    pfnExtendInitialProfileToBottom = [] {
        ExtrapolateInitialProfileToBottom(fBaseline, bOptimizeTimeInvariantGrid != 0);
    };
}
