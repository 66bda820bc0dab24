// Sedimenting cosolute: a second Lamm equation on a uniform grid of its own, advanced over the same
// interval after every accepted solute step. With constant s and D one Crank-Nicolson step per interval
// (the factors reused while the interval length repeats); with concentration-dependent s and D the
// two-stage step of the concentration-dependent scheme (trial coefficients at the start, final with their
// mean). The cosolute profile sets the local density and viscosity seen by the solute.
#include "lamm/cosolute.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "lamm/coefficient_file.h"
#include "lamm/fe_integrals.h"
#include "lamm/lamm_ideal.h"
#include "numerics/error_box.h"
#include "numerics/linalg.h"
#include "numerics/nrutil.h"

// In svedberg, unlike the diffusion coefficient; the factor 1e-13 in CLCosoluteElementMatrices
// turns it into seconds. At c = 0 the result is 0.596 - 0.0633 = 0.5327.
double CsClSedimentationCoefficient(double c) {
    const double m = 168.4 * c;
    return 0.596 - 0.000322 * m - 0.0633 * std::exp(-0.00399 * m);
}

double CsClDiffusionCoefficient(double c) {
    // The solver can leave slightly negative concentrations, for which sqrt would give NaN, so
    // only the root term is clamped.
    const double r = c > 0 ? std::sqrt(c) : 0.0;
    return (2.04 + (2.03 - 2.04) * std::exp(-18.1 * c) + 0.507 * c - 0.0341 * c * c - 0.614 * r) * 1e-5;
}

double EvaluatePolynomial(const double* a, int n, double x) {
    if (!a || n < 1) return 0.0;
    double v = 0;
    // Horner's scheme from the highest coefficient down: a[1..3] = 2, 3, 4 at x = 2 gives 4, then
    // 4*2+3 = 11, then 11*2+2 = 24.
    for (int i = n; i >= 1; i--)
        v = v * x + a[i];
    return v;
}

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Offsets of the matrix column j and the coefficient node k from row i. The pairs (-1, 1) and (1,
// -1) are absent because nodes i-1 and i+1 share no element, so their products vanish.
constexpr int kPairJ[7] = {-1, 0, -1, 0, 1, 0, 1};
constexpr int kPairK[7] = {-1, -1, 0, 0, 0, 1, 1};

// vectors of ppdCosolute
enum {
    kRc = 1,
    kCc = 2,
    kCcTrial = 3,
    kCcOld = 4,
    kRhs = 5,
    kGamma = 6,
    kPivot = 7,
    // Each matrix takes three consecutive vectors: sub-diagonal, diagonal and super-diagonal, all
    // indexed by row.
    kMass = 8,   // 8..10
    kOp = 11,    // 11..13
    kLeft = 14,  // 14..16
    kRight = 17, // 17..19
    kSc = 20,
    kDc = 21
};
// vectors of ppdCosoluteFormula: seven diffusion, then seven sedimentation triples
enum { kDif = 1, kSed = 8 };

} // namespace

void CLammIdeal::CLLoadCosoluteCoefficientFiles() {
    sCosoluteFileFault.clear();
    if (bCesiumChloride) return;
    auto load = [this](TCoefficientFile file, const std::string& path, double*& a, int& n) {
        // An array already loaded is kept, and after a fault in the first file the second is not
        // read, so the text describes the first fault.
        if (a || !sCosoluteFileFault.empty()) return;
        double* read = ReadCoefficientFileChecked(file, path, dCosoluteLoading, &n, sCosoluteFileFault);
        if (!read) return;
        a = copy_dvector(read, n); // owned as the solver's other arrays
        std::free(read);
    };
    load(kCosoluteDCoefficients, sCosoluteDFile, pdCosoluteDPoly, nCosoluteDPoly);
    load(kCosoluteSCoefficients, sCosoluteSFile, pdCosoluteSPoly, nCosoluteSPoly);
}

