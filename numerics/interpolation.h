// Moving tabulated curves between abscissa grids, and Neville's polynomial interpolation.
//
// All arrays are one-based (nrutil.h). A tabulated curve is x[1..M], y[1..M] with strictly ascending
// abscissae; X[1..N] is the ascending target grid and Y[1..N] receives its values.
#pragma once

#include <vector>

// Y[1..N] from the curve (x, y)[1..M]: piecewise-linear inside [x[1], x[M]]; outside, each side either
// extrapolates the end segment (when the farthest new point on that side lies within one old end step) or
// takes the fill value (mean of the ten end values when M > 10, else the end value). Nothing is written when
// N < 5, M < 5, the grids do not overlap, or X[5] > x[M - 4]. Computed in the wider of the two precisions,
// stored in the type of Y.
void ResampleCurve(int N, const float* X, float* Y, int M, const float* x, const float* y);
void ResampleCurveFromDouble(int N, const float* X, float* Y, int M, const double* x, const double* y);
// As ResampleCurveFromDouble, but adds each computed value to Y[i].
void AddResampledCurveFromDouble(int N, const float* X, float* Y, int M, const double* x, const double* y);
void ResampleCurveToDouble(int N, const double* X, double* Y, int M, const float* x, const float* y);
void ResampleCurveDouble(int N, const double* X, double* Y, int M, const double* x, const double* y);

// ResampleCurveFromDouble prepared once for a fixed pair of grids: the two old points and the weight of each
// new point (or the fill of its side) are found by Prepare, so that each curve on the old grid then costs one
// multiply-add per new point in Apply. Values agree with ResampleCurveFromDouble to rounding (the weight is
// divided out beforehand). The table keeps the addresses, counts and values it was prepared for, and serves
// any grids of the same counts and values (the rows of scans that share their radii, a grid placed again).
class ResampleTable {
  public:
    // Prepares the transfer from x[1..M] to X[1..N] (both only read here).
    void Prepare(int N, const float* X, int M, const double* x);
    // Serves these grids: the ones it was prepared for (after Recheck only while their values are the same), or
    // others of the same counts and values, which it then keeps.
    bool PreparedFor(int N, const float* X, int M, const double* x);
    void Clear(); // prepared for nothing
    // The grids may have been written again in place: the next PreparedFor compares their values with those
    // the table was prepared from, and keeps the table only when they are the same.
    void Recheck();
    // Y[1..N] from y[1..M] on the prepared grids; nothing is written where ResampleCurveFromDouble writes
    // nothing.
    void Apply(float* Y, const double* y) const;

  private:
    struct Entry {
        int lo, hi; // Y = y[lo] + w (y[hi] - y[lo]); lo 0: the fill below the old range, -1: the fill above
        double w;
    };
    std::vector<Entry> entries_; // [1..N]
    std::vector<float> Xv_;      // the values of X[1..N] and x[1..M] it was prepared for
    std::vector<double> xv_;
    bool recheck_ = false;
    const float* X_ = nullptr;
    const double* x_ = nullptr;
    int N_ = 0, M_ = 0;
    bool prepared_ = false, writes_ = false;
};

// Linear interpolation of (x, y)[1..M] at the points of X[1..N] that lie inside [x[1], x[M]]; every other
// Y[i] is left as it was. No minimum number of points.
void InterpolateCurveDouble(int N, const double* X, double* Y, int M, const double* x, const double* y);

// Value y at x of the polynomial of degree n - 1 through (xa, ya)[1..n] (Neville's algorithm, Numerical
// Recipes 3.1) and dy, the last correction added. Two equal abscissae are fatal ("Error in routine polint").
void polint(const float* xa, const float* ya, int n, float x, float* y, float* dy);
