// Stand-ins that record their calls; see distribution_option_services.h.
#include "app/pending/distribution_option_services.h"

#include <cstdio>

#include "app/pending/analysis_engines.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/model_settings.h"

int nScansPerSet = 4;

namespace {

void Record(const std::string& call) {
    vPendingEngineCalls.push_back(call);
}

// "Name(path,v1,v2,...)" with the values in "%g".
std::string Call(const char* pszName, const std::string& path, std::initializer_list<float> values) {
    std::string call = std::string(pszName) + "(" + path;
    for (float v : values) {
        char szValue[32];
        std::snprintf(szValue, sizeof szValue, ",%g", double(v));
        call += szValue;
    }
    return call + ")";
}

} // namespace

void RemoveIntegrateButton() {
    Record("RemoveIntegrateButton");
}

bool FitTimeDependentSM(TXLAWindow*) {
    Record("FitTimeDependentSM");
    return true;
}
bool FitTimeDependentSMdcdt(TXLAWindow*) {
    Record("FitTimeDependentSMdcdt");
    return true;
}
TPicture RenderTimeDependentPlot() {
    Record("RenderTimeDependentPlot");
    return {};
}
void FreeTimeDependentSM() {
    Record("FreeTimeDependentSM");
}

void ChiSquareMapSM(TXLAWindow*, const std::string& path, float sMin, float sMax, float sStep, float mMin,
                    float mMax, float mStep, float level, float s1Start, float s2Start) {
    Record(Call("ChiSquareMapSM", path, {sMin, sMax, sStep, mMin, mMax, mStep, level, s1Start, s2Start}));
}
void ChiSquareMapK(TXLAWindow*, const std::string& path, float lgKMin, float lgKMax, float lgKStep) {
    Record(Call("ChiSquareMapK", path, {lgKMin, lgKMax, lgKStep}));
}
void ChiSquareMapS1S2(TXLAWindow*, const std::string& path, float s1Min, float s1Max, float s1Step, float s2Min,
                      float s2Max, float s2Step, float level, float s1Start, float s2Start) {
    Record(Call("ChiSquareMapS1S2", path, {s1Min, s1Max, s1Step, s2Min, s2Max, s2Step, level, s1Start, s2Start}));
}

TInhomogeneousSolventSwitches& InhomogeneousSolventSwitches() {
    static TInhomogeneousSolventSwitches switches;
    switches.bModelOn = switches.bBufferFixed = InhomogeneousSolvent.bInhomogeneousSolvent != 0;
    return switches;
}
