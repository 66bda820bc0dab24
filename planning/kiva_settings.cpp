/*
 * Holds the planning parameter vector and answers questions about it. The slots are untyped
 * unions, so each reader must pick the member that fits the slot, and a reset must release the
 * owned pointers before it overwrites them.
 */
#include "planning/kiva_settings.h"

#include <initializer_list>

#include "numerics/nrutil.h"
#include "planning/kiva_parameters.h"
#include "planning/rotor_speed_profile.h"

// The built-in values of kKivaSettings, for the start of the program (ResetKivaParameters restores them from
// the table).
KivaParam fSimAppEqParams[kKivaParamCount] = {
    {.f = 15000.f}, {.f = 0.f},     {.f = 50000.f}, {.f = 280.f},   {.f = 280.f}, {.f = 0.f},  {.p = nullptr},
    {.f = 900.f},   {.f = 30000.f}, {.f = 7.2f},    {.f = 6.75f},   {.f = 7.15f}, {.f = 0.f},  {.f = 6.77f},
    {.n = 1},       {.p = nullptr}, {.p = nullptr}, {.p = nullptr}, {.f = 0.f},   {.f = 20.f}, {.f = 0.001f},
    {.f = 1.0f},    {.f = 0.f},     {.n = 5},       {.f = 1.5f}};
bool bContinueHistory = false;

void ResetKivaParameters() {
    KivaParam* p = fSimAppEqParams;
    // The cast is needed for the profile's destructor to run; deleting null does nothing.
    delete static_cast<CRotorSpeedProfile*>(p[kKivaHistoryProfile].p);
    // Read before the slots are cleared, since free_vector needs the length of the species arrays.
    int n = p[kKivaSpeciesCount].n;
    for (int slot : {kKivaS, kKivaD, kKivaConcentration})
        if (p[slot].p && n > 0) free_vector(static_cast<float*>(p[slot].p), 1, n);
    for (int i = 0; i < kKivaParamCount; ++i)
        p[i].p = nullptr;
    for (const KivaSettingEntry& e : kKivaSettings)
        if (e.nSlot >= 0) SetKivaSetting(e, e.dDefault);
    bContinueHistory = false;
}

CRotorSpeedProfile* KivaHistoryProfile() {
    return static_cast<CRotorSpeedProfile*>(fSimAppEqParams[kKivaHistoryProfile].p);
}

bool KivaNeedsInitialCondition() {
    // A step radius at or inside the meniscus does not count: with the meniscus at 6.75, 0 gives
    // false and 6.9 gives true.
    return bContinueHistory || fSimAppEqParams[kKivaInitialRpm].f > 0.f ||
           fSimAppEqParams[kKivaInitialStepRadius].f > fSimAppEqParams[kKivaMeniscus].f;
}
