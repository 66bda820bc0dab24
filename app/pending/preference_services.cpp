#include "app/pending/preference_services.h"

void BuildDataAndResidualPlots() {}
bool DlsHeadersPresent() {
    return false;
}
void ToggleAutocorrelationKind(TXLAWindow*) {}
void SaveIntensityAsPseudoAbsorbance(TXLAWindow*) {}
