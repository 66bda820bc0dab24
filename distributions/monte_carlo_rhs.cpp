// The Monte Carlo right-hand sides (see monte_carlo_rhs.h).
//
// The initialisation computes the data means of the noise model and writes the centred data into a scratch
// copy of the grid rows (data-sized, kept between iterations); the grid data themselves are never written.
// Each component's kernel means are computed by the worker that owns the component, and the kernel is
// centred inside the products (in double), so the kernels are not written either: after a right-hand side
// the data and kernels are exactly their inputs, and no kernel-sized memory is touched but read.
#include "distributions/monte_carlo_rhs.h"

#include <memory>
#include <vector>

#include "data/scan_set.h"
#include "distributions/distribution_state.h"
#include "distributions/normal_equations.h"
#include "fitting/parameter_store.h"

namespace {

TMcNoiseFamily gFamily = TMcNoiseFamily::Plain; // the family of the current initialisation
int gRows = 0;                                  // n of the current initialisation
int gWorkers = 1;                               // n_w of the current initialisation
std::vector<double> gPartialSquares;            // [1..n_w] partial sums of squares
std::vector<float> gCentredBlock;               // nScans x (nGridPoints + 1) centred data
std::vector<float*> gCentred;                   // [1..nScans] rows of gCentredBlock
// The kernel means depend on the kernels only: while kept, each component's means are computed once.
bool gKeepKernelMeans = false;
TMcNoiseFamily gMeansFamily = TMcNoiseFamily::Plain;
std::vector<char> gMeansValid; // [1..n] the kernel means of component i are current

bool UsesScanMeans(TMcNoiseFamily f) { return f == TMcNoiseFamily::RI || f == TMcNoiseFamily::TIRI; }
bool UsesRadiusMeans(TMcNoiseFamily f) { return f == TMcNoiseFamily::TI || f == TMcNoiseFamily::TIRI; }

// Means of the scan rows F[1..nScans] by family: scan means over the fit range (scan), radius means over the
// scans at every grid radius (radius), the grand mean over the scans and the fit range (returned).
double Means(const float* const* F, TMcNoiseFamily f, double* scan, double* radius) {
    const int k1 = iGridFitFirst, k2 = iGridFitLast;
    const double count = double(nScans) * double(k2 - k1 + 1);
    double grand = 0;
    if (UsesRadiusMeans(f))
        for (int k = 1; k <= nGridPoints; ++k)
            radius[k] = 0;
    for (int j = 1; j <= nScans; ++j) {
        const float* row = F[j];
        double s = 0;
        for (int k = k1; k <= k2; ++k)
            s += double(row[k]);
        grand += s;
        if (UsesScanMeans(f)) scan[j] = k2 >= k1 ? s / double(k2 - k1 + 1) : 0;
        if (UsesRadiusMeans(f))
            for (int k = 1; k <= nGridPoints; ++k)
                radius[k] += double(row[k]);
    }
    if (UsesRadiusMeans(f))
        for (int k = 1; k <= nGridPoints; ++k)
            radius[k] = nScans > 0 ? radius[k] / double(nScans) : 0;
    return count > 0 ? grand / count : 0;
}

// The noise term of the family at scan j, radius k: subtracted from the value to centre it.
inline double Term(TMcNoiseFamily f, double grand, const double* scan, const double* radius, int j, int k) {
    switch (f) {
    case TMcNoiseFamily::Plain: return grand; // the fixed baseline
    case TMcNoiseFamily::Baseline: return grand;
    case TMcNoiseFamily::TI: return radius[k];
    case TMcNoiseFamily::RI: return scan[j];
    case TMcNoiseFamily::TIRI: return radius[k] + scan[j] - grand;
    }
    return 0;
}

void Init(TMcNoiseFamily family, int nWorkers) {
    gFamily = family;
    gRows = DistributionUnknowns();
    if (!gKeepKernelMeans || family != gMeansFamily || gMeansValid.size() != std::size_t(gRows) + 1) {
        gMeansValid.assign(std::size_t(gRows) + 1, 0);
        gMeansFamily = family;
    }
    gWorkers = nWorkers < 1 ? 1 : nWorkers;
    gPartialSquares.assign(std::size_t(gWorkers) + 1, 0.0);
    dSumSquaresData = 0;
    double grand = double(fDistributionBaseline);
    if (family != TMcNoiseFamily::Plain) {
        grand = Means(ppfGridSignal, family, pdDataScanMean, pdDataRadiusMean);
        dDataCount = double(nScans) * double(iGridFitLast - iGridFitFirst + 1);
        dDataMean = grand;
        dDataSum = grand * dDataCount;
    }
    const std::size_t rowLength = std::size_t(nGridPoints) + 1;
    if (gCentredBlock.size() < std::size_t(nScans) * rowLength)
        gCentredBlock.resize(std::size_t(nScans) * rowLength);
    gCentred.assign(std::size_t(nScans) + 1, nullptr);
    for (int j = 1; j <= nScans; ++j) {
        float* out = gCentredBlock.data() + std::size_t(j - 1) * rowLength;
        const float* y = ppfGridSignal[j];
        for (int k = iGridFitFirst; k <= iGridFitLast; ++k)
            out[k] = float(double(y[k]) - Term(family, grand, pdDataScanMean, pdDataRadiusMean, j, k));
        gCentred[std::size_t(j)] = out;
    }
}

// b_i of component i (its kernel means first), and the sum of squares of the centred data when wanted.
void Row(int i, double* squares) {
    const int k1 = iGridFitFirst, k2 = iGridFitLast;
    const TMcNoiseFamily f = gFamily;
    const float* const* K = pppfKernel[i];
    double grand = 0;
    if (f != TMcNoiseFamily::Plain) {
        if (!gMeansValid[std::size_t(i)]) {
            pdKernelMean[i] = Means(K, f, ppdKernelScanMean[i], ppdKernelRadiusMean[i]);
            gMeansValid[std::size_t(i)] = gKeepKernelMeans ? 1 : 0;
        }
        grand = pdKernelMean[i];
    }
    double b = 0, ss = 0;
    for (int j = 1; j <= nScans; ++j) {
        const float* a = K[j];
        const float* y = gCentred[std::size_t(j)];
        double ab = 0, s = 0;
        if (f == TMcNoiseFamily::Plain) {
            for (int k = k1; k <= k2; ++k) {
                ab += double(a[k]) * double(y[k]);
                s += double(y[k]) * double(y[k]);
            }
        } else {
            for (int k = k1; k <= k2; ++k) {
                const double ak = double(a[k]) - Term(f, grand, ppdKernelScanMean[i], ppdKernelRadiusMean[i], j, k);
                ab += ak * double(y[k]);
                s += double(y[k]) * double(y[k]);
            }
        }
        b += ab;
        ss += s;
    }
    pdNormalVector[i] = b;
    if (squares) *squares = ss;
}

void Rows(int worker) {
    for (int i = 1; i <= gRows; ++i) {
        if (i % gWorkers + 1 != worker) continue;
        double ss = 0;
        Row(i, i == 1 ? &ss : nullptr);
        if (i == 1) gPartialSquares[std::size_t(worker)] = ss;
    }
}

void Finish() {
    double sum = 0;
    for (int w = 1; w <= gWorkers; ++w)
        sum += gPartialSquares[std::size_t(w)];
    dSumSquaresData = sum;
    gPartialSquares.clear();
}

void Serial(TMcNoiseFamily family) {
    Init(family, 1);
    Rows(1);
    Finish();
}

} // namespace

