// The developer aids' commands: the diagnostics logs switched together, and the matrix export switch.
#include <cstdio>
#include <string>

#include "app/diagnostics.h"
#include "app/txla_window.h"
#include "lamm/lamm_threads.h"
#include "numerics/error_box.h"
#include "platform/dialogs.h"

// Switches the three logs together after checking that the main log can be created (which empties it).
void TXLAWindow::CmDiagnosticsOutput()
{
    const std::string path = DiagnosticsLogPath(0);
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
    // The state of a switch, no error: the box is a note.
    MessageBox(this, bExportMatrices ? "Export Matrices is ON" : "Export Matrices is OFF", "",
               TBoxButtons::Ok, TBoxIcon::Information);
}
