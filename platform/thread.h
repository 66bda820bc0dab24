// Worker threads.
//
//   class MultiThreadWorker : public TThread {
//       int Run() override { SetPriority(TThreadPriority::Highest); ...; return 0; }
//   };
//   MultiThreadWorker w; w.Start(); unsigned long status = w.WaitForExit();
//
// Start runs Run on a thread of a pool that stays for the program (a thread of its own while it runs), so
// starting the workers of every evaluation of a fit makes no new threads; Run may set the priority of its
// thread, which goes back to the process's afterwards.
//
// Workers never touch windows: a MessageBox or a TClientDC used on a worker thread is sent to the
// user-interface thread, which serves these requests in arrival order while it waits in
// WaitForExit (and at its polling points). A box blocks its worker until it has been answered.
#pragma once

#include <atomic>
#include <memory>

enum class TThreadPriority { Lowest, Normal, Highest };

class TThread {
  public:
    TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;
    // Waits for a started Run to end. Wait for a started thread (WaitForExit) before destroying it: by the
    // time this destructor runs, the derived part that Run belongs to is already gone.
    virtual ~TThread();

    bool Start();                // false when the thread could not be started (or was started before)
    unsigned long WaitForExit(); // no time-out; returns the exit status (Run's result)
    bool IsRunning() const;
    unsigned long GetExitStatus() const; // valid after WaitForExit
    // Sets the priority of the calling thread as far as the system allows (call it from Run).
    static void SetPriority(TThreadPriority priority);

  protected:
    virtual int Run() = 0;

  private:
    struct CImpl;
    std::unique_ptr<CImpl> pImpl;
};

// Serves the requests that workers sent to the user-interface thread (boxes, drawing); returns how
// many were served. WaitForExit and the polling points call it; call it elsewhere only when a
// user-interface thread waits for workers by other means.
int ServeWorkerRequests();
