// Storage and builders of the normal equations of a continuous distribution (see normal_equations.h).
//
// One build, in order: the means of the noise model, the centred data in double, the row loop (lower triangle
// of A'A, A'b and the sum of squares of the centred data), the noise terms taken off A'A, and the mirror.
// The baseline builder centres the data and the kernels in place instead and restores them at the end.
#include "distributions/normal_equations.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "data/scan_set.h"
#include "distributions/distribution_state.h"
#include "fitting/fit_state.h"
#include "fitting/parameter_store.h"
#include "numerics/error_box.h"
#include "numerics/interpolation.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"
#include "numerics/progress_clock.h"
#include "numerics/simd.h"
#include "platform/dc.h"
#include "plot/progress_line.h"

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

float*** pppfKernel = nullptr;

double** ppdKernelScanMean = nullptr;
double** ppdKernelRadiusMean = nullptr;
double* pdDataScanMean = nullptr;
double* pdDataRadiusMean = nullptr;
double* pdNormalVector = nullptr;
double** ppdNormalMatrix = nullptr;
double** ppdWorkMatrix = nullptr;
double* pdSolution = nullptr;
double* pdGradient = nullptr;
double** ppdPassiveMatrix = nullptr;
double* pdPassiveVector = nullptr;
double* pdCholeskyDiagonal = nullptr;
double* pdPassiveSolution = nullptr;
double* pdTrialSolution = nullptr;
double* pdKernelMean = nullptr;
double* pdMaxEntropyWork = nullptr;
double* pdSolution2 = nullptr;
int* pnPassiveSet = nullptr;

double dDataSum = 0, dDataCount = 0, dDataMean = 0;
double dSumSquaresData = 0;
double dDistributionChiSquare = 0;

namespace {

// ---- storage ----

// The kernel matrix: its block of n x nScans x (nRadii + 1) floats, the n x (nScans + 1) row pointers ([i][0]
// unused) and the n + 1 pointers of pppfKernel, with the shape they were made for.
struct KernelStorage {
    float* block = nullptr;
    float** rowPointers = nullptr;
    float*** matrix = nullptr;
    int n = 0, scans = 0, radii = 0;
    void* mapping = nullptr; // the block's own mapping (large blocks), else the block is calloc's
    std::size_t mappedBytes = 0;
};
// The matrix in use (pppfKernel is its matrix), and the one FreeKernelMatrix set aside: a Run after a Run of
// the same shape takes it back, its memory already touched (no page faults, which cost more than the Run's
// kernels on a fresh 20 MB block).
KernelStorage gKernel;
KernelStorage gParkedKernel;

double* gNormalBlock = nullptr;        // the normal-equation block
double** gNormalRowPointers = nullptr; // the row arrays of the five matrices, 5 (n + 1) pointers
int gNormalUnknowns = 0;               // the n the block was allocated for

// The data of every scan over the fit range minus the noise term of the variant, scan after scan.
std::vector<double> gCentredData;
int gCentredLength = 0;
// The rows 1..gRowsComplete of the single-threaded build are summed in full (an interruption stops the rest).
int gRowsComplete = 0;

// Bytes of physical memory of the machine, 0 when the system does not tell.
std::uint64_t PhysicalMemoryBytes() {
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) return std::uint64_t(pages) * std::uint64_t(pageSize);
#endif
    return 0;
}

// True when a block of that many elements of the given size may be asked for: the count is computed in
// floating point so that no product of the dimensions can wrap, and a block larger than the physical
// memory (1 TiB when it is unknown) is refused before the allocator sees it (the allocator may overcommit
// and fail only when the pages are touched).
bool BlockCanBeAllocated(double elements, double elementSize) {
    const double bytes = elements * elementSize;
    if (!(bytes > 0) || bytes > 9.0e18) return false;
    std::uint64_t limit = PhysicalMemoryBytes();
    if (limit == 0) limit = std::uint64_t(1) << 40;
    return bytes <= double(limit);
}

// A zeroed block of that many floats into k. Large blocks are mapped on their own with transparent huge pages
// asked for: the first touch of a 20 MB kernel matrix then costs a few faults of 2 MB instead of thousands of
// 4 kB (each dearer than the zeroing itself on a virtual machine).
bool AllocateZeroedBlock(std::size_t elements, KernelStorage& k) {
    const std::size_t bytes = elements * sizeof(float);
#if defined(__linux__)
    constexpr std::size_t kHugePage = std::size_t(2) << 20;
    if (bytes >= 2 * kHugePage) {
        const std::size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        const std::size_t mapped = length + kHugePage; // room to start on a huge-page boundary
        void* base = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) return false;
        const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(base) + kHugePage - 1) & ~(kHugePage - 1);
        madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE); // advice only: ignored where unsupported
        k.mapping = base;
        k.mappedBytes = mapped;
        k.block = reinterpret_cast<float*>(start);
        return true;
    }
#endif
    k.block = static_cast<float*>(std::calloc(elements, sizeof(float)));
    return k.block != nullptr;
}

void FreeStorage(KernelStorage& k) {
#if defined(__linux__)
    if (k.mapping) munmap(k.mapping, k.mappedBytes);
    else std::free(k.block);
#else
    std::free(k.block);
#endif
    delete[] k.rowPointers;
    delete[] k.matrix;
    k = KernelStorage();
}

// ---- sums ----

// sum over k = k1..k2 of a[k] b[k] in double (four partial sums). The threaded builder
// (normal_equation_threads.cpp) sums its elements in this same order.
inline double Dot(const float* a, const float* b, int k1, int k2) {
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    int k = k1;
    for (; k + 3 <= k2; k += 4) {
        s0 += double(a[k]) * double(b[k]);
        s1 += double(a[k + 1]) * double(b[k + 1]);
        s2 += double(a[k + 2]) * double(b[k + 2]);
        s3 += double(a[k + 3]) * double(b[k + 3]);
    }
    for (; k <= k2; ++k)
        s0 += double(a[k]) * double(b[k]);
    return (s0 + s1) + (s2 + s3);
}

