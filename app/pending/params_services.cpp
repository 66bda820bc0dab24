// Stand-ins that record their calls; see params_services.h.
#include "app/pending/params_services.h"

#include <cstdio>

#include "app/pending/analysis_engines.h"

void GenerateSyntheticScanSet(TXLAWindow*, int nMode, float fDr, float fRotorSpeed, float fAcceleration,
                              float fNoise, float fScanInterval, float fAccelerationAllowance, int nScans,
                              const std::string& path) {
    char sz[256];
    std::snprintf(sz, sizeof sz, "GenerateSyntheticScanSet(%d, %g, %g, %g, %g, %g, %g, %d, ", nMode,
                  double(fDr), double(fRotorSpeed), double(fAcceleration), double(fNoise),
                  double(fScanInterval), double(fAccelerationAllowance), nScans);
    vPendingEngineCalls.push_back(sz + path + ")");
}

// Also leaves an empty file at path, so that the folders of a generated series are complete.
void WriteXpFile(TXLAWindow*, const std::string& path) {
    vPendingEngineCalls.push_back("WriteXpFile(" + path + ")");
    if (std::FILE* f = std::fopen(path.c_str(), "w")) std::fclose(f);
}

void ShowNoiseButtons(int nPanel) {
    vPendingEngineCalls.push_back("ShowNoiseButtons(" + std::to_string(nPanel) + ")");
}

void RemoveNoiseButtons(int nPanel) {
    vPendingEngineCalls.push_back("RemoveNoiseButtons(" + std::to_string(nPanel) + ")");
}
