// Tikhonov-Phillips regularization scaled to a confidence level (see regularization.h).
//
// The search: ln(alpha / scale) from ln(1e-7) upwards in unit steps until the offset of the chi^2 ratio from
// its target changes sign (turning round when the offset grows), then Brent's method (zbrent_expand).
#include "distributions/regularization.h"

#include <cmath>
#include <cstdio>

#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_state.h"
#include "distributions/nnls.h"
#include "distributions/normal_equations.h"
#include "numerics/roots.h"
#include "numerics/serial_fit_state.h"
#include "numerics/services/preference_values.h"
#include "numerics/statistics.h"
#include "platform/dc.h"
#include "platform/dialogs.h"

double dChiSquareMin = 0;
double dChiSquareFinal = 0;
float fDegreesOfFreedom = 0;
float fTargetChiSquareRatio = 0;
double dRegularizationScale = 0;
float fRegularizationAlpha = 0;
float fRegularizationExp = 0;

namespace {

// Unknowns of the smoothness penalty: the 2-D grid's points, or the regularized unknowns of the 1-D grid.
int RegularizedUnknowns() {
    if (bSizeShapeGrid) return nSizeShapePoints;
    if (nRegularizedUnknowns > 0) return nRegularizedUnknowns;
    return bFixedBufferColumn ? nDistributionPoints - 1 : nDistributionPoints;
}

void ZeroSolution() {
    const int n = DistributionUnknowns();
    for (int i = 1; i <= n; ++i)
        pdSolution[i] = 0;
}

// Calls add(row, column, value) for the entries of D'D of the second differences over the positions
// first..last, row by row with the patterns of the row's place in the range (in this order of tests):
// first (1, -2, 1), second (-2, 5, -4, 1), next-to-last (1, -4, 5, -2) on the last four, last (1, -2, 1) on
// the last three, the others (1, -4, 6, -4, 1) about the diagonal. Columns outside first..last are left out.
template <typename Add> void SecondDifferencePenalty(int first, int last, Add add) {
    static const double kFirst[] = {1, -2, 1}, kSecond[] = {-2, 5, -4, 1}, kNextToLast[] = {1, -4, 5, -2},
                        kLast[] = {1, -2, 1}, kInner[] = {1, -4, 6, -4, 1};
    const int length = last - first + 1;
    for (int p = 1; p <= length; ++p) {
        const int row = first + p - 1;
        const double* pattern;
        int count, column;
        if (p == 1) {
            pattern = kFirst, count = 3, column = first;
        } else if (p == 2) {
            pattern = kSecond, count = 4, column = first;
        } else if (p == length - 1) {
            pattern = kNextToLast, count = 4, column = last - 3;
        } else if (p == length) {
            pattern = kLast, count = 3, column = last - 2;
        } else {
            pattern = kInner, count = 5, column = row - 2;
        }
        for (int q = 0; q < count; ++q)
            if (column + q >= first && column + q <= last) add(row, column + q, pattern[q]);
    }
}

} // namespace

void AddRegularizationMatrix(double alpha) {
    const int nAll = DistributionUnknowns();
    const int n = RegularizedUnknowns();
    for (int i = 1; i <= n; ++i)
        for (int m = 1; m <= n; ++m)
            ppdWorkMatrix[i][m] = ppdNormalMatrix[i][m];
    // unknowns beyond the regularized ones (the fixed buffer's missing column) never enter
    for (int i = n + 1; i <= nAll; ++i)
        for (int m = 1; m <= nAll; ++m) {
            ppdWorkMatrix[i][m] = 0;
            ppdWorkMatrix[m][i] = 0;
        }
    if (alpha == 0) return;

    const bool prior = bUsePriorProbability && pdPriorProbability;
    if (!bSizeShapeGrid) {
        SecondDifferencePenalty(bFirstGridPointDiscrete ? 2 : 1, n, [&](int i, int j, double b) {
            double v = alpha * b;
            if (prior) v /= pdPriorProbability[i] * pdPriorProbability[j];
            ppdWorkMatrix[i][j] += v;
        });
        return;
    }

    // two-dimensional grid: unknown u(a, b) = (a - 1) nS + b for f/f0 level a and s index b
    const int nS = nRegularizedUnknowns;
    const int levels = int(fFf0Count);
    if (nS < 1 || levels < 1) return;
    auto u = [nS](int a, int b) { return (a - 1) * nS + b; };
    for (int a = bSizeShapeDiscrete ? 2 : 1; a <= levels; ++a)
        SecondDifferencePenalty(1, nS, [&](int b, int c, double v) {
            double add = alpha * v;
            if (prior) add /= pdPriorProbability[b] * pdPriorProbability[c];
            ppdWorkMatrix[u(a, b)][u(a, c)] += add;
        });
    const bool ff0Prior = bUseFf0Prior && pfFf0Prior;
    const double w = fFf0RegularizationWeight;
    auto addAlongFf0 = [&](int a, int a2, double v) {
        for (int b = 1; b <= nS; ++b) {
            double add = alpha * w * v;
            if (ff0Prior) add /= double(pfFf0Prior[a]) * double(pfFf0Prior[a2]);
            ppdWorkMatrix[u(a, b)][u(a2, b)] += add;
        }
    };
    SecondDifferencePenalty(1, levels, addAlongFf0);
    // 10 times the first differences of the two outermost pairs of levels at either end
    if (levels >= 2)
        for (int a : {1, levels - 1}) {
            addAlongFf0(a, a, 10);
            addAlongFf0(a, a + 1, -10);
            addAlongFf0(a + 1, a, -10);
            addAlongFf0(a + 1, a + 1, 10);
        }
}

