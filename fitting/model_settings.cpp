/*
 * Keeps each model setting in a file-local variable and publishes it through a const reference, so
 * that a plain assignment in another file does not compile. An object at the end of the variables
 * calls ResetModelSettings during start-up, and that call gives the settings their real start
 * values. The file also keeps the function pointer that answers whether the first measurement
 * holds field autocorrelation data; a caller can exchange it, and a reset leaves it alone.
 */
#include "fitting/model_settings.h"
#include "fitting/buffer_mismatch_model.h"
#include "fitting/inhomogeneous_solvent.h"

// Written by the parameter store only (fitting/parameter_store.cpp) and by ResetModelSettings; everything else
// reads them as const.
namespace {
// These have no initialisers: static storage starts at zero, and ResetModelSettings then assigns
// the start values. A variable added here needs a line there as well, or it starts at zero and a
// reset does not restore it.
float fMonomerDValue;
float fOligomerDValue;
float fLogKaValue;
float fMonomerSValue;
float fOligomerSValue;
float fLoadingConcentrationValue;
int bFitMonomerDValue;
int bFitLogKaValue;
int bFitMonomerSValue;
int bFitOligomerSValue;
int bFitLoadingConcentrationValue;
float fMultiD1Value;
float fMultiD2Value;
float fMultiD3Value;
float fMultiLogK1Value;
float fMultiLogK2Value;
float fMultiS1Value;
float fMultiS2Value;
float fMultiS3Value;
int bFitMultiD1Value;
int bFitMultiLogK1Value;
int bFitMultiLogK2Value;
int bFitMultiS1Value;
int bFitMultiS2Value;
int bFitMultiS3Value;
float fLog10KsValue;
float fLog10KdValue;
int bFitLog10KsValue;
int bFitLog10KdValue;
float fGridMinValue;
float fGridMaxValue;
float fGridResolutionValue;
float fRegularizationLevelValue;
uint8_t bLogGridValue;
uint8_t bSGridFromFileValue;
int bFitFrictionalRatioValue;
int bFitVbarValue;
int bFitPowerLawKsValue;
uint8_t bNoDiffusionalDeconvolutionValue;
int bFitPersistenceLengthValue;
float fElectrophoresisDValue;
int bFitElectrophoresisDValue;
float fConformationalMwValue;
float fConformationalSMinValue;
float fConformationalSMaxValue;
float fFf0MinValue;
float fFf0MaxValue;
float fFf0CountValue;
int nFf0ValuesValue;
int nSizeShapePointsValue;
float fBimodalFf0Value;
int bFitBimodalFf0Value;
float fBimodalSMinValue;
float fBimodalSMaxValue;
float fDiscreteComponentDValue;
float fDiscreteComponentMValue;
float fDiscreteComponentSValue;
int bFitDiscreteComponentMorDValue;
int bFitDiscreteComponentSValue;
float fInvariantDValue;
int bFitInvariantDValue;
float fMassPerLengthValue;
float fTimeCourseIntervalValue;
int nBoundaryFractionsValue;
int nGsScansValue;
} // namespace
// The address of such a reference is the address of the variable behind it. The parameter store
// relies on this: it recognises a setting by comparing addresses, so a setting has to be passed on
// by reference and not as a copy.
const float& fMonomerD = fMonomerDValue;
const float& fOligomerD = fOligomerDValue;
const float& fLogKa = fLogKaValue;
const float& fMonomerS = fMonomerSValue;
const float& fOligomerS = fOligomerSValue;
const float& fLoadingConcentration = fLoadingConcentrationValue;
const int& bFitMonomerD = bFitMonomerDValue;
const int& bFitLogKa = bFitLogKaValue;
const int& bFitMonomerS = bFitMonomerSValue;
const int& bFitOligomerS = bFitOligomerSValue;
const int& bFitLoadingConcentration = bFitLoadingConcentrationValue;
const float& fMultiD1 = fMultiD1Value;
const float& fMultiD2 = fMultiD2Value;
const float& fMultiD3 = fMultiD3Value;
const float& fMultiLogK1 = fMultiLogK1Value;
const float& fMultiLogK2 = fMultiLogK2Value;
const float& fMultiS1 = fMultiS1Value;
const float& fMultiS2 = fMultiS2Value;
const float& fMultiS3 = fMultiS3Value;
const int& bFitMultiD1 = bFitMultiD1Value;
const int& bFitMultiLogK1 = bFitMultiLogK1Value;
const int& bFitMultiLogK2 = bFitMultiLogK2Value;
const int& bFitMultiS1 = bFitMultiS1Value;
const int& bFitMultiS2 = bFitMultiS2Value;
const int& bFitMultiS3 = bFitMultiS3Value;
const float& fLog10Ks = fLog10KsValue;
const float& fLog10Kd = fLog10KdValue;
const int& bFitLog10Ks = bFitLog10KsValue;
const int& bFitLog10Kd = bFitLog10KdValue;
const float& fGridMin = fGridMinValue;
const float& fGridMax = fGridMaxValue;
const float& fGridResolution = fGridResolutionValue;
const float& fRegularizationLevel = fRegularizationLevelValue;
const uint8_t& bLogGrid = bLogGridValue;
const uint8_t& bSGridFromFile = bSGridFromFileValue;
const int& bFitFrictionalRatio = bFitFrictionalRatioValue;
const int& bFitVbar = bFitVbarValue;
const int& bFitPowerLawKs = bFitPowerLawKsValue;
const uint8_t& bNoDiffusionalDeconvolution = bNoDiffusionalDeconvolutionValue;
const int& bFitPersistenceLength = bFitPersistenceLengthValue;
const float& fElectrophoresisD = fElectrophoresisDValue;
const int& bFitElectrophoresisD = bFitElectrophoresisDValue;
const float& fConformationalMw = fConformationalMwValue;
const float& fConformationalSMin = fConformationalSMinValue;
const float& fConformationalSMax = fConformationalSMaxValue;
const float& fFf0Min = fFf0MinValue;
const float& fFf0Max = fFf0MaxValue;
const float& fFf0Count = fFf0CountValue;
const int& nFf0Values = nFf0ValuesValue;
const int& nSizeShapePoints = nSizeShapePointsValue;
const float& fBimodalFf0 = fBimodalFf0Value;
const int& bFitBimodalFf0 = bFitBimodalFf0Value;
const float& fBimodalSMin = fBimodalSMinValue;
const float& fBimodalSMax = fBimodalSMaxValue;
const float& fDiscreteComponentD = fDiscreteComponentDValue;
const float& fDiscreteComponentM = fDiscreteComponentMValue;
const float& fDiscreteComponentS = fDiscreteComponentSValue;
const int& bFitDiscreteComponentMorD = bFitDiscreteComponentMorDValue;
const int& bFitDiscreteComponentS = bFitDiscreteComponentSValue;
const float& fInvariantD = fInvariantDValue;
const int& bFitInvariantD = bFitInvariantDValue;
const float& fMassPerLength = fMassPerLengthValue;
const float& fTimeCourseInterval = fTimeCourseIntervalValue;
const int& nBoundaryFractions = nBoundaryFractionsValue;
const int& nGsScans = nGsScansValue;


