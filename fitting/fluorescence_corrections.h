// The fluorescence detection corrections: radial magnification gradient, time drift of the magnification
// (linear, or an exponential approach to a limiting level), excitation shadow at the cell bottom, radial
// convolution, nonlinear detector response and the Johnston-Ogston signal depletion. One program-wide record
// of switches, values and fit flags that the model commands, the tools dialog, the auxiliary parameter file,
// the fits and the simulation set-up share. A fit flag counts only while its switch is on;
// bSignalTimeDrift = bLinearTimeDrift || bPhotophysicsModel.
#pragma once

struct TFluorescenceCorrections {
    char bRadialConvolution = 0;
    float fConvolutionWidth = 0.0f;  // cm
    float fConvolutionCutoff = 2.0f; // the Gaussian is summed within this many widths
    char bFitConvolutionWidth = 0;

    char bExcitationShadow = 0;
    float fConeRadius = 0.0f; // cm
    char bFitConeRadius = 0;

    char bRadialGradient = 0;
    float fRadialGradient = 1.0f; // 1 + da/dr, per cm
    char bFitRadialGradient = 0;

    char bSignalTimeDrift = 0; // linear drift or photophysics
    char bLinearTimeDrift = 0;
    float fLinearTimeDrift = 0.0f; // fraction per hour
    char bFitLinearTimeDrift = 0;
    char bPhotophysicsModel = 0;
    float fPhotophysicsRate = 0.0f; // per hour
    char bFitPhotophysicsRate = 0;
    float fLimitingSignalLevel = 1.0f; // fraction of the initial signal
    char bFitLimitingSignalLevel = 0;

    char bSignalDepletion = 0;
    float fDepletionS = 3.0f;    // S
    float fDepletionD = 3e-7f;   // cm^2/s
    float fDepletionAmplitude = 0.5f;
    float fDepletionLogKs = -3.0f;
    char bFitDepletionS = 0, bFitDepletionD = 0, bFitDepletionAmplitude = 0, bFitDepletionKs = 0;

    // Nonlinear detector response: a signal a above the baseline b is b + (a - b)^p in the linear scale.
    char bNonlinearDetection = 0;
    float fDetectionPower = 1.0f;
    float fDetectionBaseline = 0.0f;
    char bFitDetectionPower = 0;
    char bShowTransformedData = 0;
};
extern TFluorescenceCorrections FluorescenceCorrections;

// The floating correction parameters in fit-vector order: cone radius, photophysics rate, limiting level,
// linear drift, convolution width, radial gradient, detection power, then the depletion s, D, amplitude and
// log ks. Each is present while its switch and its fit flag are set.
int CountFluorescenceFitParameters();
// Each correction parameter in that order, floating or not: where it lives, whether it floats now, and the
// relative factor and absolute step of the discrete fits' start simplex and derivatives.
struct TFluorescenceParameter {
    float* pfValue;
    bool bFloats;
    double dRelFactor, dAbsStep;
};
constexpr int kFluorescenceParameters = 11;
void FluorescenceParameters(TFluorescenceParameter (&list)[kFluorescenceParameters]);
// Writes them to v[first], v[first + 1], ...; returns the index after the last one written.
int PackFluorescenceParameters(float* v, int first);
// Reads them back from v[first]... with the bounds of the fits: cone radius 0.01..1 cm, rate and level >= 0,
// convolution width <= 1 cm (a negative width becomes 0.01), radial gradient 0.5..2, power >= 0.01.
// Returns the index after the last one read.
int UnpackFluorescenceParameters(const float* v, int first);
