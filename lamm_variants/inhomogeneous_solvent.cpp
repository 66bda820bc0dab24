/*
 * Fills two factors per node of the solver grid, one for viscosity and one for buoyancy, each
 * relative to water at 20 C. PrepareSolventFactors must come first: it sizes the shared arrays in
 * SolventFactors and fills them for a compressible solvent, a plain one or one with a sedimenting
 * cosolute. With a dynamic cosolute gradient, UpdateSolventFactorsFromCosolute then overwrites
 * both factors from the current cosolute profile. Two further functions convert single values
 * between standard and experimental conditions with the same viscosity and buoyancy ratios.
 */
#include "lamm_variants/inhomogeneous_solvent.h"

#include <cmath>
#include <cstdlib>

#include "data/cell_limits.h"
#include "data/scan_set.h"
#include "distributions/lamm_template.h"
#include "distributions/scan_recording.h"
#include "lamm/lamm_ideal.h"
#include "lamm/solver_state.h"
#include "lamm/solvent_factors.h"
#include "lamm_variants/cosolute_gradient.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/hydro/solvent.h"
#include "numerics/interpolation.h"

TSolventFactorArrays SolventFactors;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The relations of lamm/solvent_factors.h with the loaded coefficients and water at 20 C.
SolventModel CoefficientModel() {
    // Built anew on each call, so changed coefficients take effect at the next evaluation.
    const TInhomogeneousSolvent& is = InhomogeneousSolvent;
    SolventModel sm;
    sm.dWaterViscosity = double(fWaterViscosity20);
    sm.dWaterDensity = double(fWaterDensity20);
    sm.pdViscosityCoeff = is.pdViscosityCoefficients;
    sm.nViscosityCoeff = is.nViscosityCoefficients;
    sm.pdDensityCoeff = is.pdDensityCoefficients;
    sm.nDensityCoeff = is.nDensityCoefficients;
    return sm;
}

// The extra element makes indices 1..n valid; the result is zeroed, null when memory runs out, and
// must be released with std::free.
double* NewArray(int n) {
    return static_cast<double*>(std::calloc(std::size_t(n) + 1, sizeof(double)));
}

double BuoyancyReference() {
    return 1 - double(fVbar) * double(fWaterDensity20);
}

} // namespace

// Nulling the pointers makes a repeated call harmless and lets PrepareSolventFactors see what it
// has to allocate.
void FreeSolventFactors() {
    TSolventFactorArrays& f = SolventFactors;
    for (double** p :
         {&f.pdViscosityFactor, &f.pdBuoyancyFactor, &f.pdCompressedDensity, &f.pdCosoluteOnGrid}) {
        std::free(*p);
        *p = nullptr;
    }
    f.nSolventFactorSize = 0;
}

double CosoluteSolutionDensity(double c) {
    return cosolute_density(CoefficientModel(), c);
}

double CosoluteSolutionViscosity(double c) {
    return cosolute_viscosity(CoefficientModel(), c);
}

void CompressedSolventDensity(double* out, const double* radii, int n, double rho0, double kappa) {
    const double rpm = nScans >= 1 && pScanHeaders ? double(pScanHeaders[1].fRotorSpeed) : 0;
    // Revolutions per minute to radians per second: 60000 rpm gives about 6283. Without scans
    // omega is 0.
    const double omega = 2 * kPi * rpm / 60;
    compressible_density(radii, n, rho0, kappa, double(fMeniscus), omega * omega, out);
}

