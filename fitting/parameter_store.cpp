#include "fitting/parameter_store.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdlib>

#include "data/scan_file.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/reaction_model.h"
#include "lamm/lamm_settings.h"
#include "numerics/hydro/solvent.h"
#include "platform/dialogs.h"

int nSpecies = kSpeciesCount;
float pfConcentration[kSpeciesCount + 1];
int pnFitConcentration[kSpeciesCount + 1];
float pfMorD[kSpeciesCount + 1];
int pnFitMorD[kSpeciesCount + 1];
float pfS[kSpeciesCount + 1];
int pnFitS[kSpeciesCount + 1];
float pfExtra[kSpeciesCount + 1];
int pnFitExtra[kSpeciesCount + 1];
uint8_t bSpeciesByMolarMass = 1;

int nFitVectorSize = kFitVectorSlots;
float pfFitVector[kFitVectorSlots + 1];
int pnFitVectorFlags[kFitVectorSlots + 1];

int bFitMeniscus = 0;
int bFitBottom = 0;
float fBaseline = 0;
int bFloatBaseline = 0;
uint8_t bFitBaseline = 0;
uint8_t bLinearConcentrations = 0;
uint8_t& bSolveAmplitudes = bLinearConcentrations;
uint8_t bFitTINoise = 0;
uint8_t bFitRINoise = 0;

float fLamellaWidth = 0.1f;
int bFitLamellaWidth = 0;
float fStartTime = 0;
uint8_t bFitStartTime = 0;
char bSedimentationTimeOffset = 0;
float pfSpareValue[4];
int pnFitSpare[4];
uint8_t bSyntheticBoundary = 0;
TNonidealParameter NonidealMultipleParameters[kNonidealParameterCount];
float pfNonidealExtinction[4] = {0, 1.f, 1.f, 1.f};
int bMeniscusFitWarned = 0;
uint8_t pbRadioPairSwitch[5] = {0, 1, 1, 1, 1};

