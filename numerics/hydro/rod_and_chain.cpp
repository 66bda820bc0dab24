// Long rods and worm-like chains: their sedimentation coefficients, the inversions s -> M by root search, and
// the s20,w / M table of a worm-like-chain distribution.
#include "numerics/hydro/hydro.h"

#include "numerics/error_box.h"
#include "numerics/hydro/hydro_messages.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/hydro/solvent.h"
#include "numerics/matrix_files.h"
#include "numerics/nrutil.h"
#include "numerics/roots.h"

#include <cmath>

namespace {

// Bracket searches of the rod inversion halve or double the mass at most this often (a factor 2^200 ~ 1e60).
constexpr int kRodBracketSteps = 200;

} // namespace

// Rod of length L = M / ML and diameter d from its dry volume, axial ratio p = L / d.
// Friction of a long cylinder f = 3 pi eta L / (ln p + gamma), with the end-effect correction
// gamma = 0.312 + 0.561 / p + 0.1 / p^2 (Tirado and Garcia de la Torre, J. Chem. Phys. 71, 2581 (1979)),
// taken as its long-rod value 0.386 from p = 10 on; s = M (1 - vbar rho) / (N_A f).
double CalculateSofLinearRod(double M) {
    const double ML = dRodMassPerLength; // Da/nm
    if (M <= 1 || ML <= 1) return 0;
    const double L = M / ML * 1e-9;                // length, m
    const double V = M / fAvogadro * fVbar * 1e-6; // dry volume, m^3
    if (!(V > 0)) return 0;
    const double d = std::sqrt(4.0 * V / (fPi * L)); // diameter, m
    const double p = L / d;
    const double etaRel = fBufferViscosity;
    if (p < 1) {
        // Shorter than wide: the compact sphere, with D / T = k_B / (6 pi eta r0) in single precision.
        const float D1 = float(fBoltzmann * 1e4 /
                               (6.0 * fPi * fWaterViscosity20 * etaRel * CalculateRadius(float(M), fVbar)));
        return (1.0 - fVbarRho) * M * D1 / 8.31451e7 * 1e13;
    }
    const double gamma = p < 10 ? 0.312 + 0.561 / p + 0.1 / (p * p) : 0.386;
    return ML * 1e9 * (1.0 - fVbarRho) / (fAvogadro * 3.0 * fPi * fWaterViscosity20 * etaRel * 1000.0) *
           (std::log(p) + gamma) * 1e13;
}

double LinearRodRootFunction(double M) {
    return CalculateSofLinearRod(M) - dRodTargetS;
}

// Brackets the root of LinearRodRootFunction from the compact sphere's mass: a rod of given mass sediments
// more slowly than the sphere, so its mass lies above; each search stops after kRodBracketSteps steps.
double CalculateMofSforLinearRod(float s, float ML) {
    dRodTargetS = s;
    dRodMassPerLength = ML;
    if (fVbar <= 0) {
        ShowError(hydro_messages::kRodVbar, 0);
        return 0;
    }
    if (double(fWaterViscosity20) * fBufferViscosity <= 0) {
        ShowError(hydro_messages::kRodViscosity, 0);
        return 0;
    }
    if (!(s > 0) || !(ML > 1)) return 0;
    const double M0 = CalculateMff02(s, 1.0f);
    if (!(M0 > 0)) return 0;
    double lo = M0;
    for (int i = 0; i < kRodBracketSteps && LinearRodRootFunction(lo) >= 0; i++)
        lo *= 0.5;
    double hi = M0;
    for (int i = 0; i < kRodBracketSteps && LinearRodRootFunction(hi) <= 0; i++)
        hi *= 2.0;
    return zbrent(LinearRodRootFunction, lo, hi, 1.0);
}

// Yamakawa-Fujii series for lambda < 2.4 (delta = d / 2P, lambda = L / 2P).
float WormLikeChainShortSeries(float delta, float lambda) {
    const float d = delta, d2 = d * d, d3 = d2 * d, d4 = d2 * d2;
    const float C1 = 1.0f - 0.01412f * d2 + 0.00592f * d4;
    const float C2 = 0.3863f - 0.1667f * d + 0.0016f * d2 - 0.0224f * d3 - 0.0007f * d4;
    const float C3 = 0.1667f + 0.0222f * d2 + 0.0017f * d4;
    const float C4 = 0.01883f - 0.00789f * d2 - 0.00038f * d4;
    const float C5 = -0.002039f + 0.000805f * d2 + 0.000017f * d4;
    const float C6 = 0.04167f * d + 0.00567f * d3;
    const float C7 = 0.5f + 0.0786f * d - 0.0094f * d2 + 0.0107f * d3 + 0.0039f * d4;
    const float C8 = -0.0625f + 0.00132f * d2 - 0.00055f * d4;
    const float C9 = 0.001302f * d + 0.000181f * d3;
    const float C10 = 0.001953f - 0.000064f * d2 + 0.000027f * d4;
    const float l = lambda;
    const float r = d / l; // delta / lambda
    const float lnld = std::log(l / d);
    return C1 * lnld + C2 + C3 * l + C4 * l * l + C5 * l * l * l + C6 * r * lnld + C7 * r + C8 * r * r +
           C9 * r * r * r + C10 * r * r * r * r;
}