// ---- means of one set of scan rows F[j][k] (the data, or the kernel of one unknown) ----

// out[j] = mean of F[j][k1..k2], j = j1..j2.
void ScanMeans(const float* const* F, int j1, int j2, int k1, int k2, double* out) {
    for (int j = j1; j <= j2; ++j) {
        double s = 0;
        for (int k = k1; k <= k2; ++k)
            s += F[j][k];
        out[j] = k2 >= k1 ? s / (k2 - k1 + 1) : 0;
    }
}

// out[k] = mean over the scans j1..j2 of F[j][k], k = 1..nRadii.
void RadiusMeans(const float* const* F, int j1, int j2, int nRadii, double* out) {
    for (int k = 1; k <= nRadii; ++k) {
        double s = 0;
        for (int j = j1; j <= j2; ++j)
            s += F[j][k];
        out[k] = j2 >= j1 ? s / (j2 - j1 + 1) : 0;
    }
}

#ifdef TOLVEX_SIMD_AVX2
// s + row[k1] + ... + row[k2], added one by one in that order; four values converted to double at a time.
__attribute__((target("avx"))) double AddRowAvx(double s, const float* row, int k1, int k2) {
    int k = k1;
    for (; k + 3 <= k2; k += 4) {
        const Vec4 x = __builtin_convertvector(*reinterpret_cast<const Float4*>(row + k), Vec4);
        s += x[0];
        s += x[1];
        s += x[2];
        s += x[3];
    }
    for (; k <= k2; ++k)
        s += row[k];
    return s;
}

// row[k] = float(double(row[k]) - shift) for k = k1..k2, four at a time.
__attribute__((target("avx"))) void ShiftRowAvx(float* row, int k1, int k2, double shift) {
    const Vec4 by = {shift, shift, shift, shift};
    int k = k1;
    for (; k + 3 <= k2; k += 4) {
        const Vec4 x = __builtin_convertvector(*reinterpret_cast<const Float4*>(row + k), Vec4);
        *reinterpret_cast<Float4*>(row + k) = __builtin_convertvector(x - by, Float4);
    }
    for (; k <= k2; ++k)
        row[k] = float(double(row[k]) - shift);
}
#endif

// Sum of F over the scans j1..j2 and k1..k2, in that order.
double BlockSum(const float* const* F, int j1, int j2, int k1, int k2) {
    double s = 0;
    for (int j = j1; j <= j2; ++j) {
#ifdef TOLVEX_SIMD_AVX2
        if (HasAvx()) {
            s = AddRowAvx(s, F[j], k1, k2);
            continue;
        }
#endif
        for (int k = k1; k <= k2; ++k)
            s += F[j][k];
    }
    return s;
}

// The noise term t(j, k) = constant + radius[k] + scan[j] (a null array adds nothing) that a builder
// subtracts from every value of its scan rows over the fit range (sign +1), and adds back (sign -1).
struct NoiseTerm {
    double constant = 0;
    const double* radius = nullptr;
    const double* scan = nullptr;
};

void Centre(float* const* F, int j1, int j2, int k1, int k2, const NoiseTerm& t, double sign) {
    for (int j = j1; j <= j2; ++j) {
        const double sj = t.constant + (t.scan ? t.scan[j] : 0.0);
        float* row = F[j];
#ifdef TOLVEX_SIMD_AVX2
        if (!t.radius && HasAvx()) { // one term for the whole row
            ShiftRowAvx(row, k1, k2, sign * (sj + 0.0));
            continue;
        }
#endif
        for (int k = k1; k <= k2; ++k)
            row[k] = float(double(row[k]) - sign * (sj + (t.radius ? t.radius[k] : 0.0)));
    }
}

// ---- the row loop ----

// Row i of A'A (columns 1..mLast, the rest of 1..nRows zeroed) and entry i of A'b from the kernels
// kernelOffset + 1.. and the data minus `baseline` (or, with bCentredData, NormalEquationData), over the
// scans j1..j2 and the fit range; for i = 1 the sum of squares of the data is added to *ss scan by scan. The
// row is left at the first scan that finds bAbort set (or, with bPollKeys, a key pressed).
void AccumulateRow(int i, int nRows, int kernelOffset, int j1, int j2, int mLast, double baseline, double* ss,
                   bool bPollKeys, bool bCentredData = false) {
    const int k1 = iGridFitFirst, k2 = iGridFitLast;
    double* row = ppdNormalMatrix[i];
    for (int m = 1; m <= nRows; ++m)
        row[m] = 0;
    pdNormalVector[i] = 0;
    const float* const* Ki = pppfKernel[i + kernelOffset];
    for (int j = j1; j <= j2; ++j) {
        if (bAbort || (bPollKeys && KeyPressed())) {
            bAbort = true;
            break;
        }
        const float* a = Ki[j];
        for (int m = 1; m <= mLast; ++m)
            row[m] += Dot(a, pppfKernel[m + kernelOffset][j], k1, k2);
        const float* y = ppfGridSignal[j];
        const double* centred = bCentredData && k2 >= k1 ? NormalEquationData(j) - k1 : nullptr;
        double ab = 0, sq = 0;
        for (int k = k1; k <= k2; ++k) {
            const double b = centred ? centred[k] : double(y[k]) - baseline;
            ab += double(a[k]) * b;
            sq += b * b;
        }
        pdNormalVector[i] += ab;
        if (i == 1) *ss += sq;
    }
}

// The upper triangle of A'A from the lower one, rows 1..n.
void Mirror(int n) {
    for (int i = 1; i <= n; ++i)
        for (int m = i + 1; m <= n; ++m)
            ppdNormalMatrix[i][m] = ppdNormalMatrix[m][i];
}

