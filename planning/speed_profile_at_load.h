// The rotor-speed history that goes with the loaded scans: which speed profile belongs to the data at a load,
// profiles built from the scans themselves or from a low-speed phase, the switch of the scan times between
// the recorded elapsed times and times derived from w^2t, the temperature check of a load, and the sdist
// vector file beside the data.
#pragma once

#include <string>

#include "numerics/scan_header.h"

class TWindow;
class TFrameWindow;

extern char bMixedSpeedConditions; // the loaded scans mix approach-to-equilibrium conditions with others
extern char bRisingSpeedSteps;     // the loaded scans' speeds only rise in time

// Makes the speed-step file "speedsteps.txt" of folder (with its trailing '/') the data's profile, as every
// load does after reading the files: constant-speed scans without the file leave no profile; variable-speed
// scans of mixed conditions without the file show "detecting approach to equilibrium data without speedsteps
// file - please only sort, don't fit" ("LOAD ERROR") and keep the profile; equilibrium scans at several
// speeds without the file get an empty profile without a box (they need no speed history); otherwise the file
// is read and compared with the scans ("oops - speedsteps.txt rotor speed profile inconsistent with data",
// "LOAD ERROR"), made active when it has more than one step, and times from w^2t are switched off. The load
// goes on in every case; returns 1. Does nothing while the automatic load-and-correct command runs.
int PrepareSpeedProfileAtLoad(TWindow* owner, const std::string& folder);

// Builds the speed steps from the scans' speeds, recorded times and w^2t (acceleration a and deceleration d,
// rpm/s): each change of speed between two scans in time order starts a step placed so that the recorded w^2t
// increase between them is met, kept at least 1 s after the earlier scan and its ramp 1 s before the later.
// With more than one step the profile replaces the data's, is written as "speedsteps.txt" beside the data and
// made active. Returns bSpeedProfileActive (0 for constant speed or no scans).
char BuildSpeedStepsFromScans(float a, float d);

// Loads "speedsteps.txt" of the loaded scans' folder as the data's profile; consistent with the scans and of
// more than one step it becomes active and the recorded scan times are restored; inconsistent it is dropped
// with "oops - speedsteps.txt rotor speed profile inconsistent with data" ("LOAD ERROR", no owner). Returns
// bSpeedProfileActive (0 without scans or while the automatic load-and-correct command runs).
char LoadSpeedStepsProfile();

// The time (s) at which a rotor that accelerated at a (rpm/s) to the low speed W0 (rpm), held it, and then
// accelerated at a to the scan's speed W must leave W0 so that the scan's recorded time and w^2t agree:
//   T1 = W^2 (t - w2t/omega^2) / (W^2 - W0^2) + W0/a - 2 W^3 / (3 a (W^2 - W0^2)),  omega = W pi/30.
// Computed in single precision; 0 when no such phase exists (W0 not below W, a not above 0).
float LowSpeedPhaseDuration(float W0, float a, const ScanHeader& h);

// Makes a two-step profile the data's profile: (0 s, W0, a), then (T1, rotor speed of h, a), named
// "speedsteps.txt" in the data folder; writes it, and when it holds more than one step makes it active and
// restores the recorded scan times.
void CreateLowSpeedPhaseProfile(float T1, float W0, const ScanHeader& h, float a);

// While times from w^2t are on: switches them off (ramp rotor speed on) and gives every scan its recorded time
// again (not for electrophoresis or light-scattering data).
void RestoreRecordedScanTimes();
// Switches times from w^2t on (ramp rotor speed off) and gives every scan the time w^2t / omega^2 (not for
// electrophoresis or light-scattering data).
void SetScanTimesFromW2t();
// Switches off the simulated rotor-speed ramp of the initial acceleration.
void ClearRampRotorSpeedFlag();

// The temperature plot that the temperature check shows on the owner before its box (installed by the
// display; null: none).
extern void (*pfnShowTemperaturePlot)(TFrameWindow* owner);
// True when every scan's temperature lies within limit (C) of the first scan in time order; otherwise shows
// the temperature plot and "temperature fluctuations exceed %.1f degrees" ("ERROR").
bool CheckTemperatureFluctuations(TFrameWindow* owner, float limit);

// The sdist file (szSdistPath): v[1..n] one "%f" per line; the load gives a new 1-based array (free_vector)
// and its count, or null for a missing or empty file.
bool SaveDistributionVector(const float* v, int n);
float* LoadDistributionVector(int* n);
