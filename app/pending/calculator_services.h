// Stand-ins for services of the calculators and the equilibrium planning commands that belong to parts of
// the program not written yet. Each names the real service that replaces it.
#pragma once

class TXLAWindow;

// TXLAWindow::CmTransformToS20wDistribution (836) of the distribution options: here it does nothing.
void TransformDistributionToS20w(TXLAWindow* pWindow);

// TXLAWindow::CmDiscreteSpecies (198) of the discrete-species model commands: here the model reset, every
// species not included, bModelDiscreteSpecies set and item 198 checked.
void SelectDiscreteSpeciesModel(TXLAWindow* pWindow);
