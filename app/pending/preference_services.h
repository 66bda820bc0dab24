// Services of the display and data parts that the preference commands call. Stand-ins (see README.md)
// until their owners provide them.
#pragma once

class TXLAWindow;

// Display: rebuilds the data and residual plots from the loaded scans (scan colours may have changed).
void BuildDataAndResidualPlots();
// Light-scattering data: true when the loaded measurements have their headers. ToggleAutocorrelationKind
// converts every measurement between g(2)-1 and g(1), sets the plots' y titles, re-renders the data and
// residual plots with rescaling.
bool DlsHeadersPresent();
void ToggleAutocorrelationKind(TXLAWindow* pWindow);
// Data: writes loaded intensity data as two pseudo-absorbance data sets.
void SaveIntensityAsPseudoAbsorbance(TXLAWindow* pWindow);
