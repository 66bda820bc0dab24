// Services of other parts of the program that the scan-set loaders call. Stand-ins (see README.md) until
// their owners provide them: the display (plots, histogram curves, noise buttons), the discrete-species
// engine, the shell (meniscus and bottom limits, Run), and the realtime update.
#pragma once

#include "app/display_plots.h"           // RenderDataPlot
#include "app/pending/params_services.h" // ShowNoiseButtons, RemoveNoiseButtons
#include "fitting/fit_limits.h"          // ClearMeniscusBottomLimitState, SetDefaultMeniscusBottomLimits

class TXLAWindow;

// Display (CreateHistogramCurves).
#include "app/residual_views.h"
extern char bRepaintAfterContiRun; // a continuous run asked for a repaint of the data panels
extern char bDataPanelOverlay;     // the data panel shows an overlay

// Shell: offers the parameters saved beside the data by an earlier analysis (non-zero when taken).
#include "app/best_params_file.h"

// The realtime update of equilibrium data.
#include "distributions/distribution_run.h" // bRealtimeStopRequest: a load during the realtime update was refused
