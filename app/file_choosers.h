// The two common file dialogs that commands use for one file.
#pragma once

#include <string>

class TWindow;
class TXLAWindow;

// The save dialog ("select files", all files) starting on path: its folder as the initial folder and
// the whole path as the proposed name; pszDefaultExtension (may be null) is appended to a name without
// one. OK stores the chosen path in path (whole, never cut) and returns true; Cancel returns false and
// leaves path unchanged. The title argument is not shown.
bool ChooseSaveFile(TWindow* pWindow, std::string& path, const char* pszUnusedTitle,
                    const char* pszDefaultExtension);

// The open dialog for one existing file, titled pszTitle, starting in the last data folder (reloaded
// from "tolvex.ini"). It reuses the window's first open block, which keeps the title, the single
// selection and the filter "All Files (*.*)" afterwards. OK stores the chosen path in destination and
// returns true; Cancel returns false and leaves destination unchanged.
bool ChooseOpenFile(TXLAWindow* pWindow, std::string& destination, const char* pszTitle);
