// The normal equations of a continuous distribution built by several worker threads: the preparation and
// the completion of the noise variant run on the user-interface thread (distributions/normal_equations.h).
// The lower triangle of A'A is cut into square tiles, and a task is one tile's share of a group of scans (a
// few while their kernels fit in a few megabytes, else one); the workers claim the tasks group by group from
// a shared counter (no lock; a slow or descheduled worker only takes fewer tasks), so that the kernels of
// the scans in work stay in the cache for all of them. A task converts the kernels of its rows and columns to
// double once per scan (a worker keeps the block it converted last) and adds every element's dot product from
// the cache, four rows by two columns at a time, the four partial sums of a dot product in two registers of
// two lanes, or in one of four where the processor has AVX2 (never fused with the multiplication); the
// diagonal tiles also make A'b, four rows side by side, the noise sums of their kernels and, for row 1, the sum
// of squares. A tile's task of one group waits for the same tile's task of the group before, so every element
// is summed in the order of the single-threaded builder: the result is the same to the bit for any number of
// workers.
//
// Workers never draw and never read the keyboard: each publishes the fraction of the work handed out, and the
// waiting user-interface thread draws the progress (ShowThreadProgress), serves the workers' requests and
// polls KeyPressed between short waits; a key sets bAbort, which makes every worker leave its rows. The
// completion runs all the same, so data and kernels are restored (the baseline centring); the caller sees
// bAbort.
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
