/*
 * Keeps each thread's open runs as a stack linked through pOuter_, so runs must close on their own
 * thread, innermost first.
 */
#include "numerics/held_run.h"

#include "numerics/polling.h"

namespace {

thread_local THeldRun* pHeld = nullptr; // the innermost run open on this thread

} // namespace

THeldRun::THeldRun() : pOuter_(pHeld) {
    pHeld = this;
}

THeldRun::~THeldRun() {
    pHeld = pOuter_;
}

bool THeldRun::HoldOnThisThread() {
    if (!pHeld) return false;
    pHeld->bDisturbed_ = true;
    return true;
}

void RequestAbort() {
    if (!THeldRun::HoldOnThisThread()) bAbort = true;
}
