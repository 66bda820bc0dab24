// Spheres, the Svedberg relation, friction, ellipsoids of revolution, standard conditions and the scaling
// law.
#include "numerics/hydro/hydro.h"

#include "numerics/error_box.h"
#include "numerics/hydro/hydro_messages.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/hydro/solvent.h"

#include <cmath>

namespace {

// Absolute temperature (K) of a temperature in degrees C.
double Kelvin(float T) {
    return double(T) + 273.15;
}

// Buoyancy factor 1 - vbar rho of the current solvent.
double Buoyancy() {
    return 1.0 - double(fVbarRho);
}

// u(vbar) = (3 vbar 1e-6 / (4 pi))^(1/3): anhydrous sphere radius (m) per cube root of the molecule's mass
// (g).
double RadiusPerCubeRootMass(float vbar) {
    return std::cbrt(3.0 * vbar * 1e-6 / (4.0 * fPi));
}

// Mass (g/mol) of a particle of frictional ratio F and sedimentation coefficient s (S) in a solvent of
// relative viscosity etaRel and buoyancy factor 1 - vbar rho. From f = F 6 pi eta r0 1000 = (1 - vbar rho) M
// / (N_A s) with r0 = u (M / N_A)^(1/3): (M / N_A)^(2/3) = C, M = N_A C^(3/2). C == 0 gives 0; so does a C
// that no particle has (negative: s and buoyancy of opposite sign; infinite: zero buoyancy).
double SphereLikeMass(float s, double F, double etaRel, float vbar, double buoyancy) {
    const double C = F * 6.0 * fPi * fWaterViscosity20 * etaRel * 1000.0 * RadiusPerCubeRootMass(vbar) *
                     (double(s) * 1e-13) / buoyancy;
    if (!(C > 0) || !std::isfinite(C)) return 0;
    return fAvogadro * std::exp(1.5 * std::log(C));
}

// Stokes-Einstein D = k_B T / (6 pi eta_w20 etaRel F r), cm^2/s; fallback when the friction is zero.
double StokesEinsteinD(float T, double etaRel, double F, double r, double fallback) {
    const double denominator = 6.0 * fPi * fWaterViscosity20 * etaRel * F * r;
    if (denominator == 0) return fallback;
    return Kelvin(T) * fBoltzmann * 1e4 / denominator;
}

// Polynomial fits of the axial ratio a/b against x = (f/f0) / (f/f0 of the hydrated sphere) - 1:
// 1 + c1 sqrt(x) + c2 x + c3 x^2 + c4 x^3 + c5 x^4 (Perrin's ellipsoids of revolution).
struct EllipsoidFit {
    double c[5];
    const char* szHydrationMessage;
};
constexpr EllipsoidFit kProlate{{2.939184, 8.027775, 8.55676, -0.505951, 0.0361508},
                                hydro_messages::kProlateHydration};
constexpr EllipsoidFit kOblate{{3.009376, 8.413897, 13.34978, -3.18903, 0.106307},
                               hydro_messages::kOblateHydration};

// Cube root of q = (vbar + hydration rho) / vbar: the f/f0 of the hydrated sphere. 0 after the shape's
// message when q is not positive.
double HydratedSphereRatio(const EllipsoidFit& shape, float vbar, float hydration, float rho) {
    const double q = (double(vbar) + double(hydration) * rho) / vbar;
    if (!(q > 0)) {
        ShowError(shape.szHydrationMessage, 0);
        return 0;
    }
    return std::cbrt(q);
}

// a/b for x = F / (hydrated sphere's f/f0) - 1 >= 0.
float AxialRatio(const EllipsoidFit& shape, float x) {
    const double xd = x;
    const double* c = shape.c;
    return float(1.0 + c[0] * std::sqrt(xd) + c[1] * xd + c[2] * xd * xd + c[3] * xd * xd * xd +
                 c[4] * xd * xd * xd * xd);
}

float AxialRatioFromFf0(const EllipsoidFit& shape, float ff0, float vbar, float hydration, float rho) {
    const double sphere = HydratedSphereRatio(shape, vbar, hydration, rho);
    if (sphere == 0) return 0;
    const float x = float(ff0 / sphere - 1.0);
    if (!(x > 0)) return 0;
    return AxialRatio(shape, x);
}

// An f/f0 of M and s below the hydrated sphere's (by rounding, or a very compact particle) counts as the
// sphere, a/b = 1; no frictional ratio at all (zero friction) gives 0.
float AxialRatioFromMS(const EllipsoidFit& shape, float M, float s, float vbar, float hydration, float rho,
                       float etaRel) {
    const double sphere = HydratedSphereRatio(shape, vbar, hydration, rho);
    if (sphere == 0) return 0;
    const float F = CalculateFf0(M, s, vbar, rho, etaRel);
    if (!(F > 0)) return 0;
    const float x = float(F / sphere - 1.0);
    return AxialRatio(shape, x > 0 ? x : 0.0f);
}

} // namespace

