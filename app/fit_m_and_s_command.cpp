// Fit M and s (217): the species values switch between molar mass and diffusion coefficient.
#include <cmath>

#include "app/help.h"
#include "app/txla_window.h"
#include "data/scan_set.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "numerics/hydro/solvent.h"
#include "platform/dialogs.h"
#include "resources/command_ids.h"

// With s in S, M in g/mol and D in 1e-7 cm^2/s, the Svedberg relation M = s RT / ((1 - vbar rho) D) reads
// M = |s| 1e-6 RT / ((1 - vbar rho) D), and the same expression turns M back into D.
void TXLAWindow::CmFitMAndS()
{
    if (OfferHelpInsteadOfCommand(this)) return;
    if (nScans == 0) {
        fRT = 2.436002e10f; // 8.314e7 x 293: no data, no temperature
        MessageBox(this, "assuming t = 20 'C", "");
    }
    bSpeciesByMolarMass = bSpeciesByMolarMass ? 0 : 1;
    CheckMenuItem(CM_FIT_M_AND_S, bSpeciesByMolarMass != 0);
    // The continuous models keep their grid, regularization, vbar and hydration in the species slots: only
    // the kind changes there (a model chosen again gives its species as it did, app/model_memory.h).
    if (bModelContinuous) return;
    UnpackParameterVector();
    for (int j = 1; j <= nSpecies; ++j) {
        if (!HoldsSpeciesMorD(j)) continue; // a slot the model gives another meaning (log K, a radius, ...)
        if (pfMorD[j] > 0.0f)
            SetModelValue(pfMorD[j], std::fabs(pfS[j]) * 1e-6f * fRT / ((1.0f - fVbarRho) * pfMorD[j]));
        else
            SetModelValue(pfMorD[j], 0.0f);
    }
    PackParameterVector();
}
