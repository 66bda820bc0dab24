// The data-dependent terms of the normal equations for one Monte Carlo iteration: the right-hand side
// b_i = sum K_i y (pdNormalVector) and the sum of squares y'y (dSumSquaresData) of the synthetic grid data
// ppfGridSignal, with the systematic noise of the noise model eliminated as the best-fit builders of
// distributions/normal_equations.h do. The kernels pppfKernel and the normal matrix stay as they are.
//
// Five families, one per noise model (chosen by MonteCarloNoiseFamily): each has an initialisation, a row
// worker for worker number w, a finish and a serial routine that does all three in one call. Component i
// belongs to worker (i mod nWorkers) + 1; a worker writes only b_i of its own components and its own partial
// sum of squares, which is accumulated while computing component 1 only. The baseline, TI and TI+RI families
// centre data and kernels in place over the fit range iGridFitFirst..iGridFitLast in the initialisation and
// undo it in the finish (to float rounding); between the two nothing else may read them. The plain and RI
// families change neither.
//
// The serial routine and the threaded path (initialisation, workers 1..n, finish) give bit-identical b and
// y'y: both run the same row routine per component.
#pragma once

#include "platform/thread.h"

enum class TMcNoiseFamily { Plain, Baseline, TI, RI, TIRI };

// While kept (the kernels stay as they are over the iterations of one run), each component's kernel means
// are computed by its first right-hand side only; switching on or off forgets them.
void MonteCarloKeepKernelMeans(bool bKeep);

// The family of the current noise switches: TI and RI, TI, RI, floating baseline, plain (in this order).
TMcNoiseFamily MonteCarloNoiseFamily();

// ---- plain: b_i = sum K_i (y - fDistributionBaseline), as the plain builder ----
void McNeqInitPlain(int nWorkers);
void McNeqRowsPlain(int worker);
void McNeqFinishPlain();
void McNeqSerialPlain();
// ---- floating baseline: data and kernels less their grand means over all scans and the fit range ----
void McNeqInitBaseline(int nWorkers);
void McNeqRowsBaseline(int worker);
void McNeqFinishBaseline();
void McNeqSerialBaseline();
// ---- time-invariant noise: less the means over the scans at each radius ----
void McNeqInitTI(int nWorkers);
void McNeqRowsTI(int worker);
void McNeqFinishTI();
void McNeqSerialTI();
// ---- radially invariant noise: centred products with the per-scan means over the fit range ----
void McNeqInitRI(int nWorkers);
void McNeqRowsRI(int worker);
void McNeqFinishRI();
void McNeqSerialRI();
// ---- both: y + <y> - <y>_r - <y>_j, and the kernels alike ----
void McNeqInitTIRI(int nWorkers);
void McNeqRowsTIRI(int worker);
void McNeqFinishTIRI();
void McNeqSerialTIRI();

// The worker thread of one Monte Carlo right-hand side: tries to raise its priority (failure ignored), runs
// the row worker of the family with its own number and returns 0.
class MCMultiContiNEQThread : public TThread {
  public:
    MCMultiContiNEQThread(TMcNoiseFamily family, int worker) : eFamily(family), nWorker(worker) {}
    ~MCMultiContiNEQThread() override = default;

  protected:
    int Run() override;

  private:
    TMcNoiseFamily eFamily;
    int nWorker = 0;
};

// b and y'y of the current grid data by the given family: the serial routine with nWorkers <= 0, otherwise
// the initialisation, nWorkers threads started and waited for in order, and the finish. A thread that cannot
// be started runs its rows on the calling thread instead.
void MonteCarloRightHandSide(TMcNoiseFamily family, int nWorkers);
