// Stand-ins for the Monte Carlo analysis of distributions that the serial fits call, until the Monte Carlo
// part of the distributions provides it. Each records its call in vPendingEngineCalls
// (app/pending/analysis_engines.h).
#pragma once

class TXLAWindow;

// Average, standard deviation, lower and upper limit of sw, then the same four of c, for the range of the
// last ReportMonteCarloSw. The stand-in leaves what a test put there.
extern float SerialMonteCarloResult[8];

// Monte Carlo iterations of the current distribution fit at confidence level P; the files of the run lie
// in the folder of pszFilePrefix.
void RunMonteCarloDistributions(TXLAWindow* pWindow, int nIterations, float fLevel, const char* pszFilePrefix,
                                bool bWriteEach);
// Statistics of sw and c between sFrom and sTo over the stored iterations, into SerialMonteCarloResult.
void ReportMonteCarloSw(TXLAWindow* pWindow, float sFrom, float sTo, float fLevel);