// The rows 1..nRows of A'A and A'b and the sum of squares of the data, from the kernels
// kernelOffset + 1..kernelOffset + nRows and the data minus `baseline`, over the scans j1..j2 and the fit
// range. Lower triangle (mirrored afterwards) or full rows.
void RowLoop(int nRows, int kernelOffset, int j1, int j2, bool fullRows, double baseline) {
    const double nn = double(nRows) * double(nRows);
    dSumSquaresData = 0;
    TProgressLineClock progress;
    for (int i = 1; i <= nRows; ++i) {
        if (progress.Due(i, nRows)) ShowNormalEquationsProgress(float(double(i) * double(i) / nn));
        AccumulateRow(i, nRows, kernelOffset, j1, j2, fullRows ? nRows : i, baseline, &dSumSquaresData, true);
    }
    if (!fullRows) Mirror(nRows);
}

// Grand means of the data (dDataSum, dDataCount, dDataMean) and of the kernels first..last (pdKernelMean)
// over the scans j1..j2 and the fit range.
void GrandMeans(int first, int last, int j1, int j2) {
    const int k1 = iGridFitFirst, k2 = iGridFitLast;
    dDataSum = BlockSum(ppfGridSignal, j1, j2, k1, k2);
    dDataCount = double(j2 - j1 + 1) * double(k2 - k1 + 1);
    dDataMean = dDataCount > 0 ? dDataSum / dDataCount : 0;
    for (int i = first; i <= last; ++i)
        pdKernelMean[i] = dDataCount > 0 ? BlockSum(pppfKernel[i], j1, j2, k1, k2) / dDataCount : 0;
}

// The means of the TI+RI noise model of the data and of the kernels first..last: scan means over the fit
// range, radius means over all scans at every radius, grand means.
void TIRIMeans(int first, int last) {
    const int k1 = iGridFitFirst, k2 = iGridFitLast;
    ScanMeans(ppfGridSignal, 1, nScans, k1, k2, pdDataScanMean);
    RadiusMeans(ppfGridSignal, 1, nScans, nGridPoints, pdDataRadiusMean);
    for (int i = first; i <= last; ++i) {
        ScanMeans(pppfKernel[i], 1, nScans, k1, k2, ppdKernelScanMean[i]);
        RadiusMeans(pppfKernel[i], 1, nScans, nGridPoints, ppdKernelRadiusMean[i]);
    }
    GrandMeans(first, last, 1, nScans);
}

// Centres (sign +1) or restores (sign -1) the data and the kernels first..last for the TI+RI noise model:
// y + <y> - <y>_r - <y>_j.
void TIRICentre(int first, int last, double sign) {
    const int k1 = iGridFitFirst, k2 = iGridFitLast;
    Centre(ppfGridSignal, 1, nScans, k1, k2, NoiseTerm{-dDataMean, pdDataRadiusMean, pdDataScanMean}, sign);
    for (int i = first; i <= last; ++i)
        Centre(pppfKernel[i], 1, nScans, k1, k2,
               NoiseTerm{-pdKernelMean[i], ppdKernelRadiusMean[i], ppdKernelScanMean[i]}, sign);
}

void DrawProgressText(int x, float fraction) {
    if (bFitRunning) return;
    if (bShowProgressArc && pProgressLine) {
        if (hProgressDC) pProgressLine->UpdateOnDC(fraction, *hProgressDC);
        return;
    }
    if (!hProgressDC) return;
    char text[120];
    std::snprintf(text, sizeof text,
                  "calculating normal equations (%2.0f percent done - hit any key to interrupt...)",
                  double(fraction) * 100.0);
    hProgressDC->TextOut(x, 50, text);
}

} // namespace

// ---- storage ----

bool AllocKernelMatrix(int n, int nScansIn, int nRadii) {
    if (pppfKernel) FreeKernelMatrix(gKernel.n);
    if (n < 1 || nScansIn < 1 || nRadii < 1) return false;
    const double elements = double(n) * double(nScansIn) * (double(nRadii) + 1.0);
    const double rowPointers = double(n) * (double(nScansIn) + 1.0);
    if (!BlockCanBeAllocated(elements, sizeof(float)) || !BlockCanBeAllocated(rowPointers, sizeof(float*)))
        return false;
    if (gParkedKernel.matrix && gParkedKernel.n == n && gParkedKernel.scans == nScansIn &&
        gParkedKernel.radii == nRadii) {
        // the same shape: the kept matrix, cleared as a new block is
        gKernel = gParkedKernel;
        gParkedKernel = KernelStorage();
        std::fill(gKernel.block, gKernel.block + std::size_t(elements), 0.0f);
        pppfKernel = gKernel.matrix;
        return true;
    }
    ReleaseKernelMatrix();
    KernelStorage k;
    if (!AllocateZeroedBlock(std::size_t(elements), k)) return false;
    k.rowPointers = new (std::nothrow) float*[std::size_t(rowPointers)];
    k.matrix = new (std::nothrow) float**[std::size_t(n) + 1];
    if (!k.rowPointers || !k.matrix) {
        FreeStorage(k);
        return false;
    }
    const std::size_t rowLength = std::size_t(nRadii) + 1;
    k.matrix[0] = nullptr;
    for (int i = 1; i <= n; ++i) {
        float** rows = k.rowPointers + std::size_t(i - 1) * (std::size_t(nScansIn) + 1);
        rows[0] = nullptr;
        for (int j = 1; j <= nScansIn; ++j)
            rows[j] = k.block + (std::size_t(i - 1) * std::size_t(nScansIn) + std::size_t(j - 1)) * rowLength;
        k.matrix[i] = rows;
    }
    k.n = n;
    k.scans = nScansIn;
    k.radii = nRadii;
    gKernel = k;
    pppfKernel = gKernel.matrix;
    return true;
}

void FreeKernelMatrix(int /*n*/) {
    if (!pppfKernel) return;
    FreeStorage(gParkedKernel);
    gParkedKernel = gKernel;
    gKernel = KernelStorage();
    pppfKernel = nullptr;
}

void ReleaseKernelMatrix() {
    FreeKernelMatrix(0);
    FreeStorage(gParkedKernel);
}