float RegularizationRatioOffset(float x) {
    const double exponent = double(x) < dLnAlphaCap ? double(x) : dLnAlphaCap;
    const double alpha = std::exp(exponent) * dRegularizationScale;
    fRegularizationAlpha = float(alpha);
    AddRegularizationMatrix(alpha);
    if (!NNLS()) {
        ZeroSolution();
        return 1e10f;
    }
    const float chi2 = float(ChiSquareFromNormalEquations());
    const double ratio = double(chi2) / dChiSquareMin;
    const float offset = float(ratio - fTargetChiSquareRatio);
    if (!bMonteCarloRunning && hProgressDC) {
        char text[160];
        if (fConfidenceLevel < 1)
            std::snprintf(text, sizeof text, "Scaling regularization alpha=%f, P = %f (please wait...)",
                          double(fRegularizationAlpha),
                          1.0 - CalculateFProbability(ratio, fDegreesOfFreedom, fDegreesOfFreedom));
        else
            std::snprintf(text, sizeof text, "Scaling regularization alpha=%f, ratio = %f (please wait...)",
                          double(fRegularizationAlpha), ratio);
        hProgressDC->TextOut(10, 70, text);
    }
    return offset;
}

void Regularization() {
    AddRegularizationMatrix(0);
    if (!NNLS()) {
        ZeroSolution();
        return;
    }
    dChiSquareMin = dChiSquareFinal = ChiSquareFromNormalEquations();

    const int n = RegularizedUnknowns();
    const float P = fConfidenceLevel;
    if (P <= 0.5f || P == 1.0f || n < 4) {
        if (!bQuietContiRun && !bQuietBatch && !bMonteCarloRunning && bWizardMessages)
            MessageBox(nullptr, "no regularization:  either P < 0.5, P = 1, or to low resolution", "");
        return;
    }
    if (bQuietContiRun && !bFinalContiEvaluation && !bMonteCarloRunning) return;

    if (P > 1) {
        if (!bQuietBatch) MessageBox(nullptr, "P > 1 => interpreting P value as chi-square ratio", "");
        fTargetChiSquareRatio = P;
    } else {
        const int scans = bTimeCourseModel ? iTimeWindowLast - iTimeWindowFirst + 1 : nScans;
        float nu = float(iGridFitLast - iGridFitFirst + 1) * float(scans);
        if (!bDlsData) nu -= float(n);
        fDegreesOfFreedom = nu;
        fTargetChiSquareRatio = float(CalculateFRatio(P, nu, nu));
    }

    float trace = 0; // single precision, as the scale has always been
    for (int i = 1; i <= n; ++i)
        trace += float(ppdNormalMatrix[i][i]);
    dRegularizationScale = double(trace) / double(6 * n - 12);
    if (dRegularizationScale == 0) return;
    const float tolerance = (fTargetChiSquareRatio - 1) * 0.001f;

    // bracket the root in x = ln(alpha / scale)
    float xa = std::log(1e-7f);
    float fa = RegularizationRatioOffset(xa);
    float xb = xa + 1;
    float fb = RegularizationRatioOffset(xb);
    float step = 1;
    int equal = 0, turns = 0;
    // Below some alpha the regularization moves the offset by less than its last digit: equal offsets there
    // end the search only once the offset has moved, or once alpha is the scale or above (where a
    // regularization that has not moved it yet never will).
    bool moved = fa != fb;
    while (fa * fb > 0) {
        xa = xb;
        fa = fb;
        xb = xa + step;
        fb = RegularizationRatioOffset(xb);
        moved = moved || fa != fb;
        equal = (fa == fb && (moved || xb >= 0)) ? equal + 1 : 0;
        const bool away = (fa > 0 && fb > fa) || (fa < 0 && fb < fa);
        // flat, or moving away in both directions (an extremum short of the target): no root; the last
        // solution stays with its own chi-square
        if (equal >= 10 || (away && turns >= 1)) {
            dChiSquareFinal = ChiSquareFromNormalEquations();
            return;
        }
        if (away) { // moving away from the root: turn round
            ++turns;
            const float x = xa, f = fa;
            xa = xb, fa = fb;
            xb = x, fb = f;
            step = -step;
        }
    }
    const float x = zbrent_expand(&RegularizationRatioOffset, xa, xb, tolerance);
    RegularizationRatioOffset(x); // pdSolution at the root
    fRegularizationExp = float(std::exp(double(x) < dLnAlphaCap ? double(x) : dLnAlphaCap));
    dChiSquareFinal = ChiSquareFromNormalEquations();
}
