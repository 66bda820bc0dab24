// Recording stand-ins of the Monte Carlo analysis for the serial fits (see serial_fit_services.h).
#include "app/pending/serial_fit_services.h"

#include <cstdio>
#include <string>

#include "app/pending/analysis_engines.h"

float SerialMonteCarloResult[8] = {};

void RunMonteCarloDistributions(TXLAWindow*, int nIterations, float fLevel, const char* pszFilePrefix,
                                bool bWriteEach) {
    char text[600];
    // The text is cut at 599 characters plus the terminating zero, so a very long prefix shortens
    // the entry instead of overrunning the buffer. A null prefix is recorded as empty text.
    std::snprintf(text, sizeof text, "RunMonteCarloDistributions(%d, %g, %s, %d)", nIterations, double(fLevel),
                  pszFilePrefix ? pszFilePrefix : "", bWriteEach ? 1 : 0);
    vPendingEngineCalls.push_back(text);
}

void ReportMonteCarloSw(TXLAWindow*, float sFrom, float sTo, float fLevel) {
    char text[200];
    // %g keeps six significant digits, so 1.23456789 is recorded as 1.23457.
    std::snprintf(text, sizeof text, "ReportMonteCarloSw(%g, %g, %g)", double(sFrom), double(sTo), double(fLevel));
    vPendingEngineCalls.push_back(text);
}
