// Moving the radial markers of the data panel with the left button: the nine markers (meniscus, mismatch
// meniscus, bottom, the fit limits, the bounds of meniscus and bottom), grabbed within 2 pixels of their line,
// dragged as an inverting line and left pending at the release until confirmed (confirm button, Enter, Tab)
// or cancelled (cancel button, Esc, another click). The confirmation writes the radius and keeps the related
// values consistent: the fit limits stay inside meniscus and bottom with fixed margins, the bounds around them.
#pragma once

#include <cstdint>

#include "display/marker_rules.h"
#include "platform/types.h"

class TXLAWindow;

constexpr int nMarkerGrabTolerance = 2; // pixels: hit when column - 2 < x < column + 2

extern uint8_t bMarkerDragging;      // the left button holds a grabbed marker
extern uint8_t bSlideFinishedMove;   // a key during the slide after the release confirmed or cancelled the move
extern uint8_t bConfirmBoundsPrompt; // the confirm buttons being built ask "move fit limits, too?"

// The marker's radius (cm) and its column under the data plot's transform.
float MarkerValue(int nMarker);
int MarkerColumn(const TXLAWindow& window, int nMarker);
// The first marker of the grab order whose line is within reach of column x (the mismatch meniscus only
// while it is shown); -1 for none.
int GrabbedMarkerAt(const TXLAWindow& window, int x);

// The marker steps of the left button (after the on-screen buttons): a pending move is cancelled; else a
// marker within reach is grabbed. True when the click was used.
bool MarkerButtonDown(TXLAWindow* pWindow, const TPoint& point);
void MarkerDrag(TXLAWindow* pWindow, const TPoint& point);
void MarkerButtonUp(TXLAWindow* pWindow, const TPoint& point);

// The values a confirmed move writes (meniscus, bottom, fit limits, bounds, mismatch offset) with their margins,
// for the grabbed marker or the open bounds question, R the new radius. FinishMouseSelection calls it and then
// clamps the fit limits into the data, packs the parameters and sets bDataChanged.
void ApplyMarkerConfirmation(TXLAWindow* pWindow, float R);
