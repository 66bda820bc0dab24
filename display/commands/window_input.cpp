// Mouse and keyboard input of the main window while nothing of the display answers it yet: during a
// computation (a modal box may let input through) every handler only asks the computation to stop at its
// next poll; mouse clicks are ignored while the last paint showed a full-window plot.

#include "display/display_state.h"
#include "display/commands/double_clicks.h"
#include "display/commands/key_input.h"
#include "distributions/commands/distribution_commands.h"
#include "display/commands/marker_moves.h"
#include "display/commands/mouse_selection.h"
#include "display/commands/panel_overlays.h"
#include "display/commands/pointer_readouts.h"
#include "display/commands/screen_buttons.h"
#include "distributions/distribution_plot.h"
#include "app/txla_window.h"
#include "equilibrium/commands/transform_display_input.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "numerics/polling.h"

namespace {

// Run, Fit or an optimiser of the planning tool is computing.
bool Computing(const TXLAWindow& window) {
    return window.bRunning || window.bFitting || bFitRunning;
}

// The common guard of the click handlers: true when the handler is done.
bool ClickGuard(const TXLAWindow& window) {
    if (bAuxPlotShown || bKivaPlotShown) return true;
    if (Computing(window)) {
        bAbort = true;
        return true;
    }
    return false;
}

} // namespace

void TXLAWindow::EvLButtonDown(unsigned, const TPoint& point) {
    if (ClickGuard(*this)) return;
    if (HandleEquilibriumInput(this, TEqInputEvent::LeftClick, point.x, point.y)) return;
    // Button hit tests take the point in per mille of the client area.
    float px = 0, py = 0;
    if (ButtonSpacePoint(*this, point, px, py)) {
        if (const int slot = PeakLabelAt(px, py)) {
            ShowPeakInfo(this, slot);
            return;
        }
        if (ScreenButtonsButtonDown(this, px, py)) return;
    }
    if (MarkerButtonDown(this, point)) return;
    PointReadoutButtonDown(this, point);
}

void TXLAWindow::EvLButtonUp(unsigned, const TPoint& point) {
    if (ClickGuard(*this)) return;
    MarkerButtonUp(this, point);
}

void TXLAWindow::EvLButtonDblClk(unsigned fModifiers, const TPoint& point) {
    bSuppressDistributionPanel = 0;
    if (ClickGuard(*this)) return;
    LeftDoubleClick(this, fModifiers, point);
}

void TXLAWindow::EvRButtonDown(unsigned, const TPoint& point) {
    if (ClickGuard(*this)) return;
    RubberBandButtonDown(this, point);
}

void TXLAWindow::EvRButtonUp(unsigned, const TPoint&) {
    if (ClickGuard(*this)) return;
    RubberBandButtonUp(this);
}

// Outside the distribution panel a right double click undoes one zoom.
void TXLAWindow::EvRButtonDblClk(unsigned fModifiers, const TPoint& point) {
    bSuppressDistributionPanel = 0;
    if (ClickGuard(*this)) return;
    RightDoubleClick(this, fModifiers, point);
}

// Pointer movement tests the computation before the full-window plots.
void TXLAWindow::EvMouseMove(unsigned, const TPoint& point) {
    if (Computing(*this)) {
        bAbort = true;
        return;
    }
    PointerMove(this, point);
}

// Leaving is no request to stop a computation.
void TXLAWindow::EvMouseLeave() {
    if (Computing(*this)) return;
    PointerLeave(this);
}

void TXLAWindow::EvKeyDown(unsigned nKey, unsigned, unsigned) {
    if (Computing(*this)) {
        bAbort = true;
        return;
    }
    KeyDownInput(this, nKey);
}

void TXLAWindow::EvChar(unsigned nChar, unsigned, unsigned) {
    if (Computing(*this)) {
        bAbort = true;
        return;
    }
    CharInput(this, nChar);
}

bool TXLAWindow::EvEnterIdle(unsigned nSource, bool bF1Down) {
    return EnterIdleInput(this, nSource, bF1Down);
}
