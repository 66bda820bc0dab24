// Stand-ins for the services of the data, display and solver-variant parts that the discrete model commands,
// the parameter backup file and the parameter report call, until their owners provide them. The functions
// record their calls in vPendingEngineCalls (app/pending/analysis_engines.h).
#pragma once

#include "fitting/fluorescence_corrections.h"

class TXLAWindow;

// ---- experimental data ----
// The scan reader expects the two-number header of electrophoresis data; scan times of such data (and of
// light-scattering data) are never recomputed from w^2t.
extern char bTwoNumberHeader;
// Set by the electrophoresis data command while it runs Load New Files.
extern char bElectrophoresisLoad;
// Load New Files (the multi-select dialog, the list file, LoadAllData).
void RunLoadNewFiles(TXLAWindow* pWindow);

// ---- display ----
#include "app/panel_overlays.h" // DrawMarkerLine, DataPlotPixelOfRadius

// ---- serial fits and the developer test parameters ----
extern char bTestParametersLoaded;   // developer test parameters are loaded: saved parameters return unasked
extern char bSerialFitRestoreParams; // the serial fit was told to restore saved parameters

// ---- buffer mismatch: lamm_variants/buffer_mismatch.h (the model) and its command's checks ----
#include "lamm_variants/buffer_mismatch.h"
#include "lamm_variants/commands/buffer_sed_dialog.h"


// The buffer and fluorescence records, the two flags and the two switches back to their initial values (tests).
void ResetModelCommandServices();

// ---- special options ----
extern char bSedimentationTimeOffset; // the start of the simulated sedimentation is offset (item 256)