namespace {

// Elements of the normal-equation block: the two mean arrays and the three n x n matrices with their rows.
double NormalBlockElements(int n, int nScansIn, int nRadii) {
    const double c = double(n) + 1.0;
    return c * (double(nScansIn) + 1.0) + c * (double(nRadii) + 1.0) + (3.0 * n + 10.0) * c;
}

} // namespace

std::string GridTooLargeText(int n, int nScansIn, int nRadii) {
    if (n < 1 || nScansIn < 1 || nRadii < 1) return std::string();
    const double kernelBytes = double(n) * double(nScansIn) * (double(nRadii) + 1.0) * sizeof(float);
    const double normalBytes = NormalBlockElements(n, nScansIn, nRadii) * sizeof(double);
    std::uint64_t memory = PhysicalMemoryBytes();
    if (memory == 0) memory = std::uint64_t(1) << 40;
    if (kernelBytes + normalBytes <= double(memory)) return std::string();
    constexpr double kGB = 1024.0 * 1024.0 * 1024.0;
    char text[400];
    std::snprintf(text, sizeof text,
                  "a grid of %d points is too fine: its kernels and normal equations would need %.1f GB, more "
                  "than the %.1f GB of memory of this computer\n-> enter a lower resolution (fewer grid points)%s",
                  n, (kernelBytes + normalBytes) / kGB, double(memory) / kGB,
                  kernelBytes > normalBytes ? " or take fewer scans" : "");
    return text;
}

bool AllocNormalEquations(int n, int nScansIn, int nRadii) {
    FreeNormalEquations(n);
    const double c = double(n) + 1.0;
    const double elements = NormalBlockElements(n, nScansIn, nRadii);
    if (n < 1 || nScansIn < 1 || nRadii < 1 || !BlockCanBeAllocated(elements, sizeof(double)) ||
        !BlockCanBeAllocated(5.0 * c, sizeof(double*))) {
        ShowError("could not allocate arrays, increase memory or take fewer scans", 0);
        return false;
    }
    gNormalBlock = static_cast<double*>(std::calloc(std::size_t(elements), sizeof(double)));
    gNormalRowPointers = new (std::nothrow) double*[5 * std::size_t(c)];
    if (!gNormalBlock || !gNormalRowPointers) {
        std::free(gNormalBlock);
        delete[] gNormalRowPointers;
        gNormalBlock = nullptr;
        gNormalRowPointers = nullptr;
        ShowError("could not allocate arrays, increase memory or take fewer scans", 0);
        return false;
    }
    const std::size_t nc = std::size_t(c);
    ppdKernelScanMean = gNormalRowPointers;
    ppdKernelRadiusMean = gNormalRowPointers + nc;
    ppdNormalMatrix = gNormalRowPointers + 2 * nc;
    ppdWorkMatrix = gNormalRowPointers + 3 * nc;
    ppdPassiveMatrix = gNormalRowPointers + 4 * nc;

    double* p = gNormalBlock;
    for (int i = 1; i <= n; ++i)
        ppdKernelScanMean[i] = p + std::size_t(i - 1) * (std::size_t(nScansIn) + 1);
    p += std::size_t(n) * (std::size_t(nScansIn) + 1);
    for (int i = 1; i <= n; ++i)
        ppdKernelRadiusMean[i] = p + std::size_t(i - 1) * (std::size_t(nRadii) + 1);
    p += std::size_t(n) * (std::size_t(nRadii) + 1);
    pdDataScanMean = p;
    p += std::size_t(nScansIn) + 1;
    pdDataRadiusMean = p;
    p += std::size_t(nRadii) + 1;
    pdNormalVector = p;
    for (int i = 1; i <= n; ++i)
        ppdNormalMatrix[i] = p + nc * std::size_t(i); // row i starts c x i doubles after the normal vector
    p += nc * (std::size_t(n) + 1);
    for (int i = 1; i <= n; ++i)
        ppdWorkMatrix[i] = p + nc * std::size_t(i - 1);
    p += nc * std::size_t(n);
    pdSolution = p;
    p += nc;
    pdGradient = p;
    p += nc;
    for (int i = 1; i <= n; ++i)
        ppdPassiveMatrix[i] = p + nc * std::size_t(i - 1);
    p += nc * std::size_t(n);
    double** vectors[] = {&pdPassiveVector, &pdCholeskyDiagonal, &pdPassiveSolution, &pdTrialSolution,
                          &pdKernelMean,    &pdMaxEntropyWork,   &pdSolution2};
    for (double** v : vectors) {
        *v = p;
        p += nc;
    }
    for (double** rows :
         {ppdKernelScanMean, ppdKernelRadiusMean, ppdNormalMatrix, ppdWorkMatrix, ppdPassiveMatrix})
        rows[0] = nullptr;
    pnPassiveSet = ivector(1, n);
    gNormalUnknowns = n;
    return true;
}

void FreeNormalEquations(int /*n*/) {
    if (gNormalBlock) {
        std::free(gNormalBlock);
        delete[] gNormalRowPointers;
        gNormalBlock = nullptr;
        gNormalRowPointers = nullptr;
        for (double*** rows :
             {&ppdKernelScanMean, &ppdKernelRadiusMean, &ppdNormalMatrix, &ppdWorkMatrix, &ppdPassiveMatrix})
            *rows = nullptr;
        for (double** v : {&pdDataScanMean, &pdDataRadiusMean, &pdNormalVector, &pdSolution, &pdGradient,
                           &pdPassiveVector, &pdCholeskyDiagonal, &pdPassiveSolution, &pdTrialSolution,
                           &pdKernelMean, &pdMaxEntropyWork, &pdSolution2})
            *v = nullptr;
    }
    if (pnPassiveSet) {
        free_ivector(pnPassiveSet, 1, gNormalUnknowns);
        pnPassiveSet = nullptr;
    }
    gNormalUnknowns = 0;
}

// ---- builders ----

void NormalEquationsPlain() {
    BuildNormalEquationsSingle(NoiseVariant::kPlain);
}

