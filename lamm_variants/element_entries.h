// Finite-element entries of the Lamm equation in the sector cell and in the special cell geometries.
//
// Linear finite elements (hat functions phi_k, 1 at r_k, 0 at the neighbouring nodes) on the radii
// r[1..N] (cm, strictly increasing). With the convention B dc/dt = A c of the solvers, B holds the mass
// entries and A = (omega^2 s) x sedimentation entries - D x diffusion entries; the row index is the test
// node, so the sedimentation entries are not symmetric. In the sector the volume weight is r and the
// centrifugal force factor r; in the special geometries the weight is a width w(r) and the force factor r
// (1 for electrophoresis). Flux-free meniscus and bottom are natural boundary conditions of these forms.
//
// Every entry is 0 for an index outside 1..n (or 1..N) and for nodes more than one apart. Pure functions
// of the grid, apart from the geometry chosen by SelectGeometryWidth.
#pragma once

#include <cmath>

// ---- sector cell on the actual radii, the grid truncated at node n (n capped at N by the caller) ----
double SectorLoadWeight(const double* r, int i, int n);                // int r phi_i dr
double SectorMassEntry(const double* r, int i, int j, int n);          // int r phi_i phi_j dr
double SectorDiffusionEntry(const double* r, int i, int j, int n);     // int r phi_i' phi_j' dr
double SectorSedimentationEntry(const double* r, int i, int j, int n); // int r^2 phi_j phi_i' dr

// One row of a tridiagonal matrix: the entries of columns i - 1, i and i + 1.
struct TTridiagonalRow {
    double sub = 0, diag = 0, super = 0;
};

// The closed forms of row i of the sector entries on a uniform grid of spacing h whose last node is n
// (r_i the node radius; the first and the last row integrate over their one element):
// mass int r phi_i phi_j, sedimentation int r^2 phi_j phi_i' (to be multiplied by omega^2 s), diffusion
// int r phi_i' phi_j' (to be multiplied by -D).
TTridiagonalRow UniformSectorMassRow(double ri, double h, int i, int n);
TTridiagonalRow UniformSectorSedimentationRow(double ri, double h, int i, int n);
TTridiagonalRow UniformSectorDiffusionRow(double ri, double h, int i, int n);

// ---- sector entries with coefficients expanded in hat functions, uniform grid r_k = r1 + (k - 1) h,
// k = 1..N (exact on each element) ----
double UniformMassEntry(double r1, double h, int N, int i, int a);                // int r phi_i phi_a
double UniformVarDiffusionEntry(double r1, double h, int N, int i, int a, int b); // int r phi_b phi_i' phi_a'
double UniformVarSedimentationEntry(double r1, double h, int N, int i, int a,
                                    int b); // int r^2 phi_a phi_b phi_i'

// ---- special geometries ----
enum class TCellGeometry {
    Linear,          // linear Lamm equation: w = 1, force factor r, closed forms
    Electrophoresis, // w = 1, force factor 1, closed forms
    ExternalLoading, // external loading cell: the bottom zone narrows and holds the oil overlay
    Quadrature,      // the third geometry: w = 1, every entry by quadrature
};

// Constants of the external loading cell.
constexpr double kTaperHeight = 0.0373;  // L, cm
constexpr double kTaperFraction = 0.311; // f, the width lost over the taper
constexpr double kTaperVolume = 0.0121;  // ml
constexpr double kChannelWidth = 0.32;   // W, cm
constexpr double kCellPathLength = 1.2;  // T, cm

// The grid of a special-geometry build and the geometry chosen for it.
struct TElementGeometry {
    const double* r = nullptr; // radii [1..N] (not owned)
    int N = 0;
    double dMeniscus = 0, dBottom = 0; // cm; h = (bottom - meniscus) / (N - 1)
    TCellGeometry kind = TCellGeometry::Linear;
    double dOilVolume = 0;        // ml, the oil overlay of the external loading cell
    double dOilHeight = 0;        // cm, set by SetOilInterface
    double dTaperStartRadius = 0; // cm, where the narrowing zone begins
};

// The oil interface of the external loading cell for the oil volume V (ml): the height of the oil in the
// narrowing zone (V below the taper volume) or above it, and the radius where the narrowing starts,
// r_N - (L - oil height). The width is 1 above that radius and 1 - (f/L)(x - start) beyond it.
void SetOilInterface(TElementGeometry& g, double oilVolume);
double LoadingCellWidth(const TElementGeometry& g, double x);

// Chooses the geometry from the model flags (linear or electrophoresis first, then the external loading
// cell, whose oil interface follows fOilVolume, then the third geometry); false when no geometry flag is set.
bool SelectGeometryWidth(TElementGeometry& g);

// Entries with a: the node without derivative, c: the node with derivative.
double GeometryMassEntry(const TElementGeometry& g, int a, int c);          // int w phi_a phi_c
double GeometryDiffusionEntry(const TElementGeometry& g, int a, int c);     // int w phi_a' phi_c'
double GeometrySedimentationEntry(const TElementGeometry& g, int a, int c); // int w F phi_a phi_c'
double GeometryLumpedWeight(const TElementGeometry& g, int i);              // int w phi_i

// Romberg integration of g over [x1, x2]: trapezoid refinements k = 1..20 (k adds 2^(k-2) midpoints),
// from k = 5 on Neville extrapolation of the last five to step 0; returns when the error estimate is below
// 3e-6 of the value, or at most 1e-15 (x2 - x1) max|g| (an integral that is 0), else the last extrapolation.
template <class F> double rombergIntegrate(F&& g, double x1, double x2);
// Integrand evaluations made by rombergIntegrate since the program's start.
long RombergEvaluationCount();

// ---- implementation of the template ----
namespace romberg_detail {
double Extrapolate(const double* h2, const double* s, int n, double* err); // to h^2 = 0 from s[0..n-1]
void CountEvaluations(long n);
} // namespace romberg_detail

template <class F> double rombergIntegrate(F&& g, double x1, double x2) {
    constexpr int kMaxRefinements = 20, kOrder = 5;
    double h2[kMaxRefinements + 1], s[kMaxRefinements + 1];
    double trapezoid = 0, largest = 0, last = 0;
    long evaluations = 0;
    h2[0] = 1.0;
    for (int k = 1; k <= kMaxRefinements; ++k) {
        if (k == 1) {
            const double a = g(x1), b = g(x2);
            evaluations += 2;
            largest = std::fmax(std::fabs(a), std::fabs(b));
            trapezoid = 0.5 * (x2 - x1) * (a + b);
        } else {
            const long points = 1L << (k - 2);
            const double step = (x2 - x1) / double(points);
            double sum = 0;
            for (long p = 0; p < points; ++p) {
                const double v = g(x1 + (double(p) + 0.5) * step);
                largest = std::fmax(largest, std::fabs(v));
                sum += v;
            }
            evaluations += points;
            trapezoid = 0.5 * (trapezoid + (x2 - x1) * sum / double(points));
        }
        s[k - 1] = trapezoid;
        if (k > 1) h2[k - 1] = 0.25 * h2[k - 2];
        if (k >= kOrder) {
            double err = 0;
            last = romberg_detail::Extrapolate(h2 + k - kOrder, s + k - kOrder, kOrder, &err);
            if (std::fabs(err) < 3e-6 * std::fabs(last) ||
                std::fabs(err) <= 1e-15 * std::fabs(x2 - x1) * largest) {
                romberg_detail::CountEvaluations(evaluations);
                return last;
            }
        }
    }
    romberg_detail::CountEvaluations(evaluations);
    return last;
}
