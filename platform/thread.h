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

// Serves the requests that workers sent to the user-interface thread (boxes at once, drawing a few times a
// second); returns how many were served. WaitForExit and the polling points call it; call it elsewhere only
// when a user-interface thread waits for workers by other means.
int ServeWorkerRequests();
// Serves every request now, drawing included (the user-interface thread; elsewhere nothing): the window then
// shows all that the workers drew. Done before the window paints or draws itself, before its image is
// grabbed or the transcript read, and when WaitForExit returns.
int FlushWorkerDrawing();

class TWindow;
// A text that a worker thread shows at (x, y) of window: draw writes it there on the user-interface thread.
// A text for the same window, position and draw replaces one not drawn yet, so that the window shows the
// latest text at each position at the pace of the display rather than every one.
using TWorkerTextDraw = void (*)(TWindow* window, int x, int y, const char* text);
void PostWorkerText(TWindow& window, int x, int y, const char* text, TWorkerTextDraw draw);