namespace {
// Slots of the generic layout.
constexpr int kSlotMorD = 0;          // + species 1..4
constexpr int kSlotS = 4;             // + species
constexpr int kSlotConcentration = 8; // + species
constexpr int kSlotMeniscus = 13;
constexpr int kSlotBottom = 14;
constexpr int kSlotBaseline = 15;
constexpr int kSlotExtra = 15; // + species: 16-19
constexpr int kSlotSpare = 19; // + pair: 20-22
constexpr int kSlotLog10Ks = 20;
constexpr int kSlotLog10Kd = 21;
constexpr int kSlotLamellaWidth = 23;
constexpr int kSlotStartTime = 24;
constexpr int kSlotNonideal = 25; // first of the ten

// Continuous models: what the species slots mean.
constexpr int kSlotGridMin = 1;
constexpr int kSlotRegularization = 2;
constexpr int kSlotVbar = 3;
constexpr int kSlotHydration = 4;
constexpr int kSlotGridMax = 5;
constexpr int kSlotDensity = 7;
constexpr int kSlotResolution = 9;
constexpr int kSlotFrictionalRatio = 11;
constexpr int kSlotViscosityPoise = 12;

constexpr long double kWaterViscosity20Poise = 0.01002L; // slot 12 is in poise, fBufferViscosity relative

const char* const kSolventGradientText =
    "standard conditions cannot be changed - switch off solvent gradient";
const char* const kSolventGradientCaption = "Parameter Error";
const char* const kInvariantDText =
    "diffusion coefficient must be positive, current entry could cause crash\nhas been changed to 1e-10!";
const char* const kInvariantDCaption = "Warning";
constexpr float kInvariantDReplacement = 0.001f; // 1e-7 cm^2/s

// Overlay positions, concentrations and fractions among slots 25-34 (offsets from slot 25): not negative.
constexpr bool kNonidealNotNegative[kNonidealParameterCount] = {true, true, true,  false, false,
                                                                true, true, false, false, true};

float& Slot(int k) {
    return pfFitVector[k];
}
int& Flag(int k) {
    return pnFitVectorFlags[k];
}

bool IsMonomerOligomerModel() {
    return bModelMonomerDimer || bModelMonomerTrimer;
}
bool IsTwoOligomerModel() {
    return bModelMonomerTetramerOctamer || bModelMonomerDimerTetramer;
}
bool IsSelfAssociationModel() {
    return IsMonomerOligomerModel() || IsTwoOligomerModel();
}
bool IsNonidealSpeciesModel() {
    return bModelNonidealSingle || bModelNonidealMultiple;
}
bool IsHeteroAssociationModel() {
    return bModel267 || bEqModel523;
}
bool CarriesNonidealCoefficients() {
    return bModelFlag172 || bModelNonidealCofS;
}

// Oligomer of the monomer-dimer (n = 2) or monomer-trimer (n = 3) model: n M1 by molar mass; by D the
// oligomer's D from the ratio of the s values, D1 s_n / s1 / n.
float OligomerMorD(float monomer, float sMonomer, float sOligomer) {
    const float n = bModelMonomerDimer ? 2.f : 3.f;
    if (bSpeciesByMolarMass) return n * monomer;
    return monomer * sOligomer / sMonomer / n;
}

// The two oligomer masses of the 1-2-4 and 1-4-8 models.
void TwoOligomerMasses(float monomer, float& first, float& second) {
    const float k1 = bModelMonomerTetramerOctamer ? 4.f : 2.f;
    first = k1 * monomer;
    second = 2 * k1 * monomer;
}

// A + B <-> AB: the inputs from the store, the composition at loading into concentration 3 (slot 11), Mab =
// Ma + Mb into M/D 3 (slot 3), never floated.
void DeriveHeteroAssociation() {
    fTotalA = pfConcentration[1];
    bFitTotalA = pnFitConcentration[1];
    fTotalB = pfConcentration[2];
    bFitTotalB = pnFitConcentration[2];
    fHeteroMorDA = pfMorD[1];
    bFitHeteroMorDA = pnFitMorD[1];
    fHeteroMorDB = pfMorD[2];
    bFitHeteroMorDB = pnFitMorD[2];
    fHeteroSA = pfS[1];
    bFitHeteroSA = pnFitS[1];
    fHeteroSB = pfS[2];
    bFitHeteroSB = pnFitS[2];
    fHeteroSAB = pfS[3];
    bFitHeteroSAB = pnFitS[3];
    fHeteroLogKa = pfS[4];
    bFitHeteroLogKa = pnFitS[4];
    fExtinctionA = pfMorD[4];
    fExtinctionB = pfConcentration[4];
    HeteroAssociationEquilibrium();
    SetSlot(kSlotConcentration + 3, fComplexLoading);
    fHeteroMorDAB = fHeteroMorDA + fHeteroMorDB;
    bFitHeteroMorDAB = 0;
    SetSlot(kSlotMorD + 3, fHeteroMorDAB);
    SetSlotFlag(kSlotMorD + 3, 0);
}

// Monomer-dimer and monomer-trimer: the model values from slots 1, 3, 5, 6 and 11; the oligomer (slot 2)
// is derived and never floated.
void DeriveMonomerOligomer() {
    fMonomerD = Slot(1);
    bFitMonomerD = Flag(1);
    fLogKa = Slot(3);
    bFitLogKa = Flag(3);
    fMonomerS = Slot(5);
    bFitMonomerS = Flag(5);
    fOligomerS = Slot(6);
    bFitOligomerS = Flag(6);
    fLoadingConcentration = Slot(11);
    bFitLoadingConcentration = Flag(11);
    fOligomerD = Slot(2);
    SetSlotFlag(2, 0);
    fOligomerD = OligomerMorD(fMonomerD, fMonomerS, fOligomerS);
    SetSlot(2, fOligomerD);
}

// 1-2-4 and 1-4-8: the model values from slots 1, 3, 7, 5, 6, 8 and 11; the two oligomer masses (slots 2
// and 12) are derived and never floated.
void DeriveTwoOligomers() {
    fMultiD1 = Slot(1);
    bFitMultiD1 = Flag(1);
    fMultiLogK1 = Slot(3);
    bFitMultiLogK1 = Flag(3);
    fMultiLogK2 = Slot(7);
    bFitMultiLogK2 = Flag(7);
    fMultiS1 = Slot(5);
    bFitMultiS1 = Flag(5);
    fMultiS2 = Slot(6);
    bFitMultiS2 = Flag(6);
    fMultiS3 = Slot(8);
    bFitMultiS3 = Flag(8);
    fLoadingConcentration = Slot(11);
    bFitLoadingConcentration = Flag(11);
    SetSlotFlag(2, 0);
    SetSlotFlag(12, 0);
    TwoOligomerMasses(fMultiD1, fMultiD2, fMultiD3);
    SetSlot(2, fMultiD2);
    SetSlot(12, fMultiD3);
}

// Single and multiple nonideal species.
void DeriveNonidealSpecies() {
    fLoadingConcentration = Slot(9);
    bFitLoadingConcentration = Flag(9);
    fMonomerS = Slot(5);
    bFitMonomerS = Flag(5);
    fMonomerD = Slot(1);
    bFitMonomerD = Flag(1);
    fLog10Ks = Slot(10);
    bFitLog10Ks = Flag(10);
    fLog10Kd = Slot(11);
    bFitLog10Kd = Flag(11);
}

void DeriveScalingLaw() {
    bFitFrictionalRatio = 0;
    bFitPowerLawKs = Flag(11);
    fPowerLawKs = Slot(11);
    fPowerLawKb = Slot(18);
    SetSlotFlag(18, 0);
    if (bModelFofM) bNoDiffusionalDeconvolution = Flag(10) != 0;
}

// The discrete component of the c(s) variants with one discrete species, in the given slots.
void DeriveDiscreteComponentM(int nSlotM, int nSlotS) {
    fDiscreteComponentM = Slot(nSlotM);
    bFitDiscreteComponentMorD = Flag(nSlotM);
    fDiscreteComponentS = Slot(nSlotS);
    bFitDiscreteComponentS = Flag(nSlotS);
}

// Buffer density (slot 7) and viscosity (slot 12, poise). While the solvent gradient fixes the standard
// conditions, a changed value is refused and the slots show the values in force again.
void DeriveSolvent() {
    const long double viscosity =
        static_cast<long double>(Slot(kSlotViscosityPoise)) / kWaterViscosity20Poise;
    if (!InhomogeneousSolvent.bInhomogeneousSolvent) {
        fBufferDensity = Slot(kSlotDensity);
        fVbarRho = fVbar * fBufferDensity;
        fBufferViscosity = static_cast<float>(viscosity);
        return;
    }
    if (Slot(kSlotDensity) != fBufferDensity || std::fabs(fBufferViscosity - viscosity) > 1e-7L) {
        MessageBox(nullptr, kSolventGradientText, kSolventGradientCaption);
        SetSlot(kSlotDensity, fBufferDensity);
        SetSlot(kSlotViscosityPoise, static_cast<float>(fBufferViscosity * kWaterViscosity20Poise));
    }
    fVbarRho = fVbar * fBufferDensity; // fVbar may have changed with slot 3
}

// Slot 11 holds f/f0 (and its flag the fit of f/f0) in the continuous models that do not keep another value
// there: vbar (fixed f/f0, floating vbar), Ks (the scaling laws), the persistence length (worm-like chain), D
// (invariant D), the mass per length (linear rods) or the time interval (light-scattering time course).
// fFrictionalRatio and bFitFrictionalRatio are taken from it only then, so that each model keeps its own.
bool FrictionalRatioInSlot11() {
    return !(bModelFixedFf0FloatVbar || bModelScalingLaw || bModelFofM || bModelWormlikeChain || bModelInvariantD ||
             bModel521 || bModelDlsIRhTime);
}

// The settings of the continuous models.
void DeriveContinuousModel() {
    fGridResolution = std::floor(Slot(kSlotResolution));
    fRegularizationLevel = Slot(kSlotRegularization);
    fGridMin = Slot(kSlotGridMin);
    fGridMax = Slot(kSlotGridMax);
    if (bAreaFractionExtrapolation) {
        nBoundaryFractions = static_cast<int>(std::floor(Slot(11)));
        const int nMaxFractions = static_cast<int>(fGridResolution);
        if (nBoundaryFractions > nMaxFractions) {
            nBoundaryFractions = nMaxFractions;
            SetSlot(11, static_cast<float>(nMaxFractions));
        }
        nGsScans = static_cast<int>(std::floor(Slot(3)));
        return;
    }

    if (bModelFixedFf0FloatVbar) {
        bFitFrictionalRatio = 0;
        bFitVbar = Flag(11);
        fFrictionalRatio = Slot(3);
        fVbar = Slot(11);
    } else if (bModelScalingLaw || bModelFofM) {
        DeriveScalingLaw();
    } else if (bModelWormlikeChain) {
        bFitFrictionalRatio = 0;
        bFitPersistenceLength = Flag(11);
        fWormChainPersistenceLength = Slot(11);
        fVbar = Slot(kSlotVbar);
    } else {
        fVbar = Slot(kSlotVbar);
        if (FrictionalRatioInSlot11()) {
            bFitFrictionalRatio = Flag(kSlotFrictionalRatio);
            fFrictionalRatio = Slot(kSlotFrictionalRatio);
        } else {
            bFitFrictionalRatio = 0;
        }
    }

    DeriveSolvent();
    fHydration = Slot(kSlotHydration);
    bSGridFromFile = Flag(3) != 0;
    bLogGrid = Flag(4) != 0;

    if (bModelElectrophoresisCofV) {
        fElectrophoresisD = Slot(3);
        bFitElectrophoresisD = Flag(3);
    }
    if (bModelConformationalChange) {
        fConformationalMw = Slot(10);
        fConformationalSMin = Slot(6);
        fConformationalSMax = Slot(8);
    }
    if (bModelCofSff0 || bModelCofSff0Discrete) {
        fFf0Min = Slot(10);
        fFf0Max = Slot(6);
        fFf0Count = std::floor(Slot(8));
        nFf0Values = static_cast<int>(fFf0Count);
        nSizeShapePoints = static_cast<int>(fFf0Count * fGridResolution);
        if (bModelCofSff0Discrete) DeriveDiscreteComponentM(16, 17);
    }
    if (bModelBimodalFf0 || bModelBimodalFf0Discrete) {
        fBimodalFf0 = Slot(10);
        fBimodalSMin = Slot(6);
        fBimodalSMax = Slot(8);
        bFitBimodalFf0 = Flag(6);
        if (bModelBimodalFf0Discrete) DeriveDiscreteComponentM(16, 17);
    }
    if (bModelWormlikeChain) {
        fWormChainCrossSection = Slot(10);
        fWormChainMonomerMass = Slot(6);
        fWormChainHydration = Slot(8);
    }
    if (bModelScalingLaw || bModelFofM) DeriveScalingLaw();
    if (bModelCofSDiscrete) {
        fDiscreteComponentD = Slot(10);
        bFitDiscreteComponentMorD = Flag(10);
        fDiscreteComponentS = Slot(6);
        bFitDiscreteComponentS = Flag(6);
    }
    if (bModelCofSWithMsTable || (bModelHybridCsLsg && !bContinuousModelOption) || bModelCofSDiscrete2 ||
        bModelNonidealCofS || bModelLsgStarDiscrete)
        DeriveDiscreteComponentM(10, 6);
    if (bModelInvariantD) {
        fInvariantD = Slot(11);
        bFitInvariantD = Flag(11);
        if (fInvariantD == 0) {
            MessageBox(nullptr, kInvariantDText, kInvariantDCaption);
            fInvariantD = kInvariantDReplacement;
            SetSlot(11, kInvariantDReplacement);
        }
    }
    if (bModel521) fMassPerLength = Slot(11);
    if (bModelDlsIRhTime) fTimeCourseInterval = Slot(11);
}

// The derivations that packing and unpacking share, after the generic slots are in place.
void DeriveModelSettings() {
    if (IsHeteroAssociationModel()) DeriveHeteroAssociation();
    if (IsMonomerOligomerModel()) DeriveMonomerOligomer();
    if (IsTwoOligomerModel()) DeriveTwoOligomers();
    if (IsNonidealSpeciesModel()) DeriveNonidealSpecies();
    if (bModelContinuous) DeriveContinuousModel();
}

// The linear cell of the electrophoresis models ends one cell length behind the meniscus.
void PlaceElectrophoresisBottom() {
    if (!bElectrophoresisGeometry) return;
    fBottom = fMeniscus + fElectrophoresisCellLength;
    Slot(kSlotBottom) = fBottom;
}
} // namespace

