// The diagnostics log and the switches of the developer aids.
#include "app/diagnostics.h"

#include <cstdio>
#include <string>

#include "app/txla_window.h"
#include "lamm/lamm_threads.h"
#include "numerics/error_box.h"
#include "numerics/services/paths.h"
#include "platform/dialogs.h"

uint8_t bDiagnosticsOutput = 0;

namespace {

std::string MainLogPath(int nThread)
{
    return szTempFolder + "Tolvexdebug_t" + std::to_string(nThread) + ".txt";
}

// One entry: the first of the run empties the log, later ones append. Flushed and closed at once.
void AppendEntry(TXLAWindow* pWindow, const std::string& text)
{
    std::FILE* pFile = std::fopen(pWindow->szDebugLogPath.c_str(), pWindow->bDebugLogStarted ? "a" : "w");
    if (!pFile) {
        const std::string message = "\n\aAttention: could not open " + pWindow->szDebugLogPath +
                                    " to write debugging info";
        ShowError(message.c_str(), 0);
        return;
    }
    pWindow->bDebugLogStarted = true;
    std::fputs(text.c_str(), pFile);
    std::fflush(pFile);
    std::fclose(pFile);
}

} // namespace

void WriteDebugInfo(TXLAWindow* pWindow, const char* pszText)
{
    if (!bDiagnosticsOutput || !pWindow) return;
    if (pWindow->szDebugLogPath.empty()) {
        pWindow->szDebugLogPath = MainLogPath(0);
        pWindow->szDebugLogText = "\nstarting new tolvex debugging session for thread #0";
        AppendEntry(pWindow, pWindow->szDebugLogText);
    }
    if (!pszText) return;
    AppendEntry(pWindow, pszText);
}

// Switches the three logs together after checking that the main log can be created (which empties it).
void TXLAWindow::CmDiagnosticsOutput()
{
    const std::string path = MainLogPath(0);
    std::FILE* pFile = std::fopen(path.c_str(), "w");
    if (!pFile) {
        const std::string message =
            "\n\aAttention: could not open " + path + " to write debugging info: Create Directory";
        ShowError(message.c_str(), 0);
        return;
    }
    std::fclose(pFile);
    const uint8_t bOn = bDiagnosticsOutput ? 0 : 1;
    bDiagnosticsOutput = bOn;
    bLogMTList = bOn;
    bLogThreads = bOn;
    CheckMenuItem(CM_DIAGNOSTICS_OUTPUT, bOn != 0);
}

void TXLAWindow::CmExportMatrices()
{
    bExportMatrices = bExportMatrices ? 0 : 1;
    MessageBox(this, bExportMatrices ? "Export Matrices is ON" : "Export Matrices is OFF", "ERROR");
}
