// How a continuous-distribution run shows itself on the main window: status lines, the diagnostics log,
// the progress context of the normal equations, the display services the distribution plot calls, and the
// grid set-up's plot hooks.
#pragma once

// Installs the hooks of DistributionDisplay (distributions/distribution_plot.h) and the plot hooks of the grid
// set-up. Once at start-up (InstallComputationDisplay), and by tests that run distributions on a window.
void InstallDistributionDisplay();
