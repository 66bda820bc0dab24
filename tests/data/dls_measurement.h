// Light-scattering measurement files for tests: spheres in water at 20 C, seen at 90 degrees with 632.8 nm
// light.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

// The scattering vector of that geometry, 1/m.
inline double DlsScatteringVector() {
    return 4 * 3.14159265358979323846 * 1.333 / 632.8e-9 * std::sin(3.14159265358979323846 / 4);
}

// The text of a measurement recorded at time s: g(2) - 1 = g1^2 on 30 lag times from 1e-7 to 1e-2 s, with
// g1(k, tau) given for the lag time k (0..29) of tau s.
template <typename G1> std::string DlsMeasurementText(long time, G1 g1) {
    std::string text = "one size\n";
    char line[200];
    std::snprintf(line, sizeof line, "A 20.000000 %ld 1000.00 1.333000 0.010020 90.000000 6.328000e-07\n", time);
    text += line;
    for (int k = 0; k < 30; ++k) {
        const double tau = std::pow(10.0, -7 + 5.0 * k / 29);
        const double g = g1(k, tau);
        std::snprintf(line, sizeof line, "   %1.5e  %1.5e \n", tau, g * g);
        text += line;
    }
    return text;
}
