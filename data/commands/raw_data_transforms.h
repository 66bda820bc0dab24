// Transforms of the loaded scans in memory, used by the raw-data tools. Every transform does nothing without
// scans; all but ShiftScanTimes rebuild the radial grid and set bDataChanged. The transforms of signals and
// radii show "not implemented for DLS data" ("ERROR") for light-scattering data and change nothing.
#pragma once

#include <string>

class TWindow;

void ScaleScanSignals(float f);           // every signal times f
void RecalibrateRadii(float a, float b);  // every radius r -> a r + b
// Every scan's recorded time + dt and w^2t + dw; the analysis time follows at once (the recorded time, or
// w^2t / omega^2 while times come from w^2t). Marks the data changed.
void ShiftScanTimes(double dt, double dw);
void AddSimulatedSignals(float f);        // every signal + f x the fitted value at that point
// Every radius r -> lo + hi - r (lo, hi the smaller and larger of r1, r2), signals negated with bNegate, and
// the points of each scan (radius, signal and the third column of intensity scans) put in reverse order.
void MirrorScans(float r1, float r2, bool bNegate);
// Every signal -> f x signal + a Gaussian deviate of sigma; nothing for a negative sigma.
void ScaleAndAddNoise(float sigma, float f);
// The blank scan at path, interpolated onto each scan's radii, subtracted from its signal. An unreadable
// blank: info sound and its path in a "LOAD ERROR" box, nothing changes. False then.
bool SubtractBlankScan(TWindow* pWindow, const std::string& path);
// Subtracts c from every signal (command 634).
void SubtractConstantFromScans(float c);
