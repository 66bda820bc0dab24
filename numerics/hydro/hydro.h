// Hydrodynamic relations between s, D, M, f/f0, vbar, Stokes radius and shape of a macromolecule in solution.
//
// Units everywhere: M in g/mol; s in svedberg (1 S = 1e-13 s); D in cm^2/s; temperature arguments T in
// degrees C (used as T + 273.15); radii in m; friction coefficients in g/s; absolute viscosity eta in Pa s;
// relative viscosity eta_rel = eta / eta_w20; density rho in g/ml; vbar in ml/g. The relations read the
// solvent and the model parameters of numerics/hydro/solvent.h. A guard failure shows
// "<condition> in function <name>" in the (non-fatal) error box and the function returns 0 (the D-from-mass
// relations return fFallbackDiffusion). None of them writes the solvent; the mass inversions keep their targets
// in module storage and are not re-entrant.
#pragma once

// --- Spheres and the Svedberg relation
// -------------------------------------------------------------------------

// vbar(M) = v0 + a (M / 10^s)^(1/3), ml/g. M == 0: message, 0.
double VbarFromMass(float M);
// s = a M^b with dSFromMCoefficient and dSFromMExponent (0.0159 and 0.47 unless the c(M) power-law
// command set them), S. M == 0: message, 0.
double SFromM(float M);
// Svedberg relation D = s R T / (M (1 - vbar rho)), cm^2/s (single). M or s == 0: fFallbackDiffusion.
float DFromMS(float M, float s, float T);
// M = s R T / ((1 - vbar rho) D), g/mol (single); 0 unless D > 0.
float MFromSD(float s, float D, float T);
// s = (1 - vbar rho) M D / (R T), S.
double SFromMD(float M, float D, float T);

// r0 = (3 V / (4 pi))^(1/3), m, the anhydrous sphere of volume V = M vbar / N_A. M or vbar == 0: message, 0.
double CalculateRadius(float M, float vbar);
// Inverse of CalculateRadius: M = N_A (4 pi / 3) r^3 / vbar, r in m. 0 unless r > 0 and vbar > 0.
double CalculateMassFromRadius(float r, float vbar);

// Mass of a particle of frictional ratio fFrictionalRatio and sedimentation coefficient s in the current
// solvent.
double CalculateM(float s);
// Mass of a compact sphere (f/f0 = 1) of sedimentation coefficient s in a solvent of eta_rel and rho.
double CalculateMassFromSedcoeffSphere(float s, float etaRel, float vbar, float rho);
// Mass of a particle of frictional ratio ff0 in the current solvent.
double CalculateMff02(float s, float ff0);

// Stokes radius (m) of a particle with fFrictionalRatio under standard conditions (water at 20 C).
double S20ToStokesRadius(float s20w, float vbar20);

// Stokes-Einstein D = k_B T / (6 pi eta r), cm^2/s, eta = eta_w20 fBufferViscosity; 0 unless r > 0.
double DFromStokesRadius(float r, float T);
// D of a particle of mass M with fFrictionalRatio and fVbar. M == 0 or zero friction: fFallbackDiffusion.
double DFromM(float M, float T);
// As DFromM with the frictional ratio ff0.
double DFromMff0(float M, float T, float ff0);
// As DFromMff0 for a particle of partial-specific volume vbar (a grid point of c(M) with vbar(M)).
double DFromMff0Vbar(float M, float T, float ff0, float vbar);
// As SFromMD with the buoyancy term 1 - vbarRho of the particle (vbarRho = vbar rho in single precision).
double SFromMDVbarRho(float M, float D, float T, float vbarRho);

// --- Friction and shape
// ----------------------------------------------------------------------------------------

// f = (1 - vbar rho) M / (N_A s), g/s. s == 0: 0.
double FrictionFromMS(float M, float s, float vbar, float rho);
// f0 = 6 pi eta r0 of the anhydrous sphere, g/s (single), eta = eta_w20 fBufferViscosity; 0 unless M, vbar >
// 0.
float CalculateF0(float M, float vbar);
// f/f0 for M and s in a solvent of rho and eta_rel (single).
// M or vbar == 0: 0.
float CalculateFf0(float M, float s, float vbar, float rho, float etaRel);
// s of a particle of M and f/f0 (water viscosity, no eta_rel, buoyancy 1 - vbar rho), S.
double SFromMff0(float M, float vbar, float T, float rho, float ff0);
// D of a particle whose f/f0 follows from M and s, cm^2/s.
double CalculateDFromMS(float M, float s, float vbar, float T, float rho, float etaRel);