void NormalEquationsBaseline() {
    BuildNormalEquationsSingle(NoiseVariant::kBaseline);
}

void NormalEquationsTI() {
    BuildNormalEquationsSingle(NoiseVariant::kTI);
}

void NormalEquationsRI() {
    BuildNormalEquationsSingle(NoiseVariant::kRI);
}

void NormalEquationsTIRI() {
    BuildNormalEquationsSingle(NoiseVariant::kTIRI);
}

// ---- the variants in three steps (single-threaded and threaded builds) ----

NoiseVariant CurrentNoiseVariant() {
    if (bFitTINoise && bFitRINoise) return NoiseVariant::kTIRI;
    if (bFitTINoise) return NoiseVariant::kTI;
    if (bFitRINoise) return NoiseVariant::kRI;
    if (bFitBaseline) return NoiseVariant::kBaseline;
    return NoiseVariant::kPlain;
}

bool FoldsNoise(NoiseVariant v) {
    return v == NoiseVariant::kTI || v == NoiseVariant::kRI || v == NoiseVariant::kTIRI;
}

void CentreBaselineKernel(int i, double sign) {
    Centre(pppfKernel[i], 1, nScans, iGridFitFirst, iGridFitLast, NoiseTerm{pdKernelMean[i]}, sign);
}

void BaselineKernelMeans(int i1, int i2) {
    // Eight independent sums side by side, each a chain of dependent additions in BlockSum's order; a group
    // of fewer kernels repeats its last one.
    const int k1 = iGridFitFirst, k2 = iGridFitLast;
    for (int i0 = i1; i0 <= i2; i0 += 8) {
        const int count = std::min(8, i2 - i0 + 1);
        auto kernel = [&](int c) { return pppfKernel[i0 + std::min(c, count - 1)]; };
        float* const* K0 = kernel(0), *const* K1 = kernel(1), *const* K2 = kernel(2), *const* K3 = kernel(3);
        float* const* K4 = kernel(4), *const* K5 = kernel(5), *const* K6 = kernel(6), *const* K7 = kernel(7);
        double s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, s6 = 0, s7 = 0;
        for (int j = 1; j <= nScans; ++j) {
            const float *r0 = K0[j], *r1 = K1[j], *r2 = K2[j], *r3 = K3[j];
            const float *r4 = K4[j], *r5 = K5[j], *r6 = K6[j], *r7 = K7[j];
            for (int k = k1; k <= k2; ++k) {
                s0 += double(r0[k]);
                s1 += double(r1[k]);
                s2 += double(r2[k]);
                s3 += double(r3[k]);
                s4 += double(r4[k]);
                s5 += double(r5[k]);
                s6 += double(r6[k]);
                s7 += double(r7[k]);
            }
        }
        const double sums[8] = {s0, s1, s2, s3, s4, s5, s6, s7};
        for (int c = 0; c < count; ++c)
            pdKernelMean[i0 + c] = dDataCount > 0 ? sums[c] / dDataCount : 0;
    }
}

void PrepareNormalEquations(NoiseVariant v) {
    PrepareNormalEquationData(v);
    if (v == NoiseVariant::kBaseline) {
        BaselineKernelMeans(1, DistributionUnknowns());
        for (int i = 1; i <= DistributionUnknowns(); ++i)
            CentreBaselineKernel(i, 1);
    }
}

void PrepareNormalEquationData(NoiseVariant v) {
    const int k1 = iGridFitFirst, k2 = iGridFitLast;
    const bool bTI = v == NoiseVariant::kTI || v == NoiseVariant::kTIRI;
    const bool bRI = v == NoiseVariant::kRI || v == NoiseVariant::kTIRI;
    dSumSquaresData = 0;
    gRowsComplete = 0;
    if (v == NoiseVariant::kBaseline) {
        GrandMeans(1, 0, 1, nScans); // the data's; the kernels' in BaselineKernelMeans
        Centre(ppfGridSignal, 1, nScans, k1, k2, NoiseTerm{dDataMean}, 1);
    }
    if (bTI) {
        RadiusMeans(ppfGridSignal, 1, nScans, nGridPoints, pdDataRadiusMean);
        for (int i = 1; i <= DistributionUnknowns(); ++i)
            std::fill(ppdKernelRadiusMean[i] + 1, ppdKernelRadiusMean[i] + nGridPoints + 1, 0.0);
    }
    if (bRI) ScanMeans(ppfGridSignal, 1, nScans, k1, k2, pdDataScanMean);
    if (v == NoiseVariant::kTIRI) {
        dDataSum = BlockSum(ppfGridSignal, 1, nScans, k1, k2);
        dDataCount = double(nScans) * double(k2 - k1 + 1);
        dDataMean = dDataCount > 0 ? dDataSum / dDataCount : 0;
    }
    // The data the rows read: y - baseline (plain), the centred data (baseline), y minus its noise term.
    const NoiseTerm term{v == NoiseVariant::kPlain  ? double(fDistributionBaseline)
                         : v == NoiseVariant::kTIRI ? -dDataMean
                                                    : 0.0,
                         bTI ? pdDataRadiusMean : nullptr, bRI ? pdDataScanMean : nullptr};
    gCentredLength = std::max(0, k2 - k1 + 1);
    gCentredData.resize(std::size_t(std::max(nScans, 0)) * std::size_t(gCentredLength));
    for (int j = 1; j <= nScans && gCentredLength > 0; ++j) {
        double* out = gCentredData.data() + std::size_t(j - 1) * std::size_t(gCentredLength) - k1;
        const double sj = term.constant + (term.scan ? term.scan[j] : 0.0);
        for (int k = k1; k <= k2; ++k)
            out[k] = double(ppfGridSignal[j][k]) - (sj + (term.radius ? term.radius[k] : 0.0));
    }
}

const double* NormalEquationData(int j) {
    return gCentredData.data() + std::size_t(j - 1) * std::size_t(gCentredLength);
}

