// Rotor speeds for a sedimentation-equilibrium experiment on a molar-mass range, at 4 C.
#pragma once

#include <vector>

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

// Why the inputs give no meaningful speeds (a masses, column or buoyancy fault), or null when they do.
const char* EqRotorSpeedsRefusal(float Mlow, float Mhigh, float rm, float rb, float vbarRho);

// The nine normalised profiles of the plot on 100 radii rm..rb (1-based): curves 1..3 the highest mass at
// rpm1..rpm3, 4..6 the lowest mass, 7..9 the mean of the two at each speed.
struct TEqRotorSpeedProfiles {
    std::vector<float> radius;      // [1..100] cm
    std::vector<float> profile[10]; // [1..9][1..100]
};
TEqRotorSpeedProfiles EqRotorSpeedProfiles(const TEqRotorSpeeds& e, float Mlow, float Mhigh, float rm,
                                           float rb, float vbarRho);

// Hours a moderately globular protein (f/f0 1.3, in a solvent 1.6 times as viscous as water) of the lowest or
// the highest mass needs at 4 C to come within 1 % of the equilibrium at rpm1 (the slower of the two), by the
// closed form of the slowest relaxation mode of the Lamm equation (van Holde and Baldwin 1958).
double HoursToFirstEquilibrium(float Mlow, float Mhigh, float rpm1, float rm, float rb, float vbar,
                               float density);
