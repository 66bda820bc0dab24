// The settings of the fluorescence detection corrections: the switches, values and fit flags that the model
// parameters, the backup file, the fits and the simulation set-up share. The time drift is either linear
// (bDrift, fDrift) or an exponential approach to a limiting level (bPhotophysicalChange), both under
// bSignalChangeWithTime.
#pragma once

struct TFluorescenceRecord {
    char bMagnificationGradient = 0;
    float fMagnificationFactor = 0.0f;
    char bFitMagnificationGradient = 0;
    char bNonlinearDetection = 0;
    float fNonlinearPower = 1.0f;
    float fNonlinearBaseline = 0.0f;
    char bFitNonlinearDetection = 0;
    char bPhotophysicalChange = 0;
    float fPhotobleachingRate = 0.0f;
    char bFitPhotobleachingRate = 0;
    float fLimitingLevel = 0.0f;
    char bFitLimitingLevel = 0;
    char bDrift = 0;
    float fDrift = 0.0f; // % per hour
    char bFitDrift = 0;
    char bSignalChangeWithTime = 0; // photophysical change or drift
    char bRadialConvolution = 0;
    float fConvolutionWidth = 0.0f; // cm
    float fGaussianReach = 3.0f;    // standard deviations
    char bFitConvolution = 0;
    char bExcitationShadow = 0;
    float fShadowRadius = 0.0f; // cm
    char bFitShadow = 0;
    char bShowTransformedData = 0;
    char bJohnstonOgston = 0;
    float fJoS = 0.0f;
    double dJoD = 0.0; // cm^2/s
    float fJoAmplitude = 0.0f;
    float fJoKs = 0.0f;
    char pbFitJo[4] = {}; // s, D, amplitude, Ks
};
extern TFluorescenceRecord FluorescenceCorrections;
