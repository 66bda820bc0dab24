/*
 * Accepts the two concentration step limits and discards them both.
 */
#include "app/pending/lamm_settings_services.h"

#include "lamm/lamm_settings.h"

void SetConcentrationStepLimits(double, double) {}
