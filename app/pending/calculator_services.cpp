/*
 * Switches the program to the discrete-species model with no species included, and accepts the
 * s20,w transform request without acting on it.
 */
#include "app/pending/calculator_services.h"

#include <cstdio>
#include <string>

#include "app/model_reset.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "planning/kiva_result_plot.h"
#include "plot/winplot.h"
#include "platform/dialogs.h"
#include "platform/services.h"

void TransformDistributionToS20w(TXLAWindow*) {}

void SelectDiscreteSpeciesModel(TXLAWindow* pWindow) {
    SelectModel(pWindow, {&bModelDiscreteSpecies}, 198);
    // Species count from 1 here, so slot 0 is left alone.
    for (int j = 1; j <= 4; ++j)
        pnSpeciesIncluded[j] = 0;
}
