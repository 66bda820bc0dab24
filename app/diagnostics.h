// Developer aids: the diagnostics log of the main window and the matrix export switch.
#pragma once

#include <cstdint>

#include "distributions/distribution_state.h" // bExportMatrices, the matrix export switch

class TXLAWindow;

extern uint8_t bDiagnosticsOutput;  // the main diagnostics log is on (switched with the solver logs)

// Appends text unchanged (never used as a format) to "Tolvexdebug_t0.txt" in the temp folder while
// diagnostics are on. The first entry of a run writes the session line first and empties the log;
// without a text only the session line is written. pWindow (not owned) keeps the log's state.
// A log that cannot be opened shows a non-fatal error box; the entry is lost.
void WriteDebugInfo(TXLAWindow* pWindow, const char* pszText);
