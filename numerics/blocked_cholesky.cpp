// Blocked Cholesky factorisation (see blocked_cholesky.h).
#include "numerics/blocked_cholesky.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <vector>

#include "numerics/simd.h"

namespace {

constexpr int kPanel = 64;      // columns of a panel of the whole matrix
constexpr int kInnerPanel = 16; // columns of a panel inside a diagonal block
constexpr int kUnblocked = 16;  // blocks up to this size are factored element by element
constexpr int kMaxGroup = 24;   // rows of a packed group (the largest register block's)

// The work space of one factorisation: the rows below a panel, packed by groups of rows with the rows of a
// group side by side, and the panel's triangle transposed.
struct PanelWork {
    double* packed;
    double* triangle;
};

// rows[0..n-1] point to the first element of each row of the block (0-based).
bool FactorUnblocked(double* const* rows, int n) {
    for (int i = 0; i < n; ++i) {
        double* ri = rows[i];
        for (int j = 0; j <= i; ++j) {
            const double* rj = rows[j];
            double sum = ri[j];
            for (int k = 0; k < j; ++k)
                sum -= ri[k] * rj[k];
            if (j < i) {
                ri[j] = sum / rj[j];
            } else {
                if (!(sum > 0)) return false; // also refuses a not-a-number
                ri[i] = std::sqrt(sum);
            }
        }
    }
    return true;
}

using BlockFactor = bool (*)(double* const* rows, int n, int panel, const PanelWork& work);

// The factorisation by panels with vectors V and register blocks of MR rows by two vectors. factorBlock
// factors the diagonal blocks (the same routine with narrower panels). Inlined into the routines below, each
// compiled for its own instruction set.
template <typename V, int MR>
inline __attribute__((always_inline)) bool FactorPanels(double* const* rows, int n, int panel,
                                                        const PanelWork& work, BlockFactor factorBlock) {
    constexpr int L = int(sizeof(V) / sizeof(double)); // doubles per vector
    constexpr int NR = 2 * L;                          // columns of a register block
    constexpr int G = std::lcm(MR, NR);                // rows of a packed group
    static_assert(G <= kMaxGroup, "packed group larger than the work space allows");
    for (int k0 = 0; k0 < n; k0 += panel) {
        const int k1 = std::min(n, k0 + panel), w = k1 - k0;
        double* diagonal[kPanel];
        for (int i = 0; i < w; ++i)
            diagonal[i] = rows[k0 + i] + k0;
        if (!(w > kUnblocked ? factorBlock(diagonal, w, kInnerPanel, work) : FactorUnblocked(diagonal, w)))
            return false;
        const int rest = n - k1;
        if (rest <= 0) break;

        double* triangle = work.triangle; // triangle[j * w + m] = L(k0 + m, k0 + j), m >= j
        for (int j = 0; j < w; ++j)
            for (int m = j; m < w; ++m)
                triangle[j * w + m] = rows[k0 + m][k0 + j];

        // the rows below the panel: packed, solved against the panel's triangle (vectors across the rows of a
        // group), and written back
        const int groups = (rest + G - 1) / G;
        for (int g = 0; g < groups; ++g) {
            double* P = work.packed + std::size_t(g) * w * G;
            for (int r = 0; r < G; ++r) {
                const int i = k1 + g * G + r;
                const double* source = i < n ? rows[i] + k0 : nullptr;
                for (int m = 0; m < w; ++m)
                    P[m * G + r] = source ? source[m] : 0.0;
            }
            for (int j = 0; j < w; ++j) {
                const double* column = triangle + j * w;
                V solved[G / L];
#pragma GCC unroll 8
                for (int v = 0; v < G / L; ++v) {
                    __builtin_memcpy(&solved[v], P + j * G + v * L, sizeof(V));
                    solved[v] /= column[j];
                    __builtin_memcpy(P + j * G + v * L, &solved[v], sizeof(V));
                }
                for (int m = j + 1; m < w; ++m) {
                    const double l = column[m];
#pragma GCC unroll 8
                    for (int v = 0; v < G / L; ++v) {
                        V p;
                        __builtin_memcpy(&p, P + m * G + v * L, sizeof(V));
                        p -= l * solved[v];
                        __builtin_memcpy(P + m * G + v * L, &p, sizeof(V));
                    }
                }
            }
            for (int r = 0; r < G; ++r) {
                const int i = k1 + g * G + r;
                if (i >= n) break;
                double* target = rows[i] + k0;
                for (int m = 0; m < w; ++m)
                    target[m] = P[m * G + r];
            }
        }

        // the rest: a(i, j) -= sum over the panel of L(i, m) L(j, m), k1 <= j <= i, by MR x NR blocks
        for (int i0 = 0; i0 < rest; i0 += MR) {
            const double* A = work.packed + std::size_t(i0 / G) * w * G + i0 % G;
            const int columnsEnd = std::min(rest, i0 + MR);
            for (int j0 = 0; j0 < columnsEnd; j0 += NR) {
                const double* B = work.packed + std::size_t(j0 / G) * w * G + j0 % G;
                V c0[MR], c1[MR];
#pragma GCC unroll 8
                for (int r = 0; r < MR; ++r)
                    c0[r] = c1[r] = V{};
                for (int m = 0; m < w; ++m) {
                    V b0, b1;
                    __builtin_memcpy(&b0, B + m * G, sizeof(V));
                    __builtin_memcpy(&b1, B + m * G + L, sizeof(V));
                    const double* a = A + m * G;
#pragma GCC unroll 8
                    for (int r = 0; r < MR; ++r) {
                        c0[r] += a[r] * b0;
                        c1[r] += a[r] * b1;
                    }
                }
#pragma GCC unroll 8
                for (int r = 0; r < MR; ++r) {
                    const int i = i0 + r;
                    if (i >= rest) break;
                    double* target = rows[k1 + i] + k1 + j0;
                    const int count = std::min(NR, i - j0 + 1);
                    if (count == NR) {
                        V t0, t1;
                        __builtin_memcpy(&t0, target, sizeof(V));
                        __builtin_memcpy(&t1, target + L, sizeof(V));
                        t0 -= c0[r];
                        t1 -= c1[r];
                        __builtin_memcpy(target, &t0, sizeof(V));
                        __builtin_memcpy(target + L, &t1, sizeof(V));
                    } else {
                        for (int c = 0; c < count; ++c)
                            target[c] -= c < L ? c0[r][c] : c1[r][c - L];
                    }
                }
            }
        }
    }
    return true;
}

bool FactorPortable(double* const* rows, int n, int panel, const PanelWork& work) {
    return FactorPanels<Vec2, 4>(rows, n, panel, work, &FactorPortable);
}

#ifdef TOLVEX_SIMD_AVX2
__attribute__((target("avx2,fma"))) bool FactorAvx2(double* const* rows, int n, int panel,
                                                    const PanelWork& work) {
    return FactorPanels<Vec4, 6>(rows, n, panel, work, &FactorAvx2);
}
#endif

bool Factor(double** a, int n, BlockFactor factor) {
    if (n < 1) return true;
    std::vector<double*> rows(std::size_t(n), nullptr);
    for (int i = 0; i < n; ++i)
        rows[i] = a[i + 1] + 1;
    if (n <= kUnblocked) return FactorUnblocked(rows.data(), n);
    const int panel = std::min(n, kPanel);
    const std::size_t packed = std::size_t(n + kMaxGroup) * panel;
    std::vector<double> space(packed + std::size_t(panel) * panel);
    const PanelWork work{space.data(), space.data() + packed};
    return factor(rows.data(), n, kPanel, work);
}

// Eight columns of dcholsl_unit_columns at a time, in vectors V: y holds the block's rows (0-based from first)
// of the eight right-hand sides side by side.
template <typename V>
inline __attribute__((always_inline)) void UnitColumns(const double* const* a, int first, int n, const int* rows,
                                                       int count, double* const* x, double* y) {
    constexpr int L = int(sizeof(V) / sizeof(double)), NV = 8 / L;
    const int m = n - first + 1;
    for (int c0 = 0; c0 < count; c0 += 8) {
        const int width = std::min(8, count - c0);
        const int start = rows[c0] - first; // rows before the first unit row stay zero
        for (int i = start; i < m; ++i) {
            const double* ai = a[first + i] + first;
            double unit[8] = {};
            for (int c = 0; c < width; ++c)
                if (rows[c0 + c] - first == i) unit[c] = 1;
            V s[NV];
#pragma GCC unroll 4
            for (int v = 0; v < NV; ++v)
                __builtin_memcpy(&s[v], unit + v * L, sizeof(V));
            for (int k = start; k < i; ++k) {
                const double l = ai[k];
#pragma GCC unroll 4
                for (int v = 0; v < NV; ++v) {
                    V yk;
                    __builtin_memcpy(&yk, y + 8 * k + v * L, sizeof(V));
                    s[v] -= l * yk;
                }
            }
#pragma GCC unroll 4
            for (int v = 0; v < NV; ++v) {
                s[v] /= ai[i];
                __builtin_memcpy(y + 8 * i + v * L, &s[v], sizeof(V));
            }
        }
        for (int i = 0; i < start; ++i)
            __builtin_memset(y + 8 * i, 0, 8 * sizeof(double));
        for (int i = m - 1; i >= 0; --i) {
            const double* ai = a[first + i] + first;
            V s[NV];
#pragma GCC unroll 4
            for (int v = 0; v < NV; ++v) {
                __builtin_memcpy(&s[v], y + 8 * i + v * L, sizeof(V));
                s[v] /= ai[i];
                __builtin_memcpy(y + 8 * i + v * L, &s[v], sizeof(V));
            }
            for (int k = 0; k < i; ++k) {
                const double l = ai[k];
#pragma GCC unroll 4
                for (int v = 0; v < NV; ++v) {
                    V yk;
                    __builtin_memcpy(&yk, y + 8 * k + v * L, sizeof(V));
                    yk -= l * s[v];
                    __builtin_memcpy(y + 8 * k + v * L, &yk, sizeof(V));
                }
            }
        }
        for (int c = 0; c < width; ++c) {
            double* column = x[c0 + c] + first;
            for (int i = 0; i < m; ++i)
                column[i] = y[8 * i + c];
        }
    }
}

void UnitColumnsPortable(const double* const* a, int first, int n, const int* rows, int count, double* const* x,
                         double* y) {
    UnitColumns<Vec2>(a, first, n, rows, count, x, y);
}

#ifdef TOLVEX_SIMD_AVX2
__attribute__((target("avx2,fma"))) void UnitColumnsAvx2(const double* const* a, int first, int n,
                                                         const int* rows, int count, double* const* x,
                                                         double* y) {
    UnitColumns<Vec4>(a, first, n, rows, count, x, y);
}
#endif

} // namespace

