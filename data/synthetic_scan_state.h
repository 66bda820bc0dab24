// Switches that the synthetic data sets hand to the simulations that make them: the continuous-distribution
// run simulates from a distribution file instead of fitting, and the zone model's band may start inverted.
#pragma once

extern char bSimulateFromDistribution; // the distribution run simulates data from the distribution file
extern char bDistributionNormalized;   // that distribution is normalized
extern char bInvertBandProfile;        // the zone model's initial band is inverted
