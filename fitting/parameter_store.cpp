/*
 * Keeps the fit parameters in two forms: named variables and arrays that the program reads, and a
 * vector of numbered slots with a fit flag beside each. PackParameterVector fills the slots from
 * the variables, UnpackParameterVector goes the other way, and both end in DeriveModelSettings,
 * which reads the slots in the meaning the model flags give them. A single value is written with
 * SetModelValue, which finds its place by address, or with SetSlot and SetSlotFlag, which keep
 * slot and variable equal. The model flags have to be set first, and HomeOf must change together
 * with the derivations it mirrors.
 */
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
#include "numerics/error_box.h"
#include "platform/dialogs.h"

int nSpecies = kSpeciesCount;
uint8_t bSpeciesByMolarMass = 1;
int nFitVectorSize = kFitVectorSlots;
uint8_t bFitBaseline = 0;
uint8_t bLinearConcentrations = 0;
// A second name for the same byte, not a second switch: a write through either name shows in both.
uint8_t& bSolveAmplitudes = bLinearConcentrations;
uint8_t bFitTINoise = 0;
uint8_t bFitRINoise = 0;
char bSedimentationTimeOffset = 0;
uint8_t bSyntheticBoundary = 0;
float pfNonidealExtinction[4] = {0, 1.f, 1.f, 1.f};
int bMeniscusFitWarned = 0;

// The values the vector holds. The program reads them through the const references of the header; this file
// is their one writer (Writable below), so that a write anywhere else does not compile.
namespace {
// The species arrays are 1-based. Element 0 belongs to no slot and is there so that species j can
// be used as the index directly.
float afConcentration[kSpeciesCount + 1];
int anFitConcentration[kSpeciesCount + 1];
float afMorD[kSpeciesCount + 1];
int anFitMorD[kSpeciesCount + 1];
float afS[kSpeciesCount + 1];
int anFitS[kSpeciesCount + 1];
float afExtra[kSpeciesCount + 1];
int anFitExtra[kSpeciesCount + 1];
// Element k is slot k, so element 0 is unused here too.
float afFitVector[kFitVectorSlots + 1];
int anFitVectorFlags[kFitVectorSlots + 1];
int bFitMeniscusValue = 0;
int bFitBottomValue = 0;
float fBaselineValue = 0;
int bFloatBaselineValue = 0;
float fLamellaWidthValue = 0.1f;
int bFitLamellaWidthValue = 0;
float fStartTimeValue = 0;
uint8_t bFitStartTimeValue = 0;
// Pairs 1 to 3 in slots 20 to 22; element 0 is unused.
float afSpareValue[4];
int anFitSpare[4];
// This array is 0-based, unlike the ones above: entry i belongs to slot 25 + i, so entry 0 is slot
// 25 and entry 9 is slot 34.
TNonidealParameter aNonidealMultipleParameters[kNonidealParameterCount];
} // namespace
// References to whole arrays keep the length in the type. AddElements and the std::begin and
// std::end calls further down need that length; a pointer would lose it.
const float (&pfConcentration)[kSpeciesCount + 1] = afConcentration;
const int (&pnFitConcentration)[kSpeciesCount + 1] = anFitConcentration;
const float (&pfMorD)[kSpeciesCount + 1] = afMorD;
const int (&pnFitMorD)[kSpeciesCount + 1] = anFitMorD;
const float (&pfS)[kSpeciesCount + 1] = afS;
const int (&pnFitS)[kSpeciesCount + 1] = anFitS;
const float (&pfExtra)[kSpeciesCount + 1] = afExtra;
const int (&pnFitExtra)[kSpeciesCount + 1] = anFitExtra;
const float (&pfFitVector)[kFitVectorSlots + 1] = afFitVector;
const int (&pnFitVectorFlags)[kFitVectorSlots + 1] = anFitVectorFlags;
const int& bFitMeniscus = bFitMeniscusValue;
const int& bFitBottom = bFitBottomValue;
const float& fBaseline = fBaselineValue;
const int& bFloatBaseline = bFloatBaselineValue;
const float& fLamellaWidth = fLamellaWidthValue;
const int& bFitLamellaWidth = bFitLamellaWidthValue;
const float& fStartTime = fStartTimeValue;
const uint8_t& bFitStartTime = bFitStartTimeValue;
const float (&pfSpareValue)[4] = afSpareValue;
const int (&pnFitSpare)[4] = anFitSpare;
const TNonidealParameter (&NonidealMultipleParameters)[kNonidealParameterCount] = aNonidealMultipleParameters;

namespace {
// The object behind one of the const references of the model values (here and in data/cell_limits.h,
// numerics/hydro/solvent.h, fitting/model_settings.h, fitting/reaction_model.h): none of them is a const
// object, so the store may write it.
template <class T>
T& Writable(const T& value) {
    // Returns the object itself and not a copy. For an array reference T is the array type, so
    // Writable(pfS)[1] is element 1 of afS. Casting const away and writing is defined only as long
    // as the variable behind the reference is not declared const, which a newly added model value
    // has to respect.
    return const_cast<T&>(value);
}
} // namespace
uint8_t pbRadioPairSwitch[5] = {0, 1, 1, 1, 1};

