// The normal equations of a continuous distribution built by several worker threads: the preparation and
// the completion of the noise variant run on the user-interface thread (distributions/normal_equations.h),
// and the lower triangle of A'A is cut into square tiles that the workers claim one after the other from a
// shared counter (no lock; a slow or descheduled worker only takes fewer tiles). A tile converts the kernels
// of its rows and columns for one scan to double once and sums every element from the cache, two rows by two
// columns at a time; the diagonal tiles also make A'b and, for row 1, the sum of squares, which goes to the
// slot of the worker that took that tile. Every element is summed in the order of the single-threaded
// builder, so the result is the same to the bit for any number of workers. The radially invariant variant
// shares out whole rows, the longest first.
//
// Workers never draw and never read the keyboard: each publishes the fraction of the work handed out, and the
// waiting user-interface thread draws the progress (ShowThreadProgress), serves the workers' requests and
// polls KeyPressed between short waits; a key sets bAbort, which makes every worker leave its rows. The
// completion runs all the same, so data and kernels are restored; the caller sees bAbort.
#pragma once

#include "platform/thread.h"

class TXLAWindow;

class MultiContiNEQThread : public TThread {
  public:
    MultiContiNEQThread() = default;
    ~MultiContiNEQThread() override;
    int nWorker = 0; // 1..N, 0 until the driver numbers it

  protected:
    int Run() override; // always 0
};

// Builds A'A, A'b and dSumSquaresData for the current noise variant with nNormalEquationThreads workers
// (at least 1); window only for the diagnostics log.
void RunNormalEquationsThreads(TXLAWindow* window);
// The same with N workers (tests and benchmarks).
void RunNormalEquationsThreadsWith(TXLAWindow* window, int nWorkers);
