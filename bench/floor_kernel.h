// The Lamm step of the floor benchmarks: one kernel's tridiagonal step system, factored and swept as the
// static grid does, on a diagonally dominant stand-in (the cost of a sweep is linear in its rows).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "lamm/lamm_ideal.h"
#include "lamm/tridiagonal_chains.h"
#include "numerics/simd.h"
#if defined(__x86_64__)
#include <immintrin.h>
#endif

// The step error of a step in one plain pass over rows from..to: the largest value and the largest
// |c - c_old| / c_old, every row divided (no row skipped), eight rows at a time where the processor has
// AVX-512; returns their sum (for a sink).
#ifdef TOLVEX_SIMD_AVX2
__attribute__((target("avx512f"), always_inline)) inline void
FloorStepErrorRows(__m512d v, __m512d old, __m512d& largest, __m512d& change) {
    largest = _mm512_mask_max_pd(largest, 0xff, v, largest);
    const __m512d q = _mm512_abs_pd(_mm512_div_pd(_mm512_sub_pd(v, old), old));
    change = _mm512_mask_max_pd(change, 0xff, q, change);
}
__attribute__((target("avx512f"))) inline double FloorStepErrorAvx512(const double* c, const double* cOld,
                                                                      int from, int to) {
    __m512d largest = _mm512_setzero_pd(), change = _mm512_setzero_pd();
    int i = from;
    for (; i + 7 <= to; i += 8)
        FloorStepErrorRows(_mm512_loadu_pd(c + i), _mm512_loadu_pd(cOld + i), largest, change);
    if (i <= to) {
        const __mmask8 m = __mmask8((1u << (to - i + 1)) - 1);
        FloorStepErrorRows(_mm512_maskz_loadu_pd(m, c + i),
                           _mm512_mask_loadu_pd(_mm512_set1_pd(1), m, cOld + i), largest, change);
    }
    alignas(64) double lanes[16];
    _mm512_store_pd(lanes, largest);
    _mm512_store_pd(lanes + 8, change);
    double l = 0, q = 0;
    for (int k = 0; k < 8; ++k) {
        l = std::max(l, lanes[k]);
        q = std::max(q, lanes[8 + k]);
    }
    return l + q;
}
#endif
inline double FloorStepError(const double* c, const double* cOld, int from, int to) {
#ifdef TOLVEX_SIMD_AVX2
    if (HasAvx512()) return FloorStepErrorAvx512(c, cOld, from, to);
#endif
    double largest = 0, change = 0;
    for (int i = from; i <= to; ++i) {
        largest = std::max(largest, c[i]);
        change = std::max(change, std::fabs((c[i] - cOld[i]) / cOld[i]));
    }
    return largest + change;
}

// One kernel's tridiagonal step system over rows 1..n of a diagonally dominant stand-in.
struct FloorKernel {
    std::vector<double> mass[3], stiff[3], l[3], r[3], piv, gam, c, cOld;
    explicit FloorKernel(int n) : piv(n), gam(n), c(n, 1.0), cOld(n, 1.0) {
        for (int b = 0; b < 3; ++b) {
            mass[b].assign(n, b == 1 ? 4.0 : 1.0);
            stiff[b].assign(n, b == 1 ? -2.0 : 1.0);
            l[b].resize(n);
            r[b].resize(n);
        }
    }
    // L and R of step h over rows from..to, L from row `factorFrom`
    void Matrices(double h, int factorFrom, int from, int to) {
        for (int b = 0; b < 3; ++b) {
            for (int i = factorFrom; i <= to; ++i)
                l[b][i] = mass[b][i] - h * stiff[b][i];
            for (int i = from; i <= to; ++i)
                r[b][i] = mass[b][i] + h * stiff[b][i];
        }
    }
    // Matrices, then L factored from row `factorFrom`
    void Factor(double h, int factorFrom, int from, int to) {
        Matrices(h, factorFrom, from, to);
        double rp = 1.0 / l[1][factorFrom];
        piv[factorFrom] = rp;
        for (int j = factorFrom + 1; j <= to; ++j) {
            gam[j] = l[2][j - 1] * rp;
            rp = 1.0 / (l[1][j] - l[0][j] * l[2][j - 1] * rp);
            piv[j] = rp;
        }
    }
    TForwardChain<false> Forward() {
        return TForwardChain<false>(l[0].data(), piv.data(), r[0].data(), r[1].data(), r[2].data(), c.data(),
                                    cOld.data());
    }
    TBackChain Back() { return TBackChain(piv.data(), gam.data(), c.data()); }
    // c = L^-1 R c_old over rows from..to (from < to), the program's sweep chains
    void Sweep(int from, int to) {
        std::swap(c, cOld);
        TForwardChain<false> f = Forward();
        f.Begin(from);
        for (int j = from + 1; j < to; ++j)
            f.Row(j);
        f.End(to);
        TBackChain x = Back();
        x.Begin(to);
        for (int j = to - 1; j >= from; --j)
            x.Row(j);
    }
    // the step error of the last sweep over rows from..to (FloorStepError)
    double StepError(int from, int to) const { return FloorStepError(c.data(), cOld.data(), from, to); }
};

// The static-grid work of a computation as the solver counted it: sweeps and factorisations with their mean
// rows.
struct StaticWork {
    long sweeps = 0, factorisations = 0;
    int sweepRows = 0, factorRows = 0;

    static StaticWork Counted() {
        StaticWork w;
        w.sweeps = StaticGridStatistics.nSweeps, w.factorisations = StaticGridStatistics.nFactorisations;
        w.sweepRows = w.sweeps > 0 ? int(StaticGridStatistics.nSweptRows / w.sweeps) : 0;
        w.factorRows = w.factorisations > 0 ? int(StaticGridStatistics.nFactoredRows / w.factorisations) : 0;
        return w;
    }
    void Report(benchmark::State& state) const {
        state.counters["sweeps"] = double(sweeps);
        state.counters["rows per sweep"] = sweepRows;
        state.counters["factorisations"] = double(factorisations);
        state.counters["rows per factorisation"] = factorRows;
    }
};