namespace {
// The store's value and flag behind slot k (1..34), or null: the species arrays (1-12), meniscus, bottom and
// baseline (13-15), pfExtra (16-19), the spare pairs (20-22; slots 20 and 21 are log10 ks and kd where the
// model carries them), the lamella (23), the start time (24) and the pairs of the multiple nonideal species
// (25-34).
float* StoreValue(int k) {
    if (k >= 1 && k <= 4) return &pfMorD[k];
    if (k >= 5 && k <= 8) return &pfS[k - kSlotS];
    if (k >= 9 && k <= 12) return &pfConcentration[k - kSlotConcentration];
    if (k == kSlotMeniscus) return &fMeniscus;
    if (k == kSlotBottom) return &fBottom;
    if (k == kSlotBaseline) return &fBaseline;
    if (k >= 16 && k <= 19) return &pfExtra[k - kSlotExtra];
    if (k == kSlotLog10Ks && CarriesNonidealCoefficients()) return &fLog10Ks;
    if (k == kSlotLog10Kd && CarriesNonidealCoefficients()) return &fLog10Kd;
    if (k >= 20 && k <= 22) return &pfSpareValue[k - kSlotSpare];
    if (k == kSlotLamellaWidth) return &fLamellaWidth;
    if (k == kSlotStartTime) return &fStartTime;
    if (k >= kSlotNonideal && k <= kFitVectorSlots) return &NonidealMultipleParameters[k - kSlotNonideal].fValue;
    return nullptr;
}
void SetStoreFlag(int k, int bFit) {
    if (k >= 1 && k <= 4) pnFitMorD[k] = bFit;
    if (k >= 5 && k <= 8) pnFitS[k - kSlotS] = bFit;
    if (k >= 9 && k <= 12) pnFitConcentration[k - kSlotConcentration] = bFit;
    if (k == kSlotMeniscus) bFitMeniscus = bFit;
    if (k == kSlotBottom) bFitBottom = bFit;
    if (k == kSlotBaseline) bFloatBaseline = bFit;
    if (k >= 16 && k <= 19) pnFitExtra[k - kSlotExtra] = bFit;
    if (k == kSlotLog10Ks && CarriesNonidealCoefficients()) bFitLog10Ks = bFit;
    if (k == kSlotLog10Kd && CarriesNonidealCoefficients()) bFitLog10Kd = bFit;
    if (k >= 20 && k <= 22) pnFitSpare[k - kSlotSpare] = bFit;
    if (k == kSlotLamellaWidth) bFitLamellaWidth = bFit;
    if (k == kSlotStartTime) bFitStartTime = uint8_t(bFit);
    if (k >= kSlotNonideal && k <= kFitVectorSlots) NonidealMultipleParameters[k - kSlotNonideal].bFit = bFit;
}
} // namespace