namespace {
// The text, the address and the type letter all come from the one name, so an entry cannot pair a
// name with another variable's address or type.
#define TOLVEX_MODEL_VALUE(name) TModelValueName{#name, &name, TypeCode(name)}
// The overload is chosen by the declared type of the variable. A type without its own overload can
// slip through by conversion: a char would be promoted to int and listed as i although it is one
// byte wide, so a new type needs an overload of its own.
constexpr char TypeCode(const float&) {
    return 'f';
}
constexpr char TypeCode(const int&) {
    return 'i';
}
constexpr char TypeCode(const uint8_t&) {
    return 'b';
}
// Elements 1..N-1 of a 1-based array.
template <class T, std::size_t N>
void AddElements(std::vector<TModelValueName>& names, const char* pszArray, const T (&a)[N]) {
    // An element has no name of its own. It is listed under the name of its array and its index,
    // so pfSpareValue, with four elements, adds three entries with the indices 1 to 3.
    for (std::size_t i = 1; i < N; ++i)
        names.push_back({nullptr, &a[i], TypeCode(a[i]), pszArray, int(i)});
}
// A new model value has to be entered here. HomeOf searches this list last, and an address that it
// finds neither in a slot nor in the list makes SetModelValue stop with an error.
std::vector<TModelValueName> BuildModelValueNames() {
    std::vector<TModelValueName> names = {
        TOLVEX_MODEL_VALUE(fMeniscus), TOLVEX_MODEL_VALUE(bFitMeniscus), TOLVEX_MODEL_VALUE(fBottom),
        TOLVEX_MODEL_VALUE(bFitBottom), TOLVEX_MODEL_VALUE(fBaseline), TOLVEX_MODEL_VALUE(bFloatBaseline),
        TOLVEX_MODEL_VALUE(fLamellaWidth), TOLVEX_MODEL_VALUE(bFitLamellaWidth), TOLVEX_MODEL_VALUE(fStartTime),
        TOLVEX_MODEL_VALUE(bFitStartTime),
        // numerics/hydro/solvent.h
        TOLVEX_MODEL_VALUE(fVbar), TOLVEX_MODEL_VALUE(fBufferDensity), TOLVEX_MODEL_VALUE(fBufferViscosity),
        TOLVEX_MODEL_VALUE(fHydration), TOLVEX_MODEL_VALUE(fVbarRho), TOLVEX_MODEL_VALUE(fFrictionalRatio),
        TOLVEX_MODEL_VALUE(fPowerLawKs), TOLVEX_MODEL_VALUE(fPowerLawKb), TOLVEX_MODEL_VALUE(fWormChainCrossSection),
        TOLVEX_MODEL_VALUE(fWormChainPersistenceLength), TOLVEX_MODEL_VALUE(fWormChainMonomerMass),
        TOLVEX_MODEL_VALUE(fWormChainHydration),
        // fitting/model_settings.h
        TOLVEX_MODEL_VALUE(fMonomerD), TOLVEX_MODEL_VALUE(bFitMonomerD), TOLVEX_MODEL_VALUE(fOligomerD),
        TOLVEX_MODEL_VALUE(fLogKa), TOLVEX_MODEL_VALUE(bFitLogKa), TOLVEX_MODEL_VALUE(fMonomerS),
        TOLVEX_MODEL_VALUE(bFitMonomerS), TOLVEX_MODEL_VALUE(fOligomerS), TOLVEX_MODEL_VALUE(bFitOligomerS),
        TOLVEX_MODEL_VALUE(fLoadingConcentration), TOLVEX_MODEL_VALUE(bFitLoadingConcentration),
        TOLVEX_MODEL_VALUE(fMultiD1), TOLVEX_MODEL_VALUE(bFitMultiD1), TOLVEX_MODEL_VALUE(fMultiD2),
        TOLVEX_MODEL_VALUE(fMultiD3), TOLVEX_MODEL_VALUE(fMultiLogK1), TOLVEX_MODEL_VALUE(fMultiLogK2),
        TOLVEX_MODEL_VALUE(bFitMultiLogK1), TOLVEX_MODEL_VALUE(bFitMultiLogK2), TOLVEX_MODEL_VALUE(fMultiS1),
        TOLVEX_MODEL_VALUE(fMultiS2), TOLVEX_MODEL_VALUE(fMultiS3), TOLVEX_MODEL_VALUE(bFitMultiS1),
        TOLVEX_MODEL_VALUE(bFitMultiS2), TOLVEX_MODEL_VALUE(bFitMultiS3), TOLVEX_MODEL_VALUE(fLog10Ks),
        TOLVEX_MODEL_VALUE(fLog10Kd), TOLVEX_MODEL_VALUE(bFitLog10Ks), TOLVEX_MODEL_VALUE(bFitLog10Kd),
        TOLVEX_MODEL_VALUE(fGridMin), TOLVEX_MODEL_VALUE(fGridMax), TOLVEX_MODEL_VALUE(fGridResolution),
        TOLVEX_MODEL_VALUE(fRegularizationLevel), TOLVEX_MODEL_VALUE(bLogGrid), TOLVEX_MODEL_VALUE(bSGridFromFile),
        TOLVEX_MODEL_VALUE(bFitFrictionalRatio), TOLVEX_MODEL_VALUE(bFitVbar), TOLVEX_MODEL_VALUE(bFitPowerLawKs),
        TOLVEX_MODEL_VALUE(bNoDiffusionalDeconvolution), TOLVEX_MODEL_VALUE(bFitPersistenceLength),
        TOLVEX_MODEL_VALUE(fElectrophoresisD), TOLVEX_MODEL_VALUE(bFitElectrophoresisD),
        TOLVEX_MODEL_VALUE(fConformationalMw), TOLVEX_MODEL_VALUE(fConformationalSMin),
        TOLVEX_MODEL_VALUE(fConformationalSMax), TOLVEX_MODEL_VALUE(fFf0Min), TOLVEX_MODEL_VALUE(fFf0Max),
        TOLVEX_MODEL_VALUE(fFf0Count), TOLVEX_MODEL_VALUE(nFf0Values), TOLVEX_MODEL_VALUE(nSizeShapePoints),
        TOLVEX_MODEL_VALUE(fBimodalFf0), TOLVEX_MODEL_VALUE(bFitBimodalFf0), TOLVEX_MODEL_VALUE(fBimodalSMin),
        TOLVEX_MODEL_VALUE(fBimodalSMax), TOLVEX_MODEL_VALUE(fDiscreteComponentD),
        TOLVEX_MODEL_VALUE(fDiscreteComponentM), TOLVEX_MODEL_VALUE(fDiscreteComponentS),
        TOLVEX_MODEL_VALUE(bFitDiscreteComponentMorD), TOLVEX_MODEL_VALUE(bFitDiscreteComponentS),
        TOLVEX_MODEL_VALUE(fInvariantD), TOLVEX_MODEL_VALUE(bFitInvariantD), TOLVEX_MODEL_VALUE(fMassPerLength),
        TOLVEX_MODEL_VALUE(fTimeCourseInterval), TOLVEX_MODEL_VALUE(nBoundaryFractions), TOLVEX_MODEL_VALUE(nGsScans),
        // fitting/reaction_model.h
        TOLVEX_MODEL_VALUE(fHeteroLogKa), TOLVEX_MODEL_VALUE(bFitHeteroLogKa), TOLVEX_MODEL_VALUE(fTotalA),
        TOLVEX_MODEL_VALUE(bFitTotalA), TOLVEX_MODEL_VALUE(fExtinctionA), TOLVEX_MODEL_VALUE(fTotalB),
        TOLVEX_MODEL_VALUE(bFitTotalB), TOLVEX_MODEL_VALUE(fExtinctionB), TOLVEX_MODEL_VALUE(fHeteroMorDA),
        TOLVEX_MODEL_VALUE(bFitHeteroMorDA), TOLVEX_MODEL_VALUE(fHeteroMorDB), TOLVEX_MODEL_VALUE(bFitHeteroMorDB),
        TOLVEX_MODEL_VALUE(fHeteroMorDAB), TOLVEX_MODEL_VALUE(bFitHeteroMorDAB), TOLVEX_MODEL_VALUE(fHeteroSA),
        TOLVEX_MODEL_VALUE(bFitHeteroSA), TOLVEX_MODEL_VALUE(fHeteroSB), TOLVEX_MODEL_VALUE(bFitHeteroSB),
        TOLVEX_MODEL_VALUE(fHeteroSAB), TOLVEX_MODEL_VALUE(bFitHeteroSAB),
    };
    // the arrays, element by element
    AddElements(names, "pfMorD", pfMorD);
    AddElements(names, "pnFitMorD", pnFitMorD);
    AddElements(names, "pfS", pfS);
    AddElements(names, "pnFitS", pnFitS);
    AddElements(names, "pfConcentration", pfConcentration);
    AddElements(names, "pnFitConcentration", pnFitConcentration);
    AddElements(names, "pfExtra", pfExtra);
    AddElements(names, "pnFitExtra", pnFitExtra);
    AddElements(names, "pfSpareValue", pfSpareValue);
    AddElements(names, "pnFitSpare", pnFitSpare);
    // The index given here counts from 0, unlike that of the arrays above, and each pair adds two
    // entries, the value and its fit flag.
    for (int i = 0; i < kNonidealParameterCount; ++i) {
        names.push_back({nullptr, &NonidealMultipleParameters[i].fValue, 'f', "NonidealMultipleParameters.fValue", i});
        names.push_back({nullptr, &NonidealMultipleParameters[i].bFit, 'i', "NonidealMultipleParameters.bFit", i});
    }
    return names;
}
#undef TOLVEX_MODEL_VALUE
} // namespace

// Built at the first call and kept, so that later calls, such as the search in HomeOf, return the
// same list without building it again.
const std::vector<TModelValueName>& ModelValueNames() {
    static const std::vector<TModelValueName> names = BuildModelValueNames();
    return names;
}

