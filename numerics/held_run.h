// A computation run ahead of need on some thread, whose result may be thrown away unseen.
//
// While a THeldRun is open on a thread, that thread's non-fatal error boxes (ShowError, AdmitErrorBox) and
// stop requests (RequestAbort) reach neither the user nor bAbort: the run only records that they happened.
// A run that met one is to be done again in its place, openly, when its result is wanted.
#pragma once

class THeldRun {
  public:
    THeldRun();
    ~THeldRun();
    THeldRun(const THeldRun&) = delete;
    THeldRun& operator=(const THeldRun&) = delete;
    // A box or a stop request was held since this run opened.
    bool Disturbed() const { return bDisturbed_; }
    // True, and the innermost open run disturbed, when this thread holds a run.
    static bool HoldOnThisThread();

  private:
    THeldRun* pOuter_;
    bool bDisturbed_ = false;
};

// A computation's request to stop everything (a failed solve, an interrupted one): sets bAbort, or only
// disturbs this thread's held run.
void RequestAbort();
