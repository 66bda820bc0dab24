// Rotor speeds for a sedimentation-equilibrium experiment on a molar-mass range, at 4 C.
#pragma once

struct TEqRotorSpeeds {
    float rpm1 = 0; // the highest mass reaches c(bottom)/c(meniscus) = 5
    float rpm2 = 0; // the lowest mass reaches c(bottom)/c(meniscus) = 10
    float rpm3 = 0; // the lowest mass is depleted at the meniscus to 1 % (0: not even at 60000 rpm)
};

// Normalised equilibrium profile at radius r of molar mass M (Da) at rpm and 4 C in the sector rm..rb (cm):
// the r-weighted mean over the sector is 1. r0 only keeps the exponentials in range. Single precision with
// the exponentials in double.
float EquilibriumProfile(float M, float rpm, float vbarRho, float r, float rm, float rb, float r0);

// rpm1 and rpm2 rounded down to whole hundreds; rpm3 the first multiple of 1000 rpm up to 60000 at which the
// profile of Mlow at the meniscus is not above 0.01.
TEqRotorSpeeds EstimateEqRotorSpeeds(float Mlow, float Mhigh, float rm, float rb, float vbarRho);
