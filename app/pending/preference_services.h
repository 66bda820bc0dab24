// Services of the display and data parts that the preference commands call. Stand-ins (see README.md)
// until their owners provide them.
#pragma once

#include "app/display_plots.h" // BuildDataAndResidualPlots

class TXLAWindow;
