// ParameterStore: the parameters of the current model, and the parameter vector that every model and every
// optimiser uses.
//
// The store holds four discrete species (nSpecies is always 4) in 1-based arrays (element 0 unused), the
// meniscus, the bottom, the baseline, the noise switches and a few model values. The parameter vector
// pfFitVector[1..34] with its fit flags pnFitVectorFlags[1..34] keeps every model's parameters in fixed
// slots:
//
//   slots 1-4 pfMorD, 5-8 pfS, 9-12 pfConcentration (species 1-4), 13 fMeniscus, 14 fBottom, 15 fBaseline
//   (flag bFloatBaseline), 16-19 pfExtra, 20-22 the spare pairs (fLog10Ks and fLog10Kd in slots 20 and 21
//   with the nonideal first component and nonideal c(s)), 23 fLamellaWidth (zone models), 24 fStartTime,
//   25-34 NonidealMultipleParameters.
//
// The models give the species slots their own meanings (monomer and oligomer of a self-association, A, B and
// AB, the grid and solvent of a continuous distribution); PackParameterVector copies the store into the
// vector and derives the model settings (fitting/model_settings.h, fitting/reaction_model.h, the solvent of
// numerics/hydro/solvent.h) from it, UnpackParameterVector copies the vector back. The optimisers vary
// exactly the slots whose flag is 1, in slot order. Fit flags are ints (0 or 1), switches bytes. Species
// values "M or D" are molar masses in g/mol while bSpeciesByMolarMass is set, otherwise diffusion
// coefficients in units of 1e-7 cm^2/s. User-interface thread only.
#pragma once

#include "data/cell_limits.h" // fMeniscus, fBottom, pnSpeciesIncluded: read by the scan set as well

#include <cstdint>
#include <vector>

constexpr int kSpeciesCount = 4;    // the store always has four species
static_assert(sizeof(pnSpeciesIncluded) / sizeof(pnSpeciesIncluded[0]) == kSpeciesCount + 1);
constexpr int kFitVectorSlots = 34; // slots of the parameter vector

// ---- the discrete species, [1..nSpecies] ----
extern int nSpecies; // always kSpeciesCount
extern const float (&pfConcentration)[kSpeciesCount + 1]; // loading concentration (signal units)
extern const int (&pnFitConcentration)[kSpeciesCount + 1];
extern const float (&pfMorD)[kSpeciesCount + 1]; // molar mass or diffusion coefficient, by bSpeciesByMolarMass
extern const int (&pnFitMorD)[kSpeciesCount + 1];
extern const float (&pfS)[kSpeciesCount + 1]; // sedimentation coefficient, S
extern const int (&pnFitS)[kSpeciesCount + 1];
extern const float (&pfExtra)[kSpeciesCount + 1]; // a fourth value per species (slots 16-19; continuous models)
extern const int (&pnFitExtra)[kSpeciesCount + 1];
extern uint8_t bSpeciesByMolarMass; // species are given by molar mass (1) or by diffusion coefficient (0)

// ---- the parameter vector, [1..nFitVectorSize] ----
extern int nFitVectorSize; // always kFitVectorSlots
extern const float (&pfFitVector)[kFitVectorSlots + 1];
extern const int (&pnFitVectorFlags)[kFitVectorSlots + 1];

// ---- cell, baseline and systematic noise ----
extern const int& bFitMeniscus;
extern const int& bFitBottom;
extern const float& fBaseline;      // signal units
extern const int& bFloatBaseline;   // the baseline floats as a nonlinear parameter (flag 15)
extern uint8_t bFitBaseline; // the baseline is solved linearly with the amplitudes and the noise
extern uint8_t
    bLinearConcentrations;  // the loading concentrations of the included species are solved linearly
// The amplitudes are solved linearly after each simulation: the same switch, which CheckParameterConsistency
// sets, under the name the model evaluations use.
extern uint8_t& bSolveAmplitudes;
extern uint8_t bFitTINoise; // time-invariant noise is fitted
extern uint8_t bFitRINoise; // radially invariant noise is fitted

// ---- model values kept in the store ----
extern const float& fLamellaWidth; // width of the loaded lamella of the zone models, cm (slot 23) [0.1]
extern const int& bFitLamellaWidth;
extern const float& fStartTime; // simulation start time, the time offset of the sedimentation, s (slot 24)
extern const uint8_t& bFitStartTime;
extern char bSedimentationTimeOffset; // the start of the simulated sedimentation is offset by fStartTime
// Three spare value/flag pairs carried in slots 20-22, [1..3]; no model reads them.
extern const float (&pfSpareValue)[4];
extern const int (&pnFitSpare)[4];
extern uint8_t bSyntheticBoundary; // multiple nonideal species: loading with a synthetic boundary (overlay)
// Slots 25-34 of the multiple nonideal species: overlay position (cm), overlay concentration fraction 1,
// loading concentration 2, s2, D2, overlay fraction 2, loading concentration 3, s3, D3, overlay fraction 3.
struct TNonidealParameter {
    int bFit;
    float fValue;
};
constexpr int kNonidealParameterCount = 10;
extern const TNonidealParameter (&NonidealMultipleParameters)[kNonidealParameterCount]; // [0] is slot 25
extern float pfNonidealExtinction[4]; // signal per weight concentration of nonideal species 1-3 [1.0]
extern int bMeniscusFitWarned;        // the meniscus and bottom limits have been asked once

