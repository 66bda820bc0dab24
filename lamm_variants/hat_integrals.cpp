#include "lamm_variants/hat_integrals.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool Inside(int n, int i) { return i >= 1 && i <= n; }

// The elements e = [x_e, x_e+1] that carry every node of the set lo..hi (lo <= hi): e from max(hi - 1, 1)
// to min(lo, n - 1); none when hi - lo > 1.
struct ElementRange {
    int first = 1, last = 0;
};
ElementRange SharedElements(int n, int lo, int hi) {
    return {std::max(hi - 1, 1), std::min(lo, n - 1)};
}

// On element e with local coordinate t in [0, 1]: the value and the slope of hat k (k = e or e + 1).
double LocalHat(int e, int k, double t) { return k == e ? 1 - t : t; }
double LocalSlope(int e, int k, double h) { return k == e ? -1 / h : 1 / h; }

// Three-point Gauss-Legendre on [0, 1]: exact for polynomials up to degree 5, which covers every integrand
// here (three hats and r^2 at most).
constexpr double kGaussT[3] = {0.1127016653792583, 0.5, 0.8872983346207417};
constexpr double kGaussW[3] = {5.0 / 18.0, 8.0 / 18.0, 5.0 / 18.0};

template <class F> double OverSharedElements(const double* x, int n, int lo, int hi, F&& f) {
    const ElementRange er = SharedElements(n, lo, hi);
    double sum = 0;
    for (int e = er.first; e <= er.last; ++e) {
        const double p = x[e], h = x[e + 1] - x[e];
        double s = 0;
        for (int g = 0; g < 3; ++g)
            s += kGaussW[g] * f(e, kGaussT[g], p + h * kGaussT[g], h);
        sum += h * s;
    }
    return sum;
}

bool ThreeIndicesValid(int n, int i, int j, int k) {
    return Inside(n, i) && Inside(n, j) && Inside(n, k) && std::abs(i - j) <= 1 && std::abs(i - k) <= 1 &&
           std::abs(j - k) <= 1;
}

} // namespace

double HatWeight(const double* x, int n, int i) {
    if (!Inside(n, i) || n < 2) return 0;
    double w = 0;
    if (i > 1) { // element [x_(i-1), x_i], node i on the right
        const double p = x[i - 1], q = x[i];
        w += (q - p) * (p + 2 * q) / 6;
    }
    if (i < n) { // element [x_i, x_(i+1)], node i on the left
        const double p = x[i], q = x[i + 1];
        w += (q - p) * (2 * p + q) / 6;
    }
    return w;
}

double HatMass(const double* x, int n, int i, int j) {
    if (!Inside(n, i) || !Inside(n, j) || std::abs(i - j) > 1) return 0;
    if (i != j) {
        const int e = std::min(i, j);
        const double p = x[e], q = x[e + 1];
        return (q - p) * (p + q) / 12;
    }
    double m = 0;
    if (i > 1) m += (x[i] - x[i - 1]) * (x[i - 1] + 3 * x[i]) / 12;
    if (i < n) m += (x[i + 1] - x[i]) * (3 * x[i] + x[i + 1]) / 12;
    return m;
}

double HatDiffusion(const double* x, int n, int i, int j) {
    if (!Inside(n, i) || !Inside(n, j) || std::abs(i - j) > 1) return 0;
    if (i != j) {
        const int e = std::min(i, j);
        const double p = x[e], q = x[e + 1];
        return -(p + q) / (2 * (q - p));
    }
    double k = 0;
    if (i > 1) k += (x[i - 1] + x[i]) / (2 * (x[i] - x[i - 1]));
    if (i < n) k += (x[i] + x[i + 1]) / (2 * (x[i + 1] - x[i]));
    return k;
}

double HatSedimentation(const double* x, int n, int i, int j) {
    if (!Inside(n, i) || !Inside(n, j) || std::abs(i - j) > 1) return 0;
    // On [p, q]: int phi' phi_left r^2 = +-(3p^2 + 2pq + q^2)/12, int phi' phi_right r^2 = +-(p^2 + 2pq + 3q^2)/12,
    // with the sign of phi' (minus for the left node, plus for the right node).
    auto leftPart = [](double p, double q) { return (3 * p * p + 2 * p * q + q * q) / 12; };
    auto rightPart = [](double p, double q) { return (p * p + 2 * p * q + 3 * q * q) / 12; };
    if (j == i - 1) return leftPart(x[j], x[i]);   // i right node, j left node
    if (j == i + 1) return -rightPart(x[i], x[j]); // i left node, j right node
    double s = 0;
    if (i > 1) s += rightPart(x[i - 1], x[i]);
    if (i < n) s -= leftPart(x[i], x[i + 1]);
    return s;
}

double HatTripleMass(const double* x, int n, int i, int j, int k) {
    if (!ThreeIndicesValid(n, i, j, k)) return 0;
    const int lo = std::min({i, j, k}), hi = std::max({i, j, k});
    return OverSharedElements(x, n, lo, hi, [&](int e, double t, double r, double) {
        return LocalHat(e, i, t) * LocalHat(e, j, t) * LocalHat(e, k, t) * r;
    });
}

double HatTripleSedimentation(const double* x, int n, int i, int j, int k) {
    if (!ThreeIndicesValid(n, i, j, k)) return 0;
    const int lo = std::min({i, j, k}), hi = std::max({i, j, k});
    return OverSharedElements(x, n, lo, hi, [&](int e, double t, double r, double h) {
        return LocalSlope(e, i, h) * LocalHat(e, j, t) * LocalHat(e, k, t) * r * r;
    });
}

double HatTripleDiffusion(const double* x, int n, int i, int j, int k) {
    if (!ThreeIndicesValid(n, i, j, k)) return 0;
    const int lo = std::min({i, j, k}), hi = std::max({i, j, k});
    return OverSharedElements(x, n, lo, hi, [&](int e, double t, double r, double h) {
        const double dj = LocalSlope(e, j, h), dk = LocalSlope(e, k, h);
        return LocalSlope(e, i, h) * (dj * LocalHat(e, k, t) + LocalHat(e, j, t) * dk) * r;
    });
}

double HatWeightedDiffusion(const double* x, int n, int i, int j, int k) {
    if (!ThreeIndicesValid(n, i, j, k)) return 0;
    const int lo = std::min({i, j, k}), hi = std::max({i, j, k});
    return OverSharedElements(x, n, lo, hi, [&](int e, double t, double r, double h) {
        return LocalSlope(e, i, h) * LocalSlope(e, j, h) * LocalHat(e, k, t) * r;
    });
}
