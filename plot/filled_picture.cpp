/*
 * Borrows the plot for one extra rendering: its frame, range flags and transform are copied aside,
 * Render runs on a new frame, the overlays are appended, and the copies go back. The result is the
 * picture that Render leaves in hMetaFile, handed over to the caller.
 */
#include "plot/filled_picture.h"

#include "plot/winplot.h"

std::unique_ptr<TPicture> RenderPlotFilled(CWINPlot& plot, const TOverlayPictures& pfnOverlays) {
    if (plot.nCurves <= 0) return nullptr;
    // Everything the frame and the rendering change, given back at the end.
    CWINPlot& p = plot;
    // bPointOffScale is a global, not a member, but drawing curves can raise it, so it is kept
    // too. The restore below reads the entries by position, so both places must keep the same
    // order.
    const int frame[] = {p.nLeft,        p.nRight,       p.nTop,          p.nBottom,
                         p.nOuterLeft,   p.nOuterBottom, p.nOuterRight,   p.nOuterTop,
                         p.bFixedXRange, p.bFixedYRange, p.bScaleChanged, bPointOffScale};
    const float transform[] = {p.fXScale, p.fYScale, p.fXOffset, p.fYOffset,
                               p.fXMin,   p.fXMax,   p.fYMin,    p.fYMax};
    TPicture* const shown = p.hMetaFile;
    const bool bOwnsShown = p.bOwnsMetaFile;

    // Fixed ranges: the new frame maps the ranges shown, and the rendering does not rescale them.
    p.bFixedXRange = p.bFixedYRange = 1;
    p.SetRect(50, 75, 950, 975);
    p.bOwnsMetaFile = false; // the shown picture stays
    std::unique_ptr<TPicture> picture;
    // Taken only when Render left another picture than the shown one, which would otherwise get a
    // second owner.
    if (p.Render() && p.hMetaFile != shown) picture.reset(p.hMetaFile);
    // The overlays are requested before the restore, because they have to use the new frame's
    // transform.
    if (picture && pfnOverlays)
        for (const std::unique_ptr<TPicture>& overlay : pfnOverlays()) {
            if (!overlay) continue;
            // Window extent and origin are left out: in the middle of the picture they would
            // change the mapping of what follows.
            for (const TDrawOp& op : overlay->Ops())
                if (op.kind != TDrawOpKind::SetWindowExt && op.kind != TDrawOpKind::SetWindowOrg)
                    picture->Append(op);
        }

    p.nLeft = frame[0], p.nRight = frame[1], p.nTop = frame[2], p.nBottom = frame[3];
    p.nOuterLeft = frame[4], p.nOuterBottom = frame[5], p.nOuterRight = frame[6], p.nOuterTop = frame[7];
    p.bFixedXRange = frame[8], p.bFixedYRange = frame[9], p.bScaleChanged = frame[10];
    bPointOffScale = frame[11];
    p.fXScale = transform[0], p.fYScale = transform[1], p.fXOffset = transform[2], p.fYOffset = transform[3];
    p.fXMin = transform[4], p.fXMax = transform[5], p.fYMin = transform[6], p.fYMax = transform[7];
    p.hMetaFile = shown;
    p.bOwnsMetaFile = bOwnsShown;
    return picture;
}
