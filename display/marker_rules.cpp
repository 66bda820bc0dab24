/*
 * Applies one confirmed radius to the shared cell limits and model values. ApplyMarkerRules walks
 * a chain of branches in which TakeGrab clears the flag it finds, so one call handles one marker
 * or one open question. A move of meniscus or bottom parks the shifted bounds in fShiftedMinBound
 * and fShiftedMaxBound and leaves a flag set; a later call without a shown transform copies them.
 * Meniscus and bottom are written through SetModelValue, the limits and bounds directly.
 */
#include "display/marker_rules.h"
#include "fitting/parameter_store.h"

#include <algorithm>

#include "data/cell_limits.h"
#include "data/scan_set.h"
#include "fitting/buffer_mismatch_model.h"
#include "fitting/fit_state.h"
#include "fitting/model_settings.h"

uint8_t abMarkerGrab[kMarkerCount] = {};
uint8_t bMeniscusBoundsMoved = 0;
uint8_t bBottomBoundsMoved = 0;
float fShiftedMaxBound = 0.f, fShiftedMinBound = 0.f;

namespace {

// Takes the grab flag of a marker: true when it was set.
bool TakeGrab(int nMarker) {
    const bool b = abMarkerGrab[nMarker] != 0;
    abMarkerGrab[nMarker] = 0;
    return b;
}

// The margins between meniscus bounds and left fit limit, and between right fit limit and bottom bounds.
void KeepMaxMeniscusLeftOfLimit() {
    // Zero stands for a limit that is not set and switches the rule off. With the left limit at
    // 6.050 and the upper meniscus bound at 6.100 the bound drops to 6.049; the limit itself
    // stays.
    if (fFitLeftLim > 0 && fMaxMeniscus > 0 && fFitLeftLim < fMaxMeniscus) fMaxMeniscus = fFitLeftLim - 0.001f;
}
void KeepMinBottomRightOfLimit() {
    if (fFitRightLim > 0 && fMinBottom > 0 && fMinBottom < fFitRightLim) fMinBottom = fFitRightLim + 0.001f;
}

} // namespace

bool MismatchMeniscusShown() {
    return bBufferMismatch && BufferMismatchModel.bMeniscusMismatch;
}

float MismatchMeniscusRadius() {
    // The model stores the difference and not the radius, so this marker travels along when the
    // sample meniscus moves: meniscus 6.00 and difference 0.02 give 5.98, meniscus 6.10 gives
    // 6.08.
    return float(double(fMeniscus) - BufferMismatchModel.dMeniscusDifference);
}

void PlaceMismatchMeniscus(float r) {
    BufferMismatchModel.dMeniscusDifference = double(fMeniscus) - double(r);
}

