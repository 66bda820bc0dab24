// The polling point of long computations on the user-interface thread.
//
// Computations never run the event loop. PollKeyPress is what KeyPressed (numerics/polling.h) calls
// through its hook: one bounded pass over the pending events in which
//   - user input (keys, mouse, wheel, menu activation) is swallowed,
//   - a key press is recorded (a modifier key alone is not); press and release make one key (the pass
//     waits for the release),
//   - paint events show the window's backing image (Paint itself is not run inside a computation),
//   - timer ticks of the windows are dropped, a posted quit is kept.
// On any other thread PollKeyPress returns false at once.
//
//   SetKeyPollHook(&PollKeyPress);   // at start-up, by the application
#pragma once

// True when a key was pressed (and released) since the last pass.
bool PollKeyPress();

// Like PollKeyPress, but swallows and reports only keyboard input; nothing else of the pending
// events is processed (used by the timer-driven realtime update).
bool PollKeyboardOnly();

// Waits for a key press (and its release) without using the processor: the events are taken as a pass of
// PollKeyPress takes them, each pass sleeping until there is one. True with the key (LastPolledKey); false on
// other threads, and in the scripted mode when the script queued no key press (a failure; otherwise the first
// queued key press is taken at once, whatever its poll).
bool WaitForKeyPress();

// The key code (TKeyCode or upper-case letter/digit) and the character (0 when the key types none)
// of the last key press that PollKeyPress or PollKeyboardOnly reported.
unsigned LastPolledKey();
unsigned LastPolledChar();

// Number of passes PollKeyPress has made on the user-interface thread (the scripted mode counts them).
long PollCount();