namespace {
// Slots of the generic layout.
constexpr int kSlotMorD = 0;          // + species 1..4
// The species constants are offsets and not slots: the s of species 2 is slot 4 + 2 = 6, and the
// concentration of species 3 is slot 8 + 3 = 11.
constexpr int kSlotS = 4;             // + species
constexpr int kSlotConcentration = 8; // + species
constexpr int kSlotMeniscus = 13;
constexpr int kSlotBottom = 14;
constexpr int kSlotBaseline = 15;
// Equal to kSlotBaseline without a clash, since this is an offset: species 1 already gives slot
// 16.
constexpr int kSlotExtra = 15; // + species: 16-19
constexpr int kSlotSpare = 19; // + pair: 20-22
constexpr int kSlotLog10Ks = 20;
constexpr int kSlotLog10Kd = 21;
constexpr int kSlotLamellaWidth = 23;
constexpr int kSlotStartTime = 24;
constexpr int kSlotNonideal = 25; // first of the ten

// Continuous models: what the species slots mean.
constexpr int kSlotGridMin = 1;
// These numbers overlap the species slots on purpose of the layout. In a continuous model slot 5
// is the upper grid limit, and the generic copying still moves it through pfS[1], so the species
// arrays then hold grid settings and not species.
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
// In units of 1e-7 cm^2/s this is 1e-10 cm^2/s, the number the message above names. The two have
// to be changed together.
constexpr float kInvariantDReplacement = 0.001f; // 1e-7 cm^2/s

// Overlay positions, concentrations and fractions among slots 25-34 (offsets from slot 25): not negative.
constexpr bool kNonidealNotNegative[kNonidealParameterCount] = {true, true, true,  false, false,
                                                                true, true, false, false, true};

// Raw access without a range test, and the store value behind the slot is not updated. SetSlot
// does both and is the one to use when slot and variable have to stay equal.
float& Slot(int k) {
    return afFitVector[k];
}
// The same raw access for the fit flag; SetSlotFlag is the counterpart that also updates the
// store's flag.
int& Flag(int k) {
    return anFitVectorFlags[k];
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
// Where this holds, slots 20 and 21 are log10 ks and kd and not the spare pairs 1 and 2. Packing,
// unpacking, StoreValue and HomeOf all ask this one function, so that they agree on the owner of
// the two slots.
bool CarriesNonidealCoefficients() {
    return bModelFlag172 || bModelNonidealCofS;
}

// Oligomer of the monomer-dimer (n = 2) or monomer-trimer (n = 3) model: n M1 by molar mass; by D the
// oligomer's D from the ratio of the s values, D1 s_n / s1 / n.
float OligomerMorD(float monomer, float sMonomer, float sOligomer) {
    // Anything that is not monomer-dimer counts as a trimer, so callers ask IsMonomerOligomerModel
    // first.
    const float n = bModelMonomerDimer ? 2.f : 3.f;
    if (bSpeciesByMolarMass) return n * monomer;
    // M is proportional to s/D, so an n-fold mass gives this D. With a dimer, D1 = 6, s1 = 4 and
    // s2 = 6 the result is 6 x 6 / 4 / 2 = 4.5.
    return monomer * sOligomer / sMonomer / n;
}

// The two oligomer masses of the 1-2-4 and 1-4-8 models.
void TwoOligomerMasses(float monomer, float& first, float& second) {
    // The second oligomer has twice the mass of the first. A monomer of 34237 gives 136948 and
    // 273896 in the 1-4-8 model, and 68474 and 136948 in the 1-2-4 model.
    const float k1 = bModelMonomerTetramerOctamer ? 4.f : 2.f;
    first = k1 * monomer;
    second = 2 * k1 * monomer;
}

// A + B <-> AB: the inputs from the store, the composition at loading into concentration 3 (slot 11), Mab =
// Ma + Mb into M/D 3 (slot 3), never floated.
void DeriveHeteroAssociation() {
    Writable(fTotalA) = pfConcentration[1];
    Writable(bFitTotalA) = pnFitConcentration[1];
    Writable(fTotalB) = pfConcentration[2];
    Writable(bFitTotalB) = pnFitConcentration[2];
    Writable(fHeteroMorDA) = pfMorD[1];
    Writable(bFitHeteroMorDA) = pnFitMorD[1];
    Writable(fHeteroMorDB) = pfMorD[2];
    Writable(bFitHeteroMorDB) = pnFitMorD[2];
    Writable(fHeteroSA) = pfS[1];
    Writable(bFitHeteroSA) = pnFitS[1];
    Writable(fHeteroSB) = pfS[2];
    Writable(bFitHeteroSB) = pnFitS[2];
    Writable(fHeteroSAB) = pfS[3];
    Writable(bFitHeteroSAB) = pnFitS[3];
    // The slots of species 4 describe no species in this model: slot 8 holds fHeteroLogKa, slot 4
    // fExtinctionA and slot 12 fExtinctionB.
    Writable(fHeteroLogKa) = pfS[4];
    Writable(bFitHeteroLogKa) = pnFitS[4];
    Writable(fExtinctionA) = pfMorD[4];
    Writable(fExtinctionB) = pfConcentration[4];
    // Takes no arguments, so the totals and the constant have to be in their variables before the
    // call; the result is read from fComplexLoading after it.
    HeteroAssociationEquilibrium();
    // SetSlot and not Slot, so that pfConcentration[3] takes the value as well. The next packing
    // fills slot 11 from that array.
    SetSlot(kSlotConcentration + 3, fComplexLoading);
    // Masses of 50000 and 30000, for example, give 80000 for the complex. The sum goes back into
    // slot 3 with a cleared flag, so that the fit cannot move it away from its two parts.
    Writable(fHeteroMorDAB) = fHeteroMorDA + fHeteroMorDB;
    Writable(bFitHeteroMorDAB) = 0;
    SetSlot(kSlotMorD + 3, fHeteroMorDAB);
    SetSlotFlag(kSlotMorD + 3, 0);
}

// Monomer-dimer and monomer-trimer: the model values from slots 1, 3, 5, 6 and 11; the oligomer (slot 2)
// is derived and never floated.
void DeriveMonomerOligomer() {
    Writable(fMonomerD) = Slot(1);
    Writable(bFitMonomerD) = Flag(1);
    Writable(fLogKa) = Slot(3);
    Writable(bFitLogKa) = Flag(3);
    Writable(fMonomerS) = Slot(5);
    Writable(bFitMonomerS) = Flag(5);
    Writable(fOligomerS) = Slot(6);
    Writable(bFitOligomerS) = Flag(6);
    Writable(fLoadingConcentration) = Slot(11);
    Writable(bFitLoadingConcentration) = Flag(11);
    Writable(fOligomerD) = Slot(2);
    // A floated slot 2 would be a parameter without effect, because the line below overwrites the
    // value at each derivation.
    SetSlotFlag(2, 0);
    // Has to follow the reading of slots 1, 5 and 6, since the monomer value and, when species are
    // given by D, both s values enter the result.
    Writable(fOligomerD) = OligomerMorD(fMonomerD, fMonomerS, fOligomerS);
    SetSlot(2, fOligomerD);
}

// 1-2-4 and 1-4-8: the model values from slots 1, 3, 7, 5, 6, 8 and 11; the two oligomer masses (slots 2
// and 12) are derived and never floated.
void DeriveTwoOligomers() {
    Writable(fMultiD1) = Slot(1);
    Writable(bFitMultiD1) = Flag(1);
    Writable(fMultiLogK1) = Slot(3);
    Writable(bFitMultiLogK1) = Flag(3);
    Writable(fMultiLogK2) = Slot(7);
    Writable(bFitMultiLogK2) = Flag(7);
    Writable(fMultiS1) = Slot(5);
    Writable(bFitMultiS1) = Flag(5);
    Writable(fMultiS2) = Slot(6);
    Writable(bFitMultiS2) = Flag(6);
    Writable(fMultiS3) = Slot(8);
    Writable(bFitMultiS3) = Flag(8);
    Writable(fLoadingConcentration) = Slot(11);
    Writable(bFitLoadingConcentration) = Flag(11);
    SetSlotFlag(2, 0);
    SetSlotFlag(12, 0);
    // Writable hands over the settings themselves, so the two masses are written straight into
    // fMultiD2 and fMultiD3.
    TwoOligomerMasses(fMultiD1, Writable(fMultiD2), Writable(fMultiD3));
    SetSlot(2, fMultiD2);
    // Slot 12 is the concentration of species 4 in the generic layout. SetSlot therefore also puts
    // this mass into pfConcentration[4], which is no concentration in these models.
    SetSlot(12, fMultiD3);
}

// Single and multiple nonideal species.
void DeriveNonidealSpecies() {
    Writable(fLoadingConcentration) = Slot(9);
    Writable(bFitLoadingConcentration) = Flag(9);
    Writable(fMonomerS) = Slot(5);
    Writable(bFitMonomerS) = Flag(5);
    Writable(fMonomerD) = Slot(1);
    Writable(bFitMonomerD) = Flag(1);
    // These models keep the two coefficients in slots 10 and 11, the concentration slots of
    // species 2 and 3, and not in slots 20 and 21 as the models of CarriesNonidealCoefficients do.
    Writable(fLog10Ks) = Slot(10);
    Writable(bFitLog10Ks) = Flag(10);
    Writable(fLog10Kd) = Slot(11);
    Writable(bFitLog10Kd) = Flag(11);
}

// Slot 11 holds Ks here and not f/f0, so the fit of f/f0 is switched off and flag 11 goes to Ks.
// The function reads slots and flags alone, so running it twice in one derivation gives the same
// result.
void DeriveScalingLaw() {
    Writable(bFitFrictionalRatio) = 0;
    Writable(bFitPowerLawKs) = Flag(11);
    Writable(fPowerLawKs) = Slot(11);
    Writable(fPowerLawKb) = Slot(18);
    SetSlotFlag(18, 0);
    // For f(M) flag 10 is a plain switch and not a fit flag. The other scaling-law models leave
    // the switch untouched.
    if (bModelFofM) Writable(bNoDiffusionalDeconvolution) = Flag(10) != 0;
}

// The discrete component of the c(s) variants with one discrete species, in the given slots.
void DeriveDiscreteComponentM(int nSlotM, int nSlotS) {
    // The caller chooses the slots because the models differ: M and s are in 16 and 17 for some
    // and in 10 and 6 for others. The fit flags come from the same two slots.
    Writable(fDiscreteComponentM) = Slot(nSlotM);
    Writable(bFitDiscreteComponentMorD) = Flag(nSlotM);
    Writable(fDiscreteComponentS) = Slot(nSlotS);
    Writable(bFitDiscreteComponentS) = Flag(nSlotS);
}

// Buffer density (slot 7) and viscosity (slot 12, poise). While the solvent gradient fixes the standard
// conditions, a changed value is refused and the slots show the values in force again.
void DeriveSolvent() {
    // The slot is in poise and the setting relative to water at 20 C: 0.01002 in the slot gives 1,
    // and 0.02004 gives 2.
    const long double viscosity =
        static_cast<long double>(Slot(kSlotViscosityPoise)) / kWaterViscosity20Poise;
    if (!InhomogeneousSolvent.bInhomogeneousSolvent) {
        Writable(fBufferDensity) = Slot(kSlotDensity);
        Writable(fVbarRho) = fVbar * fBufferDensity;
        Writable(fBufferViscosity) = static_cast<float>(viscosity);
        return;
    }
    // The density is copied unchanged between slot and variable, so an exact comparison is enough.
    // The viscosity passes through a multiplication, a rounding to float and a division, and
    // without the tolerance that rounding would be taken for a change by the user.
    if (Slot(kSlotDensity) != fBufferDensity || std::fabs(fBufferViscosity - viscosity) > 1e-7L) {
        MessageBox(nullptr, kSolventGradientText, kSolventGradientCaption);
        // The old values go back through SetSlot, which also corrects pfS[3] and
        // pfConcentration[4] behind slots 7 and 12. Were the slots alone corrected, the next
        // packing would copy the refused values in again and the message would return.
        SetSlot(kSlotDensity, fBufferDensity);
        SetSlot(kSlotViscosityPoise, static_cast<float>(fBufferViscosity * kWaterViscosity20Poise));
    }
    Writable(fVbarRho) = fVbar * fBufferDensity; // fVbar may have changed with slot 3
}

// The continuous models with one discrete component in slots 16 and 17 (M and s; c(s,ff0) and bimodal f/f0),
// or with its M in slot 10 and s in slot 6.
bool HasDiscreteComponentIn16() {
    // DeriveContinuousModel and HomeOf both ask this function and the next one, so the slots that
    // are read and the slots that are written by name follow the same condition.
    return bModelContinuous && !bAreaFractionExtrapolation && (bModelCofSff0Discrete || bModelBimodalFf0Discrete);
}
bool HasDiscreteComponentMIn10() {
    // bModelCofSDiscrete is left out because its slot 10 holds a D and not an M; it has a branch
    // of its own. The hybrid model counts only while bContinuousModelOption is clear.
    return bModelContinuous && !bAreaFractionExtrapolation &&
           (bModelCofSWithMsTable || (bModelHybridCsLsg && !bContinuousModelOption) || bModelCofSDiscrete2 ||
            bModelNonidealCofS || bModelLsgStarDiscrete);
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
    // The fraction is cut in the setting and not in the slot: 100.7 in slot 9 gives a resolution
    // of 100.
    Writable(fGridResolution) = std::floor(Slot(kSlotResolution));
    Writable(fRegularizationLevel) = Slot(kSlotRegularization);
    Writable(fGridMin) = Slot(kSlotGridMin);
    Writable(fGridMax) = Slot(kSlotGridMax);
    // This analysis uses slots 3 and 11 for its own two counts and returns early. Vbar, the
    // solvent, f/f0 and the grid switches keep the values they had, and IsContinuousWithSolvent
    // makes HomeOf treat them the same way.
    if (bAreaFractionExtrapolation) {
        Writable(nBoundaryFractions) = static_cast<int>(std::floor(Slot(11)));
        const int nMaxFractions = static_cast<int>(fGridResolution);
        // There can be no more boundary fractions than grid points. With a resolution of 100, an
        // entry of 150 in slot 11 becomes 100, and the slot is corrected too so that the dialog
        // and the vector show the number in use.
        if (nBoundaryFractions > nMaxFractions) {
            Writable(nBoundaryFractions) = nMaxFractions;
            SetSlot(11, static_cast<float>(nMaxFractions));
        }
        Writable(nGsScans) = static_cast<int>(std::floor(Slot(3)));
        return;
    }

    // The branches settle who owns slots 3 and 11, and the first one that applies wins. In this
    // model the usual places are exchanged: f/f0 sits in slot 3 and vbar, which can float, in slot
    // 11.
    if (bModelFixedFf0FloatVbar) {
        Writable(bFitFrictionalRatio) = 0;
        Writable(bFitVbar) = Flag(11);
        Writable(fFrictionalRatio) = Slot(3);
        Writable(fVbar) = Slot(11);
    } else if (bModelScalingLaw || bModelFofM) {
        // Vbar is not read from slot 3 in this branch and keeps its value. HomeOf matches this by
        // sending a write to fVbar to the variable alone.
        DeriveScalingLaw();
    } else if (bModelWormlikeChain) {
        Writable(bFitFrictionalRatio) = 0;
        Writable(bFitPersistenceLength) = Flag(11);
        Writable(fWormChainPersistenceLength) = Slot(11);
        Writable(fVbar) = Slot(kSlotVbar);
    } else {
        Writable(fVbar) = Slot(kSlotVbar);
        if (FrictionalRatioInSlot11()) {
            Writable(bFitFrictionalRatio) = Flag(kSlotFrictionalRatio);
            Writable(fFrictionalRatio) = Slot(kSlotFrictionalRatio);
        } else {
            // Slot 11 belongs to another parameter here, and its flag must not be mistaken for a
            // fit of f/f0. fFrictionalRatio itself keeps its last value.
            Writable(bFitFrictionalRatio) = 0;
        }
    }

    // Has to come after the branches above, because it multiplies the density by the vbar that
    // they have just set.
    DeriveSolvent();
    Writable(fHydration) = Slot(kSlotHydration);
    // Flags 3 and 4 are read as switches of the grid; the comparison keeps each byte at 0 or 1.
    Writable(bSGridFromFile) = Flag(3) != 0;
    Writable(bLogGrid) = Flag(4) != 0;

    if (bModelElectrophoresisCofV) {
        Writable(fElectrophoresisD) = Slot(3);
        Writable(bFitElectrophoresisD) = Flag(3);
    }
    if (bModelConformationalChange) {
        Writable(fConformationalMw) = Slot(10);
        Writable(fConformationalSMin) = Slot(6);
        Writable(fConformationalSMax) = Slot(8);
    }
    if (bModelCofSff0 || bModelCofSff0Discrete) {
        Writable(fFf0Min) = Slot(10);
        Writable(fFf0Max) = Slot(6);
        // An entry of 10.9 gives 10 values of f/f0. The integer copy and the number of points are
        // taken from the cut value, and the product also needs fGridResolution, which was set at
        // the top: 10 x 100 = 1000.
        Writable(fFf0Count) = std::floor(Slot(8));
        Writable(nFf0Values) = static_cast<int>(fFf0Count);
        Writable(nSizeShapePoints) = static_cast<int>(fFf0Count * fGridResolution);
    }
    if (bModelBimodalFf0 || bModelBimodalFf0Discrete) {
        Writable(fBimodalFf0) = Slot(10);
        Writable(fBimodalSMin) = Slot(6);
        Writable(fBimodalSMax) = Slot(8);
        // The second f/f0 is in slot 10 but its fit flag is flag 6. HomeOf keeps the same split,
        // so the two places have to stay alike.
        Writable(bFitBimodalFf0) = Flag(6);
    }
    if (HasDiscreteComponentIn16()) DeriveDiscreteComponentM(16, 17);
    if (bModelWormlikeChain) {
        Writable(fWormChainCrossSection) = Slot(10);
        Writable(fWormChainMonomerMass) = Slot(6);
        Writable(fWormChainHydration) = Slot(8);
    }
    if (bModelScalingLaw || bModelFofM) DeriveScalingLaw();
    if (bModelCofSDiscrete) {
        // The discrete species is given by its D in this model, so slot 10 goes to
        // fDiscreteComponentD, while its flag shares bFitDiscreteComponentMorD with the models
        // that use a mass.
        Writable(fDiscreteComponentD) = Slot(10);
        Writable(bFitDiscreteComponentMorD) = Flag(10);
        Writable(fDiscreteComponentS) = Slot(6);
        Writable(bFitDiscreteComponentS) = Flag(6);
    }
    if (HasDiscreteComponentMIn10()) DeriveDiscreteComponentM(10, 6);
    if (bModelInvariantD) {
        Writable(fInvariantD) = Slot(11);
        Writable(bFitInvariantD) = Flag(11);
        if (fInvariantD == 0) {
            MessageBox(nullptr, kInvariantDText, kInvariantDCaption);
            Writable(fInvariantD) = kInvariantDReplacement;
            // Without the corrected slot, the next derivation would read the zero again and show
            // the message once more.
            SetSlot(11, kInvariantDReplacement);
        }
    }
    if (bModel521) Writable(fMassPerLength) = Slot(11);
    if (bModelDlsIRhTime) Writable(fTimeCourseInterval) = Slot(11);
}

// The derivations that packing and unpacking share, after the generic slots are in place.
void DeriveModelSettings() {
    // The derivations read slots and flags, so a change made directly in an array such as pfS
    // reaches the settings only after the next packing. Where two steps write the same setting the
    // later one counts, and HomeOf depends on this order.
    if (IsHeteroAssociationModel()) DeriveHeteroAssociation();
    if (IsMonomerOligomerModel()) DeriveMonomerOligomer();
    if (IsTwoOligomerModel()) DeriveTwoOligomers();
    if (IsNonidealSpeciesModel()) DeriveNonidealSpecies();
    if (bModelContinuous) DeriveContinuousModel();
    // The van Holde-Weischet analysis keeps its resolution in slot 9 as well.
    if (bVanHoldeWeischet && !bModelContinuous) Writable(fGridResolution) = std::floor(Slot(kSlotResolution));
}

// The linear cell of the electrophoresis models ends one cell length behind the meniscus.
void PlaceElectrophoresisBottom() {
    if (!bElectrophoresisGeometry) return;
    // With a cell length of 0.4 a meniscus at 6.0 puts the bottom at 6.4. The slot is set along
    // with the variable so that slot 14 cannot hold an older bottom.
    Writable(fBottom) = fMeniscus + fElectrophoresisCellLength;
    Slot(kSlotBottom) = fBottom;
}
} // namespace

namespace {
// The store's value and flag behind slot k (1..34), or null: the species arrays (1-12), meniscus, bottom and
// baseline (13-15), pfExtra (16-19), the spare pairs (20-22; slots 20 and 21 are log10 ks and kd where the
// model carries them), the lamella (23), the start time (24) and the pairs of the multiple nonideal species
// (25-34).
float* StoreValue(int k) {
    if (k >= 1 && k <= 4) return &afMorD[k];
    if (k >= 5 && k <= 8) return &afS[k - kSlotS];
    if (k >= 9 && k <= 12) return &afConcentration[k - kSlotConcentration];
    if (k == kSlotMeniscus) return &Writable(fMeniscus);
    if (k == kSlotBottom) return &Writable(fBottom);
    if (k == kSlotBaseline) return &fBaselineValue;
    if (k >= 16 && k <= 19) return &afExtra[k - kSlotExtra];
    // Has to stand before the range test for the spare pairs: slots 20 and 21 satisfy both, and in
    // the other order log10 ks and kd would not be reached.
    if (k == kSlotLog10Ks && CarriesNonidealCoefficients()) return &Writable(fLog10Ks);
    if (k == kSlotLog10Kd && CarriesNonidealCoefficients()) return &Writable(fLog10Kd);
    if (k >= 20 && k <= 22) return &afSpareValue[k - kSlotSpare];
    if (k == kSlotLamellaWidth) return &fLamellaWidthValue;
    if (k == kSlotStartTime) return &fStartTimeValue;
    if (k >= kSlotNonideal && k <= kFitVectorSlots) return &aNonidealMultipleParameters[k - kSlotNonideal].fValue;
    return nullptr;
}
void SetStoreFlag(int k, int bFit) {
    if (k >= 1 && k <= 4) Writable(pnFitMorD)[k] = bFit;
    if (k >= 5 && k <= 8) Writable(pnFitS)[k - kSlotS] = bFit;
    if (k >= 9 && k <= 12) Writable(pnFitConcentration)[k - kSlotConcentration] = bFit;
    if (k == kSlotMeniscus) Writable(bFitMeniscus) = bFit;
    if (k == kSlotBottom) Writable(bFitBottom) = bFit;
    if (k == kSlotBaseline) Writable(bFloatBaseline) = bFit;
    if (k >= 16 && k <= 19) Writable(pnFitExtra)[k - kSlotExtra] = bFit;
    // The tests are not exclusive. In a model that carries the coefficients, flag 20 goes to
    // bFitLog10Ks and, two lines down, to pnFitSpare[1] as well, whereas StoreValue gives one
    // place for the value.
    if (k == kSlotLog10Ks && CarriesNonidealCoefficients()) Writable(bFitLog10Ks) = bFit;
    if (k == kSlotLog10Kd && CarriesNonidealCoefficients()) Writable(bFitLog10Kd) = bFit;
    if (k >= 20 && k <= 22) Writable(pnFitSpare)[k - kSlotSpare] = bFit;
    if (k == kSlotLamellaWidth) Writable(bFitLamellaWidth) = bFit;
    if (k == kSlotStartTime) Writable(bFitStartTime) = uint8_t(bFit);
    if (k >= kSlotNonideal && k <= kFitVectorSlots) Writable(NonidealMultipleParameters)[k - kSlotNonideal].bFit = bFit;
}
} // namespace

void SetSlot(int k, float value) {
    // A slot number outside 1 to 34 is ignored without a message. Settings derived from the slot,
    // such as the mass of an oligomer, follow at the next packing or unpacking and not here.
    if (k < 1 || k > kFitVectorSlots) return;
    Slot(k) = value;
    if (float* p = StoreValue(k)) *p = value;
}

void SetSlotFlag(int k, int bFit) {
    if (k < 1 || k > kFitVectorSlots) return;
    // Any value other than zero becomes 1, and the store receives this 0 or 1 and not the number
    // passed in.
    Flag(k) = bFit ? 1 : 0;
    SetStoreFlag(k, Flag(k));
}

namespace {
// Where the current model keeps a model value: a slot of the vector (as a value or a fit flag), the variable
// alone, or nowhere a write would stay because the model derives the value from others.
struct THome {
    // kUnknown is the default, so a search that finds nothing ends there. WriteHome treats the
    // last two kinds differently: a write to a derived value is dropped silently, one to an
    // unknown value stops with an error.
    enum EKind { kVariable, kSlot, kFlag, kDerived, kUnknown } eKind = kUnknown;
    int nSlot = 0;
    bool bPoise = false; // the slot holds the relative viscosity times the viscosity of water at 20 C, poise
};
constexpr THome Variable() {
    return {THome::kVariable, 0, false};
}
constexpr THome InSlot(int k) {
    return {THome::kSlot, k, false};
}
constexpr THome InFlag(int k) {
    return {THome::kFlag, k, false};
}
constexpr THome Derived() {
    return {THome::kDerived, 0, false};
}
// In slot k while the model is set, else the variable alone.
constexpr THome SlotIf(bool bModel, int k) {
    // Outside the model the slot can have another owner. Slot 20, for example, is spare pair 1
    // unless the model carries log10 ks, so a write to fLog10Ks must not reach it then.
    return bModel ? InSlot(k) : Variable();
}
constexpr THome FlagIf(bool bModel, int k) {
    return bModel ? InFlag(k) : Variable();
}

template <class T, std::size_t N>
int IndexIn(const void* p, const T (&a)[N]) {
    // Compares addresses and not contents, so two elements with equal values are told apart.
    // Callers ask for an index of at least 1, which refuses both the -1 for not found and element
    // 0, which has no slot.
    for (std::size_t i = 0; i < N; ++i)
        if (p == &a[i]) return int(i);
    return -1;
}

bool IsContinuousWithGrid() {
    return bModelContinuous != 0;
}
bool IsContinuousWithSolvent() {
    return bModelContinuous && !bAreaFractionExtrapolation;
}

// The home of the value at p under the current model, as PackParameterVector and UnpackParameterVector derive
// it (the generic layout first, then the derivations in their order; the last one that writes a value is its
// home).
THome HomeOf(const void* p) {
    int j;
    // the nonideal species, the self-associations and A + B <-> AB keep their values in species slots
    const bool bNonideal = IsNonidealSpeciesModel(), bHetero = IsHeteroAssociationModel();
    // p has to be the address of the model value itself; the address of a copy matches nothing and
    // ends in kUnknown. The tests for the models come before the generic layout, so that a value
    // with a place of its own under the current model does not fall through to its ordinary one.
    const bool bMonomerOligomer = IsMonomerOligomerModel(), bTwoOligomers = IsTwoOligomerModel();
    const bool bContinuous = IsContinuousWithSolvent();
    if (bHetero) {
        // fTotalA is a copy of slot 9 that each derivation renews. If a write went to the variable
        // alone, the next packing would replace it with the old slot value; the other values of
        // this branch follow the same rule.
        if (p == &fTotalA) return InSlot(9);
        if (p == &bFitTotalA) return InFlag(9);
        if (p == &fTotalB) return InSlot(10);
        if (p == &bFitTotalB) return InFlag(10);
        if (p == &fHeteroMorDA) return InSlot(1);
        if (p == &bFitHeteroMorDA) return InFlag(1);
        if (p == &fHeteroMorDB) return InSlot(2);
        if (p == &bFitHeteroMorDB) return InFlag(2);
        if (p == &fHeteroSA) return InSlot(5);
        if (p == &bFitHeteroSA) return InFlag(5);
        if (p == &fHeteroSB) return InSlot(6);
        if (p == &bFitHeteroSB) return InFlag(6);
        if (p == &fHeteroSAB) return InSlot(7);
        if (p == &bFitHeteroSAB) return InFlag(7);
        if (p == &fHeteroLogKa) return InSlot(8);
        if (p == &bFitHeteroLogKa) return InFlag(8);
        if (p == &fExtinctionA) return InSlot(4);
        if (p == &fExtinctionB) return InSlot(12);
        if (p == &fHeteroMorDAB || p == &bFitHeteroMorDAB || p == &afMorD[3] || p == &anFitMorD[3] ||
            p == &afConcentration[3])
            return Derived();
    }
    if (bMonomerOligomer) {
        // Slot 2 and its flag are overwritten by DeriveMonomerOligomer, so the array elements
        // behind them count as derived just as fOligomerD does.
        if (p == &fOligomerD || p == &afMorD[2] || p == &anFitMorD[2]) return Derived();
        if (p == &fMonomerD) return InSlot(1);
        if (p == &bFitMonomerD) return InFlag(1);
        if (p == &fLogKa) return InSlot(3);
        if (p == &bFitLogKa) return InFlag(3);
        if (p == &fMonomerS) return InSlot(5);
        if (p == &bFitMonomerS) return InFlag(5);
        if (p == &fOligomerS) return InSlot(6);
        if (p == &bFitOligomerS) return InFlag(6);
        if (p == &fLoadingConcentration) return InSlot(11);
        if (p == &bFitLoadingConcentration) return InFlag(11);
    }
    if (bTwoOligomers) {
        // pfMorD[2] and pfConcentration[4] are the elements behind slots 2 and 12, where
        // DeriveTwoOligomers puts the two masses. A write to them would be lost at the next
        // derivation.
        if (p == &fMultiD2 || p == &fMultiD3 || p == &afMorD[2] || p == &anFitMorD[2] || p == &afConcentration[4] ||
            p == &anFitConcentration[4])
            return Derived();
        if (p == &fMultiD1) return InSlot(1);
        if (p == &bFitMultiD1) return InFlag(1);
        if (p == &fMultiLogK1) return InSlot(3);
        if (p == &bFitMultiLogK1) return InFlag(3);
        if (p == &fMultiLogK2) return InSlot(7);
        if (p == &bFitMultiLogK2) return InFlag(7);
        if (p == &fMultiS1) return InSlot(5);
        if (p == &bFitMultiS1) return InFlag(5);
        if (p == &fMultiS2) return InSlot(6);
        if (p == &bFitMultiS2) return InFlag(6);
        if (p == &fMultiS3) return InSlot(8);
        if (p == &bFitMultiS3) return InFlag(8);
        if (p == &fLoadingConcentration) return InSlot(11);
        if (p == &bFitLoadingConcentration) return InFlag(11);
    }
    if (bNonideal) {
        if (p == &fLoadingConcentration) return InSlot(9);
        if (p == &bFitLoadingConcentration) return InFlag(9);
        if (p == &fMonomerS) return InSlot(5);
        if (p == &bFitMonomerS) return InFlag(5);
        if (p == &fMonomerD) return InSlot(1);
        if (p == &bFitMonomerD) return InFlag(1);
        // Has to be found before the generic part below, which would look for this value in slot
        // 20 or give the variable alone.
        if (p == &fLog10Ks) return InSlot(10);
        if (p == &bFitLog10Ks) return InFlag(10);
        if (p == &fLog10Kd) return InSlot(11);
        if (p == &bFitLog10Kd) return InFlag(11);
    }

    // the continuous models, and the resolution of the van Holde-Weischet analysis
    if (bVanHoldeWeischet && p == &fGridResolution) return InSlot(kSlotResolution);
    if (IsContinuousWithGrid()) {
        if (p == &fGridResolution) return InSlot(kSlotResolution);
        if (p == &fRegularizationLevel) return InSlot(kSlotRegularization);
        if (p == &fGridMin) return InSlot(kSlotGridMin);
        if (p == &fGridMax) return InSlot(kSlotGridMax);
        if (bAreaFractionExtrapolation) {
            if (p == &nBoundaryFractions) return InSlot(11);
            if (p == &nGsScans) return InSlot(3);
        }
    }
    if (bContinuous) {
        const bool bFixedFf0 = bModelFixedFf0FloatVbar, bScaling = bModelScalingLaw || bModelFofM;
        const bool bWorm = bModelWormlikeChain, bOther = !bFixedFf0 && !bScaling && !bWorm;
        // Where slot 11 holds something else, DeriveContinuousModel clears this flag each time, so
        // a write could not last and the flag counts as derived.
        if (p == &bFitFrictionalRatio)
            return bOther && FrictionalRatioInSlot11() ? InFlag(kSlotFrictionalRatio) : Derived();
        // If neither line applies, as for the worm-like chain, the search runs on to the list of
        // names at the end and the value lives in the variable alone.
        if (p == &fFrictionalRatio) {
            if (bFixedFf0) return InSlot(3);
            if (bOther && FrictionalRatioInSlot11()) return InSlot(kSlotFrictionalRatio);
        }
        if (p == &fVbar) {
            if (bFixedFf0) return InSlot(11);
            if (!bScaling) return InSlot(kSlotVbar);
        }
        if (p == &bFitVbar && bFixedFf0) return InFlag(11);
        if (bScaling) {
            if (p == &bFitPowerLawKs) return InFlag(11);
            if (p == &fPowerLawKs) return InSlot(11);
            if (p == &fPowerLawKb) return InSlot(18);
            // This is flag 18, the flag beside Kb, which DeriveScalingLaw clears.
            if (p == &anFitExtra[3]) return Derived();
            if (p == &bNoDiffusionalDeconvolution && bModelFofM) return InFlag(10);
        }
        if (bWorm) {
            if (p == &bFitPersistenceLength) return InFlag(11);
            if (p == &fWormChainPersistenceLength) return InSlot(11);
            if (p == &fWormChainCrossSection) return InSlot(10);
            if (p == &fWormChainMonomerMass) return InSlot(6);
            if (p == &fWormChainHydration) return InSlot(8);
        }
        // the buffer: held at the values in force while the solvent gradient is on (slot and variable alike)
        if (p == &fBufferDensity) return InSlot(kSlotDensity);
        // The true marks the change of unit: WriteHome multiplies by the viscosity of water on the
        // way into the slot, and FromSlot divides by it on the way back.
        if (p == &fBufferViscosity) return {THome::kSlot, kSlotViscosityPoise, true};
        if (p == &fHydration) return InSlot(kSlotHydration);
        if (p == &bSGridFromFile) return InFlag(3);
        if (p == &bLogGrid) return InFlag(4);
        if (bModelElectrophoresisCofV) {
            if (p == &fElectrophoresisD) return InSlot(3);
            if (p == &bFitElectrophoresisD) return InFlag(3);
        }
        if (bModelConformationalChange) {
            if (p == &fConformationalMw) return InSlot(10);
            if (p == &fConformationalSMin) return InSlot(6);
            if (p == &fConformationalSMax) return InSlot(8);
        }
        if (bModelCofSff0 || bModelCofSff0Discrete) {
            if (p == &fFf0Min) return InSlot(10);
            if (p == &fFf0Max) return InSlot(6);
            // Both names lead to slot 8. A write through one of them updates the slot and that
            // variable at once; the other one follows at the next derivation.
            if (p == &fFf0Count || p == &nFf0Values) return InSlot(8);
            if (p == &nSizeShapePoints) return Derived();
        }
        if (bModelBimodalFf0 || bModelBimodalFf0Discrete) {
            if (p == &fBimodalFf0) return InSlot(10);
            if (p == &fBimodalSMin) return InSlot(6);
            if (p == &fBimodalSMax) return InSlot(8);
            if (p == &bFitBimodalFf0) return InFlag(6);
        }
        if (bModelCofSDiscrete) {
            if (p == &fDiscreteComponentD) return InSlot(10);
            if (p == &fDiscreteComponentS) return InSlot(6);
            if (p == &bFitDiscreteComponentS) return InFlag(6);
        }
        if (HasDiscreteComponentMIn10()) {
            if (p == &fDiscreteComponentM) return InSlot(10);
            if (p == &fDiscreteComponentS) return InSlot(6);
            if (p == &bFitDiscreteComponentS) return InFlag(6);
        }
        if (bModelCofSDiscrete || HasDiscreteComponentMIn10())
            if (p == &bFitDiscreteComponentMorD) return InFlag(10);
        if (HasDiscreteComponentIn16()) {
            if (p == &fDiscreteComponentM) return InSlot(16);
            if (p == &fDiscreteComponentS) return InSlot(17);
            if (p == &bFitDiscreteComponentMorD) return InFlag(16);
            if (p == &bFitDiscreteComponentS) return InFlag(17);
        }
        if (bModelInvariantD) {
            if (p == &fInvariantD) return InSlot(11);
            if (p == &bFitInvariantD) return InFlag(11);
        }
        if (bModel521 && p == &fMassPerLength) return InSlot(11);
        if (bModelDlsIRhTime && p == &fTimeCourseInterval) return InSlot(11);
    }
    // These are computed from other values and are not inputs, whatever the model. A write to them
    // is dropped and not left standing as a number that disagrees with its sources.
    if (p == &fVbarRho || p == &fOligomerD || p == &fMultiD2 || p == &fMultiD3 || p == &fHeteroMorDAB ||
        p == &bFitHeteroMorDAB)
        return Derived();

    // the generic layout
    if ((j = IndexIn(p, afMorD)) >= 1) return InSlot(kSlotMorD + j);
    if ((j = IndexIn(p, anFitMorD)) >= 1) return InFlag(kSlotMorD + j);
    // For example, the address of pfS[2] gives index 2 and so slot 4 + 2 = 6.
    if ((j = IndexIn(p, afS)) >= 1) return InSlot(kSlotS + j);
    if ((j = IndexIn(p, anFitS)) >= 1) return InFlag(kSlotS + j);
    if ((j = IndexIn(p, afConcentration)) >= 1) return InSlot(kSlotConcentration + j);
    if ((j = IndexIn(p, anFitConcentration)) >= 1) return InFlag(kSlotConcentration + j);
    if ((j = IndexIn(p, afExtra)) >= 1) return InSlot(kSlotExtra + j);
    if ((j = IndexIn(p, anFitExtra)) >= 1) return InFlag(kSlotExtra + j);
    if (p == &fMeniscus) return InSlot(kSlotMeniscus);
    if (p == &bFitMeniscus) return InFlag(kSlotMeniscus);
    // In the linear cell the bottom follows from the meniscus and the cell length, so a write to
    // it would be undone.
    if (p == &fBottom) return bElectrophoresisGeometry ? Derived() : InSlot(kSlotBottom);
    if (p == &bFitBottom) return InFlag(kSlotBottom);
    if (p == &fBaseline) return InSlot(kSlotBaseline);
    if (p == &bFloatBaseline) return InFlag(kSlotBaseline);
    const bool bCarries = CarriesNonidealCoefficients();
    // Comes after the test for the nonideal species above, which keep the same variable in slot
    // 10.
    if (p == &fLog10Ks) return SlotIf(bCarries, kSlotLog10Ks);
    if (p == &bFitLog10Ks) return FlagIf(bCarries, kSlotLog10Ks);
    if (p == &fLog10Kd) return SlotIf(bCarries, kSlotLog10Kd);
    if (p == &bFitLog10Kd) return FlagIf(bCarries, kSlotLog10Kd);
    // pairs 1 and 2 of the models that carry log10 ks and kd in slots 20 and 21 are copies of those
    if ((j = IndexIn(p, afSpareValue)) >= 1) return bCarries && j < 3 ? Derived() : InSlot(kSlotSpare + j);
    if ((j = IndexIn(p, anFitSpare)) >= 1) return bCarries && j < 3 ? Derived() : InFlag(kSlotSpare + j);
    // Packing and unpacking use slot 23 for the lamella under this same condition. In other models
    // the width stays in its variable and slot 23 is not touched.
    if (p == &fLamellaWidth) return SlotIf(bModelZoneCentrifugation, kSlotLamellaWidth);
    if (p == &bFitLamellaWidth) return FlagIf(bModelZoneCentrifugation, kSlotLamellaWidth);
    if (p == &fStartTime) return InSlot(kSlotStartTime);
    if (p == &bFitStartTime) return InFlag(kSlotStartTime);
    for (int i = 0; i < kNonidealParameterCount; ++i) {
        if (p == &aNonidealMultipleParameters[i].fValue) return InSlot(kSlotNonideal + i);
        if (p == &aNonidealMultipleParameters[i].bFit) return InFlag(kSlotNonideal + i);
    }
    // A value that is listed but has no slot under the current model is kept in its variable. An
    // address missing from the list leaves the loop and gives the default kind, kUnknown.
    for (const TModelValueName& v : ModelValueNames())
        if (v.pValue == p) return Variable();
    return {};
}

void StopOnUnknownValue() {
    ShowError("a model value was written that the parameter store does not know", true);
}

// The value a derivation takes from slot k of the home: the whole part of the grid resolution and the number
// of f/f0 values, the viscosity relative to water from poise.
float FromSlot(const void* p, const THome& home) {
    const float v = Slot(home.nSlot);
    if (home.bPoise) return static_cast<float>(static_cast<long double>(v) / kWaterViscosity20Poise);
    // Has to cut the fraction just as DeriveContinuousModel does. Otherwise a value written by
    // name would change at the next packing, for example from 100.7 to 100.
    if (p == &fGridResolution || p == &fFf0Count) return std::floor(v);
    return v;
}

// Writes x into the home of value: the slot (with the store value behind it) and the variable as the next
// derivation gives it, or the variable alone. The settings that follow the value at once: fVbarRho (vbar,
// density) and the bottom of the linear cell (meniscus). Other derived settings follow at the next packing or
// unpacking, which every Run and dialog does; no other variable is touched, so that a model command can write
// its values one by one while its slots are still being seeded.
template <class T>
void WriteHome(const T& value, float x) {
    const void* p = &value;
    const THome home = HomeOf(p);
    switch (home.eKind) {
    case THome::kSlot:
        // A relative viscosity of 2 is stored as 0.02004 poise. SetSlot also fills the array
        // element behind the slot, from which the next packing takes it.
        SetSlot(home.nSlot, home.bPoise ? static_cast<float>(x * kWaterViscosity20Poise) : x);
        // The variable is read back from the slot and not set to x, so that it already holds what
        // a derivation would give, including the cut fraction and the rounding of the viscosity.
        Writable(value) = static_cast<T>(FromSlot(p, home));
        break;
    case THome::kFlag:
        SetSlotFlag(home.nSlot, int(x));
        // Taken from the flag after SetSlotFlag has made it 0 or 1, so the variable cannot hold
        // any other number.
        Writable(value) = static_cast<T>(Flag(home.nSlot));
        break;
    case THome::kVariable:
        Writable(value) = static_cast<T>(x);
        break;
    case THome::kDerived:
        // Returns before the two follow-up lines below, since nothing has changed that they would
        // have to pass on.
        return;
    case THome::kUnknown:
        StopOnUnknownValue();
        return;
    }
    // Without this the product would stay at the old vbar or density until the next packing.
    if (p == &fVbar || p == &fBufferDensity) Writable(fVbarRho) = fVbar * fBufferDensity;
    if (p == &fMeniscus) PlaceElectrophoresisBottom();
}
} // namespace

// The first argument names the target by its address and is not read as a number. It has to be the
// model value itself, such as fVbar, and not a local copy.
void SetModelValue(const float& value, float x) {
    WriteHome(value, x);
}
void SetModelValue(const int& value, int x) {
    // The integer travels as a float, which is exact up to 16777216; flags and counts stay far
    // below that.
    WriteHome(value, float(x));
}
void SetModelValue(const uint8_t& value, int x) {
    WriteHome(value, float(x));
}

// Tells whether the M/D slot of species j really holds an M or D that is an input under the
// current model, and not a derived value or another parameter that borrows the slot.
bool HoldsSpeciesMorD(int j) {
    if (j < 1 || j > kSpeciesCount) return false;
    if (bModelContinuous || bDlsStokesRadii || bDlsCumulants) return false;
    // Slot 3 is the derived mass of the complex and slot 4 holds fExtinctionA.
    if (IsHeteroAssociationModel()) return j <= 2;
    // Only the monomer is entered; slot 2 is derived in the self-associations, and slot 3 holds an
    // association constant there.
    if (IsSelfAssociationModel() || IsNonidealSpeciesModel()) return j == 1;
    return true;
}

// The same question for the s slots 5 to 8. The answers differ from those for M or D because an
// oligomer has an s of its own even where its mass is derived.
bool HoldsSpeciesS(int j) {
    if (j < 1 || j > kSpeciesCount) return false;
    if (bModelContinuous || bDlsStokesRadii || bDlsCumulants) return false;
    // The s of species 4, slot 8, holds fHeteroLogKa.
    if (IsHeteroAssociationModel()) return j <= 3;
    if (IsMonomerOligomerModel()) return j <= 2;
    // Slots 5, 6 and 8 are the three s values; slot 7, the place of species 3, holds the second
    // association constant.
    if (IsTwoOligomerModel()) return j != 3;
    if (IsNonidealSpeciesModel()) return j == 1;
    return true;
}

// Returns 0 for a value without a slot, which is not a valid slot number. The result does not tell
// a value from its flag: fBaseline and bFloatBaseline both give 15.
int ModelValueSlot(const void* value) {
    const THome home = HomeOf(value);
    return home.eKind == THome::kSlot || home.eKind == THome::kFlag ? home.nSlot : 0;
}

// The stored start time counts only while the offset is switched on; it is kept in the store
// meanwhile and is not cleared.
float SedimentationStartTime() {
    return bSedimentationTimeOffset ? fStartTime : 0.f;
}

// Puts the store back to one included species with floated concentration, M or D and s. The
// meniscus and the lamella width keep their values. The model flags have to be set before the
// call, because it ends by packing and therefore derives the settings of the current model.
void AllocParameterStore() {
    nSpecies = kSpeciesCount;
    nFitVectorSize = kFitVectorSlots;
    // Packing does not fill each slot in each model; slot 23, for example, is written for zone
    // centrifugation alone. Clearing the vector first keeps an old number from surviving there.
    for (int k = 0; k <= kFitVectorSlots; ++k) {
        Writable(pfFitVector)[k] = 0;
        Writable(pnFitVectorFlags)[k] = 0;
    }
    for (int j = 0; j <= kSpeciesCount; ++j) {
        pnSpeciesIncluded[j] = 0;
        Writable(pfConcentration)[j] = Writable(pfMorD)[j] = Writable(pfS)[j] = Writable(pfExtra)[j] = 0;
        Writable(pnFitConcentration)[j] = Writable(pnFitMorD)[j] = Writable(pnFitS)[j] = Writable(pnFitExtra)[j] = 0;
    }
    pnSpeciesIncluded[1] = 1;
    Writable(pfConcentration)[1] = 0.5f;
    Writable(pnFitConcentration)[1] = 1;
    // The start value depends on the unit in force: 50000 g/mol, or 5 in units of 1e-7 cm^2/s.
    // bSpeciesByMolarMass therefore has to be right before this call.
    Writable(pfMorD)[1] = bSpeciesByMolarMass ? 50000.f : 5.f;
    Writable(pnFitMorD)[1] = 1;
    Writable(pfS)[1] = 4.f;
    Writable(pnFitS)[1] = 1;
    Writable(fStartTime) = 0;
    Writable(fBaseline) = 0;
    Writable(bFloatBaseline) = 0;
    Writable(pfSpareValue)[3] = 0;
    Writable(pnFitSpare)[3] = 0;
    Writable(bFitLamellaWidth) = 0;
    PackParameterVector();
}

// Goes from the store to the slots. The generic slots are filled first, then those with a special
// owner under the current model, and the derivations come last because they read the finished
// slots and write derived values back.
void PackParameterVector() {
    for (int i = 0; i < kNonidealParameterCount; ++i) {
        Flag(kSlotNonideal + i) = NonidealMultipleParameters[i].bFit != 0;
        Slot(kSlotNonideal + i) = NonidealMultipleParameters[i].fValue;
    }
    Slot(kSlotStartTime) = fStartTime;
    Flag(kSlotStartTime) = bFitStartTime != 0;

    // Has to come before slot 14 is filled below, so that the slot receives the bottom that
    // belongs to the current meniscus.
    if (bElectrophoresisGeometry) Writable(fBottom) = fMeniscus + fElectrophoresisCellLength;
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
    // In other models slot 23 and its flag keep what they held before.
    if (bModelZoneCentrifugation) {
        Slot(kSlotLamellaWidth) = fLamellaWidth;
        Flag(kSlotLamellaWidth) = bFitLamellaWidth;
    }
    // Has to follow the loop over the spare pairs, because it writes slots 20 and 21 a second time
    // and the coefficients must win.
    if (CarriesNonidealCoefficients()) {
        Slot(kSlotLog10Ks) = fLog10Ks;
        Flag(kSlotLog10Ks) = bFitLog10Ks;
        Slot(kSlotLog10Kd) = fLog10Kd;
        Flag(kSlotLog10Kd) = bFitLog10Kd;
    }
    DeriveModelSettings();
}

// Goes from the slots to the store, for example after the vector has been changed as a whole. A
// value changed only in the store since the last packing is overwritten by its slot here.
void UnpackParameterVector() {
    for (int i = 0; i < kNonidealParameterCount; ++i) {
        const float value = Slot(kSlotNonideal + i);
        // A negative position, concentration or fraction becomes 0 in the store, while the slot
        // keeps the negative number until the next packing. So -0.2 in slot 25 gives 0, but in
        // slot 28, whose table entry is false, it stays -0.2.
        Writable(NonidealMultipleParameters)[i].fValue = (kNonidealNotNegative[i] && value < 0) ? 0.f : value;
    }
    Writable(fStartTime) = Slot(kSlotStartTime);

    for (int j = 1; j <= kSpeciesCount; ++j) {
        Writable(pfMorD)[j] = Slot(kSlotMorD + j);
        Writable(pnFitMorD)[j] = Flag(kSlotMorD + j);
        Writable(pfS)[j] = Slot(kSlotS + j);
        Writable(pnFitS)[j] = Flag(kSlotS + j);
        Writable(pfConcentration)[j] = Slot(kSlotConcentration + j);
        Writable(pnFitConcentration)[j] = Flag(kSlotConcentration + j);
        Writable(pfExtra)[j] = Slot(kSlotExtra + j);
        Writable(pnFitExtra)[j] = Flag(kSlotExtra + j);
    }
    Writable(fMeniscus) = Slot(kSlotMeniscus);
    Writable(bFitMeniscus) = Flag(kSlotMeniscus);
    Writable(fBottom) = Slot(kSlotBottom);
    Writable(bFitBottom) = Flag(kSlotBottom);
    Writable(fBaseline) = Slot(kSlotBaseline);
    Writable(bFloatBaseline) = Flag(kSlotBaseline);
    for (int p = 1; p <= 3; ++p) {
        Writable(pfSpareValue)[p] = Slot(kSlotSpare + p);
        Writable(pnFitSpare)[p] = Flag(kSlotSpare + p);
    }
    // Replaces the bottom just read from slot 14 by the one that follows from the new meniscus, so
    // that a moved meniscus carries the end of the linear cell with it. It needs fMeniscus from
    // the lines above.
    PlaceElectrophoresisBottom();
    if (bModelZoneCentrifugation) {
        Writable(fLamellaWidth) = Slot(kSlotLamellaWidth);
        Writable(bFitLamellaWidth) = Flag(kSlotLamellaWidth);
    }
    // Slots 20 and 21 have already gone into the spare pairs 1 and 2 above; in these models the
    // same numbers are the coefficients.
    if (CarriesNonidealCoefficients()) {
        Writable(fLog10Ks) = Slot(kSlotLog10Ks);
        Writable(bFitLog10Ks) = Flag(kSlotLog10Ks);
        Writable(fLog10Kd) = Slot(kSlotLog10Kd);
        Writable(bFitLog10Kd) = Flag(kSlotLog10Kd);
    }
    // Last again, because the derivations replace array elements that were loaded above, such as
    // the mass of an oligomer.
    DeriveModelSettings();
}


void ResetParameterVectorFlags() {
    // Packing first brings the slots up to date. Without it the unpacking below would put old slot
    // values over newer values in the store.
    PackParameterVector();
    for (int k = 1; k <= nFitVectorSize; ++k)
        Flag(k) = 0;
    UnpackParameterVector();
}

// Settles switches and fit flags that exclude one another, and repairs values that a model cannot
// work with. It changes the store and not the slots, so the vector takes the corrections over at
// the next PackParameterVector.
void CheckParameterConsistency() {
    // Equilibrium exponentials: an s of 0 would remove the species' exponential.
    if (bEqExponentialModel && pfS[1] == 0) Writable(pfS)[1] = 1.f;
    if (bEqModel523)
        for (int j = 1; j <= 3; ++j)
            if (pfS[j] == 0) Writable(pfS)[j] = 1.f;

    // A floated baseline is solved linearly unless the first scan is the initial profile.
    if (bFloatBaseline) {
        if (!bExperimentalInitialDistribution) {
            // The baseline moves from the parameters of the vector to the linear solution, so that
            // it is not fitted in both.
            Writable(bFloatBaseline) = 0;
            bFitBaseline = 1;
        } else {
            bFitBaseline = 0;
        }
    } else {
        bFitBaseline = 0;
    }
    if (bFitTINoise) {
        // bFitBaseline takes over here as well, and neither the baseline nor spare pair 3 stays a
        // parameter of the vector.
        Writable(bFloatBaseline) = 0;
        Writable(pnFitSpare)[3] = 0;
        bFitBaseline = 1;
    }
    if (bFitRINoise) bFitBaseline = 1;

    if (bExperimentalInitialDistribution) {
        // The loaded profile already carries the signal, so the concentration is a fixed factor of
        // 1 and not a parameter.
        Writable(pfConcentration)[1] = 1.f;
        Writable(pnFitConcentration)[1] = 0;
        pbRadioPairSwitch[4] = 1;
        bFitTINoise = 0;
    }

    if (bModelDiscreteSpecies) {
        if (!bDlsCumulants)
            for (int j = 1; j <= 3; ++j)
                if (!pnSpeciesIncluded[j]) Writable(pnFitConcentration)[j] = Writable(pnFitMorD)[j] = Writable(pnFitS)[j] = 0;
        // The buffer-mismatch model keeps species 4 for the buffer component.
        const int nLast = bBufferMismatch ? 3 : kSpeciesCount;
        // The concentrations are solved linearly either together or not at all: at least one has
        // to be floated, and no included species may be held fixed. With species 1 and 2 included,
        // floating both allows it, while floating only species 1 leaves that one in the vector.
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
            // Species 4 is the buffer component here. Its M or D and its s are not floated, and
            // its concentration floats only on bFitBufferSignal; nLast = 3 has kept it out of the
            // test above.
            Writable(pnFitMorD)[4] = Writable(pnFitS)[4] = 0;
            bLinearConcentrations = bAnyFloated && bAllIncludedFloated;
            Writable(pnFitConcentration)[4] = bFitBufferSignal ? 1 : 0;
            if (bModelFlag172) bLinearConcentrations = 0;
        } else {
            bLinearConcentrations = bAnyFloated && bAllIncludedFloated;
            if (bModelFlag172) bLinearConcentrations = 0;
            // An intensity autocorrelation g(2) - 1 goes with the square of the sum over the
            // species, so with two or more of them the amplitudes do not enter linearly. In the
            // field autocorrelation g(1) they do.
            if (bDlsData && nIncluded >= 2 && !FirstMeasurementIsFieldAcf()) bLinearConcentrations = 0;
        }
        // Amplitudes that are solved linearly must not float in the vector as well, so their flags
        // are cleared.
        if (bLinearConcentrations)
            for (int j = 1; j <= nLast; ++j)
                if (pnSpeciesIncluded[j]) Writable(pnFitConcentration)[j] = 0;
    }

