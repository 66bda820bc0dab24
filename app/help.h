// The on-line help offer, the F1 help mode of the commands and the keyboard-shortcut list.
#pragma once

#include <string>

class TXLAWindow;

// The address of the on-line help page (a setting of the program).
extern std::string szOnlineHelpAddress;

// Asks "On-line help is available at <address>\nConnect?" (caption "HELP", Yes/No). Yes opens the page
// with the desktop's opener, and once more with the web browser when that fails. Returns kIdNo for No,
// else 1 when the page was opened and 0 when both starts failed. pWindow (not owned) owns the box. A
// context (> 0) names the topic: the address ends in "#<context>".
int OfferOnlineHelp(TXLAWindow* pWindow, int nContext = 0);

// The first step of a help-aware command: while the F1 help mode is on, offers the help page, leaves
// the help mode and returns true (the command then does nothing else). The planning tool never enters
// the help mode, so there this is always false.
bool OfferHelpInsteadOfCommand(TXLAWindow* pWindow, int nContext = 0);

// The text of the Keyboard Shortcuts box.
std::string KeyboardShortcutsText();
