// Stand-ins for the services that the distribution options and the special options call but that belong to
// the distribution display and the inhomogeneous-solvent model.
// Each records its call in vPendingEngineCalls (app/pending/analysis_engines.h) and does nothing else, until
// its owner replaces it.
#pragma once

#include <string>

#include "platform/dc.h"

class TXLAWindow;

#include "app/screen_buttons.h" // RemoveIntegrateButton

// ---- the residuals per scan: iWorstScan ----
#include "app/display_plots.h"

// ---- the switches of the inhomogeneous-solvent model that Set v*rho reads and sets ----
struct TInhomogeneousSolventSwitches {
    bool bModelOn = false;       // the model is on
    bool bBufferFixed = false;   // it fixes the buffer density and viscosity
    bool bGradientOption = false; // its density-gradient option is on
    bool bFitVbar = false;       // the partial-specific volume of the macromolecule floats
    float fApparentVbar = 0.73f; // the apparent partial-specific volume, ml/g
};
// The stand-in keeps its own copy; the model on and the buffer fixed follow
// InhomogeneousSolvent.bInhomogeneousSolvent (fitting/inhomogeneous_solvent.h).
TInhomogeneousSolventSwitches& InhomogeneousSolventSwitches();
