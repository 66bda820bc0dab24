// Time stepping with concentration-dependent s and D (single nonideal species, co-sedimenting components).
//
// Not built yet: CLSetNonideality accepts the settings and CLStartTimeStepping enters here, but nothing is
// stepped, so the output rows keep what they held.
#include "lamm/lamm_ideal.h"

void CLammIdeal::CLStepConcDependent() {}
