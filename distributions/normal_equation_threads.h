// The normal equations of a continuous distribution built by several worker threads: the preparation and
// the completion of the noise variant run on the user-interface thread (distributions/normal_equations.h),
// the rows are shared among nNormalEquationThreads workers, row i to worker (i mod N) + 1, so that the
// growing cost of the lower-triangle rows is balanced. A worker writes only its own rows and its own slot of
// the sums of squares; a worker takes its rows in blocks of kNormalEquationRowBlock that read each kernel row
// of a scan once, and every element is summed in the order of the single-threaded builder, so the results
// are the same to the bit.
//
// Workers never draw and never read the keyboard: each publishes the fraction of its rows done, and the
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
