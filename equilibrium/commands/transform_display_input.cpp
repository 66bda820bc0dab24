#include "equilibrium/commands/transform_display_input.h"

#include "equilibrium/commands/equilibrium_modes.h"
#include "app/txla_window.h"
#include "equilibrium/eq_test.h"
#include "equilibrium/transform_display.h"
#include "fitting/model_flags.h"
#include "platform/window.h"
#include "plot/screen_button.h"

namespace {

// The first button under the click (client pixels), 1-based; 0 when none. A hit leaves the button's state as
// it was: the button's action switches it.
int ButtonAt(const TXLAWindow& window, int x, int y) {
    if (window.fClientWidth <= 0.0f || window.fClientHeight <= 0.0f) return 0;
    const float px = 1000.0f * float(x) / window.fClientWidth, py = 1000.0f * float(y) / window.fClientHeight;
    for (int i = 1; i <= nTransformButtons && i < int(ppTransformButtons.size()); i++) {
        CScreenButton* b = ppTransformButtons[size_t(i)];
        if (!b) continue;
        const bool state = b->bState;
        const bool hit = b->HitTest(px, py);
        b->bState = state;
        if (hit) return i;
    }
    return 0;
}

} // namespace

bool HandleEquilibriumInput(TXLAWindow* pWindow, TEqInputEvent event, int x, int y, int x2) {
    switch (event) {
    case TEqInputEvent::LeftClick: {
        if (!bEqTransformActive || !pWindow) return false;
        const int index = ButtonAt(*pWindow, x, y);
        if (index == 0) return false;
        ExtrapolateMStar(pWindow, index);
        return true;
    }
    case TEqInputEvent::RightDragEnd:
        if (!bEqTransformActive) return false;
        fEqClientWidth = pWindow ? pWindow->fClientWidth : fEqClientWidth;
        if (bMeniscusRangePending) {
            ApplyMStarRangeSelection(pWindow, 1, x, x2);
            return true;
        }
        if (bBottomRangePending) {
            ApplyMStarRangeSelection(pWindow, 4, x, x2);
            return true;
        }
        return false;
    case TEqInputEvent::Escape:
        if (bEqTransformActive) {
            if (bMeniscusRangePending || bBottomRangePending) ShowArrowCursor();
            LeaveMStarDisplay(pWindow);
            return true;
        }
        if (bEqTestMode) {
            LeaveEquilibriumTestMode(pWindow);
            return true;
        }
        return false;
    case TEqInputEvent::MarkerConfirmed:
        if (!bEqTransformActive) return false;
        ExtrapolateMStar(pWindow, 0);
        return true;
    case TEqInputEvent::AnyKey:
        // The tick reads the key through InterruptRequested; a tick of a pass still running (one of its boxes
        // is open) is dropped, and the next one stops.
        if (bRealtimeActive && pWindow) pWindow->EvTimer(nRealtimeTimerId);
        return false;
    }
    return false;
}