void SetSlot(int k, float value) {
    if (k < 1 || k > kFitVectorSlots) return;
    Slot(k) = value;
    if (float* p = StoreValue(k)) *p = value;
}

void SetSlotFlag(int k, int bFit) {
    if (k < 1 || k > kFitVectorSlots) return;
    Flag(k) = bFit ? 1 : 0;
    SetStoreFlag(k, Flag(k));
}

int VbarSlot() {
    if (!bModelContinuous || bAreaFractionExtrapolation || bModelScalingLaw || bModelFofM) return 0;
    return bModelFixedFf0FloatVbar ? 11 : kSlotVbar;
}

void SetBufferSlots() {
    if (!bModelContinuous || bAreaFractionExtrapolation) return;
    SetSlot(kSlotDensity, fBufferDensity);
    SetSlot(kSlotViscosityPoise, static_cast<float>(fBufferViscosity * kWaterViscosity20Poise));
}

float SedimentationStartTime() {
    return bSedimentationTimeOffset ? fStartTime : 0.f;
}

namespace {
// The discrete species kept by KeepDiscreteSpecies, [1..4].
struct TKeptSpecies {
    bool bKept = false;
    uint8_t bByMolarMass = 0;
    int pnIncluded[kSpeciesCount + 1] = {};
    float pfMorD[kSpeciesCount + 1] = {};
    float pfS[kSpeciesCount + 1] = {};
    float pfConcentration[kSpeciesCount + 1] = {};
    int pnFitMorD[kSpeciesCount + 1] = {};
    int pnFitS[kSpeciesCount + 1] = {};
    int pnFitConcentration[kSpeciesCount + 1] = {};
} KeptSpecies;

// Species 1-4 as the vector holds them.
TKeptSpecies SpeciesOfTheVector() {
    TKeptSpecies k;
    k.bKept = true;
    k.bByMolarMass = bSpeciesByMolarMass;
    for (int j = 1; j <= kSpeciesCount; ++j) {
        k.pnIncluded[j] = pnSpeciesIncluded[j];
        k.pfMorD[j] = Slot(kSlotMorD + j);
        k.pnFitMorD[j] = Flag(kSlotMorD + j);
        k.pfS[j] = Slot(kSlotS + j);
        k.pnFitS[j] = Flag(kSlotS + j);
        k.pfConcentration[j] = Slot(kSlotConcentration + j);
        // Concentrations solved linearly count as floated (CheckParameterConsistency hands them back).
        k.pnFitConcentration[j] =
            Flag(kSlotConcentration + j) || (bLinearConcentrations && pnSpeciesIncluded[j]);
    }
    return k;
}
} // namespace

