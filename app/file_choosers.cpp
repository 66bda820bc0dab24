/*
 * Runs the common save and open dialogs for a single file. Both let the dialog fill a separate
 * variable and write the caller's string only after a confirmed choice, so a Cancel cannot damage
 * it.
 */
#include "app/file_choosers.h"

#include "app/preferences.h"
#include "app/txla_window.h"

namespace {
const TFileFilter kAllFiles{"All Files (*.*)", "*.*"};
} // namespace

bool ChooseSaveFile(TWindow* pWindow, std::string& path, const char*, const char* pszDefaultExtension)
{
    TFileDialogRequest request;
    request.sTitle = "select files";
    request.filters = {kAllFiles};
    request.sInitialFolder = SplitPath(path).sFolder;
    request.sProposedName = path;
    request.sDefaultExtension = pszDefaultExtension ? pszDefaultExtension : "";
    std::string chosen;
    if (!RunSaveFileDialog(pWindow, request, chosen)) return false;
    path = chosen;
    return true;
}

bool ChooseOpenFile(TXLAWindow* pWindow, std::string& destination, const char* pszTitle)
{
    LoadLastDirectory(pWindow, szLastDataFolder);
    TOpenFileBlock& block = pWindow->ofnFiles;
    block.request.sTitle = pszTitle ? pszTitle : "";
    block.request.bMultiSelect = false;
    block.request.filters = {kAllFiles};
    block.request.nFilterIndex = 1;
    block.request.sInitialFolder = szLastDataFolder;
    block.vSelected.clear();
    // A confirmed dialog with an empty selection counts as a Cancel; without that test front()
    // would be called on an empty vector.
    if (!RunOpenFileDialog(pWindow, block.request, block.vSelected) || block.vSelected.empty()) return false;
    destination = block.vSelected.front();
    return true;
}