namespace {

// sum over k = k1..k2 of a[k] in double (four partial sums); with r, r[k] += a[k] in the same pass.
template <bool AddToRadii> double SumScanRow(const float* a, double* r, int k1, int k2) {
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    int k = k1;
    for (; k + 3 <= k2; k += 4) {
        const double a0 = a[k], a1 = a[k + 1], a2 = a[k + 2], a3 = a[k + 3];
        if constexpr (AddToRadii) {
            r[k] += a0;
            r[k + 1] += a1;
            r[k + 2] += a2;
            r[k + 3] += a3;
        }
        s0 += a0;
        s1 += a1;
        s2 += a2;
        s3 += a3;
    }
    for (; k <= k2; ++k) {
        if constexpr (AddToRadii) r[k] += a[k];
        s0 += a[k];
    }
    return (s0 + s1) + (s2 + s3);
}

#ifdef TOLVEX_SIMD_AVX2
__attribute__((target("avx"), always_inline)) inline Vec4 QuadOf(const float* a, int k) {
    return __builtin_convertvector(*reinterpret_cast<const Float4*>(a + k), Vec4);
}

// r[k] = (((r[k] + a0[k]) + a1[k]) + a2[k]) + a3[k] for k = from..to.
__attribute__((target("avx"))) void AddFourRowsAvx(double* r, const float* const a[4], int from, int to) {
    int k = from;
    for (; k + 3 <= to; k += 4) {
        Vec4At8& rk = *reinterpret_cast<Vec4At8*>(r + k);
        rk = (((rk + QuadOf(a[0], k)) + QuadOf(a[1], k)) + QuadOf(a[2], k)) + QuadOf(a[3], k);
    }
    for (; k <= to; ++k)
        r[k] = (((r[k] + double(a[0][k])) + double(a[1][k])) + double(a[2][k])) + double(a[3][k]);
}

// The radius sums of kernel i over the scans j..j + 3 in that order at every radius, and their sums over the
// fit range k1..k2 (each as SumScanRow sums it: one register of four partial sums per scan, four chains side
// by side) into s[0..3], in one pass.
__attribute__((target("avx"))) void AddFourScanRowsAvx(int i, int j, int k1, int k2, double s[4]) {
    const float* const a[4] = {pppfKernel[i][j], pppfKernel[i][j + 1], pppfKernel[i][j + 2], pppfKernel[i][j + 3]};
    double* r = ppdKernelRadiusMean[i];
    AddFourRowsAvx(r, a, 1, k1 - 1);
    Vec4 s0 = {}, s1 = {}, s2 = {}, s3 = {};
    int k = k1;
    for (; k + 3 <= k2; k += 4) {
        const Vec4 x0 = QuadOf(a[0], k), x1 = QuadOf(a[1], k), x2 = QuadOf(a[2], k), x3 = QuadOf(a[3], k);
        Vec4At8& rk = *reinterpret_cast<Vec4At8*>(r + k);
        rk = (((rk + x0) + x1) + x2) + x3;
        s0 += x0;
        s1 += x1;
        s2 += x2;
        s3 += x3;
    }
    const Vec4 lanes[4] = {s0, s1, s2, s3};
    for (int v = 0; v < 4; ++v) {
        double first = lanes[v][0];
        for (int t = k; t <= k2; ++t)
            first += double(a[v][t]);
        s[v] = (first + lanes[v][1]) + (lanes[v][2] + lanes[v][3]);
    }
    AddFourRowsAvx(r, a, k, k2);
    AddFourRowsAvx(r, a, std::max(k2 + 1, k1), nGridPoints);
}
#endif

} // namespace

void AddKernelNoiseSums(NoiseVariant v, int i, int j1, int j2) {
    int j = j1;
#ifdef TOLVEX_SIMD_AVX2
    const bool bTI = v == NoiseVariant::kTI || v == NoiseVariant::kTIRI;
    const bool bRI = v == NoiseVariant::kRI || v == NoiseVariant::kTIRI;
    if (bTI && HasAvx()) {
        const int k1 = std::clamp(iGridFitFirst, 1, nGridPoints + 1), k2 = std::min(iGridFitLast, nGridPoints);
        for (; j + 3 <= j2; j += 4) {
            double s[4];
            AddFourScanRowsAvx(i, j, k1, k2, s);
            if (bRI)
                for (int v = 0; v < 4; ++v)
                    ppdKernelScanMean[i][j + v] = s[v];
        }
    }
#endif
    for (; j <= j2; ++j)
        AddKernelNoiseSums(v, i, j);
}

// One pass over the scan row: the radius sums over every radius, the scan sum over the fit range.
void AddKernelNoiseSums(NoiseVariant v, int i, int j) {
    const float* a = pppfKernel[i][j];
    const bool bTI = v == NoiseVariant::kTI || v == NoiseVariant::kTIRI;
    const bool bRI = v == NoiseVariant::kRI || v == NoiseVariant::kTIRI;
    const int k1 = std::clamp(iGridFitFirst, 1, nGridPoints + 1), k2 = std::min(iGridFitLast, nGridPoints);
    if (bTI) {
        double* r = ppdKernelRadiusMean[i];
        for (int k = 1; k < k1; ++k)
            r[k] += a[k];
        const double s = SumScanRow<true>(a, r, k1, k2);
        for (int k = std::max(k2 + 1, k1); k <= nGridPoints; ++k)
            r[k] += a[k];
        if (bRI) ppdKernelScanMean[i][j] = s;
    } else if (bRI) {
        ppdKernelScanMean[i][j] = SumScanRow<false>(a, nullptr, iGridFitFirst, iGridFitLast);
    }
}

void NormalEquationRow(NoiseVariant v, int i, double* ss, bool bPollKeys) {
    const int n = DistributionUnknowns();
    AccumulateRow(i, n, 0, 1, nScans, i, 0, ss, bPollKeys, true);
    if (FoldsNoise(v)) AddKernelNoiseSums(v, i, 1, nScans);
    if (!bAbort) gRowsComplete = i;
}

