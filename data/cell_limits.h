// The members of the parameter store that the scan-set code reads: the cell's meniscus and bottom and the
// species the model includes. They are defined here, below the fitting folder, so that the grid, its fit
// limits and the species signals can read them; the parameter store uses these definitions.
#pragma once

extern const float &fMeniscus;           // meniscus radius, cm; 0 = not set (a load takes scan 1's first radius)
extern const float &fBottom;             // bottom radius, cm; 0 = not set (a load takes scan 1's last radius)
extern int pnSpeciesIncluded[5];  // [1..4]: species j is part of the model (species 1 at start)

// Radii a centrifuge cell can have, cm: a radius outside them (or not a number) belongs to no cell.
constexpr float kMinCellRadius = 1.f;
constexpr float kMaxCellRadius = 20.f;
inline bool IsCellRadius(double r) {
    return r >= double(kMinCellRadius) && r <= double(kMaxCellRadius);
}
