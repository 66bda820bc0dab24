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

// ---- buffer mismatch (the switch bBufferMismatch and the signal's fit flag bFitBufferSignal are in
// fitting/model_settings.h) ----
struct TBufferMismatchRecord {
    char bSignalPositive = 1;
    char bSignalNegative = 0;
    double dSign = 1.0; // +1 or -1
    char bSubtractBufferMismatch = 0;
    double dBufferD = 0.0; // cm^2/s
    double dBufferBuoyantM = 0.0;
    double dBufferS = 0.0;
    double dBufferSignal = 0.0;
    char bMeniscusMismatch = 0;
    double dMeniscusDifference = 0.0; // sample minus reference, cm
    double dRelativeConcentration = 1.0;
    char bReferenceBuffer = 0; // a different buffer in the reference
    double dReferenceD = 0.0;
    double dReferenceBuoyantM = 0.0;
    double dReferenceS = 0.0;
    // fit flags: buffer D/M, buffer s, (the buffer signal: bFitBufferSignal), meniscus difference,
    // relative concentration, reference D/M, reference s
    char pbFit[7] = {};
};
extern TBufferMismatchRecord BufferMismatchModel;
// True when the current model allows the buffer-mismatch model (otherwise it is switched off with a message).
bool CheckBufferSedimentationCompatibility(TXLAWindow* pWindow);
void UpdateBufferSedimentationFlags();
void SwitchOffBufferSedimentation(TXLAWindow* pWindow);


// Both records, the two flags and the two switches back to their initial values (tests).
void ResetModelCommandServices();

// ---- special options ----
extern char bSedimentationTimeOffset; // the start of the simulated sedimentation is offset (item 256)
