#include "lamm_variants/element_entries.h"

#include <algorithm>
#include <cmath>

#include "fitting/discrete_geometry.h"
#include "fitting/model_flags.h"

namespace {

long nRombergEvaluations = 0;

// The elements shared by nodes i and j of the grid truncated at n: k is the left node of each.
// Returns the count (0, 1 or 2) and writes the left nodes into k[].
int SharedElements(int i, int j, int n, int k[2]) {
    if (i < 1 || j < 1 || i > n || j > n || std::abs(i - j) > 1) return 0;
    if (i != j) {
        k[0] = std::min(i, j);
        return 1;
    }
    int count = 0;
    if (i > 1) k[count++] = i - 1;
    if (i < n) k[count++] = i;
    return count;
}

// Three-point Gauss-Legendre rule on [a, b], exact for polynomials up to degree 5.
template <class F> double Gauss3(F&& f, double a, double b) {
    const double m = 0.5 * (a + b), d = 0.5 * (b - a), x = std::sqrt(0.6);
    return d * (5.0 / 9 * f(m - d * x) + 8.0 / 9 * f(m) + 5.0 / 9 * f(m + d * x));
}

} // namespace

// ---- sector, actual radii ----
// On an element [a, b] of width w the hat functions are L = (b - r)/w and R = (r - a)/w; the integrals are
// closed forms in a and b (int r L^2 = w (3a + b)/12, int r L R = w (a + b)/12, int r^2 L = w (3a^2 + 2ab +
// b^2)/12, ...).

double SectorLoadWeight(const double* r, int i, int n) {
    if (i < 1 || i > n) return 0;
    double sum = 0;
    if (i > 1) sum += (r[i] - r[i - 1]) * (r[i - 1] + 2 * r[i]) / 6;
    if (i < n) sum += (r[i + 1] - r[i]) * (2 * r[i] + r[i + 1]) / 6;
    return sum;
}

double SectorMassEntry(const double* r, int i, int j, int n) {
    int k[2];
    const int count = SharedElements(i, j, n, k);
    double sum = 0;
    for (int e = 0; e < count; ++e) {
        const double a = r[k[e]], b = r[k[e] + 1], w = b - a;
        if (i != j)
            sum += w * (a + b) / 12;
        else
            sum += i == k[e] ? w * (3 * a + b) / 12 : w * (a + 3 * b) / 12;
    }
    return sum;
}

double SectorDiffusionEntry(const double* r, int i, int j, int n) {
    int k[2];
    const int count = SharedElements(i, j, n, k);
    double sum = 0;
    for (int e = 0; e < count; ++e) {
        const double a = r[k[e]], b = r[k[e] + 1], w = b - a;
        sum += (i == j ? 1 : -1) * (a + b) / (2 * w);
    }
    return sum;
}

double SectorSedimentationEntry(const double* r, int i, int j, int n) {
    int k[2];
    const int count = SharedElements(i, j, n, k);
    double sum = 0;
    for (int e = 0; e < count; ++e) {
        const double a = r[k[e]], b = r[k[e] + 1];
        const double r2Left = (3 * a * a + 2 * a * b + b * b) / 12;  // int r^2 L / w
        const double r2Right = (a * a + 2 * a * b + 3 * b * b) / 12; // int r^2 R / w
        const double slopeSign = i == k[e] ? -1 : 1;                 // phi_i' w
        sum += slopeSign * (j == k[e] ? r2Left : r2Right);
    }
    return sum;
}

TTridiagonalRow UniformSectorMassRow(double ri, double h, int i, int n) {
    TTridiagonalRow row;
    if (i > 1) row.sub = h / 6 * (ri - h / 2);
    if (i < n) row.super = h / 6 * (ri + h / 2);
    row.diag = i == 1 ? h / 3 * (ri + h / 4) : i == n ? h / 3 * (ri - h / 4) : 2 * h / 3 * ri;
    return row;
}

TTridiagonalRow UniformSectorSedimentationRow(double ri, double h, int i, int n) {
    TTridiagonalRow row;
    if (i > 1) row.sub = ri * ri / 2 - 2 * h * ri / 3 + h * h / 4;
    if (i < n) row.super = -(ri * ri / 2 + 2 * h * ri / 3 + h * h / 4);
    row.diag = i == 1   ? -(ri * ri / 2 + h * ri / 3 + h * h / 12)
               : i == n ? ri * ri / 2 - h * ri / 3 + h * h / 12
                        : -2 * h / 3 * ri;
    return row;
}

