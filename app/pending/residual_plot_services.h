// Display services that the data commands call. Stand-ins (see README.md) until the display panels provide
// them.
#pragma once

// Recomputes the residuals and renders the residual plot (bRescale: autoscale first).
void UpdateResidualsPlot(int bRescale);
