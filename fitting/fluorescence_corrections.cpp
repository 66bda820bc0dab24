#include "fitting/fluorescence_corrections.h"

#include <algorithm>

TFluorescenceCorrections FluorescenceCorrections;

namespace {

// One floating parameter: its value, whether it floats now, and its bounds on unpacking.
struct FloatingValue {
    float* value;
    bool bFloats;
    float (*bound)(float);
};

float NoBound(float x) { return x; }
float ConeBound(float x) { return std::clamp(x, 0.01f, 1.0f); }
float NonNegative(float x) { return std::max(x, 0.0f); }
float WidthBound(float x) { return x < 0 ? 0.01f : std::min(x, 1.0f); }
float GradientBound(float x) { return std::clamp(x, 0.5f, 2.0f); }
float PowerBound(float x) { return std::max(x, 0.01f); }

template <class F>
void ForEachFloating(F f) {
    TFluorescenceCorrections& c = FluorescenceCorrections;
    const bool bPhoto = c.bSignalTimeDrift && c.bPhotophysicsModel;
    const bool bDepletion = c.bSignalDepletion != 0;
    const FloatingValue values[] = {
        {&c.fConeRadius, c.bExcitationShadow && c.bFitConeRadius, ConeBound},
        {&c.fPhotophysicsRate, bPhoto && c.bFitPhotophysicsRate, NonNegative},
        {&c.fLimitingSignalLevel, bPhoto && c.bFitLimitingSignalLevel, NonNegative},
        {&c.fLinearTimeDrift, c.bSignalTimeDrift && c.bLinearTimeDrift && c.bFitLinearTimeDrift, NoBound},
        {&c.fConvolutionWidth, c.bRadialConvolution && c.bFitConvolutionWidth, WidthBound},
        {&c.fRadialGradient, c.bRadialGradient && c.bFitRadialGradient, GradientBound},
        {&c.fDetectionPower, c.bNonlinearDetection && c.bFitDetectionPower, PowerBound},
        {&c.fDepletionS, bDepletion && c.bFitDepletionS, NoBound},
        {&c.fDepletionD, bDepletion && c.bFitDepletionD, NoBound},
        {&c.fDepletionAmplitude, bDepletion && c.bFitDepletionAmplitude, NoBound},
        {&c.fDepletionLogKs, bDepletion && c.bFitDepletionKs, NoBound},
    };
    for (const FloatingValue& v : values)
        if (v.bFloats) f(v);
}

} // namespace

int CountFluorescenceFitParameters() {
    int n = 0;
    ForEachFloating([&](const FloatingValue&) { ++n; });
    return n;
}

int PackFluorescenceParameters(float* v, int first) {
    ForEachFloating([&](const FloatingValue& f) { v[first++] = *f.value; });
    return first;
}

int UnpackFluorescenceParameters(const float* v, int first) {
    ForEachFloating([&](const FloatingValue& f) { *f.value = f.bound(v[first++]); });
    return first;
}