void AllocParameterStore() {
    nSpecies = kSpeciesCount;
    nFitVectorSize = kFitVectorSlots;
    for (int k = 0; k <= kFitVectorSlots; ++k) {
        pfFitVector[k] = 0;
        pnFitVectorFlags[k] = 0;
    }
    for (int j = 0; j <= kSpeciesCount; ++j) {
        pnSpeciesIncluded[j] = 0;
        pfConcentration[j] = pfMorD[j] = pfS[j] = pfExtra[j] = 0;
        pnFitConcentration[j] = pnFitMorD[j] = pnFitS[j] = pnFitExtra[j] = 0;
    }
    pnSpeciesIncluded[1] = 1;
    pfConcentration[1] = 0.5f;
    pnFitConcentration[1] = 1;
    pfMorD[1] = bSpeciesByMolarMass ? 50000.f : 5.f;
    pnFitMorD[1] = 1;
    pfS[1] = 4.f;
    pnFitS[1] = 1;
    fStartTime = 0;
    fBaseline = 0;
    bFloatBaseline = 0;
    pfSpareValue[3] = 0;
    pnFitSpare[3] = 0;
    bFitLamellaWidth = 0;
    PackParameterVector();
    KeptSpecies = SpeciesOfTheVector(); // the discrete species until the user leaves others
}

