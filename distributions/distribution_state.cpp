/*
 * Defines the globals of the continuous-distribution problem with their start values: no grid, the
 * run switches off and regularization at P = 0.95. The one function gives guarded access to the
 * grid and its values, so a caller must test its result before using the pointers.
 */
#include "distributions/distribution_state.h"

int nDistributionPoints = 0;
float* pDistribution[3] = {nullptr, nullptr, nullptr};
float* pfSizeShapeS = nullptr;
float* pfSizeShapeFf0 = nullptr;
float* pfSizeShapeC = nullptr;

char bSizeShapeGrid = 0;
char bSizeShapeDiscrete = 0;
char bFirstGridPointDiscrete = 0;
char bTimeCourseModel = 0;
float fDistributionBaseline = 0;

char bUsePriorProbability = 0;
double* pdPriorProbability = nullptr;
char bUseFf0Prior = 0;
float* pfFf0Prior = nullptr;

char bQuietContiRun = 0;
char bFinalContiEvaluation = 0;
char bMonteCarloRunning = 0;
uint8_t bExportMatrices = 0;
int nRegularizedUnknowns = 0;
char bFixedBufferColumn = 0;
double dFixedBufferConc = 0;
int iTimeWindowFirst = 0;
int iTimeWindowLast = 0;

float fConfidenceLevel = 0.95f;
float fFf0RegularizationWeight = 10.0f;
double dLnAlphaCap = 100.0;

TDC* hProgressDC = nullptr;
CProgressLine* pProgressLine = nullptr;
char bShowProgressArc = 0;

bool CurrentDistribution(int& nPoints, const float*& pfGrid, const float*& pfValues) {
    // Both arrays are needed as well as a positive count; the second solution in pDistribution[2]
    // is not looked at.
    if (nDistributionPoints < 1 || !pDistribution[0] || !pDistribution[1]) return false;
    nPoints = nDistributionPoints;
    pfGrid = pDistribution[0];
    pfValues = pDistribution[1];
    return true;
}
