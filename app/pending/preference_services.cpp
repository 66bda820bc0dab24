#include "app/pending/preference_services.h"

void BuildDataAndResidualPlots() {}
void SaveIntensityAsPseudoAbsorbance(TXLAWindow*) {}
