#include "numerics/interpolation.h"

#include "numerics/nrutil.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

enum class Store { Set, Add };

// The common resampling rule; W is the working precision (the wider of the old and new types).
template <typename TX, typename TY, typename Tx, typename Ty, Store mode>
void Resample(int N, const TX* X, TY* Y, int M, const Tx* x, const Ty* y) {
    using W = std::conditional_t<(sizeof(TY) > sizeof(Ty)), TY, Ty>;
    static_assert(sizeof(TX) == sizeof(TY) && sizeof(Tx) == sizeof(Ty));
    if (N < 5 || M < 5) return;
    if (W(X[N]) < W(x[1]) || W(x[M]) < W(X[1]) || W(X[5]) > W(x[M - 4])) return;

    auto store = [&](int i, W value) {
        if constexpr (mode == Store::Add)
            Y[i] = TY(W(Y[i]) + value);
        else
            Y[i] = TY(value);
    };

    const W x1 = x[1], x2 = x[2], y1 = y[1], y2 = y[2];
    const W xm = x[M], xm1 = x[M - 1], ym = y[M], ym1 = y[M - 1];

    // Below the old range: extrapolate the first segment when the first new point lies within one old step.
    int i = 1;
    if (W(X[1]) < x1) {
        const bool extrapolate = W(X[1]) >= 2 * x1 - x2;
        W fill = y1;
        if (!extrapolate && M > 10) {
            W sum = 0;
            for (int k = 1; k <= 10; ++k)
                sum += W(y[k]);
            fill = sum / 10;
        }
        for (; i <= N && W(X[i]) < x1; ++i)
            store(i, extrapolate ? y1 + (W(X[i]) - x1) * (y2 - y1) / (x2 - x1) : fill);
    }

    // Inside: x[j - 1] <= X[i] < x[j]; old and new indices advance together.
    int j = 2;
    for (; i <= N && W(X[i]) <= xm; ++i) {
        const W xi = X[i];
        if (xi < W(x[j - 1])) j = 2; // a target grid that is not ascending restarts the walk
        while (j < M && xi >= W(x[j]))
            ++j;
        if (xi >= W(x[j])) {
            store(i, W(y[j])); // X[i] at x[M]
        } else {
            const W xa = x[j - 1], xb = x[j];
            store(i, W(y[j - 1]) + (xi - xa) * (W(y[j]) - W(y[j - 1])) / (xb - xa));
        }
    }

    // Above the old range: extrapolate the last segment when the last new point lies within one old step.
    if (i <= N) {
        const bool extrapolate = W(X[N]) <= 2 * xm - xm1;
        W fill = ym;
        if (!extrapolate && M > 10) {
            W sum = 0;
            for (int k = M - 9; k <= M; ++k)
                sum += W(y[k]);
            fill = sum / 10;
        }
        for (; i <= N; ++i)
            store(i, extrapolate ? ym + (W(X[i]) - xm) * (ym - ym1) / (xm - xm1) : fill);
    }
}

} // namespace

void ResampleCurve(int N, const float* X, float* Y, int M, const float* x, const float* y) {
    Resample<float, float, float, float, Store::Set>(N, X, Y, M, x, y);
}

void ResampleCurveFromDouble(int N, const float* X, float* Y, int M, const double* x, const double* y) {
    Resample<float, float, double, double, Store::Set>(N, X, Y, M, x, y);
}

void AddResampledCurveFromDouble(int N, const float* X, float* Y, int M, const double* x, const double* y) {
    Resample<float, float, double, double, Store::Add>(N, X, Y, M, x, y);
}

void ResampleCurveToDouble(int N, const double* X, double* Y, int M, const float* x, const float* y) {
    Resample<double, double, float, float, Store::Set>(N, X, Y, M, x, y);
}

void ResampleCurveDouble(int N, const double* X, double* Y, int M, const double* x, const double* y) {
    Resample<double, double, double, double, Store::Set>(N, X, Y, M, x, y);
}

void ResampleTable::Clear() {
    prepared_ = writes_ = recheck_ = false;
    X_ = nullptr;
    x_ = nullptr;
    N_ = M_ = 0;
}

void ResampleTable::Recheck() {
    recheck_ = prepared_;
}

bool ResampleTable::PreparedFor(int N, const float* X, int M, const double* x) {
    if (!prepared_ || N != N_ || M != M_) return false;
    if (X == X_ && x == x_ && !recheck_) return true;
    // other arrays, or the same ones written again: the table serves them when every value is the same
    if ((N > 0 && std::memcmp(Xv_.data(), X + 1, sizeof(float) * std::size_t(N)) != 0) ||
        (M > 0 && std::memcmp(xv_.data(), x + 1, sizeof(double) * std::size_t(M)) != 0))
        return false;
    X_ = X;
    x_ = x;
    recheck_ = false;
    return true;
}

