// Developer aids: the diagnostics log of the main window and the matrix export switch.
#pragma once

#include <cstdint>
#include <string>

#include "distributions/distribution_state.h" // bExportMatrices, the matrix export switch

extern uint8_t bDiagnosticsOutput;  // the main diagnostics log is on (switched with the solver logs)

// A diagnostics log: its path and session line (empty until the first entry), and whether it was
// started (emptied) in this run. The main window keeps one.
struct TDebugLog {
    std::string sPath;
    std::string sSessionText;
    bool bStarted = false;
};

// "Tolvexdebug_t<n>.txt" in the temp folder: the log of thread n (0: the main log).
std::string DiagnosticsLogPath(int nThread);

// Appends text unchanged (never used as a format) to the main log "Tolvexdebug_t0.txt" while diagnostics
// are on. The first entry of a run writes the session line first and empties the log; without a text only
// the session line is written. pLog (not owned; null: nothing) keeps the log's state. A log that cannot be
// opened shows a non-fatal error box; the entry is lost. The main window's overload is in txla_window.h.
void WriteDebugInfo(TDebugLog* pLog, const char* pszText);
