// The polling point of long computations.
//
// A long computation calls KeyPressed() (and reads bAbort) at its polling points; it never pumps
// events. The application installs the platform's key poller, which answers false on worker threads.
#pragma once

#include <atomic>

extern std::atomic<bool> bAbort; // program-wide interrupt request

bool KeyPressed(); // the polling point of long computations; calls the installed hook

typedef bool (*KeyPollHook)();

// Installs h; returns the previous hook. nullptr restores the default hook, which returns false
// (no user interface).
KeyPollHook SetKeyPollHook(KeyPollHook h);
