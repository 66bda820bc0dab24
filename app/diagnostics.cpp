// The diagnostics log and the switches of the developer aids.
#include "app/diagnostics.h"

#include <cstdio>
#include <string>

#include "numerics/error_box.h"
#include "numerics/services/paths.h"

uint8_t bDiagnosticsOutput = 0;

std::string DiagnosticsLogPath(int nThread)
{
    return szTempFolder + "Tolvexdebug_t" + std::to_string(nThread) + ".txt";
}

namespace {

// One entry: the first of the run empties the log, later ones append. Flushed and closed at once.
void AppendEntry(TDebugLog& log, const std::string& text)
{
    std::FILE* pFile = std::fopen(log.sPath.c_str(), log.bStarted ? "a" : "w");
    if (!pFile) {
        const std::string message = "\n\aAttention: could not open " + log.sPath + " to write debugging info";
        ShowError(message.c_str(), 0);
        return;
    }
    log.bStarted = true;
    std::fputs(text.c_str(), pFile);
    std::fflush(pFile);
    std::fclose(pFile);
}

} // namespace

void WriteDebugInfo(TDebugLog* pLog, const char* pszText)
{
    if (!bDiagnosticsOutput || !pLog) return;
    if (pLog->sPath.empty()) {
        pLog->sPath = DiagnosticsLogPath(0);
        pLog->sSessionText = "\nstarting new tolvex debugging session for thread #0";
        AppendEntry(*pLog, pLog->sSessionText);
    }
    if (!pszText) return;
    AppendEntry(*pLog, pszText);
}
