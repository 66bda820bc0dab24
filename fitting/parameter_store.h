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

constexpr int kSpeciesCount = 4;    // the store always has four species
static_assert(sizeof(pnSpeciesIncluded) / sizeof(pnSpeciesIncluded[0]) == kSpeciesCount + 1);
constexpr int kFitVectorSlots = 34; // slots of the parameter vector

// ---- the discrete species, [1..nSpecies] ----
extern int nSpecies; // always kSpeciesCount
extern float pfConcentration[kSpeciesCount + 1]; // loading concentration (signal units)
extern int pnFitConcentration[kSpeciesCount + 1];
extern float pfMorD[kSpeciesCount + 1]; // molar mass or diffusion coefficient, by bSpeciesByMolarMass
extern int pnFitMorD[kSpeciesCount + 1];
extern float pfS[kSpeciesCount + 1]; // sedimentation coefficient, S
extern int pnFitS[kSpeciesCount + 1];
extern float pfExtra[kSpeciesCount + 1]; // a fourth value per species (slots 16-19; continuous models)
extern int pnFitExtra[kSpeciesCount + 1];
extern uint8_t bSpeciesByMolarMass; // species are given by molar mass (1) or by diffusion coefficient (0)

// ---- the parameter vector, [1..nFitVectorSize] ----
extern int nFitVectorSize; // always kFitVectorSlots
extern float pfFitVector[kFitVectorSlots + 1];
extern int pnFitVectorFlags[kFitVectorSlots + 1];

// ---- cell, baseline and systematic noise ----
extern int bFitMeniscus;
extern int bFitBottom;
extern float fBaseline;      // signal units
extern int bFloatBaseline;   // the baseline floats as a nonlinear parameter (flag 15)
extern uint8_t bFitBaseline; // the baseline is solved linearly with the amplitudes and the noise
extern uint8_t
    bLinearConcentrations;  // the loading concentrations of the included species are solved linearly
// The amplitudes are solved linearly after each simulation: the same switch, which CheckParameterConsistency
// sets, under the name the model evaluations use.
extern uint8_t& bSolveAmplitudes;
extern uint8_t bFitTINoise; // time-invariant noise is fitted
extern uint8_t bFitRINoise; // radially invariant noise is fitted

// ---- model values kept in the store ----
extern float fLamellaWidth; // width of the loaded lamella of the zone models, cm (slot 23) [0.1]
extern int bFitLamellaWidth;
extern float fStartTime; // simulation start time, the time offset of the sedimentation, s (slot 24)
extern uint8_t bFitStartTime;
extern char bSedimentationTimeOffset; // the start of the simulated sedimentation is offset by fStartTime
// Three spare value/flag pairs carried in slots 20-22, [1..3]; no model reads them.
extern float pfSpareValue[4];
extern int pnFitSpare[4];
extern uint8_t bSyntheticBoundary; // multiple nonideal species: loading with a synthetic boundary (overlay)
// Slots 25-34 of the multiple nonideal species: overlay position (cm), overlay concentration fraction 1,
// loading concentration 2, s2, D2, overlay fraction 2, loading concentration 3, s3, D3, overlay fraction 3.
struct TNonidealParameter {
    int bFit;
    float fValue;
};
constexpr int kNonidealParameterCount = 10;
extern TNonidealParameter NonidealMultipleParameters[kNonidealParameterCount]; // [0] is slot 25
extern float pfNonidealExtinction[4]; // signal per weight concentration of nonideal species 1-3 [1.0]
extern int bMeniscusFitWarned;        // the meniscus and bottom limits have been asked once

// ---- switches the parameter dialog shows beside the store ----
extern uint8_t pbRadioPairSwitch[5]; // the four radio pairs, [1..4] [1 each]
// The initial condition (bExperimentalInitialDistribution, bConstantInitialDistribution) is a Lamm setting
// (lamm/lamm_settings.h).

// ---- the one way in ----
// A value that has a slot of the vector is written together with its slot: a Run unpacks the vector into the
// store, so a store value written alone is undone by the next Run. SetSlot writes slot k (1..34) and the
// store's value behind it (pfMorD, pfS, pfConcentration, fMeniscus, fBottom, fBaseline, pfExtra, the spare
// pairs or fLog10Ks and fLog10Kd where the model carries them, fLamellaWidth, fStartTime,
// NonidealMultipleParameters); SetSlotFlag the fit flag and the store's flag behind it (bFitMeniscus,
// bFitBottom, bFloatBaseline, ...). A command that writes many store values at once (the Parameters dialog)
// calls PackParameterVector after them instead. The settings that the models derive from a slot (vbar, f/f0,
// the grid of a continuous model, ...) are written through the slot the current model keeps them in; the
// next packing or unpacking derives them. scripts/check-slot-writers.py lists every other write.
void SetSlot(int k, float value);
void SetSlotFlag(int k, int bFit);
// The slot that holds the partial-specific volume in the current model: 11 in c(s) with fixed f/f0 and
// floating vbar, 3 in the other continuous models; 0 where fVbar is no slot's (the discrete models, the
// scaling laws, the extrapolation of area fractions).
int VbarSlot();
// Writes fBufferDensity and fBufferViscosity into slots 7 (g/ml) and 12 (poise), which the continuous models
// (not the extrapolation of area fractions) derive the buffer from at every unpacking; nothing in other models.
void SetBufferSlots();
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
// The species of the non-interacting discrete model while another model uses the store: KeepDiscreteSpecies
// remembers species 1-4 (included, M or D, s, concentration and their fit flags) as the vector holds them,
// unless the model is the Stokes-radius or cumulant variant, whose slots mean other things; until then the
// species of AllocParameterStore are remembered. RestoreDiscreteSpecies puts the remembered species back into
// the store and the vector (M or D converted when bSpeciesByMolarMass changed meanwhile), runs
// CheckParameterConsistency and PackParameterVector and returns true; false, changing nothing, before
// AllocParameterStore. Call it with the discrete model selected.
void KeepDiscreteSpecies();
bool RestoreDiscreteSpecies();
// Corrects settings that cannot be fitted together (baseline and noise, the initial condition, linear
// concentrations, dependent species of the self-association models). Followed by PackParameterVector.
void CheckParameterConsistency();