namespace {

// sum over k = k1..k2 of a[k] b[k] (four partial sums, as Dot).
double DotDouble(const double* a, const double* b, int k1, int k2) {
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    int k = k1;
    for (; k + 3 <= k2; k += 4) {
        s0 += a[k] * b[k];
        s1 += a[k + 1] * b[k + 1];
        s2 += a[k + 2] * b[k + 2];
        s3 += a[k + 3] * b[k + 3];
    }
    for (; k <= k2; ++k)
        s0 += a[k] * b[k];
    return (s0 + s1) + (s2 + s3);
}

#ifdef TOLVEX_SIMD_AVX2
// DotDoubleFour four lanes at a time: a register holds one dot's four partial sums, and the four dots are
// independent chains.
__attribute__((target("avx"))) void DotDoubleFourAvx(const double* a, const double* const b[4], int k1, int k2,
                                                     double out[4]) {
    const double *b0 = b[0], *b1 = b[1], *b2 = b[2], *b3 = b[3];
    Vec4 p0 = {}, p1 = {}, p2 = {}, p3 = {};
    int k = k1;
    for (; k + 3 <= k2; k += 4) { // AVX without FMA: each product is rounded before its sum
        const Vec4 x = *reinterpret_cast<const Vec4At8*>(a + k);
        p0 += x * *reinterpret_cast<const Vec4At8*>(b0 + k);
        p1 += x * *reinterpret_cast<const Vec4At8*>(b1 + k);
        p2 += x * *reinterpret_cast<const Vec4At8*>(b2 + k);
        p3 += x * *reinterpret_cast<const Vec4At8*>(b3 + k);
    }
    const Vec4 p[4] = {p0, p1, p2, p3};
    for (int v = 0; v < 4; ++v) {
        double s0 = p[v][0];
        for (int t = k; t <= k2; ++t)
            s0 += a[t] * b[v][t];
        out[v] = (s0 + p[v][1]) + (p[v][2] + p[v][3]);
    }
}
#endif

// out[v] = DotDouble(a, b[v], k1, k2) for v = 0..3, the same sums.
void DotDoubleFour(const double* a, const double* const b[4], int k1, int k2, double out[4]) {
#ifdef TOLVEX_SIMD_AVX2
    if (HasAvx()) {
        DotDoubleFourAvx(a, b, k1, k2, out);
        return;
    }
#endif
    for (int v = 0; v < 4; ++v)
        out[v] = DotDouble(a, b[v], k1, k2);
}

} // namespace

// Kernel i's noise sums into means: every radius over the scans (TI), every scan over the fit range (RI), and
// for TI and RI its grand mean.
void NoiseMeansOfKernel(NoiseVariant v, int i) {
    const int k1 = iGridFitFirst, k2 = iGridFitLast;
    const double S = nScans, L = std::max(0, k2 - k1 + 1);
    const bool bTI = v == NoiseVariant::kTI || v == NoiseVariant::kTIRI;
    const bool bRI = v == NoiseVariant::kRI || v == NoiseVariant::kTIRI;
    if (bTI)
        for (int k = 1; k <= nGridPoints; ++k)
            ppdKernelRadiusMean[i][k] = S > 0 ? ppdKernelRadiusMean[i][k] / S : 0;
    if (bRI)
        for (int j = 1; j <= nScans; ++j)
            ppdKernelScanMean[i][j] = L > 0 ? ppdKernelScanMean[i][j] / L : 0;
    if (v == NoiseVariant::kTIRI) {
        double s = 0;
        for (int j = 1; j <= nScans; ++j)
            s += ppdKernelScanMean[i][j];
        pdKernelMean[i] = S > 0 ? s / S : 0;
    }
}

// The noise terms taken off row i of the lower triangle of A'A: with P the centring, (PA)'(PA) = A'PA, so
// element (i, m) loses nScans sum_k <a_i>_k <a_m>_k (TI), len sum_j <a_i>_j <a_m>_j (RI), and for both gains
// nScans len <a_i> <a_m> back (the grand means, which both terms took off).
void FoldNoiseIntoRow(NoiseVariant v, int i) {
    const int k1 = iGridFitFirst, k2 = iGridFitLast;
    const double S = nScans, L = std::max(0, k2 - k1 + 1);
    const bool bTI = v == NoiseVariant::kTI || v == NoiseVariant::kTIRI;
    const bool bRI = v == NoiseVariant::kRI || v == NoiseVariant::kTIRI;
    double* row = ppdNormalMatrix[i];
    // element (i, m) from the dot products of the radius and scan means, four columns m at a time
    auto fold = [&](int m, double radiusDot, double scanDot) {
        double c = 0;
        if (bTI) c += S * radiusDot;
        if (bRI) c += L * scanDot;
        if (bTI && bRI) c -= S * L * pdKernelMean[i] * pdKernelMean[m];
        row[m] -= c;
    };
    int m = 1;
    for (; m + 3 <= i; m += 4) {
        double radiusDots[4] = {}, scanDots[4] = {};
        if (bTI) DotDoubleFour(ppdKernelRadiusMean[i], ppdKernelRadiusMean + m, k1, k2, radiusDots);
        if (bRI) DotDoubleFour(ppdKernelScanMean[i], ppdKernelScanMean + m, 1, nScans, scanDots);
        for (int w = 0; w < 4; ++w)
            fold(m + w, radiusDots[w], scanDots[w]);
    }
    for (; m <= i; ++m)
        fold(m, bTI ? DotDouble(ppdKernelRadiusMean[i], ppdKernelRadiusMean[m], k1, k2) : 0.0,
             bRI ? DotDouble(ppdKernelScanMean[i], ppdKernelScanMean[m], 1, nScans) : 0.0);
}

void CompleteNormalEquations(NoiseVariant v) {
    CompleteNormalEquationData(v);
    if (v == NoiseVariant::kBaseline)
        for (int i = 1; i <= DistributionUnknowns(); ++i)
            CentreBaselineKernel(i, -1);
}