// Sets the starting profile and the clock of the cosolute; CLAdvanceCosolute measures its first
// interval from the dCosoluteTime stored here. Returns false for fewer than two grid points or a
// failed allocation.
bool CLammIdeal::CLInitCosolute() {
    if (nCosoluteGridPoints < 2 || !CLAllocateCosoluteArrays()) return false;
    const int Nc = nCosoluteAllocated;
    double** v = ppdCosolute;
    for (int i = 1; i <= Nc; i++) {
        v[kCc][i] = dCosoluteLoading;
        // With band loading the layer next to the meniscus, fLamella thick, starts without
        // cosolute.
        if (bBandLoading && v[kRc][i] < v[kRc][1] + fLamella) v[kCc][i] = 0;
    }
    bCosoluteFactorsValid = 0;
    if (!bCosoluteFormula) {
        CLCosoluteMatricesConstant(dCurrentRpm);
    } else {
        // The order matters: the assembly combines the s and D vectors with the element matrices,
        // so both must be filled first.
        CLCosoluteCoefficientsTrial();
        CLCosoluteElementMatrices(dCurrentRpm);
        CLCosoluteAssemble(dCurrentRpm);
    }
    dCosoluteTime = dTime; // the start of the stepping (0 without a time offset)
    dCosoluteStep = 0;
    dCosolutePrevStep = 0;
    return true;
}

// Call it after dTime has moved to the end of the accepted solute step: the interval is the time
// since the last cosolute update, whatever the solute's own step was.
void CLammIdeal::CLAdvanceCosolute() {
    if (!ppdCosolute || nCosoluteAllocated < 2) return;
    const int Nc = nCosoluteAllocated;
    double** v = ppdCosolute;
    dCosolutePrevStep = dCosoluteStep;
    dCosoluteStep = dTime - dCosoluteTime;
    // Both schemes start from this copy, and it is also what they fall back on when a solve fails.
    std::copy(v[kCc] + 1, v[kCc] + Nc + 1, v[kCcOld] + 1);
    if (dCosoluteStep == 0) return;
    if (!bCosoluteFormula) {
        CLCosoluteStepConstant(dCosoluteStep);
        // Early in the run, interior values below 1e-10, negative ones included, are shared out to
        // the two neighbours. The factors r[i]/r[i-1] and r[i]/r[i+1] keep the sum of c*r, and so
        // the mass on the uniform grid, unchanged. The end points only receive.
        if (bCosoluteCleanUp && dTime < 10) {
            double* c = v[kCc];
            const double* r = v[kRc];
            for (int i = 2; i <= Nc - 1; i++) {
                if (c[i] < 1e-10) {
                    c[i - 1] += 0.5 * c[i] * r[i] / r[i - 1];
                    c[i + 1] += 0.5 * c[i] * r[i] / r[i + 1];
                    c[i] = 0;
                }
            }
        }
    } else {
        // The final step reads the trial profile, the starting coefficients, the element matrices
        // and the step length that the trial step leaves behind.
        CLCosoluteTrialStep(dCosoluteStep);
        CLCosoluteFinalStep();
    }
    dCosoluteTime = dTime;
}

// Rotor speed of the cosolute interval [t0, t0 + dt]: the effective speed while the rotor accelerates.
static double CosoluteRpm(CLammIdeal& l, double t0, double dt) {
    // True during a speed ramp, or with speed steps until the last one is reached.
    const bool accelerating =
        l.bAccelerating && ((l.bRampSpeed && !l.bSpeedSteps) || (l.bSpeedSteps && !l.bLastStepReached));
    if (!accelerating) return l.dCurrentRpm;
    const uint8_t keep = l.bAccelerating; // the solute's own state is not the cosolute's to change
    const double rpm = l.CLEffectiveRpm(t0, dt);
    l.bAccelerating = keep;
    return rpm;
}

// Builds the bands of M dc/dt = K c, with K = w^2 s * sedimentation - D * stiffness. The 1e-13
// converts s from svedberg to seconds: 60000 rpm gives w = 6283.2 rad/s, and with s = 0.5 F is
// about 1.97e-6 per second.
void CLammIdeal::CLCosoluteMatricesConstant(double rpm) {
    const int Nc = nCosoluteAllocated;
    double** v = ppdCosolute;
    const double* r = v[kRc];
    const double w = rpm * (1.0 / 60.0) * kTwoPi;
    const double F = w * w * dCosoluteS * 1e-13;
    for (int i = 1; i <= Nc; i++) {
        for (int b = 0; b < 3; b++) {
            const int j = i - 1 + b;
            const bool inside = j >= 1 && j <= Nc;
            v[kMass + b][i] = inside ? fe_mass(r, Nc, i, j) : 0.0;
            v[kOp + b][i] =
                inside ? F * fe_sedimentation(r, Nc, i, j) - dCosoluteD * fe_stiffness(r, Nc, i, j) : 0.0;
        }
    }
}