TTridiagonalRow UniformSectorDiffusionRow(double ri, double h, int i, int n) {
    TTridiagonalRow row;
    if (i > 1) row.sub = -(ri - h / 2) / h;
    if (i < n) row.super = -(ri + h / 2) / h;
    row.diag = i == 1 ? (ri + h / 2) / h : i == n ? (ri - h / 2) / h : 2 * ri / h;
    return row;
}

// ---- uniform three-index entries: element by element with the three-point Gauss rule (the integrands
// are polynomials of degree 4 at most, so the rule is exact) ----
namespace {

double NodeRadius(double r1, double h, int k) {
    return r1 + (k - 1) * h;
}

// Sum over the elements [k, k + 1] in which every node of `nodes` lives of f(x, k) integrated.
template <class F>
double OverCommonElements(double r1, double h, int N, std::initializer_list<int> nodes, F&& f) {
    int lo = 1, hi = N;
    for (int v : nodes) {
        if (v < 1 || v > N) return 0;
        lo = std::max(lo, v - 1);
        hi = std::min(hi, v);
    }
    double sum = 0;
    for (int k = lo; k <= hi && k < N; ++k) {
        const double a = NodeRadius(r1, h, k), b = NodeRadius(r1, h, k + 1);
        sum += Gauss3([&](double x) { return f(x, k, a, b); }, a, b);
    }
    return sum;
}

double Hat(int node, int k, double a, double b, double x) {
    return node == k ? (b - x) / (b - a) : (x - a) / (b - a);
}
double Slope(int node, int k, double a, double b) {
    return node == k ? -1 / (b - a) : 1 / (b - a);
}

} // namespace

double UniformMassEntry(double r1, double h, int N, int i, int a) {
    return OverCommonElements(r1, h, N, {i, a}, [&](double x, int k, double lo, double hi) {
        return x * Hat(i, k, lo, hi, x) * Hat(a, k, lo, hi, x);
    });
}

double UniformVarDiffusionEntry(double r1, double h, int N, int i, int a, int b) {
    return OverCommonElements(r1, h, N, {i, a, b}, [&](double x, int k, double lo, double hi) {
        return x * Hat(b, k, lo, hi, x) * Slope(i, k, lo, hi) * Slope(a, k, lo, hi);
    });
}

double UniformVarSedimentationEntry(double r1, double h, int N, int i, int a, int b) {
    return OverCommonElements(r1, h, N, {i, a, b}, [&](double x, int k, double lo, double hi) {
        return x * x * Hat(a, k, lo, hi, x) * Hat(b, k, lo, hi, x) * Slope(i, k, lo, hi);
    });
}

// ---- special geometries ----

void SetOilInterface(TElementGeometry& g, double oilVolume) {
    constexpr double L = kTaperHeight, f = kTaperFraction;
    g.dOilVolume = oilVolume;
    if (oilVolume == 0)
        g.dOilHeight = 0;
    else if (oilVolume < kTaperVolume) // the oil fills the narrowing zone from the bottom
        g.dOilHeight =
            (std::sqrt((1 - f) * (1 - f) + 2 * f * oilVolume / (L * kChannelWidth * kCellPathLength)) + f -
             1) *
            L / f;
    else
        g.dOilHeight = (oilVolume - kTaperVolume) / (kChannelWidth * kCellPathLength);
    g.dTaperStartRadius = (g.r && g.N >= 1 ? g.r[g.N] : g.dBottom) - (L - g.dOilHeight);
}

double LoadingCellWidth(const TElementGeometry& g, double x) {
    if (x < g.dTaperStartRadius) return 1;
    return 1 - (kTaperFraction / kTaperHeight) * (x - g.dTaperStartRadius);
}

bool SelectGeometryWidth(TElementGeometry& g) {
    if (bLinearGeometry)
        g.kind = TCellGeometry::Linear;
    else if (bElectrophoresisGeometry)
        g.kind = TCellGeometry::Electrophoresis;
    else if (bExternalLoadingCell)
        g.kind = TCellGeometry::ExternalLoading;
    else if (bAlternativeGeometry)
        g.kind = TCellGeometry::Quadrature;
    else
        return false;
    if (g.kind == TCellGeometry::ExternalLoading) SetOilInterface(g, double(fOilVolume));
    return true;
}

