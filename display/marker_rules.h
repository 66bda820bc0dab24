// What a confirmed move of one of the nine radial markers of the data panel writes: the new radius of the
// grabbed marker, and the meniscus, bottom, fit limits and the bounds of meniscus and bottom kept consistent
// with it (the fit limits inside meniscus and bottom with fixed margins, the bounds around them). After a move
// of meniscus or bottom the question whether their bounds follow stays open; the next confirmation answers it.
//
// The mismatch meniscus is the reference sector's meniscus of the buffer-mismatch model: its radius is the
// model's own fMeniscus - BufferMismatchModel.dMeniscusDifference, so a marker placed with the mouse or the
// keys is what the next Run, Fit and dialog 552 use.
#pragma once

#include <cstdint>

// Markers in the order of the grab table.
enum TMarker {
    kMarkerMeniscus,
    kMarkerMismatchMeniscus,
    kMarkerBottom,
    kMarkerLeftLimit,
    kMarkerRightLimit,
    kMarkerMinMeniscus,
    kMarkerMaxMeniscus,
    kMarkerMinBottom,
    kMarkerMaxBottom,
    kMarkerCount
};
extern uint8_t abMarkerGrab[kMarkerCount]; // the marker being moved (at most one set)

extern uint8_t bMeniscusBoundsMoved; // the question whether the meniscus bounds follow is open
extern uint8_t bBottomBoundsMoved;   // the question whether the bottom bounds follow is open
extern float fShiftedMaxBound, fShiftedMinBound; // the moved marker's bounds shifted with it

// The mismatch meniscus is drawn, hovered and grabbed while the buffer-mismatch model and its meniscus
// mismatch are on.
bool MismatchMeniscusShown();
// Its radius, cm: fMeniscus - dMeniscusDifference.
float MismatchMeniscusRadius();
// Puts it at radius r: the meniscus difference (sample minus reference) becomes fMeniscus - r.
void PlaceMismatchMeniscus(float r);

enum class TMarkerRuleResult {
    kNone,             // nothing grabbed and no open question (or one a shown transform leaves open)
    kBoundsFollowed,   // the open question was answered: the bounds take their shifted values
    kMoved,            // the grabbed marker took the radius
    kMovedAskBounds,   // meniscus or bottom took the radius; the question whether their bounds follow is open
};

// Applies a confirmation at radius R (cm): the grabbed marker (its grab is cleared) or, with none grabbed, the
// open bounds question. With bTransform (an equilibrium transform shown) moving meniscus or bottom leaves
// their bounds and the fit limits alone and the question is not answered.
TMarkerRuleResult ApplyMarkerRules(float R, bool bTransform);
