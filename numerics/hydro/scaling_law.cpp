#include "numerics/hydro/scaling_law.h"

#include <cmath>

#include "numerics/straight_line.h"

bool ScalingLawLogarithms(const float* s, const float* M, int n, std::vector<float>& X,
                          std::vector<float>& Y) {
    X.assign(std::size_t(n + 1), 0.0f);
    Y.assign(std::size_t(n + 1), 0.0f);
    bool bValid = true;
    for (int i = 1; i <= n; ++i) {
        if (!(s[i] > 0.0f) || !(M[i] > 0.0f)) bValid = false;
        X[std::size_t(i)] = bValid ? std::log10(M[i]) : 0.0f;
        Y[std::size_t(i)] = bValid ? std::log10(s[i]) : 0.0f;
    }
    return bValid;
}

bool FitScalingLaw(const std::vector<float>& X, const std::vector<float>& Y, int n, float& kb,
                   float& intercept) {
    if (n == 1) {
        intercept = Y[1] - kb * X[1];
        return true;
    }
    float a = 0.0f, b = 0.0f;
    if (FitStraightLine(a, b, X.data(), Y.data(), n) < 0.0f) return false; // all molar masses equal
    intercept = a;
    kb = b;
    return true;
}