void PackParameterVector() {
    for (int i = 0; i < kNonidealParameterCount; ++i) {
        Flag(kSlotNonideal + i) = NonidealMultipleParameters[i].bFit != 0;
        Slot(kSlotNonideal + i) = NonidealMultipleParameters[i].fValue;
    }
    Slot(kSlotStartTime) = fStartTime;
    Flag(kSlotStartTime) = bFitStartTime != 0;

    if (bElectrophoresisGeometry) fBottom = fMeniscus + fElectrophoresisCellLength;
    for (int j = 1; j <= kSpeciesCount; ++j) {
        Slot(kSlotMorD + j) = pfMorD[j];
        Flag(kSlotMorD + j) = pnFitMorD[j];
        Slot(kSlotS + j) = pfS[j];
        Flag(kSlotS + j) = pnFitS[j];
        Slot(kSlotConcentration + j) = pfConcentration[j];
        Flag(kSlotConcentration + j) = pnFitConcentration[j];
        Slot(kSlotExtra + j) = pfExtra[j];
        Flag(kSlotExtra + j) = pnFitExtra[j];
    }
    Slot(kSlotMeniscus) = fMeniscus;
    Flag(kSlotMeniscus) = bFitMeniscus;
    Slot(kSlotBottom) = fBottom;
    Flag(kSlotBottom) = bFitBottom;
    Slot(kSlotBaseline) = fBaseline;
    Flag(kSlotBaseline) = bFloatBaseline;
    for (int p = 1; p <= 3; ++p) {
        Slot(kSlotSpare + p) = pfSpareValue[p];
        Flag(kSlotSpare + p) = pnFitSpare[p];
    }
    if (bModelZoneCentrifugation) {
        Slot(kSlotLamellaWidth) = fLamellaWidth;
        Flag(kSlotLamellaWidth) = bFitLamellaWidth;
    }
    if (CarriesNonidealCoefficients()) {
        Slot(kSlotLog10Ks) = fLog10Ks;
        Flag(kSlotLog10Ks) = bFitLog10Ks;
        Slot(kSlotLog10Kd) = fLog10Kd;
        Flag(kSlotLog10Kd) = bFitLog10Kd;
    }
    DeriveModelSettings();
}

