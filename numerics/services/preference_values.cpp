/*
 * Defines the shared preferences as plain globals and gives them their first-start values. They
 * have no initialisers of their own: they are zero until the constant at the end runs the reset
 * during this file's dynamic initialisation. A new preference therefore needs a line in the reset
 * function too, or it starts as zero and a later reset skips it.
 */
#include "numerics/services/preference_values.h"

bool bDisclaimerAccepted;
float fRadialResolution;
bool bUpdateResidualsBitmap;
bool bUpdateResidualsPlot;
bool bPreference4;
bool bPreference5;
bool bSoundOn;
bool bScanColourByTime;
bool bWizardMessages;
bool bMaxEntRegularization;
bool bTikhonovRegularization;
bool bShowBothRegularizations;
bool bUseIntegrationRangeFile;
bool bMultiThreading;
int nNormalEquationThreads;
bool bAlgorithmSimplex;
bool bAlgorithmAnnealing;
bool bAlgorithmMarquardt;
bool bSuppressBaselineCorrelation;
float fPreference15;
bool bLoadDlsAsG2;
bool bCheckTimeStamps;
double dTimeStampTolerance;
bool bErrorPropagationToSw;

void ResetPreferenceValues()
{
    bDisclaimerAccepted = false;
    fRadialResolution = 0.001f;
    bUpdateResidualsBitmap = false;
    bUpdateResidualsPlot = false;
    bPreference4 = false;
    bPreference5 = false;
    bSoundOn = false;
    bScanColourByTime = true;
    bWizardMessages = true;
    // The three regularization flags are written together, so whichever was chosen before, exactly
    // one is on afterwards.
    bMaxEntRegularization = true;
    bTikhonovRegularization = false;
    bShowBothRegularizations = false;
    bUseIntegrationRangeFile = false;
    bMultiThreading = true;
    nNormalEquationThreads = 2;
    bAlgorithmSimplex = true;
    bAlgorithmAnnealing = false;
    bAlgorithmMarquardt = false;
    bSuppressBaselineCorrelation = true;
    fPreference15 = 1.0f;
    bLoadDlsAsG2 = false;
    bCheckTimeStamps = true;
    dTimeStampTolerance = 1.001;
    bErrorPropagationToSw = false;
}

namespace {
// The initial values hold from program start, before any code runs.
const bool bInitialised = (ResetPreferenceValues(), true);
} // namespace
