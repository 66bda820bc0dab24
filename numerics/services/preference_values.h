// PreferenceValues: the user preferences kept in "tolvexparams.ini" (read and written by the
// application's preferences file), shared by every part of the program that follows them.
// The initial values are those of a first start without a preferences file.
#pragma once

extern bool bDisclaimerAccepted;           // the warranty disclaimer was accepted (clear)
extern float fRadialResolution;            // merge step of scan points in cm (0.001)
extern bool bUpdateResidualsBitmap;        // update the residuals bitmap during a fit (off)
extern bool bUpdateResidualsPlot;          // update the residuals plot during a fit (off)
extern bool bPreference4;                  // update the data-and-fit plot during a fit (off)
extern bool bPreference5;                  // update the distribution plot during a fit (off)
extern bool bSoundOn;                      // sounds play (off)
extern bool bScanColourByTime;             // scan colours follow time (on)
extern bool bWizardMessages;               // info and wizard messages (on)
extern bool bMaxEntRegularization;         // regularization: maximum entropy (on) ...
extern bool bTikhonovRegularization;       // ... second derivative (off) ...
extern bool bShowBothRegularizations;      // ... or both shown (off); exactly one is set
extern bool bUseIntegrationRangeFile;      // integration ranges from file (off)
extern bool bMultiThreading;               // normal equations on several threads (on)
extern int nNormalEquationThreads;         // worker count of the normal equations (2)
extern bool bAlgorithmSimplex;             // fitting algorithm: simplex (on) ...
extern bool bAlgorithmAnnealing;           // ... simulated annealing (off) ...
extern bool bAlgorithmMarquardt;           // ... Marquardt-Levenberg (off); exactly one is set
extern bool bSuppressBaselineCorrelation;  // suppress baseline correlation in maximum entropy (on)
extern float fPreference15;                // longest updating interval during a fit in s (1.0)
extern bool bLoadDlsAsG2;                  // load light-scattering data as g(2)-1 (off)
extern bool bCheckTimeStamps;              // check recorded times against file time stamps (on)
extern double dTimeStampTolerance;         // correction-factor threshold of that check (1.001)
extern bool bErrorPropagationToSw;         // error propagation of residuals to sw (off)
// The Lamm-equation worker count nLammThreads (2) is the solver's own global.

// Puts every value above back to its initial value.
void ResetPreferenceValues();
