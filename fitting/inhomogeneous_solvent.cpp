/*
 * Manages the solvent model's record and its coefficient arrays, and works out how concentrated a
 * sedimenting cosolute can get. ReachBound takes the cosolute's s and D, the fastest rotor speed
 * and the cell's ends and raises an estimate until it holds. CosoluteRelationsFault then checks
 * the coefficient relations up to that concentration, since a polynomial that is sound at the
 * loading may fail where the cosolute piles up.
 */
#include "fitting/inhomogeneous_solvent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "data/scan_set.h"
#include "fitting/parameter_store.h"
#include "lamm/cosolute.h"
#include "numerics/error_box.h"
#include "numerics/services/paths.h"

TInhomogeneousSolvent InhomogeneousSolvent;
char bApparentVbar = 0;

// The arrays are released with std::free, so they must come from the malloc family. Clearing
// pointers and counts makes a second call harmless.
void FreeSolventCoefficients() {
    TInhomogeneousSolvent& is = InhomogeneousSolvent;
    std::free(is.pdDensityCoefficients);
    std::free(is.pdViscosityCoefficients);
    is.pdDensityCoefficients = is.pdViscosityCoefficients = nullptr;
    is.nDensityCoefficients = is.nViscosityCoefficients = 0;
}

double* ReadCheckedCoefficientFile(TCoefficientFile file, const std::string& path, double loading,
                                   int* count) {
    std::string fault;
    double* a = ReadCoefficientFileChecked(file, path, loading, count, fault);
    // The caller still gets null after the box and must handle it.
    if (!a) ShowError(fault.c_str(), 0);
    return a;
}

void ResetInhomogeneousSolvent() {
    // Must come before the assignment, which overwrites the only pointers to the arrays.
    FreeSolventCoefficients();
    InhomogeneousSolvent = TInhomogeneousSolvent{};
}

namespace {

// The s(c) and D(c) files of a nonideal cosolute, read without a box.
struct TCosoluteFiles {
    struct Free {
        void operator()(double* a) const { std::free(a); }
    };
    std::unique_ptr<double, Free> s, D;
    int nS = 0, nD = 0;
    std::string sPath, dPath;
};

bool ReadCosoluteFiles(TCosoluteFiles& files) {
    const double loading = InhomogeneousSolvent.dCosoluteLoading;
    // The fault text is dropped here; callers learn of a failure only from the false result, and
    // must not evaluate the polynomials then.
    std::string fault;
    files.sPath = szSNonidPath;
    files.dPath = szDNonidPath;
    files.s.reset(ReadCoefficientFileChecked(kCosoluteSCoefficients, files.sPath, loading, &files.nS, fault));
    files.D.reset(ReadCoefficientFileChecked(kCosoluteDCoefficients, files.dPath, loading, &files.nD, fault));
    return files.s && files.D;
}

bool FileRelations() {
    // The built-in CsCl relations take precedence over the files, so no file is read while they
    // are chosen.
    const TInhomogeneousSolvent& is = InhomogeneousSolvent;
    return is.bNonidealCosolute && !is.bCosoluteCsCl;
}

// |s| / D of the cosolute at c, in s/cm^2 (s in S x 1e-13); infinite where D is not above 0.
double SOverD(double c, const TCosoluteFiles& files) {
    const TInhomogeneousSolvent& is = InhomogeneousSolvent;
    double s = is.dCosoluteS, D = is.dCosoluteD;
    if (is.bNonidealCosolute && is.bCosoluteCsCl) {
        s = CsClSedimentationCoefficient(c);
        D = CsClDiffusionCoefficient(c);
    } else if (is.bNonidealCosolute) {
        s = EvaluatePolynomial(files.s.get(), files.nS, c);
        D = EvaluatePolynomial(files.D.get(), files.nD, c);
    }
    // The absolute value treats a floating cosolute, which piles up at the meniscus, like a
    // sinking one. The infinite result makes ReachBound fall back to the loading.
    return D > 0 ? std::fabs(s) * 1e-13 / D : HUGE_VAL;
}

// The fastest rotor speed of the loaded scans as omega^2 (1/s^2); 0 without scans.
double FastestOmegaSquared() {
    // Scan headers are counted from 1.
    if (nScans < 1 || !pScanHeaders) return 0;
    double rpm = 0;
    for (int i = 1; i <= nScans; ++i)
        if (std::isfinite(pScanHeaders[i].fRotorSpeed))
            rpm = std::max(rpm, std::fabs(double(pScanHeaders[i].fRotorSpeed)));
    // Converts rpm to radians per second: 50000 rpm gives about 5236, squared about 2.74e7.
    const double omega = rpm * 2 * M_PI / 60;
    return omega * omega;
}

// Fixed-point search for the highest concentration. With s = 0.2, D = 3e-6, 50000 rpm, m = 6.0 and
// b = 7.2, the ratio is 6.67e-9 and x about 1.45, so a loading of 1.5 gives about 2.84. Constant s
// and D give the same peak in the second round, which ends the loop.
double ReachBound(const TCosoluteFiles& files) {
    const double c0 = InhomogeneousSolvent.dCosoluteLoading;
    if (!std::isfinite(c0) || c0 <= 0) return 0;
    const double m = double(pfFitVector[13]), b = double(pfFitVector[14]); // what the engines unpack
    const double w2 = FastestOmegaSquared();
    // Written as a negation so that a NaN meniscus or bottom also returns the loading.
    if (!(m > 0 && b > m) || w2 <= 0) return c0;
    const double halfSpan = (b * b - m * m) / 2;
    constexpr int kSteps = 64, kRounds = 100;
    double bound = c0;
    for (int round = 0; round < kRounds; ++round) {
        double ratio = 0;
        // Samples 65 concentrations from 0 to the current bound, because the largest ratio need
        // not lie at either end.
        for (int k = 0; k <= kSteps; ++k)
            ratio = std::max(ratio, SOverD(bound * k / kSteps, files));
        const double x = ratio * w2 * halfSpan;
        if (!std::isfinite(x)) return c0;
        // Near x = 0 the quotient would become 0/0, so its series 1 + x/2 is used; expm1 keeps
        // precision for small x.
        const double peak = x < 1e-8 ? c0 * (1 + x / 2) : c0 * x / -std::expm1(-x);
        if (!std::isfinite(peak)) return c0;
        if (peak <= bound * (1 + 1e-9)) break;
        // The bound only grows. A higher bound widens the sampled range, which may bring a larger
        // ratio and so needs another round.
        bound = peak;
    }
    return bound;
}

} // namespace

