// Services of other parts of the program that start-up, the main window and the preferences call.
// Each is a stand-in (see README.md in this folder) until its owner provides it.
#pragma once

#include "app/pending/transfer_buffers.h"

class TXLAWindow;

// Model-parameter dialog: InitParamsBoxBuffer (app/params_box.h).

// Lamm-solution settings dialog.
void ClearLammPBoxBuffer(TLammPBoxTransfer& buffer);

// Planning tool: its settings file with the best-result simulation object (its dialog buffer: planning/kiva_dialog.h).
void LoadDefaultKivaParameters(TXLAWindow* pWindow);

// Continuous distributions: InitPriorParamsTransfer (app/prior_commands.h).

// Special solvers.
void InitFloToolTransfer(TFloToolTransfer& buffer);

// Display: the plot tools' probe is app/external_plots.h (the plots are app/display_plots.h, the display switches are
// app/display_state.h, the zoom history data/zoom_history.h).
#include "app/external_plots.h"

// The simulation arrays are distributions/simulation_arrays.h, the scan set data/scan_set.h, the initial
// profile data/initial_profile.h.
// Installs the extension of the initial profile into the clamps of the fit limits.
void InstallInitialProfileExtension();

// Diagnostics log and on-line help.
#include "app/diagnostics.h"
#include "app/help.h"
