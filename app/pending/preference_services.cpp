#include "app/pending/preference_services.h"

void BuildDataAndResidualPlots() {}
bool CheckScanTimeStamps(TXLAWindow*) {
    return false;
}
void LoadFileListData(TXLAWindow*) {}
bool DlsHeadersPresent() {
    return false;
}
void ToggleAutocorrelationKind(TXLAWindow*) {}
void SaveIntensityAsPseudoAbsorbance(TXLAWindow*) {}
