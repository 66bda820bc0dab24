// Transforms of the loaded scans in memory, used by the raw-data tools. Every transform does nothing without
// scans; all but ShiftScanTimes rebuild the radial grid and set bDataChanged. The transforms of signals and
// radii refuse light-scattering data and change nothing; the refusal comes back for the caller to show.
#pragma once

#include <string>

// What a transform did: bChanged when the scans were changed; sRefusal the text the caller shows (caption
// "ERROR", after the info sound) when it refused, empty otherwise.
struct TScanEditResult {
    bool bChanged = false;
    std::string sRefusal;
};

// The refusal of the signal and radius transforms for light-scattering data.
inline constexpr const char* kDlsRefusal = "not implemented for DLS data";

TScanEditResult ScaleScanSignals(float f);          // every signal times f
TScanEditResult RecalibrateRadii(float a, float b); // every radius r -> a r + b
// Every scan's recorded time + dt and w^2t + dw; the analysis time follows at once (the recorded time, or
// w^2t / omega^2 with bTimesFromW2t, the solver setting that times come from w^2t). Marks the data changed.
// Refused, nothing changed, when a scan would get a time or w^2t that a scan file cannot hold
// (ScanHeaderNumberProblem): "<name>: time -500 s is negative after the shift; no time changed".
TScanEditResult ShiftScanTimes(double dt, double dw, bool bTimesFromW2t);
TScanEditResult AddSimulatedSignals(float f); // every signal + f x the fitted value at that point
// Every radius r -> lo + hi - r (lo, hi the smaller and larger of r1, r2), signals negated with bNegate, and
// the points of each scan (radius, signal and the third column of intensity scans) put in reverse order.
TScanEditResult MirrorScans(float r1, float r2, bool bNegate);
// Every signal -> f x signal + a Gaussian deviate of sigma; nothing for a negative sigma.
TScanEditResult ScaleAndAddNoise(float sigma, float f);
// The blank scan at path, interpolated onto each scan's radii, subtracted from its signal. An unreadable
// blank: the info sound and a "LOAD ERROR" error box (ShowError, not fatal); nothing changes.
TScanEditResult SubtractBlankScan(const std::string& path);
// Subtracts c from every signal.
TScanEditResult SubtractConstantFromScans(float c);
