/*
 * Turns measured pairs into logarithms, fits a line through them and judges whether the result is
 * usable. The steps run in that order: ScalingLawLogarithms fills the one-based X and Y,
 * FitScalingLaw reads them, and ScalingLawProblem takes the fitted pair and returns a message or
 * an empty string. The fit may be used only when the step before it returned true.
 */
#include "numerics/hydro/scaling_law.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "numerics/straight_line.h"

bool ScalingLawLogarithms(const float* s, const float* M, int n, std::vector<double>& X,
                          std::vector<double>& Y) {
    X.assign(std::size_t(n + 1), 0.0);
    Y.assign(std::size_t(n + 1), 0.0);
    bool bValid = true;
    for (int i = 1; i <= n; ++i) {
        // Written as !(x > 0) so that a not-a-number also fails. The first bad row turns the rest
        // into zeros as well, and no logarithm is taken of that row.
        if (!(s[i] > 0.0f) || !(M[i] > 0.0f)) bValid = false;
        X[std::size_t(i)] = bValid ? std::log10(double(M[i])) : 0.0;
        Y[std::size_t(i)] = bValid ? std::log10(double(s[i])) : 0.0;
    }
    return bValid;
}

bool FitScalingLaw(const std::vector<double>& X, const std::vector<double>& Y, int n, double& kb,
                   double& intercept) {
    if (n == 1) {
        intercept = Y[1] - kb * X[1];
        return true;
    }
    const auto [lo, hi] = std::minmax_element(X.begin() + 1, X.begin() + 1 + n);
    const double scale = std::max({1.0, std::fabs(*lo), std::fabs(*hi)});
    // With log10 M from 4 to 5 the scale is 5, so a spread of 1 passes easily against a limit of
    // 5e-6.
    if (!(*hi - *lo > 1e-6 * scale)) return false; // the masses do not differ
    double a = 0.0, b = 0.0;
    if (FitStraightLine(a, b, X.data(), Y.data(), n) < 0.0) return false;
    intercept = a;
    kb = b;
    return true;
}

std::string ScalingLawProblem(double kb, double intercept) {
    char text[160];
    // Tested before the sign, so an infinite or not-a-number kb gets the range message.
    if (!std::isfinite(kb) || std::fabs(kb) > double(FLT_MAX)) {
        std::snprintf(text, sizeof text, "kb = %.4g lies beyond the range of a float", kb);
        return text;
    }
    if (!(kb > 0.0)) {
        std::snprintf(text, sizeof text, "kb = %.3e: s does not rise with M", kb);
        return text;
    }
    // ks as a float: a normal positive number
    if (!std::isfinite(intercept) || intercept > std::log10(double(FLT_MAX)) ||
        intercept < std::log10(double(FLT_MIN))) {
        std::snprintf(text, sizeof text, "ks = 10^%.6g lies beyond the range of a float", intercept);
        return text;
    }
    return std::string();
}
