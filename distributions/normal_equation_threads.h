// The normal equations of a continuous distribution built by several workers: the preparation of the noise
// variant runs on the user-interface thread (distributions/normal_equations.h) while the workers on threads
// begin with the kernels' products, which do not read the data; they wait for it before A'b. The
// user-interface thread is then the last worker itself. The baseline centring of the kernels is the
// workers': they share out the kernels' means before the blocks, and centre each kernel row as they read it,
// leaving it as centring and restoring it would.
// The scans are cut into blocks (as many as the scans, up to 32 while their sums take at most 64 MB) that the
// workers claim from a shared counter (no lock, no waiting on one another); a block keeps its own lower
// triangle of A'A and its own A'b. For each scan of its block a worker converts the kernels of the fit range
// to double once and adds every element's dot product from them, tile by tile, four rows by four columns at a
// time, the four partial sums of a dot product in two registers of two lanes, in one of four where the
// processor has AVX2, or in half of one of eight where it has AVX-512 (the products of floats are exact in
// double, so a product fused with its sum changes nothing), and every row's A'b. The blocks' sums are then
// added in block order, so the result does not depend on the number of workers; it differs from the
// single-threaded builder, which adds the scans one by one, only by the rounding of those additions (the
// same to the bit when every block holds one scan). The noise sums of the kernels are made row by row over
// the scans in order, and the sum of squares of the data scan after scan, as that builder makes them. Once
// every block and noise row is done, the workers complete runs of rows: the blocks added into them and the
// noise folded in, each row as the completion would; the user-interface thread mirrors the matrix.
//
// Workers on threads never draw and never read the keyboard: each publishes the fraction of the work handed
// out, and the user-interface thread draws the progress (ShowThreadProgress), serves the workers' requests
// and polls KeyPressed after each of its own blocks and between short waits for the others; a key sets
// bAbort, which makes every worker leave its block, and only the blocks done are added (into the rows no
// worker completed, by the user-interface thread). The completion runs all the same, so the data are
// restored (the baseline centring); the caller sees bAbort.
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
// (at least 1; the user-interface thread and nNormalEquationThreads - 1 threads); window only for the
// diagnostics log.
void RunNormalEquationsThreads(TXLAWindow* window);
// The same with N workers (tests and benchmarks).
void RunNormalEquationsThreadsWith(TXLAWindow* window, int nWorkers);
