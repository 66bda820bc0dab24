// The rotor-speed history that goes with the loaded scans: a low-speed phase before full speed, and the
// switch of the scan times between the recorded elapsed times and times derived from w^2t.
#pragma once

#include "numerics/scan_header.h"

// The time (s) at which a rotor that accelerated at a (rpm/s) to the low speed W0 (rpm), held it, and then
// accelerated at a to the scan's speed W must leave W0 so that the scan's recorded time and w^2t agree:
//   T1 = W^2 (t - w2t/omega^2) / (W^2 - W0^2) + W0/a - 2 W^3 / (3 a (W^2 - W0^2)),  omega = W pi/30.
// Computed in single precision; 0 when no such phase exists (W0 not below W, a not above 0).
float LowSpeedPhaseDuration(float W0, float a, const ScanHeader& h);

// Makes a two-step profile the data's profile: (0 s, W0, a), then (T1, rotor speed of h, a), named
// "speedsteps.txt" in the data folder; writes it, and when it holds more than one step makes it active and
// restores the recorded scan times.
void CreateLowSpeedPhaseProfile(float T1, float W0, const ScanHeader& h, float a);

// While times from w^2t are on: switches them off and gives every scan its recorded time again (not for
// electrophoresis or light-scattering data).
void RestoreRecordedScanTimes();
