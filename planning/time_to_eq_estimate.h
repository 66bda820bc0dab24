// Closed-form estimate of the time a constant-speed run needs to come close to sedimentation equilibrium.
#pragma once

// Time (h) after which a single ideal species, started from uniform loading and spun at rpm, deviates from
// its equilibrium profile by about epsilon (relative to the loading), following the slowest-mode solution of
// the Lamm equation of van Holde and Baldwin (1958):
//     alpha = 2RT / ((1 - vbar rho) M w^2 (b^2 - m^2)),   beta = 1 + 1 / (4 pi^2 alpha^2)
//     t = -(b - m)^2 / (pi^2 D beta) ln(pi^2 epsilon beta^2 / (4 (1 + cosh(1 / (2 alpha)))))
// Arguments: speed (rpm), temperature (C), molar mass (Da), solvent density (g/ml), vbar (ml/g), bottom and
// meniscus (cm), D (cm^2/s), epsilon. Single precision throughout. D not above 0 or a column without length
// give a result that is not a positive finite number.
float EstimateTimeToEquilibrium(float rpm, float temperature, float molarMass, float density, float vbar,
                                float bottom, float meniscus, float D, float epsilon);
