// Storage of the solvent values, the model parameters read by the hydrodynamic relations and the module
// storage of the two mass inversions, with their initial values.
#include "numerics/hydro/physical_constants.h"
#include "numerics/hydro/solvent.h"

double dSFromMCoefficient = 0.0159;
double dSFromMExponent = 0.47;

double dVbarOfMOffset = 1.04248;
double dVbarOfMIncrement = 0.01909;
int nVbarOfMScale = 8;

double dRodMassPerLength = 0;
double dRodTargetS = 0;
float fWormChainTargetS = 0;

float fVbar20 = 0.73f;
float fTemperatureK = 293.15f;
float fRT = 8.31451e7f * 293.15f;

// The model values among them are written by the parameter store only (fitting/parameter_store.cpp);
// everything else reads them as const.
namespace {
float fVbarValue = 0.73f;
float fBufferDensityValue = 1.0f;
float fBufferViscosityValue = 1.0f;
float fHydrationValue = 0.3f;
float fVbarRhoValue = 0.73f;
float fFrictionalRatioValue = 1.2f;
float fPowerLawKsValue = 0.003f;
float fPowerLawKbValue = 0.667f;
float fWormChainCrossSectionValue = 23.0f;
float fWormChainPersistenceLengthValue = 36.0f;
float fWormChainMonomerMassValue = 9000.0f;
float fWormChainHydrationValue = 0.4f;
} // namespace
const float& fVbar = fVbarValue;
const float& fBufferDensity = fBufferDensityValue;
const float& fBufferViscosity = fBufferViscosityValue;
const float& fHydration = fHydrationValue;
const float& fVbarRho = fVbarRhoValue;
const float& fFrictionalRatio = fFrictionalRatioValue;
const float& fPowerLawKs = fPowerLawKsValue;
const float& fPowerLawKb = fPowerLawKbValue;
const float& fWormChainCrossSection = fWormChainCrossSectionValue;
const float& fWormChainPersistenceLength = fWormChainPersistenceLengthValue;
const float& fWormChainMonomerMass = fWormChainMonomerMassValue;
const float& fWormChainHydration = fWormChainHydrationValue;
