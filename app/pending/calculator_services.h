// Stand-ins for services of the calculators and the equilibrium planning commands that belong to parts of
// the program not written yet. Each names the real service that replaces it.
#pragma once

class TXLAWindow;
class TDC;

// CopyColumnsToClipboard of the Copy commands: for k = first..last the line x[k], then for c = 1..n the value
// columns[order[c] or c][k] ("%g", tab-separated, the last followed by "\n"). x and each column are 1-based;
// order (1-based, may be null) picks the columns. Nothing for last < first (an empty clipboard text).
void CopyColumnsToClipboard(TXLAWindow* pWindow, const float* x, float* const* columns, int first, int last,
                            int n, const int* order);

// TXLAWindow::CmTransformToS20wDistribution (836) of the distribution options: here it does nothing.
void TransformDistributionToS20w(TXLAWindow* pWindow);

// TXLAWindow::CmDiscreteSpecies (198) of the discrete-species model commands: here the model reset, every
// species not included, bModelDiscreteSpecies set and item 198 checked.
void SelectDiscreteSpeciesModel(TXLAWindow* pWindow);

// The auxiliary screen's planning inset (the options-and-copy draft paints pKivaRadialPlot beside pAuxPlot):
// autoscales, renders and plays pKivaRadialPlot when it exists.
void PaintAuxPlanningInset(TDC& dc);
