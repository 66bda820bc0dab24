/*
 * UpdateResidualsPlot returns at once whatever its argument, changing no state.
 */
#include "app/pending/residual_plot_services.h"

void UpdateResidualsPlot(int) {}
