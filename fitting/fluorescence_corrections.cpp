/*
 * Keeps the correction record and maps its floating values to and from a fit vector. One table in
 * ForEachParameter gives the order, conditions, bounds and steps, and counting, packing, unpacking
 * and listing all walk it, so they agree on positions. The switches and fit flags must stay
 * unchanged between packing and unpacking, or values land in the wrong parameters.
 */
#include "fitting/fluorescence_corrections.h"

#include <algorithm>

TFluorescenceCorrections FluorescenceCorrections;

namespace {

// One correction parameter: its value, whether it floats now, and its bounds on unpacking.
struct FloatingValue {
    float* value;
    bool bFloats;
    float (*bound)(float);
    double relFactor, absStep;
};

float NoBound(float x) { return x; }
float ConeBound(float x) { return std::clamp(x, 0.01f, 1.0f); }
float NonNegative(float x) { return std::max(x, 0.0f); }
// A width of 0 stays 0; -0.2 becomes 0.01 and 1.5 becomes 1.
float WidthBound(float x) { return x < 0 ? 0.01f : std::min(x, 1.0f); }
float GradientBound(float x) { return std::clamp(x, 0.5f, 2.0f); }
float PowerBound(float x) { return std::max(x, 0.01f); }

template <class F>
void ForEachParameter(F f) {
    // The table is rebuilt on each call, so changed flags count at once; its pointers lead into
    // the global record and outlive the call.
    TFluorescenceCorrections& c = FluorescenceCorrections;
    const bool bPhoto = c.bSignalTimeDrift && c.bPhotophysicsModel;
    const bool bDepletion = c.bSignalDepletion != 0;
    // Row order is the vector layout. Fewer rows than kFluorescenceParameters would still compile
    // and leave null value pointers at the end.
    const FloatingValue values[kFluorescenceParameters] = {
        {&c.fConeRadius, c.bExcitationShadow && c.bFitConeRadius, ConeBound, 1.001, 1e-3},
        {&c.fPhotophysicsRate, bPhoto && c.bFitPhotophysicsRate, NonNegative, 1.001, 1e-3},
        {&c.fLimitingSignalLevel, bPhoto && c.bFitLimitingSignalLevel, NonNegative, 1.001, 1e-3},
        {&c.fLinearTimeDrift, c.bSignalTimeDrift && c.bLinearTimeDrift && c.bFitLinearTimeDrift, NoBound, 1.001,
         1e-3},
        {&c.fConvolutionWidth, c.bRadialConvolution && c.bFitConvolutionWidth, WidthBound, 1.001, 1e-3},
        {&c.fRadialGradient, c.bRadialGradient && c.bFitRadialGradient, GradientBound, 1.0001, 1e-4},
        {&c.fDetectionPower, c.bNonlinearDetection && c.bFitDetectionPower, PowerBound, 1.0001, 1e-4},
        {&c.fDepletionS, bDepletion && c.bFitDepletionS, NoBound, 1.0001, 1e-4},
        {&c.fDepletionD, bDepletion && c.bFitDepletionD, NoBound, 1.0001, 1e-4},
        {&c.fDepletionAmplitude, bDepletion && c.bFitDepletionAmplitude, NoBound, 1.0001, 1e-4},
        {&c.fDepletionLogKs, bDepletion && c.bFitDepletionKs, NoBound, 1.0001, 1e-4},
    };
    for (const FloatingValue& v : values)
        f(v);
}

template <class F>
void ForEachFloating(F f) {
    ForEachParameter([&](const FloatingValue& v) {
        if (v.bFloats) f(v);
    });
}

} // namespace

int CountFluorescenceFitParameters() {
    int n = 0;
    ForEachFloating([&](const FloatingValue&) { ++n; });
    return n;
}

// With only the cone radius and the detection power floating and first = 2, this fills v[2] and
// v[3] and returns 4.
int PackFluorescenceParameters(float* v, int first) {
    ForEachFloating([&](const FloatingValue& f) { v[first++] = *f.value; });
    return first;
}

int UnpackFluorescenceParameters(const float* v, int first) {
    // The bound acts on the stored value only; v keeps the unbounded number, so packing again may
    // give a different vector.
    ForEachFloating([&](const FloatingValue& f) { *f.value = f.bound(v[first++]); });
    return first;
}

void FluorescenceParameters(TFluorescenceParameter (&list)[kFluorescenceParameters]) {
    // Unlike the packing, this list starts at 0 and includes the parameters that do not float.
    int i = 0;
    ForEachParameter([&](const FloatingValue& v) { list[i++] = {v.value, v.bFloats, v.relFactor, v.absStep}; });
}
