/*
 * Finds a root by narrowing a bracket in Brent, which the three finders share for float and
 * double. Each finder evaluates both ends, checks for a sign change, then calls Brent whatever the
 * outcome, so without a sign change the returned value need not be a root. Failures in zbrent and
 * zbrent_expand go to nSerialFitState when bQuietBatch is set, where a later code replaces an
 * earlier one.
 */
#include "numerics/roots.h"

#include "numerics/error_box.h"

#include <cmath>

char bQuietBatch = 0;
char bGenerateSeriesRunning = 0;
int nSerialFitState = 0;
char bModelWormlikeChain = 0;
char bWormChainRootSearch = 0;

namespace {

// A zero at either end counts as bracketed, since that end is itself a root.
template <typename T> bool NotBracketed(T fa, T fb) {
    return (fa > 0 && fb > 0) || (fa < 0 && fb < 0);
}

// Brent's method from a = x1, b = x2 with f(a), f(b) known. `converged` is false when maxIterations were used
// up.
template <typename T, typename F>
T Brent(F f, T a, T b, T fa, T fb, T tol, int maxIterations, bool& converged) {
    const T eps = T(3.0e-8);
    T c = b, fc = fb;
    T d = b - a, e = d;
    converged = true;
    for (int iter = 1; iter <= maxIterations; ++iter) {
        // b is the best estimate, a the one before, c the far side of the sign change. c starts
        // equal to b, so the first pass moves it to a, unless f(b) is 0 and b is returned at once.
        if (NotBracketed(fb, fc)) {
            c = a; // the bracket is [b, c]
            fc = fa;
            e = d = b - a;
        }
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const T tol1 = 2 * eps * std::fabs(b) + T(0.5) * tol;
        const T xm = T(0.5) * (c - b);
        if (std::fabs(xm) <= tol1 || fb == 0) return b;
        if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
            // Inverse quadratic interpolation (secant when a == c).
            const T s = fb / fa;
            T p, q;
            if (a == c) {
                // For x^2 - 2 from 1 and 2, the swap leaves b = 1, fb = -1, fa = 2: s = -0.5, p =
                // -0.5, q = 1.5, and the step of 1/3 gives b = 1.333.
                p = 2 * xm * s;
                q = 1 - s;
            } else {
                const T qa = fa / fc, r = fb / fc;
                p = s * (2 * xm * qa * (qa - r) - (b - a) * (r - 1));
                q = (qa - 1) * (r - 1) * (s - 1);
            }
            if (p > 0) q = -q;
            p = std::fabs(p);
            const T min1 = 3 * xm * q - std::fabs(tol1 * q);
            const T min2 = std::fabs(e * q);
            // Accepts the step only if it stays within three quarters of the way to c and under
            // half the step before last; otherwise the bracket is halved.
            if (2 * p < (min1 < min2 ? min1 : min2)) {
                e = d; // interpolation accepted
                d = p / q;
            } else {
                d = xm; // bisection
                e = d;
            }
        } else {
            d = xm;
            e = d;
        }
        a = b;
        fa = fb;
        // A step below tol1 is stretched to tol1 towards c, so that f is not evaluated again at
        // practically the same point.
        b += (std::fabs(d) > tol1) ? d : std::copysign(tol1, xm);
        fb = f(b);
    }
    // 0 can also be a true root, so callers must test converged.
    converged = false;
    return 0;
}

// A failure of zbrent or zbrent_expand: the code in a serial fit, the box otherwise.
void ReportRootFailure(int code, const char* text) {
    if (bQuietBatch)
        nSerialFitState = code;
    else
        ShowError(text, 0);
}

} // namespace

float zbrent_expand(float (*f)(float), float x1, float x2, float tol) {
    const float fa = f(x1);
    float fb = f(x2);
    for (int doubling = 0; doubling < 10 && NotBracketed(fa, fb); ++doubling) {
        x2 *= 2;
        fb = f(x2);
    }
    // Outside a serial fit, a worm-like-chain search that fails with bWormChainRootSearch clear
    // shows no box here but sets the flag; a failure with it set shows one.
    if (NotBracketed(fa, fb)) {
        if (bQuietBatch) {
            nSerialFitState = kSerialFitNoBracketAfterExpansion;
        } else if (bModelWormlikeChain) {
            if (bWormChainRootSearch)
                ShowError("problem in finding M(s) for low Mw in worm-like chain model", 0);
            else
                bWormChainRootSearch = 1;
        } else {
            ShowError("problem in regularization, cannot reach chi-square increase; try using fewer scans",
                      0);
        }
    }
    bool converged;
    const float root = Brent<float>(f, x1, x2, fa, fb, tol, 200, converged);
    if (!converged)
        ReportRootFailure(kSerialFitRootIterationsExceeded,
                          "Maximum number of iterations exceeded in zbrent");
    return root;
}

double zbrent(double (*f)(double), double x1, double x2, double tol) {
    const double fa = f(x1);
    const double fb = f(x2);
    if (NotBracketed(fa, fb))
        ReportRootFailure(kSerialFitRootNotBracketed, "too many iterations finding root");
    bool converged;
    const double root = Brent<double>(f, x1, x2, fa, fb, tol, 200, converged);
    if (!converged)
        ReportRootFailure(kSerialFitRootIterationsExceeded,
                          "Maximum number of iterations exceeded in zbrent");
    return root;
}

double statzbrent(double (*f)(double), double x1, double x2, double tol) {
    const double fa = f(x1);
    const double fb = f(x2);
    if (NotBracketed(fa, fb)) ShowError("Root must be bracketed in statzbrent", 0);
    bool converged;
    const double root = Brent<double>(f, x1, x2, fa, fb, tol, 100, converged);
    if (!converged) ShowError("Maximum number of iterations exceeded in statzbrent", 0);
    return root;
}