void MonteCarloKeepKernelMeans(bool bKeep) {
    gKeepKernelMeans = bKeep;
    gMeansValid.clear();
}

TMcNoiseFamily MonteCarloNoiseFamily() {
    if (bFitTINoise && bFitRINoise) return TMcNoiseFamily::TIRI;
    if (bFitTINoise) return TMcNoiseFamily::TI;
    if (bFitRINoise) return TMcNoiseFamily::RI;
    if (bFitBaseline) return TMcNoiseFamily::Baseline;
    return TMcNoiseFamily::Plain;
}

void McNeqInitPlain(int nWorkers) { Init(TMcNoiseFamily::Plain, nWorkers); }
void McNeqRowsPlain(int worker) { Rows(worker); }
void McNeqFinishPlain() { Finish(); }
void McNeqSerialPlain() { Serial(TMcNoiseFamily::Plain); }

void McNeqInitBaseline(int nWorkers) { Init(TMcNoiseFamily::Baseline, nWorkers); }
void McNeqRowsBaseline(int worker) { Rows(worker); }
void McNeqFinishBaseline() { Finish(); }
void McNeqSerialBaseline() { Serial(TMcNoiseFamily::Baseline); }

void McNeqInitTI(int nWorkers) { Init(TMcNoiseFamily::TI, nWorkers); }
void McNeqRowsTI(int worker) { Rows(worker); }
void McNeqFinishTI() { Finish(); }
void McNeqSerialTI() { Serial(TMcNoiseFamily::TI); }

void McNeqInitRI(int nWorkers) { Init(TMcNoiseFamily::RI, nWorkers); }
void McNeqRowsRI(int worker) { Rows(worker); }
void McNeqFinishRI() { Finish(); }
void McNeqSerialRI() { Serial(TMcNoiseFamily::RI); }

void McNeqInitTIRI(int nWorkers) { Init(TMcNoiseFamily::TIRI, nWorkers); }
void McNeqRowsTIRI(int worker) { Rows(worker); }
void McNeqFinishTIRI() { Finish(); }
void McNeqSerialTIRI() { Serial(TMcNoiseFamily::TIRI); }

int MCMultiContiNEQThread::Run() {
    TThread::SetPriority(TThreadPriority::Highest); // best effort: without privileges nothing changes
    (void)eFamily;                                  // the family was fixed by the initialisation
    Rows(nWorker);
    return 0;
}

void MonteCarloRightHandSide(TMcNoiseFamily family, int nWorkers) {
    if (nWorkers <= 0) {
        Serial(family);
        return;
    }
    Init(family, nWorkers);
    std::vector<std::unique_ptr<MCMultiContiNEQThread>> workers;
    workers.reserve(std::size_t(nWorkers));
    for (int w = 1; w <= nWorkers; ++w) {
        workers.push_back(std::make_unique<MCMultiContiNEQThread>(family, w));
        if (!workers.back()->Start()) {
            workers.pop_back();
            Rows(w);
        }
    }
    for (auto& worker : workers)
        worker->WaitForExit();
    workers.clear();
    Finish();
}
