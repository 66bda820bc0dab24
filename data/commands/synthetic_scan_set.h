// Synthetic velocity data sets: the current model simulated on scans of a chosen spacing, speed and timing,
// with Gaussian noise, written as scan files and shown as if they had been loaded.
#pragma once

#include <string>

class TXLAWindow;

// Builds count scans (unless bReuse, which keeps the loaded scans and their residuals and only simulates
// again) with radii fMeniscus, fMeniscus + dr, ... up to fBottom, a uniform initial profile, times
// firstTime + (i - 1) interval (firstTime 0: i x interval) at rpm, and with acceleration > 0 a linear start
// from rest (times and w^2t of the ramp added; a negative acceleration switches the simulated ramp off).
// Continuous models are simulated from the distribution file (szDistribDatPath) through RunContiSed, all
// others through EvaluateDiscreteModel; the signal is the model plus a Gaussian deviate of width noise per
// point. Writes the scans as 00001.ra0, 00002.ra0, ... into the folder of path, which becomes the data
// folder. Nothing happens for count < 1; a non-positive spacing or a meniscus beyond the bottom only sets the
// switches and the data folder. An unreadable distribution file shows "could not read %s" ("ERROR") and
// leaves no set and writes no file.
void GenerateSyntheticScanSet(TXLAWindow* pWindow, int bReuse, float dr, float rpm, float acceleration,
                              float noise, float interval, float firstTime, int count, const std::string& path);