// ---- switches the parameter dialog shows beside the store ----
extern uint8_t pbRadioPairSwitch[5]; // the four radio pairs, [1..4] [1 each]
// The initial condition (bExperimentalInitialDistribution, bConstantInitialDistribution) is a Lamm setting
// (lamm/lamm_settings.h).

// ---- the one way in ----
// Every value above that the vector holds, and every model setting that the models derive from a slot (the
// settings of fitting/model_settings.h and fitting/reaction_model.h, the solvent and model values of
// numerics/hydro/solvent.h, the cell of data/cell_limits.h), is read-only outside this store: the program
// reads it through a const reference, and only the functions below write it. A write to a home that the next
// Run does not read therefore does not compile.
//
// SetSlot writes slot k (1..34) and the store's value behind it (pfMorD, pfS, pfConcentration, fMeniscus,
// fBottom, fBaseline, pfExtra, the spare pairs or fLog10Ks and fLog10Kd where the model carries them,
// fLamellaWidth, fStartTime, NonidealMultipleParameters); SetSlotFlag the fit flag and the store's flag behind
// it (bFitMeniscus, bFitBottom, bFloatBaseline, ...). Neither derives the model settings: the next packing or
// unpacking does.
void SetSlot(int k, float value);
void SetSlotFlag(int k, int bFit);
// A model value written by its name: SetModelValue(fVbar, 0.7f), SetModelValue(pfS[2], 4.f),
// SetModelValue(bFitMeniscus, 1). The value goes into the slot the current model keeps it in (with the store
// value behind the slot; fBufferViscosity in poise) and into the variable as the next derivation reads it from
// the slot (the grid resolution as a whole number); where the current model keeps it in no slot, into the
// variable alone. fVbarRho follows vbar and density, the bottom of the linear cell the meniscus; the other
// settings derived from the slots follow at the next packing or unpacking. A value that the current model
// derives from others (the oligomer of a self-association, the mass of AB, fVbarRho, bFitFrictionalRatio where
// slot 11 holds another value, the bottom of the linear cell) keeps what the model derives. A name that is no
// model value stops the program (a programming error).
void SetModelValue(const float& value, float x);
void SetModelValue(const int& value, int x);
void SetModelValue(const uint8_t& value, int x);
// The slot (1..34) in which the current model keeps the model value at value (as a value or a fit flag); 0
// where it keeps it in none.
int ModelValueSlot(const void* value);
// Every model value that SetModelValue takes: a name, or an array's name with the element's index.
struct TModelValueName {
    const char* pszName;  // null for an array element
    const void* pValue;
    char cType;           // 'f' float, 'i' int, 'b' byte
    const char* pszArray = nullptr;
    int nIndex = 0;
};
const std::vector<TModelValueName>& ModelValueNames();
// Whether slot j (1..4) holds the molar mass or diffusion coefficient of a species in the current model:
// every species of the discrete models; the monomer of the self-associations and of the nonideal species; A
// and B of A + B <-> AB. None in the continuous models (their grid, regularization, vbar and hydration) and
// in the light-scattering Stokes radii and cumulants. The conversions between M and D act on these only.
bool HoldsSpeciesMorD(int j);
// Whether slot 4 + j (j = 1..4) holds the sedimentation coefficient of a species in the current model: every
// species of the discrete models; monomer and oligomer of the monomer-dimer and monomer-trimer, the three
// species of 1-2-4 and 1-4-8 (not their second log10 K), A, B and AB (not log10 Ka); the nonideal species 1.
bool HoldsSpeciesS(int j);
// The time offset the simulations start at, s: fStartTime while the sedimentation time offset is switched on
// (bSedimentationTimeOffset), else 0.
float SedimentationStartTime();

// The store as at the program's start: species 1 included with concentration 0.5, M 50000 (or D 5 when
// species are given by D) and s 4, all three floated; every other entry 0; then PackParameterVector. Called
// once by the application's start-up.
void AllocParameterStore();

// Store to vector, then the settings of the current model derived from the vector. The boxes it may show:
// "Parameter Error" when the solvent gradient forbids a changed density or viscosity, "Warning" when the
// invariant D of c(s) is 0 (both without owner window).
void PackParameterVector();
// Vector to store and model settings; the same derivations. Negative overlay positions, concentrations and
// fractions of slots 25-34 are stored as 0.
void UnpackParameterVector();
// The values of the store and of the vector (not the fit flags and switches): what a Run that failed puts
// back, so that the amplitudes, baseline and concentrations it solved before failing are not kept.
struct TParameterValues {
    float afConcentration[kSpeciesCount + 1], afMorD[kSpeciesCount + 1], afS[kSpeciesCount + 1],
        afExtra[kSpeciesCount + 1];
    float afVector[kFitVectorSlots + 1];
    float fMeniscus, fBottom, fBaseline, fLamellaWidth, fStartTime;
    float afSpare[4];
    float afNonidealValue[kNonidealParameterCount];
};
TParameterValues SaveParameterValues();
void RestoreParameterValues(const TParameterValues& values);

// Clears every fit flag of the vector and, through UnpackParameterVector, those of the store that it copies
// back; bFitStartTime and the flags of NonidealMultipleParameters keep their values.
void ResetParameterVectorFlags();
// Corrects settings that cannot be fitted together (baseline and noise, the initial condition, linear
// concentrations, dependent species of the self-association models). Followed by PackParameterVector.
void CheckParameterConsistency();
