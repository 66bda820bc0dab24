/*
 * Defines BuildDataAndResidualPlots with an empty body, so a call changes nothing.
 */
#include "app/pending/preference_services.h"

void BuildDataAndResidualPlots() {}
