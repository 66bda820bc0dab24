// Stand-ins for the diagnostics log and the on-line help offer.
#include "app/pending/startup_services.h"

void WriteDebugInfo(TXLAWindow*, const char*) {}
int OfferOnlineHelp(TXLAWindow*) { return 0; }
