/*
 * Opens and closes the equilibrium displays. Each function changes the display state first and
 * asks for the repaint last, so that the window is redrawn from the new state.
 */
#include "app/equilibrium_modes.h"

#include "app/menu_state.h"
#include "app/paint.h"
#include "app/txla_window.h"
#include "equilibrium/transform_display.h"
#include "fitting/model_flags.h"

void LeaveEquilibriumTestMode(TXLAWindow* pWindow) {
    bEqTestMode = 0;
    Repaint(pWindow);
}

void StartMStarTransform(TXLAWindow* pWindow) {
    OpenTransformDisplay(pWindow);
    Repaint(pWindow);
}

void LeaveMStarDisplay(TXLAWindow* pWindow) {
    CloseTransformDisplay();
    Repaint(pWindow);
}

void LeaveLnCDisplay(TXLAWindow* pWindow) {
    CloseTransformDisplay();
    RemoveEquilibriumCopyItems(pWindow);
    Repaint(pWindow);
}