// Unlike the settings above, these can be written from any file. ResetModelSettings sets the two
// buffer switches and the cell length but leaves the two records as they are.
TSelfAssociationSpecies SelfAssociationSpecies;
TBufferMismatchRecord BufferMismatchModel;
uint8_t bBufferMismatch;
int bFitBufferSignal;
float fElectrophoresisCellLength;

namespace {
// The answer while no query is installed. With it as the default, pfnFieldAcfQuery is never null
// and can be called without a test.
bool AlwaysFieldAcf() {
    return true;
}
FieldAutocorrelationQuery pfnFieldAcfQuery = &AlwaysFieldAcf;

// The values are set here once, so that the start and ResetModelSettings cannot differ.
struct InitialModelSettings {
    InitialModelSettings() { ResetModelSettings(); }
} initialModelSettings;
} // namespace

// Null puts the default query back. The return value is the query that was in force until now, so
// a caller can install its own for a while and pass the old one back afterwards.
FieldAutocorrelationQuery SetFirstMeasurementFieldAcfQuery(FieldAutocorrelationQuery query) {
    FieldAutocorrelationQuery old = pfnFieldAcfQuery;
    pfnFieldAcfQuery = query ? query : &AlwaysFieldAcf;
    return old;
}

// CheckParameterConsistency asks this for light-scattering data with two or more species; a no
// keeps their amplitudes out of the linear solution.
bool FirstMeasurementIsFieldAcf() {
    return pfnFieldAcfQuery();
}

