/*
 * Fits a least-squares line to points counted from 1 and returns the residual sum of squares, once
 * from raw single-precision sums and once in double precision from centred data.
 */
#include "numerics/straight_line.h"

float FitStraightLine(float& a, float& b, const float* x, const float* y, int n) {
    float fSx = 0, fSy = 0, fSxx = 0, fSxy = 0;
    for (int i = 1; i <= n; ++i) {
        fSx += x[i];
        fSy += y[i];
        fSxx += x[i] * x[i];
        fSxy += x[i] * y[i];
    }
    // x = 1, 2, 3 with y = 2, 4, 6 gives fDelta = 3 * 14 - 36 = 6, b = 12 / 6 = 2 and a = 0.
    const float fDelta = float(n) * fSxx - fSx * fSx;
    if (n <= 0 || fDelta == 0.0f) {
        a = b = 0.0f;
        return -1.0f;
    }
    a = (fSy * fSxx - fSxy * fSx) / fDelta;
    b = (float(n) * fSxy - fSy * fSx) / fDelta;
    float fSum = 0;
    for (int i = 1; i <= n; ++i) {
        const float r = y[i] - (b * x[i] + a);
        fSum += r * r;
    }
    return fSum;
}

double FitStraightLine(double& a, double& b, const double* x, const double* y, int n) {
    a = b = 0.0;
    if (n <= 0) return -1.0;
    double mx = 0, my = 0;
    for (int i = 1; i <= n; ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= n;
    my /= n;
    double sxx = 0, sxy = 0;
    for (int i = 1; i <= n; ++i) {
        sxx += (x[i] - mx) * (x[i] - mx);
        sxy += (x[i] - mx) * (y[i] - my);
    }
    // The negated test also turns back a NaN, with a and b still at 0.
    if (!(sxx > 0.0)) return -1.0;
    b = sxy / sxx;
    a = my - b * mx;
    double sum = 0;
    for (int i = 1; i <= n; ++i) {
        const double r = y[i] - (b * x[i] + a);
        sum += r * r;
    }
    return sum;
}
