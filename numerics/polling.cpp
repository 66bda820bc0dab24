/*
 * Forwards each poll to one atomically held hook, which is never null, so KeyPressed calls it
 * unchecked.
 */
#include "numerics/polling.h"

std::atomic<bool> bAbort{false};

namespace {

bool NoKeyPressed() {
    return false;
}

std::atomic<KeyPollHook> gKeyPollHook{&NoKeyPressed};

} // namespace

bool KeyPressed() {
    return gKeyPollHook.load()();
}

KeyPollHook SetKeyPollHook(KeyPollHook h) {
    return gKeyPollHook.exchange(h ? h : &NoKeyPressed);
}
