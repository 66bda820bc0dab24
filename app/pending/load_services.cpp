// Stand-ins for the services the scan-set loaders call (see load_services.h).
#include "app/pending/load_services.h"

char bRepaintAfterContiRun = 0;
char bDataPanelOverlay = 0;
char bEqExponentialModel = 0;
char bEqTestMode = 0;
char bRealtimeUpdateRunning = 0;
char bRealtimeUpdateFailed = 0;

namespace {
bool bPendingFitTINoise = false, bPendingFitRINoise = false;
} // namespace

void RenderDataPlot(int) {}
void CreateHistogramCurves() {}
void ShowNoiseButtons(int) {}
void RemoveNoiseButtons(int) {}
void EvaluateDiscreteModel(TXLAWindow*) {}
float ScanSetRmsd() {
    return 0.f;
}
void RunCurrentModel(TXLAWindow*) {}
bool OfferTmpBestParams(TXLAWindow*, int) {
    return false;
}
void ClearMeniscusBottomLimitState() {}
void SetDefaultMeniscusBottomLimits() {}
void StoreMeniscusInFitVector(float) {}
void StoreBottomInFitVector(float) {}
void ClearMeniscusFitWarned() {}
bool ApplyNoiseDefaultsAtLoad(bool bFitNoise) {
    if (bFitNoise) bPendingFitTINoise = bPendingFitRINoise = true;
    return NoiseFitted();
}
bool NoiseFitted() {
    return bPendingFitTINoise || bPendingFitRINoise;
}
