// Stand-ins that record their calls; see params_services.h.
#include "app/pending/params_services.h"

#include "app/pending/analysis_engines.h"

// Keeps the panel number inside the text, so entries for different panels stay distinguishable and
// in call order.
void ShowNoiseButtons(int nPanel) {
    vPendingEngineCalls.push_back("ShowNoiseButtons(" + std::to_string(nPanel) + ")");
}

void RemoveNoiseButtons(int nPanel) {
    vPendingEngineCalls.push_back("RemoveNoiseButtons(" + std::to_string(nPanel) + ")");
}