// Computes what does not depend on concentration: the mass bands and the triples for unit s and D.
// Rotor speed enters here through F, so a change of speed needs a new call, while a change of s or
// D needs only CLCosoluteAssemble.
void CLammIdeal::CLCosoluteElementMatrices(double rpm) {
    if (!ppdCosoluteFormula) return;
    const int Nc = nCosoluteAllocated;
    const double* r = ppdCosolute[kRc];
    const double h = (r[Nc] - r[1]) / (Nc - 1);
    const double w = rpm * (1.0 / 60.0) * kTwoPi;
    const double F = w * w * 1e-13;
    for (int i = 1; i <= Nc; i++) {
        for (int b = 0; b < 3; b++)
            ppdCosolute[kMass + b][i] = fe_uniform_mass(r[i], h, Nc, i, i - 1 + b);
        for (int p = 0; p < 7; p++) {
            ppdCosoluteFormula[kDif + p][i] =
                fe_uniform_diffusion_triple(r[i], h, Nc, i, i + kPairJ[p], i + kPairK[p]);
            ppdCosoluteFormula[kSed + p][i] =
                fe_uniform_sedimentation_triple(r[i], h, Nc, i, i + kPairJ[p], i + kPairK[p]) * F;
        }
    }
}

void CLammIdeal::CLCosoluteAssemble(double) {
    if (!ppdCosoluteFormula) return;
    const int Nc = nCosoluteAllocated;
    double** v = ppdCosolute;
    for (int i = 1; i <= Nc; i++) {
        double a[3] = {0, 0, 0};
        for (int p = 0; p < 7; p++) {
            const int k = i + kPairK[p];
            // Nodes outside the grid have no coefficient. The column j can still fall outside when
            // k is inside, which is why the two corner entries are set to zero below.
            if (k < 1 || k > Nc) continue;
            a[kPairJ[p] + 1] +=
                v[kSc][k] * ppdCosoluteFormula[kSed + p][i] - v[kDc][k] * ppdCosoluteFormula[kDif + p][i];
        }
        v[kOp][i] = i > 1 ? a[0] : 0.0;
        v[kOp + 1][i] = a[1];
        v[kOp + 2][i] = i < Nc ? a[2] : 0.0;
    }
}

// Forms both sides of the Crank-Nicolson equation (M - dt/2 K) c_new = (M + dt/2 K) c_old. The
// elimination itself is left to CLCosoluteSolve, which must run before CLCosoluteSolveStored can
// use the new bands.
void CLammIdeal::CLCosoluteCombine(double dt) {
    const int Nc = nCosoluteAllocated;
    double** v = ppdCosolute;
    const double a = dt / 2;
    for (int b = 0; b < 3; b++) {
        for (int i = 1; i <= Nc; i++) {
            v[kLeft + b][i] = v[kMass + b][i] - a * v[kOp + b][i];
            v[kRight + b][i] = v[kMass + b][i] + a * v[kOp + b][i];
        }
    }
    dCosoluteFactoredStep = dt;
    bCosoluteFactorsValid = 1;
}

namespace {

double CosoluteS(const CLammIdeal& l, double c) {
    return l.bCesiumChloride ? CsClSedimentationCoefficient(c)
                             : EvaluatePolynomial(l.pdCosoluteSPoly, l.nCosoluteSPoly, c);
}
double CosoluteD(const CLammIdeal& l, double c) {
    return l.bCesiumChloride ? CsClDiffusionCoefficient(c)
                             : EvaluatePolynomial(l.pdCosoluteDPoly, l.nCosoluteDPoly, c);
}

} // namespace

void CLammIdeal::CLCosoluteCoefficientsTrial() {
    // Without both polynomials the coefficient vectors keep their previous contents.
    if (!bCesiumChloride && (!pdCosoluteSPoly || !pdCosoluteDPoly)) return;
    double** v = ppdCosolute;
    for (int i = 1; i <= nCosoluteAllocated; i++) {
        v[kSc][i] = CosoluteS(*this, v[kCc][i]);
        v[kDc][i] = CosoluteD(*this, v[kCc][i]);
    }
}

void CLammIdeal::CLCosoluteCoefficientsFinal() {
    if (!bCesiumChloride && (!pdCosoluteSPoly || !pdCosoluteDPoly)) return;
    double** v = ppdCosolute;
    for (int i = 1; i <= nCosoluteAllocated; i++) {
        // The vector still holds the value from the start of the interval and is overwritten with
        // the mean: 0.50 at the start and 0.54 for the trial profile give 0.52. A second call
        // without a new trial step would average again.
        v[kSc][i] = (CosoluteS(*this, v[kCcTrial][i]) + v[kSc][i]) / 2;
        v[kDc][i] = (CosoluteD(*this, v[kCcTrial][i]) + v[kDc][i]) / 2;
    }
}

