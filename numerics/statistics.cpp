/*
 * Computes tail probabilities and critical ratios of the F distribution, and a runs statistic for
 * the signs of a difference. CalculateFProbability reduces the tail to betai, which takes its
 * prefactor from gammln and its continued fraction from betacf. CalculateFRatio inverts this by a
 * root search; the searched function receives F alone, so the other arguments travel through
 * file-level variables. RunsTestZ shares nothing with the rest.
 */
#include "numerics/statistics.h"

#include "numerics/nrutil.h"
#include "numerics/roots.h"

#include <cmath>

double gammln(double x) {
    static const double cof[6] = {76.18009172947146,  -86.50532032941677,    24.01409824083091,
                                  -1.231739572450155, 0.1208650973866179e-2, -0.5395239384953e-5};
    double y = x;
    double tmp = x + 5.5;
    tmp -= (x + 0.5) * std::log(tmp);
    double ser = 1.000000000190015;
    // y grows before each division, so the terms run from cof[0] / (x + 1) to cof[5] / (x + 6).
    for (int j = 0; j < 6; ++j)
        ser += cof[j] / ++y;
    return -tmp + std::log(2.5066282746310005 * ser / x);
}

double betacf(double a, double b, double x) {
    const int maxIterations = 10000;
    const double eps = 3.0e-7;
    const double fpmin = 1.0e-30; // magnitudes below this are replaced by it (Lentz)
    const double qab = a + b, qap = a + 1.0, qam = a - 1.0;
    double c = 1.0;
    double d = 1.0 - qab * x / qap;
    if (std::fabs(d) < fpmin) d = fpmin;
    d = 1.0 / d;
    double h = d;
    for (int m = 1; m <= maxIterations; ++m) {
        const int m2 = 2 * m;
        double aa = m * (b - m) * x / ((qam + m2) * (a + m2)); // even step of the recurrence
        d = 1.0 + aa * d;
        if (std::fabs(d) < fpmin) d = fpmin;
        c = 1.0 + aa / c;
        if (std::fabs(c) < fpmin) c = fpmin;
        d = 1.0 / d;
        h *= d * c;
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2)); // odd step
        d = 1.0 + aa * d;
        if (std::fabs(d) < fpmin) d = fpmin;
        c = 1.0 + aa / c;
        if (std::fabs(c) < fpmin) c = fpmin;
        d = 1.0 / d;
        const double del = d * c;
        h *= del;
        if (std::fabs(del - 1.0) < eps) return h;
    }
    nrerror("a or b too big, or MAXIT too small in betacf");
}

double betai(double a, double b, double x) {
    // The negated test refuses a NaN as well.
    if (!(x >= 0.0 && x <= 1.0)) nrerror("Bad x in routine betai");
    // The end points are set apart to keep log(0) out; bt = 0 then gives exactly 0 at x = 0 and 1
    // at x = 1.
    const double bt =
        (x == 0.0 || x == 1.0)
            ? 0.0
            : std::exp(gammln(a + b) - gammln(a) - gammln(b) + a * std::log(x) + b * std::log(1.0 - x));
    // The fraction converges fast below this point; above it the symmetry I_x(a, b) = 1 -
    // I_{1-x}(b, a) is used. For a = 2, b = 3 the switch lies at 3/7, so x = 0.6 is computed from
    // betacf(3, 2, 0.4).
    if (x < (a + 1.0) / (a + b + 2.0)) return bt * betacf(a, b, x) / a;
    return 1.0 - bt * betacf(b, a, 1.0 - x) / b;
}

double CalculateFProbability(double F, double df1, double df2) {
    if (!(df1 > 0) || !(df2 > 0)) return 0; // includes df1 = df2 = 0
    if (std::isnan(F)) return 0;
    if (F <= 0) return 1;
    return betai(df2 / 2, df1 / 2, df2 / (df2 + df1 * F));
}

namespace {

// Parameters of the F-ratio root search, set by CalculateFRatio.
double dFRatioP = 0.95;
double dFRatioDf1 = 1;
double dFRatioDf2 = 1;
double dFRatioTail = 0.05; // 1 - p
double dFRatioResult = 0;

} // namespace

double FRatioRootFunction(double F) {
    return CalculateFProbability(F, dFRatioDf1, dFRatioDf2) - dFRatioTail;
}

double CalculateFRatio(double p, double df1, double df2) {
    dFRatioP = p;
    dFRatioDf1 = df1;
    dFRatioDf2 = df2;
    dFRatioTail = 1 - p;
    // The tail probability falls with F: while it is still above 1 - p at the upper end, the ratio lies
    // higher; while it is already below 1 - p at the lower end (p small), lower.
    double lo = 1, hi = 2;
    double flo = FRatioRootFunction(lo);
    double fhi = FRatioRootFunction(hi);
    // For p = 0.95, df1 = 1, df2 = 10 the ratio is about 4.96, and the bracket moves from [1, 2]
    // over [2, 4] to [4, 8].
    for (int doubling = 0; doubling < 30 && flo > 0 && fhi > 0; ++doubling) {
        lo = hi;
        hi *= 2;
        fhi = FRatioRootFunction(hi);
    }
    // For p = 0.5 and the same degrees of freedom the ratio is about 0.49, which ends in the
    // bracket [0.25, 0.5].
    for (int halving = 0; halving < 30 && flo < 0 && fhi < 0; ++halving) {
        hi = lo;
        lo /= 2;
        flo = FRatioRootFunction(lo);
    }
    dFRatioResult = statzbrent(FRatioRootFunction, lo, hi, 1e-7);
    return dFRatioResult;
}

float RunsTestZ(float** A, float** B, int first, int last, const int* order, const int* left,
                const int* right) {
    if (!A || !B || !order || !left || !right || last < first) return 0;
    double runs = 0, nPlus = 0, nMinus = 0;
    for (int k = first; k <= last; ++k) {
        const int s = order[k];
        int sign = 0;
        for (int i = left[s]; i <= right[s]; ++i) {
            const float r = A[s][i] - B[s][i];
            // The first point of a scan opens a run whatever the sign at the end of the previous
            // scan.
            if (i == left[s]) {
                sign = (r > 0) ? 1 : -1;
                ++runs;
            } else if (r * float(sign) < 0) {
                sign = -sign;
                ++runs;
            }
            if (r > 0)
                ++nPlus;
            else
                ++nMinus;
        }
    }
    const double n = nPlus + nMinus;
    if (n <= 1) return 0;
    const double twoPM = 2 * nPlus * nMinus;
    // Five points of each sign give twoPM = 50, mu = 6 and sigma = 1.49.
    const double mu = twoPM / n + 1;
    const double sigma = std::sqrt(twoPM * (twoPM - n) / (n * n * (n - 1)));
    if (!(sigma > 0)) return 0;
    return float(std::fabs((runs - mu + 0.5) / sigma));
}
