#include "app/pending/display_services.h"

#include <string>

#include "app/pending/analysis_engines.h"

// The flag becomes part of the logged text: true gives "CopyAreaFractionTable(1)", and the
// clipboard is not touched.
void CopyAreaFractionTable(TXLAWindow*, bool bScanGroups) {
    vPendingEngineCalls.push_back(std::string("CopyAreaFractionTable(") + (bScanGroups ? "1" : "0") + ")");
}
void CopyTwoDimensionalDistribution(TXLAWindow*) {
    vPendingEngineCalls.emplace_back("CopyTwoDimensionalDistribution");
}