// Axial ratio a/b of the hydrated prolate or oblate ellipsoid of frictional ratio ff0 (single);
// 0 when ff0 is not above the hydrated sphere's ratio ((vbar + hydration rho) / vbar)^(1/3).
float CalculateProlateRatio(float ff0, float vbar, float hydration, float rho);
float CalculateOblateRatio(float ff0, float vbar, float hydration, float rho);
// The same for the f/f0 that follows from M and s; 1 (a sphere) when f/f0 is not above the hydrated sphere's.
float CalculateProlateRatio(float M, float s, float vbar, float hydration, float rho, float etaRel);
float CalculateOblateRatio(float M, float s, float vbar, float hydration, float rho, float etaRel);

// --- Standard conditions
// ---------------------------------------------------------------------------------------

// s20,w = s (1 - vbar20 rho_w20) eta / ((1 - vbar rho) eta_w20) (single); eta in Pa s.
float SToS20w(float s, float eta, float rho, float vbar, float vbar20);
// Inverse of SToS20w.
float S20wToS(float s20w, float eta, float rho, float vbar, float vbar20);
// SToS20w and S20wToS for the current buffer (eta_w20 fBufferViscosity, fBufferDensity, fVbar at both
// temperatures).
double ConvertSToS20w(float s);
double ConvertS20wToS(float s20w);

// --- Long rods and worm-like chains
// ----------------------------------------------------------------------------

// s (S) of a long rod of mass M (Da) with mass per length dRodMassPerLength (Da/nm), after Tirado and
// Garcia de la Torre (end-effect correction gamma); the sphere value when the rod is shorter than wide.
// 0 when M <= 1 or the mass per length <= 1.
double CalculateSofLinearRod(double M);
// CalculateSofLinearRod(M) - dRodTargetS.
double LinearRodRootFunction(double M);
// M (Da) of a long rod of sedimentation coefficient s and mass per length ML (Da/nm); sets dRodTargetS and
// dRodMassPerLength. 0 when s <= 0 or ML <= 1.
double CalculateMofSforLinearRod(float s, float ML);

// Friction series X of the worm-like cylinder (Yamakawa and Fujii, Macromolecules 6, 407 (1973)), f = 3 pi
// eta L / X, for reduced diameter delta = d / (2P) and reduced contour length lambda = L / (2P): the
// short-chain series (lambda < 2.4) and the long-chain series (lambda >= 2.4), which meet at lambda = 2.4.
float WormLikeChainShortSeries(float delta, float lambda);
float WormLikeChainLongSeries(float delta, float lambda);
// s (S, single) of a worm-like chain of mass M in the current buffer; 0 below the monomer mass.
float CalculateSofWormLikeChain(float M);
// fWormChainTargetS - CalculateSofWormLikeChain(M).
float WormLikeChainRootFunction(float M);
// M (Da) of a worm-like chain of sedimentation coefficient s; never fails: a bracket that leaves the mass
// range returns its end (below the monomer mass, or above 1e20).
float CalculateMofSforWormLikeChain(float s);
// Writes the s20,w / M table of a worm-like-chain distribution, rows 1..nPoints of the grid's s values pfS
// and molar masses pfM (1-based, not owned): "\t%f\t%f\n" with s20,w and M / 1000 under standard conditions.
// False (after the writer's message) when the file cannot be opened.
bool WriteWormChainMofSTable(int nPoints, const float* pfS, const float* pfM, const char* szPath);

// --- Scaling law s = ks M^kb (fPowerLawKs, fPowerLawKb)
// --------------------------------------------------------

float MFromSPowerLaw(float s); // M = (s / ks)^(1 / kb); 0 for s / ks <= 0 or kb == 0
float SFromMPowerLaw(float M); // s = ks M^kb; 0 for M < 0
