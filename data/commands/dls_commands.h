// The loaded light-scattering measurements as the preference command 898 converts them.
#pragma once

class TXLAWindow;

// True when the loaded measurements have their headers (pDlsHeaders).
bool DlsHeadersPresent();
// Converts every loaded measurement to g(2)-1 when the first holds g(1), else to g(1); the data and residual
// plots get the matching y title and are rendered again with rescaling.
void ToggleAutocorrelationKind(TXLAWindow* pWindow);
