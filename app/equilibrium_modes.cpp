#include "app/equilibrium_modes.h"

#include "app/paint.h"
#include "app/txla_window.h"
#include "fitting/model_flags.h"

void LeaveEquilibriumTestMode(TXLAWindow* pWindow) {
    bEqTestMode = 0;
    Repaint(pWindow);
}

void LeaveLnCDisplay(TXLAWindow* pWindow) {
    bEqTransformActive = 0;
    ShowArrowCursor();
    Repaint(pWindow);
}