namespace {

enum class TEntry { Mass, Diffusion, Sedimentation };

double UniformSpacing(const TElementGeometry& g) {
    return (g.dBottom - g.dMeniscus) / (g.N - 1);
}

// The closed forms with w = 1 (linear and electrophoresis geometries).
double LinearEntry(const TElementGeometry& g, TEntry what, int a, int c, bool bElectrophoresis) {
    const double* r = g.r;
    const int N = g.N;
    if (a < 1 || c < 1 || a > N || c > N || std::abs(a - c) > 1) return 0;
    switch (what) {
    case TEntry::Mass:
        if (a != c) return (r[std::max(a, c)] - r[std::min(a, c)]) / 6;
        if (a == 1) return (r[2] - g.dMeniscus) / 3;
        if (a == N) return (g.dBottom - r[N - 1]) / 3;
        return (r[a + 1] - r[a - 1]) / 3;
    case TEntry::Diffusion: {
        const double h = UniformSpacing(g);
        if (a != c) return -1 / h;
        return a == 1 || a == N ? 1 / h : 2 / h;
    }
    case TEntry::Sedimentation:
        if (bElectrophoresis) {
            if (a == c) return a == 1 ? -0.5 : a == N ? 0.5 : 0.0;
            return a == c - 1 ? 0.5 : -0.5;
        }
        if (a == c) {
            if (a == 1) return -(r[1] / 3 + r[2] / 6);
            if (a == N) return r[N] / 3 + r[N - 1] / 6;
            return (r[c - 1] - r[c + 1]) / 6;
        }
        if (a == c - 1) return r[a] / 3 + r[c] / 6;
        return -(r[c] / 6 + r[a] / 3);
    }
    return 0;
}

double Width(const TElementGeometry& g, double x) {
    return g.kind == TCellGeometry::ExternalLoading ? LoadingCellWidth(g, x) : 1.0;
}

// Value and slope of the hat function of node k at x inside its support.
double HatAt(const double* r, int N, int k, double x) {
    if (k > 1 && x <= r[k] && x >= r[k - 1]) return (x - r[k - 1]) / (r[k] - r[k - 1]);
    if (k < N && x >= r[k] && x <= r[k + 1]) return (r[k + 1] - x) / (r[k + 1] - r[k]);
    return 0;
}
double SlopeAt(const double* r, int N, int k, double x) {
    if (k > 1 && x < r[k] && x >= r[k - 1]) return 1 / (r[k] - r[k - 1]);
    if (k < N && x >= r[k] && x <= r[k + 1]) return -1 / (r[k + 1] - r[k]);
    if (k == N && x == r[N]) return 1 / (r[N] - r[N - 1]);
    return 0;
}

// The entry by quadrature over the common support of the two hat functions inside [r_1, r_N].
double QuadratureEntry(const TElementGeometry& g, TEntry what, int a, int c) {
    const double* r = g.r;
    const int N = g.N;
    if (a < 1 || c < 1 || a > N || c > N || std::abs(a - c) > 1) return 0;
    // The elements [r_e, r_e+1], e = first..last, of the common support.
    int first, last;
    if (a == 1 || c == 1)
        first = last = 1;
    else if (a == N || c == N)
        first = last = N - 1;
    else if (a == c)
        first = a - 1, last = a;
    else
        first = last = std::min(a, c);
    // Element by element, so that no quadrature meets the kink of a hat function or the jump of its slope at
    // a node; on each element the slopes are constant.
    const bool electrophoresis = g.kind == TCellGeometry::Electrophoresis;
    double sum = 0;
    for (int e = first; e <= last; ++e) {
        const double mid = 0.5 * (r[e] + r[e + 1]);
        const double sa = SlopeAt(r, N, a, mid), sc = SlopeAt(r, N, c, mid);
        switch (what) {
        case TEntry::Mass:
            sum += rombergIntegrate(
                [&](double x) { return Width(g, x) * HatAt(r, N, a, x) * HatAt(r, N, c, x); }, r[e],
                r[e + 1]);
            break;
        case TEntry::Diffusion:
            sum += rombergIntegrate([&](double x) { return Width(g, x) * sa * sc; }, r[e], r[e + 1]);
            break;
        case TEntry::Sedimentation:
            sum += rombergIntegrate(
                [&](double x) { return Width(g, x) * (electrophoresis ? 1.0 : x) * HatAt(r, N, a, x) * sc; },
                r[e], r[e + 1]);
            break;
        }
    }
    return sum;
}

// Whether the external loading cell's entry (a, c) lies wholly above the narrowing zone.
bool AboveTaper(const TElementGeometry& g, int a, int c) {
    if (g.dOilVolume > kTaperVolume) return true;
    if (a >= g.N || c >= g.N) return false;
    return g.r[a + 1] < g.dTaperStartRadius && g.r[c + 1] < g.dTaperStartRadius;
}

double GeometryEntry(const TElementGeometry& g, TEntry what, int a, int c) {
    switch (g.kind) {
    case TCellGeometry::Linear:
        return LinearEntry(g, what, a, c, false);
    case TCellGeometry::Electrophoresis:
        return LinearEntry(g, what, a, c, true);
    case TCellGeometry::ExternalLoading:
        return AboveTaper(g, a, c) ? LinearEntry(g, what, a, c, false) : QuadratureEntry(g, what, a, c);
    case TCellGeometry::Quadrature:
        return QuadratureEntry(g, what, a, c);
    }
    return 0;
}

} // namespace