// Writes the variables and not the slots of the parameter vector. A setting that the current model
// keeps in a slot is therefore taken from that slot again at the next packing or unpacking.
void ResetModelSettings() {
    fMonomerDValue = fOligomerDValue = fLogKaValue = fMonomerSValue = fOligomerSValue = 0;
    fLoadingConcentrationValue = 0.5f;
    bFitMonomerDValue = bFitLogKaValue = bFitMonomerSValue = bFitOligomerSValue = 0;
    bFitLoadingConcentrationValue = 1;
    fMultiD1Value = 34237.f;
    // The factors 4 and 8 are those of the 1-4-8 model; for 1-2-4 the parameter store derives the
    // masses anew with 2 and 4.
    fMultiD2Value = 4 * fMultiD1Value;
    fMultiD3Value = 8 * fMultiD1Value;
    fMultiLogK1Value = 3.155f;
    fMultiLogK2Value = 7.4048f;
    fMultiS1Value = 2.2f;
    fMultiS2Value = 6.03f;
    fMultiS3Value = 9.06f;
    bFitMultiD1Value = bFitMultiLogK1Value = bFitMultiLogK2Value = bFitMultiS1Value = bFitMultiS2Value = bFitMultiS3Value = 0;
    // As log10 values these stand for coefficients of 1e-8, which is next to no nonideality.
    fLog10KsValue = fLog10KdValue = -8.f;
    bFitLog10KsValue = bFitLog10KdValue = 0;

    fGridMinValue = 0;
    fGridMaxValue = 15.f;
    fGridResolutionValue = 100.f;
    fRegularizationLevelValue = 0.95f;
    bLogGridValue = bSGridFromFileValue = 0;
    bFitFrictionalRatioValue = bFitVbarValue = bFitPowerLawKsValue = 0;
    bNoDiffusionalDeconvolutionValue = 0;
    bFitPersistenceLengthValue = 0;
    fElectrophoresisDValue = 5.f;
    bFitElectrophoresisDValue = 0;
    fConformationalMwValue = fConformationalSMinValue = fConformationalSMaxValue = 0;
    fFf0MinValue = 1.f;
    fFf0MaxValue = 2.f;
    fFf0CountValue = 10.f;
    nFf0ValuesValue = 10;
    // Needs both factors set above: 10 f/f0 values times 100 grid points give 1000 points.
    nSizeShapePointsValue = static_cast<int>(fFf0CountValue * fGridResolutionValue);
    fBimodalFf0Value = fBimodalSMinValue = fBimodalSMaxValue = 0;
    bFitBimodalFf0Value = 0;
    fDiscreteComponentDValue = 1.0f;
    fDiscreteComponentMValue = 350.f;
    fDiscreteComponentSValue = 0.34f;
    bFitDiscreteComponentMorDValue = bFitDiscreteComponentSValue = 0;
    fInvariantDValue = 5.f;
    bFitInvariantDValue = 0;
    fMassPerLengthValue = 10000.f;
    fTimeCourseIntervalValue = 1.f;

    nBoundaryFractionsValue = 20;
    nGsScansValue = 3;
    // While this switch is on, the parameter store refuses a changed density or viscosity slot, so
    // clearing it also releases those two.
    InhomogeneousSolvent.bInhomogeneousSolvent = 0;
    bBufferMismatch = 0;
    bFitBufferSignal = 0;
    fElectrophoresisCellLength = 0.4f;
}
