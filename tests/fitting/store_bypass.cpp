// Compiled by scripts/check-store-writes.sh, never linked: the plain form writes model values the one way in
// and must compile; each TOLVEX_BYPASS_* form writes one past the parameter store and must not compile.
#include "data/cell_limits.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/reaction_model.h"
#include "numerics/hydro/solvent.h"

void WriteModelValues() {
#if defined(TOLVEX_BYPASS_SOLVENT)
    fVbar = 0.7f; // a setting the continuous models derive from slot 3
#elif defined(TOLVEX_BYPASS_VISCOSITY_FROM_A_LOCAL)
    const float viscosity = 2.f;
    fBufferViscosity = viscosity;
#elif defined(TOLVEX_BYPASS_SPECIES)
    pfS[1] = 4.f; // a store value behind slot 5
#elif defined(TOLVEX_BYPASS_VECTOR)
    pfFitVector[3] = 0.7f;
#elif defined(TOLVEX_BYPASS_FLAG)
    bFitMeniscus = 1;
#elif defined(TOLVEX_BYPASS_GRID)
    fGridMin += 1;
#elif defined(TOLVEX_BYPASS_CELL)
    fMeniscus = 6.1f;
#elif defined(TOLVEX_BYPASS_REACTION)
    fTotalA = 0.3f;
#elif defined(TOLVEX_BYPASS_RECORD)
    NonidealMultipleParameters[0].fValue = 1;
#elif defined(TOLVEX_BYPASS_POINTER)
    float* p = &fFrictionalRatio;
    *p = 1.3f;
#elif defined(TOLVEX_BYPASS_REFERENCE)
    float& r = fRegularizationLevel;
    r = 0.68f;
#else
    SetModelValue(fVbar, 0.7f);
    SetModelValue(pfS[1], 4.f);
    SetModelValue(bFitMeniscus, 1);
    SetSlot(3, 0.7f);
    SetSlotFlag(13, 1);
    float v = fBufferViscosity + fGridMin + fMeniscus + fTotalA + pfFitVector[3];
    (void)v;
#endif
}