// Eliminates and solves in one pass, leaving kGamma and kPivot for CLCosoluteSolveStored. On
// failure it reports the error and sets bTridagFailed; the caller must then replace x.
bool CLammIdeal::CLCosoluteSolve(double* x) {
    const int n = nCosoluteAllocated;
    double** v = ppdCosolute;
    const double *sub = v[kLeft], *diag = v[kLeft + 1], *sup = v[kLeft + 2], *b = v[kRhs];
    const int rc = dtridag(sub, diag, sup, b, x, v[kGamma], v[kPivot], 1, n);
    if (rc != kTridagSolved) {
        ShowError(dtridag_error_text(rc), 0);
        bTridagFailed = 1;
        return false;
    }
    return true;
}

// Only the right-hand side may differ from the last successful CLCosoluteSolve; the left bands,
// kGamma and kPivot must be untouched.
void CLammIdeal::CLCosoluteSolveStored(double* x) {
    const int n = nCosoluteAllocated;
    double** v = ppdCosolute;
    dtridag_solve(v[kLeft], v[kPivot], v[kGamma], v[kRhs], x, 1, n);
}

void CLammIdeal::CLCosoluteStepConstant(double dt) {
    const int Nc = nCosoluteAllocated;
    double** v = ppdCosolute;
    const bool accelerating =
        bAccelerating && ((bRampSpeed && !bSpeedSteps) || (bSpeedSteps && !bLastStepReached));
    // The effective speed belongs to one interval, so the matrices are rebuilt for it.
    if (accelerating) {
        CLCosoluteMatricesConstant(CosoluteRpm(*this, dCosoluteTime, dt));
        bCosoluteFactorsValid = 0;
    } else if (bCosoluteFactorsValid && dt == dCosoluteFactoredStep) {
        CLTridiagonalProduct(v[kRight], v[kRight + 1], v[kRight + 2], v[kCcOld], v[kRhs], Nc);
        CLCosoluteSolveStored(v[kCc]);
        return;
    } else {
        CLCosoluteMatricesConstant(dCurrentRpm); // the speed may have changed since the last factors
    }
    CLCosoluteCombine(dt);
    CLTridiagonalProduct(v[kRight], v[kRight + 1], v[kRight + 2], v[kCcOld], v[kRhs], Nc);
    // After a failure the old profile is put back, and the factors are marked invalid so that an
    // equal next interval does not reuse an incomplete elimination.
    if (!CLCosoluteSolve(v[kCc])) {
        std::copy(v[kCcOld] + 1, v[kCcOld] + Nc + 1, v[kCc] + 1);
        bCosoluteFactorsValid = 0;
    }
}

// Predicts the profile at the end of the interval with coefficients taken at its start. The result
// goes to kCcTrial, so kCc keeps the starting profile.
void CLammIdeal::CLCosoluteTrialStep(double dt) {
    const int Nc = nCosoluteAllocated;
    double** v = ppdCosolute;
    dCosoluteStageStep = dt;
    CLCosoluteCoefficientsTrial();
    CLCosoluteElementMatrices(CosoluteRpm(*this, dCosoluteTime, dt));
    CLCosoluteAssemble(0);
    CLCosoluteCombine(dt);
    CLTridiagonalProduct(v[kRight], v[kRight + 1], v[kRight + 2], v[kCcOld], v[kRhs], Nc);
    // If the solve fails the trial equals the old profile, and the mean coefficients of the final
    // step reduce to the starting ones.
    if (!CLCosoluteSolve(v[kCcTrial])) std::copy(v[kCcOld] + 1, v[kCcOld] + Nc + 1, v[kCcTrial] + 1);
}

// Repeats the whole interval from kCcOld rather than continuing from the trial profile. The
// element matrices are reused because the speed is the same for both stages.
void CLammIdeal::CLCosoluteFinalStep() {
    const int Nc = nCosoluteAllocated;
    double** v = ppdCosolute;
    CLCosoluteCoefficientsFinal();
    CLCosoluteAssemble(0);
    CLCosoluteCombine(dCosoluteStageStep);
    CLTridiagonalProduct(v[kRight], v[kRight + 1], v[kRight + 2], v[kCcOld], v[kRhs], Nc);
    if (!CLCosoluteSolve(v[kCc])) std::copy(v[kCcOld] + 1, v[kCcOld] + Nc + 1, v[kCc] + 1);
}
