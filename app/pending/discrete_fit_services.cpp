/*
 * Holds two fit switches, both initially off, and logs progress and overlay requests by name
 * instead of drawing.
 */
#include "app/pending/discrete_fit_services.h"

#include "app/pending/analysis_engines.h"

char bSerialFitInterrupted = 0;
char bAreaFractionFitInfoOff = 0;

void ShowSimplexProgress(TXLAWindow*) {
    vPendingEngineCalls.emplace_back("ShowSimplexProgress");
}

void DrawScanFitOverlays(TXLAWindow*) {
    vPendingEngineCalls.emplace_back("DrawScanFitOverlays");
}