double CosoluteReachBound() {
    TCosoluteFiles files;
    if (FileRelations() && !ReadCosoluteFiles(files)) return InhomogeneousSolvent.dCosoluteLoading;
    return ReachBound(files);
}

std::string CosoluteRelationsFault() {
    const TInhomogeneousSolvent& is = InhomogeneousSolvent;
    if (!is.bInhomogeneousSolvent || !is.bSedimentingCosolute) return {};
    TCosoluteFiles files;
    if (FileRelations() && !ReadCosoluteFiles(files)) return {}; // the run's own reading names them
    const double bound = ReachBound(files);
    std::string fault;
    // The relations are tested in turn and the first fault ends the search, so one message names
    // one file. Density and viscosity count only when their coefficients are loaded.
    if (is.pdDensityCoefficients)
        fault = CoefficientFileFault(kDensityCoefficients, szDensityTablePath, is.pdDensityCoefficients,
                                     is.nDensityCoefficients, bound);
    if (fault.empty() && is.pdViscosityCoefficients)
        fault = CoefficientFileFault(kViscosityCoefficients, szViscosityTablePath, is.pdViscosityCoefficients,
                                     is.nViscosityCoefficients, bound);
    if (fault.empty() && FileRelations())
        fault = CoefficientFileFault(kCosoluteSCoefficients, files.sPath, files.s.get(), files.nS, bound);
    if (fault.empty() && FileRelations())
        fault = CoefficientFileFault(kCosoluteDCoefficients, files.dPath, files.D.get(), files.nD, bound);
    if (fault.empty()) return {};
    // The reach is added because the faulty concentration may lie well above the loading the user
    // entered.
    char reach[160];
    std::snprintf(reach, sizeof reach,
                  "\n(the cosolute, loaded at %g M, can reach %g M where it piles up in this cell)",
                  is.dCosoluteLoading, bound);
    return fault + reach;
}