TMarkerRuleResult ApplyMarkerRules(float R, bool bTransform) {
    if (TakeGrab(kMarkerMeniscus)) {
        // Both distances need the old fMeniscus, so they are taken before SetModelValue replaces
        // it. Meniscus 6.00 with bounds 5.95 to 6.05, moved to 6.02, gives shifted bounds 5.97 to
        // 6.07.
        fShiftedMaxBound = R - (fMeniscus - fMaxMeniscus);
        fShiftedMinBound = R - (fMeniscus - fMinMeniscus);
        SetModelValue(fMeniscus, R);
        if (!bTransform) {
            if (fMeniscus < fMinMeniscus)
                fMinMeniscus = fMeniscus;
            else if (fMeniscus > fMaxMeniscus)
                fMaxMeniscus = fMeniscus + 0.002f;
            // A left limit of 6.030 overtaken by a meniscus at 6.040 moves to 6.045. This comes
            // before KeepMaxMeniscusLeftOfLimit, which compares the bound with the new limit.
            if (fFitLeftLim < fMeniscus) fFitLeftLim = fMeniscus + 0.005f;
            KeepMaxMeniscusLeftOfLimit();
        }
        bMeniscusBoundsMoved = 1;
        return TMarkerRuleResult::kMovedAskBounds;
    } else if (bMeniscusBoundsMoved && !bTransform) {
        bMeniscusBoundsMoved = 0;
        fMinMeniscus = fShiftedMinBound;
        fMaxMeniscus = fShiftedMaxBound;
        KeepMaxMeniscusLeftOfLimit();
        return TMarkerRuleResult::kBoundsFollowed;
    } else if (TakeGrab(kMarkerBottom)) {
        fShiftedMaxBound = R - (fBottom - fMaxBottom);
        fShiftedMinBound = R - (fBottom - fMinBottom);
        SetModelValue(fBottom, R);
        if (!bTransform) {
            if (fBottom < fMinBottom)
                fMinBottom = fBottom;
            else if (fBottom > fMaxBottom)
                fMaxBottom = fBottom;
            if (fBottom < fFitRightLim) fFitRightLim = fBottom;
            KeepMinBottomRightOfLimit();
        }
        bBottomBoundsMoved = 1;
        return TMarkerRuleResult::kMovedAskBounds;
    } else if (bBottomBoundsMoved && !bTransform) {
        bBottomBoundsMoved = 0;
        fMinBottom = fShiftedMinBound;
        fMaxBottom = fShiftedMaxBound;
        KeepMinBottomRightOfLimit();
        return TMarkerRuleResult::kBoundsFollowed;
    } else if (TakeGrab(kMarkerMismatchMeniscus)) {
        PlaceMismatchMeniscus(R);
    } else if (TakeGrab(kMarkerMinMeniscus)) {
        fMinMeniscus = R;
        // Dragging one bound past the other swaps their roles: bounds 5.95 to 6.05 with the lower
        // one dropped at 6.10 become 6.05 to 6.10, and a meniscus at 6.00 is then lifted to 6.05.
        if (fMaxMeniscus < R) std::swap(fMinMeniscus, fMaxMeniscus);
        if (fMeniscus < fMinMeniscus) SetModelValue(fMeniscus, fMinMeniscus);
        KeepMaxMeniscusLeftOfLimit();
    } else if (TakeGrab(kMarkerMaxMeniscus)) {
        fMaxMeniscus = R;
        if (R < fMinMeniscus) std::swap(fMinMeniscus, fMaxMeniscus);
        if (fMaxMeniscus < fMeniscus) SetModelValue(fMeniscus, fMaxMeniscus);
        KeepMaxMeniscusLeftOfLimit();
    } else if (TakeGrab(kMarkerMinBottom)) {
        fMinBottom = R;
        if (fMaxBottom < R) std::swap(fMinBottom, fMaxBottom);
        if (fBottom < fMinBottom) SetModelValue(fBottom, fMinBottom);
        KeepMinBottomRightOfLimit();
    } else if (TakeGrab(kMarkerMaxBottom)) {
        fMaxBottom = R;
        if (R < fMinBottom) std::swap(fMinBottom, fMaxBottom);
        if (fMaxBottom < fBottom) SetModelValue(fBottom, fMaxBottom);
        KeepMinBottomRightOfLimit();
    } else if (TakeGrab(kMarkerLeftLimit)) {
        fFitLeftLim = R;
        if (fFitRightLim < fFitLeftLim) std::swap(fFitLeftLim, fFitRightLim);
        if (fMeniscus > 0 && fMeniscus > fFitLeftLim)
            fFitLeftLim = fMeniscus + 0.005f;
        else if (fBottom > 0 && fBottom < fFitRightLim)
            fFitRightLim = fBottom - 0.005f;
        if (!bTransform) {
            KeepMaxMeniscusLeftOfLimit();
            KeepMinBottomRightOfLimit();
        }
    } else if (TakeGrab(kMarkerRightLimit)) {
        fFitRightLim = R;
        if (fFitRightLim < fFitLeftLim) std::swap(fFitLeftLim, fFitRightLim);
        if (fMeniscus > 0 && fMeniscus > fFitRightLim)
            fFitRightLim = fMeniscus;
        else if (fBottom > 0 && fBottom < fFitRightLim)
            fFitRightLim = fBottom;
        if (!bTransform) KeepMinBottomRightOfLimit();
    } else {
        return TMarkerRuleResult::kNone;
    }
    return TMarkerRuleResult::kMoved;
}