// Yamakawa-Fujii series for lambda >= 2.4.
float WormLikeChainLongSeries(float delta, float lambda) {
    const float d = delta, d2 = d * d, d3 = d2 * d, d4 = d2 * d2;
    const float C1 = 1.0f - 0.01412f * d2 + 0.00592f * d4;
    const float lnd = std::log(d);
    const float A1 = 1.843f;
    const float A2 = -C1 * lnd - 1.0561f - 0.1667f * d - 0.19f * d2 - 0.0224f * d3 + 0.019f * d4;
    const float A3 = 0.1382f + 0.691f * d2;
    const float A4 = -(0.04167f * d2 + 0.00567f * d4) * lnd - 0.3301f + 0.5f * d - 0.5854f * d2 -
                     0.0094f * d3 - 0.0421f * d4;
    const float A5 = -0.03f + 0.1209f * d2 + 0.0259f * d4;
    const float l = lambda;
    const float sl = std::sqrt(l);
    return A1 * sl + A2 + A3 / sl + A4 / l + A5 / std::sqrt(l * l * l);
}

// Worm-like cylinder of persistence length P, made of monomers of mass M1 and dry cross-section A, hydrated
// by h. All arithmetic in single precision; N_A = 6.023e23 and pi = 3.142 as in the published friction
// series. Very short chains (lambda < 0.1) are rods of the same mass per length (CalculateSofLinearRod).
float CalculateSofWormLikeChain(float M) {
    const float A = fWormChainCrossSection;                        // nm^2
    const float P = fWormChainPersistenceLength;                   // nm
    const float M1 = fWormChainMonomerMass;                        // Da
    const float h = fWormChainHydration;                           // g/g
    const float V0 = M1 * fVbar * 1e21f / 6.023e23f;               // dry monomer volume, nm^3
    const float l0 = V0 / A;                                       // monomer length, nm
    const float ML = M1 / l0;                                      // mass per length, Da/nm
    const float rhoh = (1.0f + h) / (fVbar + h);                   // density of the hydrated chain, g/ml
    const float Vh = M1 * (1.0f + h) * 1e21f / (rhoh * 6.023e23f); // hydrated monomer volume, nm^3
    const float Ah = Vh / l0;                                      // hydrated cross-section, nm^2
    const float d = 2.0f * std::sqrt(Ah / 3.142f);                 // hydrated diameter, nm
    const float dr = d / (2.0f * P);                               // reduced diameter
    const float Lr = M / (ML * 2.0f * P);                          // reduced contour length
    if (M < M1) return 0;
    if (!(Lr > 0) || !std::isfinite(Lr) || !(dr > 0) || !std::isfinite(dr)) return 0;
    if (Lr < 0.1f) {
        dRodMassPerLength = ML;
        return float(CalculateSofLinearRod(M));
    }
    const float X = Lr < 2.4f ? WormLikeChainShortSeries(dr, Lr) : WormLikeChainLongSeries(dr, Lr);
    if (!(X > 0)) return 0;
    const float f = 0.09426f * (Lr * 2.0f * P * 1e-7f) / X; // 3 pi eta L / X, eta = 0.01 P, L in cm; g/s
    const float Mp = ML * 2.0f * P * Lr;                    // Da
    const float s20w = 0.27f * Mp * 1e13f / (6.023e23f * f);
    return float(ConvertS20wToS(s20w));
}

float WormLikeChainRootFunction(float M) {
    return fWormChainTargetS - CalculateSofWormLikeChain(M);
}

// Brackets the mass by factors of 3 from the compact sphere's mass (lower end) and 100 times it (upper end).
float CalculateMofSforWormLikeChain(float s) {
    const float M1 = fWormChainMonomerMass;
    float lo = float(CalculateMff02(s, 1.0f));
    if (!(lo >= M1)) return lo;
    float hi = 100.0f * lo;
    while (CalculateSofWormLikeChain(lo) > s) {
        lo = lo / 3.0f;
        if (lo < M1) return lo;
    }
    while (CalculateSofWormLikeChain(hi) < s) {
        hi = 3.0f * hi;
        if (hi > 1e20f) return hi;
    }
    fWormChainTargetS = s;
    bWormChainRootSearch = 1;
    return zbrent_expand(WormLikeChainRootFunction, lo, hi, 0.001f * s);
}

// Column 1: s20,w of each grid point; column 2: its molar mass scaled to standard conditions, in kDa.
bool WriteWormChainMofSTable(int nPoints, const float* pfS, const float* pfM, const char* szPath) {
    if (nPoints < 0) nPoints = 0;
    const int nRows = nPoints > 0 ? nPoints : 1; // an empty grid writes an empty table
    double** table = dmatrix(1, nRows, 1, 2);
    const double standard = 1.0 - double(fVbar) * fWaterDensity20; // 1 - vbar rho_w20
    const double buoyancy = 1.0 - double(fVbarRho);
    for (int i = 1; i <= nPoints; i++) {
        table[i][1] =
            pfS[i] * standard * fWaterViscosity20 * fBufferViscosity / (buoyancy * fWaterViscosity20);
        table[i][2] = pfM[i] * standard / buoyancy * 0.001;
    }
    const bool bWritten = WriteDMatrixFileRows(table, 1, nPoints, 1, 2, szPath);
    free_dmatrix(table, 1, nRows, 1, 2);
    return bWritten;
}