double VbarFromMass(float M) {
    if (M == 0) {
        ShowError(hydro_messages::kVbarFromMassZero, 0);
        return 0;
    }
    return dVbarOfMOffset + dVbarOfMIncrement * std::cbrt(M / std::pow(10.0, nVbarOfMScale));
}

double SFromM(float M) {
    if (M == 0) {
        ShowError(hydro_messages::kSFromMZero, 0);
        return 0;
    }
    if (M < 0) return 0;
    return dSFromMCoefficient * std::exp(dSFromMExponent * std::log(double(M)));
}

// The Svedberg relations use R = 8.31451e7 erg/(mol K).
float DFromMS(float M, float s, float T) {
    if (M == 0 || s == 0) return fFallbackDiffusion;
    const float x = float(M * (1e13 / s) * Buoyancy() / (Kelvin(T) * 8.31451e7)); // 1/D, s/cm^2
    return 1.0f / std::fabs(x);
}

float MFromSD(float s, float D, float T) {
    if (!(D > 0)) return 0;
    return float(s * 1e-13 * Kelvin(T) * 8.31451e7 / (Buoyancy() * D));
}

double SFromMD(float M, float D, float T) {
    return SFromMDVbarRho(M, D, T, fVbarRho);
}

double SFromMDVbarRho(float M, float D, float T, float vbarRho) {
    return (1.0 - double(vbarRho)) * 1e13 * M * D / (Kelvin(T) * 8.31451e7);
}

double CalculateRadius(float M, float vbar) {
    if (M == 0 || vbar == 0) {
        ShowError(hydro_messages::kCalculateRadiusZero, 0);
        return 0;
    }
    const double V = double(M) / fAvogadro * vbar * 1e-6; // volume of one molecule, m^3
    if (!(V > 0)) return 0;
    return std::cbrt(3.0 * V / (4.0 * fPi));
}

double CalculateMassFromRadius(float r, float vbar) {
    if (!(r > 0) || !(vbar > 0)) return 0;
    const double rcm = 100.0 * r;
    return fAvogadro * (4.0 * fPi / 3.0) * rcm * rcm * rcm / vbar;
}

double CalculateM(float s) {
    if (fVbar <= 0) {
        ShowError(hydro_messages::kCalculateMVbar, 0);
        return 0;
    }
    if (s == 0) return 0;
    return SphereLikeMass(s, fFrictionalRatio, fBufferViscosity, fVbar, Buoyancy());
}

double CalculateMassFromSedcoeffSphere(float s, float etaRel, float vbar, float rho) {
    if (s == 0) return 0;
    if (vbar <= 0) {
        ShowError(hydro_messages::kSedcoeffSphereVbar, 0);
        return 0;
    }
    return SphereLikeMass(s, 1.0, etaRel, vbar, 1.0 - double(vbar) * rho);
}

double CalculateMff02(float s, float ff0) {
    if (s == 0) return 0;
    if (fVbar <= 0) {
        ShowError(hydro_messages::kCalculateMff02Vbar, 0);
        return 0;
    }
    return SphereLikeMass(s, ff0, fBufferViscosity, fVbar, Buoyancy());
}

// Steps in single precision: the friction of the anhydrous sphere per cube root of mass A, the friction per
// mass B = (1 - vbar20 rho_w20) / s20w, the mass of the particle with fFrictionalRatio from (M / N_A)^(2/3) =
// F A / B, and its Stokes radius F r0.
double S20ToStokesRadius(float s20w, float vbar20) {
    if (vbar20 <= 0) {
        ShowError(hydro_messages::kS20ToStokesRadiusVbar, 0);
        return 0;
    }
    const float A = float(6.0 * fPi * fWaterViscosity20 * 1000.0 * RadiusPerCubeRootMass(vbar20));
    const float B = float((1.0 - double(vbar20) * fWaterDensity20) / (s20w * 1e-13));
    const float C = float(double(fFrictionalRatio) * A / B);
    if (!(C > 0) || !std::isfinite(C)) return 0;
    const float M = float(fAvogadro * std::pow(double(C), 1.5));
    return fFrictionalRatio * std::cbrt(3.0 * (double(M) / fAvogadro) * vbar20 * 1e-6 / (4.0 * fPi));
}

