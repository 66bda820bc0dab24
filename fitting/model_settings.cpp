#include "fitting/model_settings.h"
#include "fitting/buffer_mismatch_model.h"
#include "fitting/inhomogeneous_solvent.h"

float fMonomerD, fOligomerD, fLogKa, fMonomerS, fOligomerS, fLoadingConcentration;
int bFitMonomerD, bFitLogKa, bFitMonomerS, bFitOligomerS, bFitLoadingConcentration;
float fMultiD1, fMultiD2, fMultiD3, fMultiLogK1, fMultiLogK2, fMultiS1, fMultiS2, fMultiS3;
int bFitMultiD1, bFitMultiLogK1, bFitMultiLogK2, bFitMultiS1, bFitMultiS2, bFitMultiS3;
float fLog10Ks, fLog10Kd;
int bFitLog10Ks, bFitLog10Kd;

float fGridMin, fGridMax, fGridResolution, fRegularizationLevel;
uint8_t bLogGrid, bSGridFromFile;
int bFitFrictionalRatio, bFitVbar, bFitPowerLawKs;
uint8_t bNoDiffusionalDeconvolution;
int bFitPersistenceLength;
float fElectrophoresisD;
int bFitElectrophoresisD;
float fConformationalMw, fConformationalSMin, fConformationalSMax;
float fFf0Min, fFf0Max, fFf0Count;
int nFf0Values, nSizeShapePoints;
float fBimodalFf0;
int bFitBimodalFf0;
float fBimodalSMin, fBimodalSMax;
float fDiscreteComponentD, fDiscreteComponentM, fDiscreteComponentS;
int bFitDiscreteComponentMorD, bFitDiscreteComponentS;
float fInvariantD;
int bFitInvariantD;
float fMassPerLength, fTimeCourseInterval;

int nBoundaryFractions, nGsScans;
TBufferMismatchRecord BufferMismatchModel;
uint8_t bBufferMismatch;
int bFitBufferSignal;
float fElectrophoresisCellLength;

namespace {
bool AlwaysFieldAcf() {
    return true;
}
FieldAutocorrelationQuery pfnFieldAcfQuery = &AlwaysFieldAcf;

// The values are set here once, so that the start and ResetModelSettings cannot differ.
struct InitialModelSettings {
    InitialModelSettings() { ResetModelSettings(); }
} initialModelSettings;
} // namespace

FieldAutocorrelationQuery SetFirstMeasurementFieldAcfQuery(FieldAutocorrelationQuery query) {
    FieldAutocorrelationQuery old = pfnFieldAcfQuery;
    pfnFieldAcfQuery = query ? query : &AlwaysFieldAcf;
    return old;
}

bool FirstMeasurementIsFieldAcf() {
    return pfnFieldAcfQuery();
}

void ResetModelSettings() {
    fMonomerD = fOligomerD = fLogKa = fMonomerS = fOligomerS = 0;
    fLoadingConcentration = 0.5f;
    bFitMonomerD = bFitLogKa = bFitMonomerS = bFitOligomerS = 0;
    bFitLoadingConcentration = 1;
    fMultiD1 = 34237.f;
    fMultiD2 = 4 * fMultiD1;
    fMultiD3 = 8 * fMultiD1;
    fMultiLogK1 = 3.155f;
    fMultiLogK2 = 7.4048f;
    fMultiS1 = 2.2f;
    fMultiS2 = 6.03f;
    fMultiS3 = 9.06f;
    bFitMultiD1 = bFitMultiLogK1 = bFitMultiLogK2 = bFitMultiS1 = bFitMultiS2 = bFitMultiS3 = 0;
    fLog10Ks = fLog10Kd = -8.f;
    bFitLog10Ks = bFitLog10Kd = 0;

    fGridMin = 0;
    fGridMax = 15.f;
    fGridResolution = 100.f;
    fRegularizationLevel = 0.95f;
    bLogGrid = bSGridFromFile = 0;
    bFitFrictionalRatio = bFitVbar = bFitPowerLawKs = 0;
    bNoDiffusionalDeconvolution = 0;
    bFitPersistenceLength = 0;
    fElectrophoresisD = 5.f;
    bFitElectrophoresisD = 0;
    fConformationalMw = fConformationalSMin = fConformationalSMax = 0;
    fFf0Min = 1.f;
    fFf0Max = 2.f;
    fFf0Count = 10.f;
    nFf0Values = 10;
    nSizeShapePoints = static_cast<int>(fFf0Count * fGridResolution);
    fBimodalFf0 = fBimodalSMin = fBimodalSMax = 0;
    bFitBimodalFf0 = 0;
    fDiscreteComponentD = 1.0f;
    fDiscreteComponentM = 350.f;
    fDiscreteComponentS = 0.34f;
    bFitDiscreteComponentMorD = bFitDiscreteComponentS = 0;
    fInvariantD = 5.f;
    bFitInvariantD = 0;
    fMassPerLength = 10000.f;
    fTimeCourseInterval = 1.f;

    nBoundaryFractions = 20;
    nGsScans = 3;
    InhomogeneousSolvent.bInhomogeneousSolvent = 0;
    bBufferMismatch = 0;
    bFitBufferSignal = 0;
    fElectrophoresisCellLength = 0.4f;
}
