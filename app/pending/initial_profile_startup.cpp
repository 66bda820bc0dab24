// The extension of the initial profile, installed into the clamps of the fit limits. The model's baseline is
// a stand-in (0) until the parameter store provides fBaseline.
#include "app/pending/startup_services.h"
#include "data/initial_profile.h"
#include "data/radial_grid.h"
#include "lamm/lamm_settings.h"

namespace {
constexpr float kBaselineStandIn = 0.f;
} // namespace

void InstallInitialProfileExtension() {
    pfnExtendInitialProfileToMeniscus = [] {
        ExtrapolateInitialProfileToMeniscus(kBaselineStandIn, bOptimizeTimeInvariantGrid != 0);
    };
    pfnExtendInitialProfileToBottom = [] {
        ExtrapolateInitialProfileToBottom(kBaselineStandIn, bOptimizeTimeInvariantGrid != 0);
    };
}
