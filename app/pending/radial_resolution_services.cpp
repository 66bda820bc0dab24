/*
 * SetRadialResolution has an empty body and does not use its window.
 */
#include "app/pending/radial_resolution_services.h"

void SetRadialResolution(TXLAWindow*) {}
