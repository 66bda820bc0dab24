// Stand-ins for the services of the data and display parts that the Parameters and Generate commands call.
// Each records its call with its arguments in vPendingEngineCalls (app/pending/analysis_engines.h), until its
// owner replaces it.
#pragma once

#include <string>

class TXLAWindow;

// Experimental data: a synthetic scan set (mode 0: the discrete-species model) written as scan files at path;
// the experiment file of the current settings.
void GenerateSyntheticScanSet(TXLAWindow* pWindow, int nMode, float fDr, float fRotorSpeed,
                              float fAcceleration, float fNoise, float fScanInterval,
                              float fAccelerationAllowance, int nScans, const std::string& path);
void WriteXpFile(TXLAWindow* pWindow, const std::string& path);
#include "distributions/distribution_plot.h" // BuildSizeShapePlot

// Display: the noise buttons of the main window.
void ShowNoiseButtons(int nPanel);
void RemoveNoiseButtons(int nPanel);