void UnpackParameterVector() {
    for (int i = 0; i < kNonidealParameterCount; ++i) {
        const float value = Slot(kSlotNonideal + i);
        NonidealMultipleParameters[i].fValue = (kNonidealNotNegative[i] && value < 0) ? 0.f : value;
    }
    fStartTime = Slot(kSlotStartTime);

    for (int j = 1; j <= kSpeciesCount; ++j) {
        pfMorD[j] = Slot(kSlotMorD + j);
        pnFitMorD[j] = Flag(kSlotMorD + j);
        pfS[j] = Slot(kSlotS + j);
        pnFitS[j] = Flag(kSlotS + j);
        pfConcentration[j] = Slot(kSlotConcentration + j);
        pnFitConcentration[j] = Flag(kSlotConcentration + j);
        pfExtra[j] = Slot(kSlotExtra + j);
        pnFitExtra[j] = Flag(kSlotExtra + j);
    }
    fMeniscus = Slot(kSlotMeniscus);
    bFitMeniscus = Flag(kSlotMeniscus);
    fBottom = Slot(kSlotBottom);
    bFitBottom = Flag(kSlotBottom);
    fBaseline = Slot(kSlotBaseline);
    bFloatBaseline = Flag(kSlotBaseline);
    for (int p = 1; p <= 3; ++p) {
        pfSpareValue[p] = Slot(kSlotSpare + p);
        pnFitSpare[p] = Flag(kSlotSpare + p);
    }
    PlaceElectrophoresisBottom();
    if (bModelZoneCentrifugation) {
        fLamellaWidth = Slot(kSlotLamellaWidth);
        bFitLamellaWidth = Flag(kSlotLamellaWidth);
    }
    if (CarriesNonidealCoefficients()) {
        fLog10Ks = Slot(kSlotLog10Ks);
        bFitLog10Ks = Flag(kSlotLog10Ks);
        fLog10Kd = Slot(kSlotLog10Kd);
        bFitLog10Kd = Flag(kSlotLog10Kd);
    }
    DeriveModelSettings();
}


void KeepDiscreteSpecies() {
    if (bModelDiscreteSpecies && !bDlsStokesRadii && !bDlsCumulants) KeptSpecies = SpeciesOfTheVector();
}

bool RestoreDiscreteSpecies() {
    const TKeptSpecies& k = KeptSpecies;
    if (!k.bKept) return false;
    for (int j = 1; j <= kSpeciesCount; ++j) {
        pnSpeciesIncluded[j] = k.pnIncluded[j];
        pfMorD[j] = k.pfMorD[j];
        // Fit M and s switched meanwhile: M = |s| 1e-6 RT / ((1 - vbar rho) D), D in 1e-7 cm^2/s, and back.
        if (k.bByMolarMass != bSpeciesByMolarMass)
            pfMorD[j] = pfMorD[j] > 0.f ? std::fabs(k.pfS[j]) * 1e-6f * fRT / ((1.f - fVbarRho) * pfMorD[j]) : 0.f;
        pnFitMorD[j] = k.pnFitMorD[j];
        pfS[j] = k.pfS[j];
        pnFitS[j] = k.pnFitS[j];
        pfConcentration[j] = k.pfConcentration[j];
        pnFitConcentration[j] = k.pnFitConcentration[j];
    }
    CheckParameterConsistency();
    PackParameterVector();
    return true;
}

void ResetParameterVectorFlags() {
    PackParameterVector();
    for (int k = 1; k <= nFitVectorSize; ++k)
        Flag(k) = 0;
    UnpackParameterVector();
}

