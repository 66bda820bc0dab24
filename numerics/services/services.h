// Services that every command and computation shares and that need the user interface:
// number input, the busy wait, the file-exists test, keyboard polling beyond KeyPressed, and the
// installation of the application's error box and key poller.
//
// Everything here runs on the user-interface thread, except the error box (non-fatal), which
// worker threads may also raise; the platform layer shows it on the user-interface thread.
#pragma once

#include <atomic>
#include <string>

class TWindow;
class TFrameWindow;

// ----- number input -----

// Asks one number in a modal one-line dialog (15 characters) until the text is a number.
// The field shows fCurrent when bShowCurrent is set (a whole number as one, "%f" above 0.01, "%e" otherwise),
// else it is empty;
// a null prompt shows nothing, a null title shows "enter float". A rejected text beeps and is offered
// again as the user left it. Returns 1 on OK with the number stored in fValue, 0 on Cancel with fValue
// untouched. The question sound plays first.
int AskFloat(float& fValue, float fCurrent, bool bShowCurrent, const char* pszPrompt = nullptr,
             const char* pszTitle = nullptr);
// AskFloat owned by pOwner (not owned) instead of no window.
int AskFloatInWindow(TWindow* pOwner, float& fValue, float fCurrent, bool bShowCurrent,
                     const char* pszPrompt = nullptr, const char* pszTitle = nullptr);
// AskFloat that accepts only numbers >= 0; default title "enter positive float".
int AskPositiveFloat(float& fValue, float fCurrent, bool bShowCurrent, const char* pszPrompt = nullptr,
                     const char* pszTitle = nullptr);
int AskPositiveFloatInWindow(TWindow* pOwner, float& fValue, float fCurrent, bool bShowCurrent,
                             const char* pszPrompt = nullptr, const char* pszTitle = nullptr);

// AskFloatInWindow that accepts only numbers from fMin to fMax (a number outside beeps and is offered
// again, as a text that is not a number is).
int AskFloatInRange(TWindow* pOwner, float& fValue, float fCurrent, bool bShowCurrent, const char* pszPrompt,
                    const char* pszTitle, float fMin, float fMax);

// An integer question: the field shows nCurrent as an integer ("%d"); the answer must be a number
// (IsNumber) within +-2e9 and is floored into nValue. 1 on OK, 0 on Cancel with nValue untouched.
int AskIntInWindow(TWindow* pOwner, int& nValue, int nCurrent, const char* pszPrompt = nullptr,
                   const char* pszTitle = nullptr);

// The one reader of a number typed into a field (dialog fields, AskFloat, the matrix entry): the text is one
// decimal number (ScanFloat of numerics/number_text.h: no hexadecimal form, "inf" or "nan", within the float
// range) with nothing but blanks around it. "4,5", "12 h" and "12abc" are no numbers, so a decimal comma is
// refused rather than read as 4. True with the value in fValue; false leaves fValue untouched.
bool ReadNumberField(const char* pszText, float& fValue);
// ReadNumberField holds, and the value is non-zero or the text begins with the digit '0'. "-0", "abc",
// "4,5", "0x10", "1e99" and "nan" are no numbers.
bool IsNumber(const char* pszText);
// IsNumber and the value is >= 0.
bool IsNonNegativeNumber(const char* pszText);
// The leading number of a text as IsNumber reads it (0 when there is none).
float TextToFloat(const char* pszText);

// Called after a dialog closes; does nothing (a fixed point for instrumenting dialogs).
void AfterDialogHook();

// ----- waiting and files -----

// Busy wait: returns once the millisecond clock has advanced by trunc(fSeconds x 1000); at once for <= 0.
void Delay(float fSeconds);
// True when the file opens for reading (it is closed again at once).
bool FileExists(const std::string& path);

// ----- keyboard -----

// Set by the main window's key-down handler for every key pressed while no computation runs; read and cleared
// by InterruptRequested (the realtime update's tick).
extern std::atomic<bool> bKeyPressSeen;

// The realtime update's interrupt test: false without a window; otherwise true when keyboard input for
// the window was pending (it is consumed) or bKeyPressSeen was set (it is cleared).
bool InterruptRequested(TFrameWindow* pMainWindow);
// Takes the next pending key press: true with its character code in nChar, false when none was pending.
bool ReadKeyPressed(int& nChar);
// When a key press is pending for the window, draws its character code as "%d" at client position (5, 5)
// and returns the code as a signed character; -1 when none was pending. With bWait it waits for the key
// press without using the processor (WaitForKeyPress); -1 when none came.
int ReadKeyAndEcho(TFrameWindow* pMainWindow, bool bWait = false);

// ----- installation -----

// The application's error box: error sound; a box without owner, caption "Error", error icon,
// OK; for a fatal error also the farewell sound, played to its end, and quit posted with exit code 0.
// (ShowError ends the process after a fatal box.)
void ApplicationErrorBox(const char* pszText, int fatal);

// Installs ApplicationErrorBox as the ShowError handler and the platform's key poller as the
// KeyPressed hook. Called once at program start, before anything can fail.
void InstallUserInterfaceServices();
