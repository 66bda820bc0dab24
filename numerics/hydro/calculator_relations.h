// The relations the small calculators evaluate beyond those of hydro.h: the frictional force on a
// sedimenting particle, the spread of a boundary by diffusion and by heterogeneity, the radial dilution of
// the plateau, the hydrostatic pressure in the solution column and the conversion of s to standard
// conditions. SI units where the names say so, else the calculators' own (cm, S, rpm, g/ml).
#pragma once

// A particle of s (S) and frictional ratio ff0 at radius r (cm) and rpm, mass M (Da) and vbar (ml/g), in a
// solvent etaRel times as viscous as water at 20 C: its anhydrous radius r0 (m), friction coefficient
// f = ff0 6 pi eta r0 (N s/m), velocity v = s w^2 r (m/s) and frictional force F = v f (N).
struct TFrictionForce {
    double r0 = 0, f = 0, v = 0, F = 0;
};
TFrictionForce FrictionForce(float s, float r, float ff0, float rpm, float M, float vbar, float etaRel);

// Time (s) a non-diffusing boundary of s (S) needs at rpm to move from radius from to radius to (cm):
// ln(to / from) / (w^2 s).
double SedimentationTime(float s, float rpm, double from, double to);

// A boundary of s (S) and D from Svedberg's relation (M in kDa, vbar, rho, T in C) in the middle of the
// column m..b (cm) at rpm: D (cm^2/s), the time t (s) a non-diffusing boundary needs from the meniscus to the
// middle, its diffusional spread sqrt(2 D t) and the spread of a heterogeneity ratioDs = delta-s / s,
// ln(rMid / m) ratioDs rMid (cm).
struct TBoundarySpread {
    double D = 0, t = 0, diffusion = 0, heterogeneity = 0;
};
TBoundarySpread BoundarySpread(float m, float b, float rpm, float MkDa, float vbar, float rho, float T,
                               float s, float ratioDs);

// Radial dilution of a non-diffusing species of s (S) run at w2 = omega^2 (rad^2/s^2) up to the last scan at
// tLast (s), starting at radius start (cm; the meniscus for s >= 0, the bottom for negative s): the boundary
// position start e^x (x = s w2 tLast), the plateau e^(-2x) relative to the loading, its mean (1 - e^(-2x)) /
// 2x over 0..tLast, and the mean over the n scans of (1 - e^(-2 s w2t_i)) / (2 s w2t_i) for their omega^2 t
// values omega2t[1..n].
struct TRadialDilution {
    double boundary = 0, plateau = 0, average = 0, allScans = 0;
};
TRadialDilution RadialDilution(float s, double w2, double tLast, double start, const double* omega2t, int n);

// Hydrostatic pressure (bar) of a solution of density rho (g/ml) at rpm, p(r) = rho w^2 (r^2 - m^2) / 2, at
// the bottom b and in the middle of the column m..b (cm).
struct TColumnPressure {
    double bottom = 0, middle = 0;
};
TColumnPressure ColumnPressure(float rho, float rpm, double m, double b);

// s (S) measured at vbar in a buffer of density rho and relative viscosity etaRel, converted to water at 20 C
// with vbar20: s (1 - vbar20 rho_w20) etaRel / (1 - vbar rho).
double S20wFromS(float s, float vbar, float vbar20, float rho, double etaRel);