void CheckParameterConsistency() {
    // Equilibrium exponentials: an s of 0 would remove the species' exponential.
    if (bEqExponentialModel && pfS[1] == 0) pfS[1] = 1.f;
    if (bEqModel523)
        for (int j = 1; j <= 3; ++j)
            if (pfS[j] == 0) pfS[j] = 1.f;

    // A floated baseline is solved linearly unless the first scan is the initial profile.
    if (bFloatBaseline) {
        if (!bExperimentalInitialDistribution) {
            bFloatBaseline = 0;
            bFitBaseline = 1;
        } else {
            bFitBaseline = 0;
        }
    } else {
        bFitBaseline = 0;
    }
    if (bFitTINoise) {
        bFloatBaseline = 0;
        pnFitSpare[3] = 0;
        bFitBaseline = 1;
    }
    if (bFitRINoise) bFitBaseline = 1;

    if (bExperimentalInitialDistribution) {
        pfConcentration[1] = 1.f;
        pnFitConcentration[1] = 0;
        pbRadioPairSwitch[4] = 1;
        bFitTINoise = 0;
    }

    if (bModelDiscreteSpecies) {
        if (!bDlsCumulants)
            for (int j = 1; j <= 3; ++j)
                if (!pnSpeciesIncluded[j]) pnFitConcentration[j] = pnFitMorD[j] = pnFitS[j] = 0;
        // The buffer-mismatch model keeps species 4 for the buffer component.
        const int nLast = bBufferMismatch ? 3 : kSpeciesCount;
        bool bAnyFloated = false, bAllIncludedFloated = true;
        int nIncluded = 0;
        for (int j = 1; j <= nLast; ++j) {
            if (pnFitConcentration[j]) bAnyFloated = true;
            if (pnSpeciesIncluded[j]) {
                ++nIncluded;
                if (!pnFitConcentration[j]) bAllIncludedFloated = false;
            }
        }
        if (bExperimentalInitialDistribution) {
            bLinearConcentrations = 0;
        } else if (bBufferMismatch) {
            pnFitMorD[4] = pnFitS[4] = 0;
            bLinearConcentrations = bAnyFloated && bAllIncludedFloated;
            pnFitConcentration[4] = bFitBufferSignal ? 1 : 0;
            if (bModelFlag172) bLinearConcentrations = 0;
        } else {
            bLinearConcentrations = bAnyFloated && bAllIncludedFloated;
            if (bModelFlag172) bLinearConcentrations = 0;
            if (bDlsData && nIncluded >= 2 && !FirstMeasurementIsFieldAcf()) bLinearConcentrations = 0;
        }
        if (bLinearConcentrations)
            for (int j = 1; j <= nLast; ++j)
                if (pnSpeciesIncluded[j]) pnFitConcentration[j] = 0;
    }

    if (IsNonidealSpeciesModel() || IsSelfAssociationModel() || bModel267 || bModelContinuous)
        bLinearConcentrations = 0;

    if (IsSelfAssociationModel()) {
        if (bExperimentalInitialDistribution) {
            pfConcentration[3] = 1.f;
            pnFitConcentration[3] = 0;
            fLoadingConcentration = 1.f;
        }
        if (IsMonomerOligomerModel()) {
            pfMorD[2] = OligomerMorD(pfMorD[1], pfS[1], pfS[2]);
        } else {
            TwoOligomerMasses(pfMorD[1], pfMorD[2], pfConcentration[4]);
        }
    }
}

TParameterValues SaveParameterValues() {
    TParameterValues v{};
    std::copy(std::begin(pfConcentration), std::end(pfConcentration), v.afConcentration);
    std::copy(std::begin(pfMorD), std::end(pfMorD), v.afMorD);
    std::copy(std::begin(pfS), std::end(pfS), v.afS);
    std::copy(std::begin(pfExtra), std::end(pfExtra), v.afExtra);
    std::copy(std::begin(pfFitVector), std::end(pfFitVector), v.afVector);
    v.fMeniscus = fMeniscus;
    v.fBottom = fBottom;
    v.fBaseline = fBaseline;
    v.fLamellaWidth = fLamellaWidth;
    v.fStartTime = fStartTime;
    std::copy(std::begin(pfSpareValue), std::end(pfSpareValue), v.afSpare);
    for (int k = 0; k < kNonidealParameterCount; ++k)
        v.afNonidealValue[k] = NonidealMultipleParameters[k].fValue;
    return v;
}

void RestoreParameterValues(const TParameterValues& v) {
    std::copy(std::begin(v.afConcentration), std::end(v.afConcentration), pfConcentration);
    std::copy(std::begin(v.afMorD), std::end(v.afMorD), pfMorD);
    std::copy(std::begin(v.afS), std::end(v.afS), pfS);
    std::copy(std::begin(v.afExtra), std::end(v.afExtra), pfExtra);
    std::copy(std::begin(v.afVector), std::end(v.afVector), pfFitVector);
    fMeniscus = v.fMeniscus;
    fBottom = v.fBottom;
    fBaseline = v.fBaseline;
    fLamellaWidth = v.fLamellaWidth;
    fStartTime = v.fStartTime;
    std::copy(std::begin(v.afSpare), std::end(v.afSpare), pfSpareValue);
    for (int k = 0; k < kNonidealParameterCount; ++k)
        NonidealMultipleParameters[k].fValue = v.afNonidealValue[k];
}