    // Has to follow the block above, since it overrides whatever was decided there for these
    // models.
    if (IsNonidealSpeciesModel() || IsSelfAssociationModel() || bModel267 || bModelContinuous)
        bLinearConcentrations = 0;

    if (IsSelfAssociationModel()) {
        if (bExperimentalInitialDistribution) {
            // The self-associations keep their total loading in concentration 3, which is slot 11.
            // fLoadingConcentration is set with it so that the two agree before the next packing.
            Writable(pfConcentration)[3] = 1.f;
            Writable(pnFitConcentration)[3] = 0;
            Writable(fLoadingConcentration) = 1.f;
        }
        if (IsMonomerOligomerModel()) {
            // Uses the same functions as the derivations, so the store holds here what the next
            // packing will derive from it.
            Writable(pfMorD)[2] = OligomerMorD(pfMorD[1], pfS[1], pfS[2]);
        } else {
            // The second mass goes into afConcentration[4] because that is the element behind slot
            // 12.
            TwoOligomerMasses(pfMorD[1], afMorD[2], afConcentration[4]);
        }
    }
}

// Saves values and no fit flags, so a restore leaves the flags as they are at that time. Settings
// of the models are not saved on their own; those kept in slots are covered by the copy of the
// vector.
TParameterValues SaveParameterValues() {
    TParameterValues v{};
    // std::copy does not check the length of its target, so the arrays of TParameterValues have to
    // keep the sizes of the store's arrays.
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

// Writes back the store values and the slots together and runs no derivation. Settings that the
// model keeps in slots follow at the next UnpackParameterVector, which reads the restored vector.
void RestoreParameterValues(const TParameterValues& v) {
    std::copy(std::begin(v.afConcentration), std::end(v.afConcentration), afConcentration);
    std::copy(std::begin(v.afMorD), std::end(v.afMorD), afMorD);
    std::copy(std::begin(v.afS), std::end(v.afS), afS);
    std::copy(std::begin(v.afExtra), std::end(v.afExtra), afExtra);
    std::copy(std::begin(v.afVector), std::end(v.afVector), afFitVector);
    Writable(fMeniscus) = v.fMeniscus;
    Writable(fBottom) = v.fBottom;
    Writable(fBaseline) = v.fBaseline;
    Writable(fLamellaWidth) = v.fLamellaWidth;
    Writable(fStartTime) = v.fStartTime;
    std::copy(std::begin(v.afSpare), std::end(v.afSpare), afSpareValue);
    for (int k = 0; k < kNonidealParameterCount; ++k)
        Writable(NonidealMultipleParameters)[k].fValue = v.afNonidealValue[k];
}
