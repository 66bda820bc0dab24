// The keyboard of the main window: F1 over an open menu turns the chosen command into its help; the arrow keys
// fine-tune a marked radius; Enter and Tab apply a pending marker move or a double-click mark (meniscus or
// bottom, mismatch meniscus, fit limit), Esc cancels it and leaves the special displays in turn.
#pragma once

class TXLAWindow;

constexpr float fArrowKeyStep = 0.0003f; // cm per press of an arrow key

// The steps of the handlers after the computation test.
// Key down: noted in bKeyPressSeen, and the realtime update ends its tick at once and stops on it; VK_LEFT and
// VK_RIGHT move a marked radius (also after such a stop).
void KeyDownInput(TXLAWindow* pWindow, unsigned nKey);
// Character: Esc (27), Enter (13) and Tab (9); every other character only cancels the scan-edit buttons.
void CharInput(TXLAWindow* pWindow, unsigned nChar);
// A menu of the window is idle while open (nSource 2 for a menu): with F1 held the help mode is set and the
// result asks the menu to choose its highlighted item (never in the planning tool).
bool EnterIdleInput(TXLAWindow* pWindow, unsigned nSource, bool bF1Down);