double GeometryMassEntry(const TElementGeometry& g, int a, int c) {
    return GeometryEntry(g, TEntry::Mass, a, c);
}
double GeometryDiffusionEntry(const TElementGeometry& g, int a, int c) {
    return GeometryEntry(g, TEntry::Diffusion, a, c);
}
double GeometrySedimentationEntry(const TElementGeometry& g, int a, int c) {
    return GeometryEntry(g, TEntry::Sedimentation, a, c);
}

double GeometryLumpedWeight(const TElementGeometry& g, int i) {
    const double* r = g.r;
    const int N = g.N;
    if (i < 1 || i > N) return 0;
    const bool closed = g.kind == TCellGeometry::Linear || g.kind == TCellGeometry::Electrophoresis ||
                        (g.kind == TCellGeometry::ExternalLoading && AboveTaper(g, i, i));
    if (closed) {
        const double h = UniformSpacing(g);
        return i == 1 || i == N ? h / 2 : h;
    }
    double sum = 0;
    for (int e = std::max(1, i - 1); e <= std::min(N - 1, i); ++e)
        sum += rombergIntegrate([&](double x) { return Width(g, x) * HatAt(r, N, i, x); }, r[e], r[e + 1]);
    return sum;
}

// ---- Romberg ----

long RombergEvaluationCount() {
    return nRombergEvaluations;
}

namespace romberg_detail {

void CountEvaluations(long n) {
    nRombergEvaluations += n;
}

// Neville's algorithm (Numerical Recipes 3.1) at x = 0 through (h2, s)[0..n-1]; err is the last correction.
// The abscissae h^2 = 1, 1/4, 1/16, ... never coincide.
double Extrapolate(const double* h2, const double* s, int n, double* err) {
    double xa[9] = {}, ya[9] = {}, c[9] = {}, d[9] = {}; // 1-based copies, n <= 8
    int ns = 1;
    double dif = std::fabs(h2[0]);
    for (int i = 1; i <= n; ++i) {
        xa[i] = h2[i - 1];
        ya[i] = s[i - 1];
        const double dift = std::fabs(xa[i]);
        if (dift < dif) {
            ns = i;
            dif = dift;
        }
        c[i] = d[i] = ya[i];
    }
    double y = ya[ns--];
    double dy = 0;
    for (int m = 1; m < n; ++m) {
        for (int i = 1; i <= n - m; ++i) {
            const double ho = xa[i], hp = xa[i + m];
            const double den = (c[i + 1] - d[i]) / (ho - hp);
            d[i] = hp * den;
            c[i] = ho * den;
        }
        dy = 2 * ns < n - m ? c[ns + 1] : d[ns--];
        y += dy;
    }
    *err = dy;
    return y;
}

} // namespace romberg_detail