double DFromStokesRadius(float r, float T) {
    if (!(r > 0)) return 0;
    return StokesEinsteinD(T, fBufferViscosity, 1.0, r, 0.0);
}

double DFromMff0(float M, float T, float ff0) {
    return DFromMff0Vbar(M, T, ff0, fVbar);
}

double DFromMff0Vbar(float M, float T, float ff0, float vbar) {
    if (M == 0) return fFallbackDiffusion;
    return StokesEinsteinD(T, fBufferViscosity, ff0, CalculateRadius(M, vbar), fFallbackDiffusion);
}

double DFromM(float M, float T) {
    return DFromMff0(M, T, fFrictionalRatio);
}

double FrictionFromMS(float M, float s, float vbar, float rho) {
    if (s == 0) return 0;
    return (1.0 - double(vbar) * rho) * M / fAvogadro / (s * 1e-13);
}

namespace {
// 6 pi eta r0 of the sphere of mass M, in a buffer of viscosity etaRel relative to water at 20 C.
float SphereFriction(float M, float vbar, float etaRel) {
    if (!(M > 0) || !(vbar > 0)) return 0;
    return float(6.0 * fPi * fWaterViscosity20 * etaRel * CalculateRadius(M, vbar) * 1000.0);
}
} // namespace

float CalculateF0(float M, float vbar) {
    return SphereFriction(M, vbar, fBufferViscosity);
}

float CalculateFf0(float M, float s, float vbar, float rho, float etaRel) {
    if (M == 0 || vbar == 0) return 0;
    const double f = FrictionFromMS(M, s, vbar, rho);
    const float f0 = SphereFriction(M, vbar, etaRel);
    if (f0 == 0) return 0;
    return float(f / f0);
}

// D' of the particle in water at 20 C (single), then the Svedberg relation.
double SFromMff0(float M, float vbar, float T, float rho, float ff0) {
    const double r0 = CalculateRadius(M, vbar);
    if (!(r0 > 0) || ff0 == 0) return 0;
    const float Dw = float(StokesEinsteinD(T, 1.0, ff0, r0, 0.0));
    return (1.0 - double(vbar) * rho) * 1e13 * M * Dw / (Kelvin(T) * 8.31451e7);
}

double CalculateDFromMS(float M, float s, float vbar, float T, float rho, float etaRel) {
    const float F = CalculateFf0(M, s, vbar, rho, etaRel);
    if (F == 0) return fFallbackDiffusion;
    return StokesEinsteinD(T, etaRel, F, CalculateRadius(M, vbar), fFallbackDiffusion);
}

float CalculateProlateRatio(float ff0, float vbar, float hydration, float rho) {
    return AxialRatioFromFf0(kProlate, ff0, vbar, hydration, rho);
}

float CalculateOblateRatio(float ff0, float vbar, float hydration, float rho) {
    return AxialRatioFromFf0(kOblate, ff0, vbar, hydration, rho);
}

float CalculateProlateRatio(float M, float s, float vbar, float hydration, float rho, float etaRel) {
    return AxialRatioFromMS(kProlate, M, s, vbar, hydration, rho, etaRel);
}

float CalculateOblateRatio(float M, float s, float vbar, float hydration, float rho, float etaRel) {
    return AxialRatioFromMS(kOblate, M, s, vbar, hydration, rho, etaRel);
}

float SToS20w(float s, float eta, float rho, float vbar, float vbar20) {
    return float(s * (1.0 - double(vbar20) * fWaterDensity20) * eta /
                 ((1.0 - double(vbar) * rho) * fWaterViscosity20));
}

float S20wToS(float s20w, float eta, float rho, float vbar, float vbar20) {
    return float(s20w / ((1.0 - double(vbar20) * fWaterDensity20) * eta /
                         ((1.0 - double(vbar) * rho) * fWaterViscosity20)));
}

double ConvertSToS20w(float s) {
    return SToS20w(s, fWaterViscosity20 * fBufferViscosity, fBufferDensity, fVbar, fVbar);
}

double ConvertS20wToS(float s20w) {
    return S20wToS(s20w, fWaterViscosity20 * fBufferViscosity, fBufferDensity, fVbar, fVbar);
}

float MFromSPowerLaw(float s) {
    const double ratio = double(s) / fPowerLawKs;
    if (!(ratio > 0) || fPowerLawKb == 0) return 0;
    return float(std::pow(ratio, 1.0 / fPowerLawKb));
}

float SFromMPowerLaw(float M) {
    if (M < 0) return 0;
    return float(fPowerLawKs * std::pow(double(M), double(fPowerLawKb)));
}
