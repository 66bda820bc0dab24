// The second moment of the sedimentation boundary of every loaded scan, with radial dilution of the plateau:
// the plateau near the right fit limit, the equivalent boundary radius and ln(rho / meniscus), which is
// s * omega^2 t integrated from time 0.
#pragma once

#include <vector>

// Per scan (1-based): plateau, equivalent boundary radius and y = ln(rho / m) from the second moment; NaN where
// the scan has no plateau points or its boundary or logarithm cannot be computed.
struct TSecondMoment {
    std::vector<double> P, rho, y;
    double c0 = 0; // loading concentration from the diluted plateaus
    bool Valid(int i) const;
};

enum class TSecondMomentStatus { kDone, kNoFitLimits };

// Computes sm for scans 1..nScans between the meniscus and the right fit limit (plateau: the points within
// 0.1 cm of the limit). Where fit values exist, each scan's equivalent boundary is written into them as a step
// (0 inside rho, the plateau beyond). Without a right fit limit nothing is computed or written.
TSecondMomentStatus ComputeSecondMoment(TSecondMoment& sm);