// The rule of Resample, with each value written as y[lo] + w (y[hi] - y[lo]).
void ResampleTable::Prepare(int N, const float* X, int M, const double* x) {
    prepared_ = true;
    writes_ = recheck_ = false;
    X_ = X;
    x_ = x;
    N_ = N;
    M_ = M;
    Xv_.assign(X + 1, X + 1 + std::max(N, 0));
    xv_.assign(x + 1, x + 1 + std::max(M, 0));
    if (N < 5 || M < 5) return;
    if (double(X[N]) < x[1] || x[M] < double(X[1]) || double(X[5]) > x[M - 4]) return;
    writes_ = true;
    entries_.assign(N + 1, Entry{0, 0, 0.0});
    const double x1 = x[1], x2 = x[2], xm = x[M], xm1 = x[M - 1];
    int i = 1;
    if (double(X[1]) < x1) {
        const bool extrapolate = double(X[1]) >= 2 * x1 - x2;
        for (; i <= N && double(X[i]) < x1; ++i)
            entries_[i] = extrapolate ? Entry{1, 2, (double(X[i]) - x1) / (x2 - x1)} : Entry{0, 0, 0.0};
    }
    int j = 2;
    for (; i <= N && double(X[i]) <= xm; ++i) {
        const double xi = X[i];
        if (xi < x[j - 1]) j = 2; // a target grid that is not ascending restarts the walk
        while (j < M && xi >= x[j])
            ++j;
        if (xi >= x[j])
            entries_[i] = Entry{j, j, 0.0};
        else
            entries_[i] = Entry{j - 1, j, (xi - x[j - 1]) / (x[j] - x[j - 1])};
    }
    if (i <= N) {
        const bool extrapolate = double(X[N]) <= 2 * xm - xm1;
        for (; i <= N; ++i)
            entries_[i] = extrapolate ? Entry{M, M - 1, (xm - double(X[i])) / (xm - xm1)} : Entry{-1, 0, 0.0};
    }
}

void ResampleTable::Apply(float* Y, const double* y) const {
    if (!writes_) return;
    const int M = M_;
    auto fill = [&](int from) { // the mean of ten end values, or the end value of a short curve
        if (M <= 10) return y[from == 1 ? 1 : M];
        double sum = 0;
        for (int k = from; k < from + 10; ++k)
            sum += y[k];
        return sum / 10;
    };
    double below = 0, above = 0;
    if (entries_[1].lo == 0) below = fill(1);
    if (entries_[N_].lo == -1) above = fill(M - 9);
    for (int i = 1; i <= N_; ++i) {
        const Entry& e = entries_[i];
        if (e.lo > 0)
            Y[i] = float(y[e.lo] + e.w * (y[e.hi] - y[e.lo]));
        else
            Y[i] = float(e.lo == 0 ? below : above);
    }
}

void InterpolateCurveDouble(int N, const double* X, double* Y, int M, const double* x, const double* y) {
    if (N < 1 || M < 1) return;
    if (X[N] < x[1] || x[M] < X[1]) return;
    int j = 2;
    for (int i = 1; i <= N; ++i) {
        const double xi = X[i];
        if (xi < x[1] || xi > x[M]) continue;
        if (M == 1 || xi == x[M]) {
            Y[i] = y[M];
            continue;
        }
        if (xi < x[j - 1]) j = 2; // a target grid that is not ascending restarts the walk
        while (j < M && xi >= x[j])
            ++j;
        Y[i] = y[j - 1] + (xi - x[j - 1]) * (y[j] - y[j - 1]) / (x[j] - x[j - 1]);
    }
}

void polint(const float* xa, const float* ya, int n, float x, float* y, float* dy) {
    *y = 0;
    *dy = 0;
    if (n < 1) return;
    float* c = vector(1, n);
    float* d = vector(1, n);
    int ns = 1; // the tabulated point nearest x (of equally near points the first)
    float dif = std::fabs(x - xa[1]);
    for (int i = 1; i <= n; ++i) {
        const float dift = std::fabs(x - xa[i]);
        if (dift < dif) {
            ns = i;
            dif = dift;
        }
        c[i] = ya[i];
        d[i] = ya[i];
    }
    *y = ya[ns--];
    for (int m = 1; m < n; ++m) {
        for (int i = 1; i <= n - m; ++i) {
            const float ho = xa[i] - x;
            const float hp = xa[i + m] - x;
            const float w = c[i + 1] - d[i];
            float den = ho - hp;
            if (den == 0.0f) {
                free_vector(d, 1, n);
                free_vector(c, 1, n);
                nrerror("Error in routine polint");
            }
            den = w / den;
            d[i] = hp * den;
            c[i] = ho * den;
        }
        *dy = (2 * ns < (n - m) ? c[ns + 1] : d[ns--]);
        *y += *dy;
    }
    free_vector(d, 1, n);
    free_vector(c, 1, n);
}