void dcholsl_unit_columns(const double* const* a, int first, int n, const int* rows, int count,
                          double* const* x) {
    const int m = n - first + 1;
    if (count < 1 || m < 1) return;
    std::vector<double> y(std::size_t(m) * 8);
#ifdef TOLVEX_SIMD_AVX2
    if (HasAvx2Fma()) return UnitColumnsAvx2(a, first, n, rows, count, x, y.data());
#endif
    UnitColumnsPortable(a, first, n, rows, count, x, y.data());
}

bool dcholdc_lower(double** a, int n) {
#ifdef TOLVEX_SIMD_AVX2
    if (HasAvx2Fma()) return Factor(a, n, &FactorAvx2);
#endif
    return Factor(a, n, &FactorPortable);
}

bool dcholdc_lower_portable(double** a, int n) {
    return Factor(a, n, &FactorPortable);
}

void dcholsl_forward(const double* const* a, int first, int n, double* x) {
    for (int i = first; i <= n; ++i) {
        const double* ai = a[i];
        double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        int k = first;
        for (; k + 3 < i; k += 4) {
            s0 += ai[k] * x[k];
            s1 += ai[k + 1] * x[k + 1];
            s2 += ai[k + 2] * x[k + 2];
            s3 += ai[k + 3] * x[k + 3];
        }
        for (; k < i; ++k)
            s0 += ai[k] * x[k];
        x[i] = (x[i] - ((s0 + s1) + (s2 + s3))) / ai[i];
    }
}

void dcholsl_backward(const double* const* a, int first, int n, double* x) {
    for (int i = n; i >= first; --i) {
        const double* ai = a[i];
        const double xi = x[i] /= ai[i];
        for (int k = first; k < i; ++k)
            x[k] -= ai[k] * xi;
    }
}