void CompleteNormalEquationData(NoiseVariant v, const uint8_t* meansDone, const uint8_t* rowsFolded) {
    const int k1 = iGridFitFirst, k2 = iGridFitLast;
    const int n = DistributionUnknowns();
    if (FoldsNoise(v)) {
        for (int i = 1; i <= n; ++i)
            if (!meansDone || !meansDone[i]) NoiseMeansOfKernel(v, i);
        // after an interruption only the rows summed in full are completed (the rows not reached stay zero)
        const int rows = bAbort ? gRowsComplete : n;
        for (int i = 1; i <= rows; ++i)
            if (!rowsFolded || !rowsFolded[i]) FoldNoiseIntoRow(v, i);
    }
    Mirror(n);
    if (v == NoiseVariant::kBaseline) Centre(ppfGridSignal, 1, nScans, k1, k2, NoiseTerm{dDataMean}, -1);
}

void BuildNormalEquationsSingle(NoiseVariant v) {
    const int n = DistributionUnknowns();
    PrepareNormalEquations(v);
    const double nn = double(n) * double(n);
    TProgressLineClock progress;
    for (int i = 1; i <= n; ++i) {
        if (progress.Due(i, n)) ShowNormalEquationsProgress(float(double(i) * double(i) / nn));
        NormalEquationRow(v, i, &dSumSquaresData, true);
    }
    CompleteNormalEquations(v);
}

void NormalEquationsTimeCourse() {
    const int n = DistributionUnknowns();
    const int k1 = iGridFitFirst, k2 = iGridFitLast;
    const int j1 = iTimeWindowFirst, j2 = iTimeWindowLast;
    GrandMeans(1, n, j1, j2);
    Centre(ppfGridSignal, j1, j2, k1, k2, NoiseTerm{dDataMean}, 1);
    for (int i = 1; i <= n; ++i)
        Centre(pppfKernel[i], j1, j2, k1, k2, NoiseTerm{pdKernelMean[i]}, 1);
    RowLoop(n, 0, j1, j2, true, 0);
    Centre(ppfGridSignal, j1, j2, k1, k2, NoiseTerm{dDataMean}, -1);
    for (int i = 1; i <= n; ++i)
        Centre(pppfKernel[i], j1, j2, k1, k2, NoiseTerm{pdKernelMean[i]}, -1);
}

void NormalEquationsFixedBuffer(double fixedConcentration) {
    const int n = DistributionUnknowns();
    const int k1 = iGridFitFirst, k2 = iGridFitLast;
    // the buffer signal (kernel 1) is known: take it off the data, then the TI+RI problem of kernels 2..n
    for (int j = 1; j <= nScans; ++j)
        for (int k = k1; k <= k2; ++k)
            ppfGridSignal[j][k] -= pppfKernel[1][j][k];
    TIRIMeans(2, n);
    TIRICentre(2, n, 1);
    RowLoop(n - 1, 1, 1, nScans, false, 0);
    TIRICentre(2, n, -1);
    for (int j = 1; j <= nScans; ++j)
        for (int k = k1; k <= k2; ++k)
            ppfGridSignal[j][k] += pppfKernel[1][j][k];
    // unknown n does not exist in this system: its row, column and right-hand side stay zero
    for (int i = 1; i <= n; ++i) {
        ppdNormalMatrix[i][n] = 0;
        ppdNormalMatrix[n][i] = 0;
    }
    pdNormalVector[n] = 0;
    bFixedBufferColumn = 1;
    dFixedBufferConc = fixedConcentration;
}

double ChiSquareFromNormalEquations() {
    const int n = bFixedBufferColumn ? nDistributionPoints - 1 : DistributionUnknowns();
    double chi2 = dSumSquaresData;
    for (int i = 1; i <= n; ++i) {
        const double xi = pdSolution[i];
        if (xi == 0) continue;
        double s = 0;
        const double* row = ppdNormalMatrix[i];
        for (int m = 1; m <= n; ++m)
            s += row[m] * pdSolution[m];
        chi2 += xi * (s - 2 * pdNormalVector[i]);
    }
    dDistributionChiSquare = chi2;
    return chi2;
}

float CalculateTimeWindowFit() {
    const int n = nDistributionPoints;
    double baseline = dDataMean;
    for (int i = 1; i <= n; ++i)
        baseline -= pdSolution[i] * pdKernelMean[i];
    fDistributionBaseline = float(baseline);
    for (int d = iTimeWindowFirst; d <= iTimeWindowLast; ++d) {
        const int s = pnScanOrder[d];
        const int points = pnScanPoints[s];
        float* fit = ppfFit[s];
        for (int p = 1; p <= points; ++p)
            fit[p] = fDistributionBaseline;
        for (int i = 1; i <= n; ++i) {
            if (pdSolution[i] == 0) continue;
            ResampleCurve(points, ppfRadius[s], ppfModelWork[s], nGridPoints, pfGridRadius, pppfKernel[i][s]);
            const float xi = float(pdSolution[i]);
            for (int p = 1; p <= points; ++p)
                fit[p] += xi * ppfModelWork[s][p];
        }
    }
    return fDistributionBaseline;
}

void ShowNormalEquationsProgress(float fraction) {
    DrawProgressText(10, fraction);
}

void ShowThreadProgress(int k, float fraction) {
    if (bShowProgressArc && pProgressLine) {
        if (k == 1 && !bFitRunning && hProgressDC) pProgressLine->UpdateOnDC(fraction, *hProgressDC);
        return;
    }
    if (bFitRunning || !hProgressDC) return;
    static constexpr int kOffsets[8][2] = {{2, 0}, {0, 2}, {-2, 0}, {0, -2}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    const int* d = kOffsets[((k % 8) + 8) % 8];
    char text[120];
    std::snprintf(text, sizeof text,
                  "calculating normal equations (%2.0f percent done - hit any key to interrupt...)",
                  double(fraction) * 100.0);
    hProgressDC->TextOut(10 + d[0], 50 + d[1], text);
}
