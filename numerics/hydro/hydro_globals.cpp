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

float fVbar = 0.73f;
float fVbar20 = 0.73f;
float fBufferDensity = 1.0f;
float fBufferViscosity = 1.0f;
float fHydration = 0.3f;
float fTemperatureK = 293.15f;
float fVbarRho = 0.73f;
float fRT = 8.31451e7f * 293.15f;

float fFrictionalRatio = 1.2f;
float fPowerLawKs = 0.003f;
float fPowerLawKb = 0.667f;
float fWormChainCrossSection = 23.0f;
float fWormChainPersistenceLength = 36.0f;
float fWormChainMonomerMass = 9000.0f;
float fWormChainHydration = 0.4f;
