// The Lamm step of the floor benchmarks: one kernel's tridiagonal step system, factored and swept as the
// static grid does, on a diagonally dominant stand-in (the cost of a sweep is linear in its rows).
#pragma once

#include <utility>
#include <vector>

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
    void Sweep(int from, int to) {
        std::swap(c, cOld);
        double y = r[1][from] * cOld[from] + r[2][from] * cOld[from + 1];
        c[from] = y;
        for (int j = from + 1; j < to; ++j) {
            y = (r[1][j] * cOld[j] + r[0][j] * cOld[j - 1] + r[2][j] * cOld[j + 1]) -
                l[0][j] * piv[j - 1] * y;
            c[j] = y;
        }
        c[to] = r[1][to] * cOld[to] + r[0][to] * cOld[to - 1] - l[0][to] * piv[to - 1] * y;
        double x = c[to] * piv[to];
        c[to] = x;
        for (int j = to - 1; j >= from; --j) {
            x = c[j] * piv[j] - gam[j + 1] * x;
            c[j] = x;
        }
    }
};
