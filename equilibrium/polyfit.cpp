/*
 * Solves a least-squares polynomial through its normal equations: power sums are gathered in one
 * pass over the points, the matrix is factored by Cholesky, and the solved coefficients are
 * evaluated at the requested abscissas.
 */
#include "equilibrium/polyfit.h"

#include <vector>

#include "numerics/error_box.h"
#include "numerics/linalg.h"

bool polyfit(int order, const double* x, const double* y, int n, const float* xe, float* ye, int m) {
    if (order < 0) {
        for (int j = 1; j <= m; j++) ye[j] = 0.0f;
        return true;
    }
    const int p = order + 1;
    const double x0 = x[1];
    std::vector<double> s(2 * p + 1, 0.0), t(p + 1, 0.0);
    for (int k = 1; k <= n; k++) {
        const double u = x[k] - x0;
        double power = 1.0;
        // With u measured from x[1], s[q] sums u^(q-1) and t[q] sums y u^(q-1). For order 2 the
        // loop fills s[1..5] and t[1..3], so a[2][3] below is s[4], the sum of u^3.
        for (int q = 1; q <= 2 * order + 1; q++) {
            s[q] += power;
            if (q <= p) t[q] += y[k] * power;
            power *= u;
        }
    }
    std::vector<std::vector<double>> storage(p + 1, std::vector<double>(p + 1, 0.0));
    std::vector<double*> a(p + 1, nullptr);
    for (int j = 1; j <= p; j++) {
        a[j] = storage[j].data();
        for (int l = 1; l <= p; l++) a[j][l] = s[j + l - 1];
    }
    std::vector<double> diag(p + 1, 0.0), g(p + 1, 0.0);
    const bool positive = dcholdc(a.data(), p, diag.data());
    bool singular = !positive;
    for (int j = 1; j <= p && !singular; j++)
        if (diag[j] == 0.0) singular = true;
    if (singular) {
        ShowError("error in polyfit", 0);
        return false;
    }
    dcholsl(a.data(), p, diag.data(), t.data(), g.data());
    for (int j = 1; j <= m; j++) {
        // The coefficients belong to powers of u, so the abscissa must be shifted by the same x0.
        const double u = static_cast<double>(xe[j]) - x0;
        double value = 0.0, power = 1.0;
        for (int l = 1; l <= p; l++) {
            value += g[l] * power;
            power *= u;
        }
        ye[j] = static_cast<float>(value);
    }
    return true;
}
