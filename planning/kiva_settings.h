// KivaSettings: the planning tool's program-wide settings.
//
// fSimAppEqParams is the parameter vector of 25 slots that the planning code refers to by slot number
// (kKiva... below). Most slots hold floats; slots 14 and 23 hold counts, slot 6 the history speed profile and
// slots 15 to 17 the 1-based species arrays, all owned by the settings group. The defaults and valid ranges
// of the number slots are entries of kKivaSettings (planning/kiva_parameters.h).
#pragma once

#include <cstdint>

class CRotorSpeedProfile;

enum KivaParamSlot {
    kKivaFinalRpm = 0,        // final equilibrium speed, rpm
    kKivaInitialRpm = 1,      // the equilibrium state at this speed is the starting state (0: from rest), rpm
    kKivaMaxSimTime = 2,      // simulated time span of trial runs, s
    kKivaAcceleration = 3,    // rpm/s, when the speed rises between steps
    kKivaDeceleration = 4,    // rpm/s, when the speed falls between steps
    kKivaHistoryDuration = 5, // duration of the history profile to be continued, s
    kKivaHistoryProfile = 6,  // CRotorSpeedProfile* of the history
    kKivaStepTime = 7,        // base duration of a speed step of the optimisation, s
    kKivaOverspeedTime = 8,   // time after which the final speed applies, s
    kKivaBottom = 9,          // cm
    kKivaMeniscus = 10,       // cm
    kKivaCompareTo = 11,      // outer comparison radius, cm
    kKivaInitialStepRadius = 12,   // radius of the initial concentration step, cm; 0: uniform loading
    kKivaCompareFrom = 13,         // inner comparison radius, cm
    kKivaSpeciesCount = 14,        // number of species (1 or 2)
    kKivaS = 15,                   // float* s of the species, S, 1-based
    kKivaD = 16,                   // float* D of the species, cm^2/s, 1-based
    kKivaConcentration = 17,       // float* loading concentrations, 1-based
    kKivaVbar = 18,                // ml/g
    kKivaTemperature = 19,         // C
    kKivaEpsilon = 20,             // target rms deviation relative to the loading signal
    kKivaCompressionFactor = 21,   // time-compression factor of trial simulations
    kKivaCompressionTime = 22,     // time up to which the time axis is compressed, s
    kKivaStepParamCount = 23,      // number of step parameters of the optimisation
    kKivaMaxOverconcentration = 24 // largest allowed bottom overconcentration, relative to equilibrium
};
constexpr int kKivaParamCount = 25;

// One slot of the parameter vector.
union KivaParam {
    float f;
    int32_t n;
    void* p;
};

extern KivaParam fSimAppEqParams[kKivaParamCount];
extern bool bContinueHistory; // start from the state reached after the history profile (slots 5 and 6)

// Puts the parameter vector back to its built-in defaults (the owned profile and species arrays are
// released).
void ResetKivaParameters();

// The history speed profile of slot 6 (null when none) (not owned by the caller).
CRotorSpeedProfile* KivaHistoryProfile();

// The planning parameters call for an initial condition: a continued history, an initial speed above 0, or an
// initial concentration step beyond the meniscus.
bool KivaNeedsInitialCondition();
