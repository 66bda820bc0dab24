#include "app/pending/lamm_settings_services.h"

#include "lamm/lamm_settings.h"

namespace {
int nGridSizeInUse = 1000;
} // namespace

bool IsZoneCentrifugationModel() {
    return false;
}
int GridSizeInUse() {
    return nGridSizeInUse;
}
void SetGridSizeInUse(int nSize) {
    nGridSizeInUse = nSize;
}
void SetConcentrationStepLimits(double, double) {}
