// Stand-ins for the services of the display part that the Parameters and Generate commands call.
// Each records its call with its arguments in vPendingEngineCalls (app/pending/analysis_engines.h), until its
// owner replaces it.
#pragma once

#include <string>

class TXLAWindow;

#include "distributions/distribution_plot.h" // BuildSizeShapePlot

#include "app/screen_buttons.h" // ShowNoiseButtons, RemoveNoiseButtons
