#include "numerics/straight_line.h"

float FitStraightLine(float& a, float& b, const float* x, const float* y, int n) {
    float fSx = 0, fSy = 0, fSxx = 0, fSxy = 0;
    for (int i = 1; i <= n; ++i) {
        fSx += x[i];
        fSy += y[i];
        fSxx += x[i] * x[i];
        fSxy += x[i] * y[i];
    }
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
