// The application's error box, the key poller of long computations and the keyboard tests built on it.
#include <cstdio>

#include "numerics/error_box.h"
#include "numerics/polling.h"
#include "numerics/services/services.h"
#include "numerics/services/sounds.h"
#include "platform/dc.h"
#include "platform/dialogs.h"
#include "platform/polling.h"
#include "platform/window.h"

std::atomic<bool> bKeyPressSeen{false};

void ApplicationErrorBox(const char* pszText, int fatal)
{
    PlayErrorSound();
    MessageBox(nullptr, pszText ? pszText : "", "Error", TBoxButtons::Ok, TBoxIcon::Error);
    if (fatal) {
        // Waits for the sound before quit is posted, so that shutdown does not cut it off.
        PlayByeSound();  // to its end
        PostQuitMessage(0);
    }
}

void InstallUserInterfaceServices()
{
    SetErrorBoxHandler(&ApplicationErrorBox);
    SetKeyPollHook(&PollKeyPress);
}

bool InterruptRequested(TFrameWindow* pMainWindow)
{
    if (!pMainWindow) return false;
    // Returns before the flag is touched, so a flag that is also set stays set and makes the next
    // call true as well.
    if (PollKeyboardOnly()) return true;
    // Reads and clears in one atomic step, so a press recorded between a separate read and clear
    // cannot be lost.
    return bKeyPressSeen.exchange(false);
}

bool ReadKeyPressed(int& nChar)
{
    if (!PollKeyPress()) return false;
    nChar = int(LastPolledChar());
    return true;
}

int ReadKeyAndEcho(TFrameWindow* pMainWindow, bool bWait)
{
    if (!pMainWindow || !(bWait ? WaitForKeyPress() : PollKeyPress())) return -1;
    // Codes above 127 turn negative here, for example 228 becomes -28.
    const int nChar = static_cast<signed char>(LastPolledChar());
    char szText[16];
    std::snprintf(szText, sizeof szText, "%d", nChar);
    TClientDC dc(*pMainWindow);
    dc.TextOut(5, 5, szText);
    return nChar;
}