// Returns false only when an allocation fails.
bool PrepareSolventFactors(const double* radii) {
    TSolventFactorArrays& f = SolventFactors;
    const TInhomogeneousSolvent& is = InhomogeneousSolvent;
    const int N = LammSolverState.nGridSizeInUse;
    if (N != f.nSolventFactorSize) FreeSolventFactors();
    for (double** p :
         {&f.pdViscosityFactor, &f.pdBuoyancyFactor, &f.pdCompressedDensity, &f.pdCosoluteOnGrid})
        if (!*p) *p = NewArray(N);
    if (!f.pdViscosityFactor || !f.pdBuoyancyFactor || !f.pdCompressedDensity || !f.pdCosoluteOnGrid) {
        // All four arrays exist or none does, so a partial set is dropped.
        FreeSolventFactors();
        return false;
    }
    f.nSolventFactorSize = N;
    const double rhoW = double(fWaterDensity20), etaW = double(fWaterViscosity20);
    const double reference = BuoyancyReference();
    // Tested first, so this case wins when the cosolute flag is set as well.
    if (is.bCompressibleSolvent) {
        CompressedSolventDensity(f.pdCompressedDensity, radii, N, double(is.fSolventDensity),
                                 is.dSolventCompressibility);
        for (int i = 1; i <= N; ++i) {
            f.pdViscosityFactor[i] = 1 / double(is.fSolventRelViscosity);
            // With fVbar 0.73, water density 1.0 and a local density of 1.1 this gives 0.197 /
            // 0.27, about 0.73.
            f.pdBuoyancyFactor[i] = (1 - double(fVbar) * f.pdCompressedDensity[i]) / reference;
        }
    } else if (!is.bSedimentingCosolute) {
        for (int i = 1; i <= N; ++i)
            f.pdViscosityFactor[i] = f.pdBuoyancyFactor[i] = 1;
    } else {
        // The loading concentration holds at every node here; a dynamic gradient replaces these
        // values later.
        const double eta0 = CosoluteSolutionViscosity(is.dCosoluteLoading);
        const double rho0 = CosoluteSolutionDensity(is.dCosoluteLoading);
        const double v = double(is.fSolventVbar);
        if (is.bAddWaterCompressibility)
            CompressedSolventDensity(f.pdCompressedDensity, radii, N, rhoW, is.dSolventCompressibility);
        for (int i = 1; i <= N; ++i) {
            // Only the excess over water is added: 1.05 + 1.003 - 0.998 = 1.055.
            const double rho = is.bAddWaterCompressibility ? rho0 + f.pdCompressedDensity[i] - rhoW : rho0;
            f.pdViscosityFactor[i] = etaW / eta0;
            f.pdBuoyancyFactor[i] = (1 - rho * v) / reference;
        }
    }
    return true;
}

// Returns without touching the factors unless the gradient is dynamic, the arrays exist and the
// cosolute grid has at least two points.
void UpdateSolventFactorsFromCosolute(const double* radii) {
    TSolventFactorArrays& f = SolventFactors;
    const TInhomogeneousSolvent& is = InhomogeneousSolvent;
    if (!is.bSedimentingCosolute || !is.bDynamicCosoluteGradient) return;
    if (!f.pdViscosityFactor || !f.pdBuoyancyFactor || !f.pdCompressedDensity || !f.pdCosoluteOnGrid) return;
    const int nCosolute = CosoluteGridSize();
    if (nCosolute < 2 || !CosoluteRadius()) return;
    // The size comes from the prepared arrays, so radii must hold that many nodes.
    const int N = f.nSolventFactorSize;
    const double rhoW = double(fWaterDensity20), etaW = double(fWaterViscosity20);
    const double reference = BuoyancyReference(), v = double(is.fSolventVbar);
    ResampleCurveDouble(N, radii, f.pdCosoluteOnGrid, nCosolute, CosoluteRadius(), CosoluteConcentration());
    for (int i = 1; i <= N; ++i) {
        const double c = f.pdCosoluteOnGrid[i];
        double rho = CosoluteSolutionDensity(c);
        // Uses the compression computed by PrepareSolventFactors, which fills it under this same
        // flag.
        if (is.bAddWaterCompressibility) rho += f.pdCompressedDensity[i] - rhoW;
        f.pdViscosityFactor[i] = etaW / CosoluteSolutionViscosity(c);
        f.pdBuoyancyFactor[i] = (1 - v * rho) / reference;
    }
}

double ExperimentalFromStandard(double x) {
    const TInhomogeneousSolvent& is = InhomogeneousSolvent;
    double v;
    if (is.bCompressibleSolvent)
        v = double(fVbar);
    else if (is.bSedimentingCosolute)
        v = double(is.fSolventVbar);
    else
        return x;
    // With relative viscosity 1.25 and buoyancy ratio 0.8, 5 becomes 5 / 1.25 * 0.8 = 3.2.
    return x / double(is.fSolventRelViscosity) * (1 - v * double(is.fSolventDensity)) / BuoyancyReference();
}

// The reciprocal of the scaling in ExperimentalFromStandard when exactly one of the two solvent
// flags is set: 1.25 / 0.8 = 1.5625 takes 3.2 back to 5. With neither flag set that function
// returns its input, while this one still applies the ratios.
double StandardConditionsSFactor() {
    const TInhomogeneousSolvent& is = InhomogeneousSolvent;
    const double v = is.bSedimentingCosolute ? double(is.fSolventVbar) : double(fVbar);
    return double(is.fSolventRelViscosity) * BuoyancyReference() / (1 - v * double(is.fSolventDensity));
}

void InstallInhomogeneousSolventServices() {
    pfnConfigureInhomogeneousSolvent = [](CLammIdeal& lamm) {
        // The buffer values are read when the hook runs, not when it is installed.
        HandInhomogeneousSolvent(lamm, fBufferViscosity, fBufferDensity, fVbar, fVbarRho);
    };
    RecordingServices.pfnCosoluteRecorded = &RecordCosoluteProfile;
}
