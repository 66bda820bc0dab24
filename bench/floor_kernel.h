// The Lamm step of the floor benchmarks: one kernel's tridiagonal step system, factored and swept as the
// static grid does, on a diagonally dominant stand-in (the cost of a sweep is linear in its rows).
#pragma once

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "lamm/lamm_ideal.h"
#include "lamm/tridiagonal_chains.h"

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
