/*
 * Draws a two-state push button in the 1400 x 1000 logical space and keeps the result as a
 * picture. Record runs Draw on a picture context, and Show plays the stored picture into the
 * client area, so a changed field becomes visible only after Record and then Show. HitTest may
 * flip the state and record again, but leaves showing to the caller. Saving the background and
 * drawing the round indicator work directly in device coordinates, apart from the picture.
 */
#include "plot/screen_button.h"

#include <cmath>

#include "platform/window.h"
#include "plot/plot_draw.h"

TFont ButtonFontDescription(int weight) {
    return TFont(16, 0, weight, TFontFamily::Swiss);
}

TFont hButtonFont = ButtonFontDescription(400);
TFont hButtonFontBold = ButtonFontDescription(900);

namespace {

const int nMaxButtonText = 999;

// Copies up to length characters, stopping early at a terminator or at nMaxButtonText. The length
// is tested before the character is read, so text of exactly that length needs no terminator. Null
// text or a length of 0 or less gives an empty string.
std::string ButtonText(const char* text, int length) {
    if (!text || length <= 0) return std::string();
    int n = 0;
    while (n < length && n < nMaxButtonText && text[n] != '\0')
        ++n;
    return std::string(text, size_t(n));
}

// Logical x (y) of the 1400 x 1000 space to a device pixel of a client area of the given size.
int ToPixel(int v, int extent, int logical) {
    // The double operand keeps the product out of integer arithmetic, and floor rounds negative
    // positions downwards too. For v = 700, extent = 1050 and logical = 1400 the pixel is 525.
    return int(std::floor(double(v) * extent / logical));
}

} // namespace

CScreenButton::CScreenButton() = default;

CScreenButton::~CScreenButton() {
    // A picture that is not owned is left to its owner.
    if (hMetaFile && bOwnsMetaFile) delete hMetaFile;
}

void CScreenButton::SetBold() {
    bBold = true;
}
void CScreenButton::SetSymbolText() {
    bSymbolText = true;
}
void CScreenButton::SetNumberText() {
    bNumberText = true;
}

// Takes x without the factor 1.4 that HitTest applies, so left and right must already be in
// 1400-wide units. Call Record afterwards to bring the picture up to date.
void CScreenButton::SetPosition(float top, float left, float bottom, float right) {
    nTop = PlotCoordinate(std::floor(top));
    nLeft = PlotCoordinate(std::floor(left));
    nBottom = PlotCoordinate(std::floor(bottom));
    nRight = PlotCoordinate(std::floor(right));
}

void CScreenButton::SetTexts(const char* offText, int offLength, const char* onText, int onLength) {
    pszOffText = ButtonText(offText, offLength);
    pszOnText = ButtonText(onText, onLength);
}

// Record does nothing while the button is hidden, so the state then changes but the picture stays
// as it was.
void CScreenButton::Toggle() {
    bState = !bState;
    Record();
}

// Here x runs over 1000 units and is stretched to the 1400 of the stored corners: x = 500 is
// tested as 700. Edges count as hits, and the corners may be in either order.
bool CScreenButton::HitTest(float x, float y) {
    if (bHidden) return false;
    const float lx = 1.4f * x;
    const bool bInX =
        (lx >= float(nLeft) && lx <= float(nRight)) || (lx >= float(nRight) && lx <= float(nLeft));
    const bool bInY = (y >= float(nTop) && y <= float(nBottom)) || (y >= float(nBottom) && y <= float(nTop));
    if (!bInX || !bInY) return false;
    // A hit on this kind changes the state, so test once per click and not merely to query the
    // position.
    if (iKind == 2) Toggle();
    return true;
}

// The pressed look takes precedence over the on and off faces, while the text still follows
// bState. A hidden button draws nothing and reports success.
bool CScreenButton::Draw(TDC& dc) {
    if (bHidden) return true;
    const int x1 = nLeft, x2 = nRight, y1 = nTop, y2 = nBottom;
    const TBrush oldBrush = dc.SelectBrush(TBrush::Null());
    const TPen oldPen = dc.SelectPen(TPen::Black());
    dc.SelectPen(TPen::Null());
    const TFont oldFont = dc.GetFont();

    // Face, without outline.
    const TColor face = bPressed ? TColor(0xFFFFFF) : (bState ? crOnFace : crOffFace);
    dc.SelectBrush(TBrush(face));
    dc.Rectangle(x1 + 1, y2 + 1, x2, y1);

    // Border.
    if (bPressed) {
        dc.SelectPen(TPen(crOffFace));
        dc.MoveTo(x2, y1);
        dc.LineTo(x2, y2);
        dc.LineTo(x1, y2);
        dc.LineTo(x1, y1);
        dc.LineTo(x2, y1);
        dc.MoveTo(x2 - 1, y1 - 1);
        dc.LineTo(x2 - 1, y2 + 1);
        dc.LineTo(x1 + 1, y2 + 1);
        dc.LineTo(x1 + 1, y1 - 1);
        dc.LineTo(x2 - 1, y1 - 1);
    } else {
        // Raised look: light lines along x2 and y1, dark lines along x1 and y2, and a shadow one
        // unit in from the dark ones.
        dc.SelectPen(TPen(crLightEdge));
        dc.MoveTo(x2, y1);
        dc.LineTo(x2, y2);
        dc.MoveTo(x2, y1);
        dc.LineTo(x1, y1);
        dc.SelectPen(TPen(crDarkEdge));
        dc.MoveTo(x1, y2);
        dc.LineTo(x2, y2);
        dc.MoveTo(x1, y2);
        dc.LineTo(x1, y1);
        dc.SelectPen(TPen(crShadow));
        dc.MoveTo(x1 + 1, y2 - 1);
        dc.LineTo(x2 - 1, y2 - 1);
        dc.MoveTo(x1 + 1, y2 - 1);
        dc.LineTo(x1 + 1, y1 + 1);
    }

    // Text standing on the bottom edge, clipped to the button.
    dc.SetBkMode(TBkMode::Transparent);
    dc.SetBkColor(bPressed ? TColor(0xFFFFFF) : crOffFace);
    dc.SetTextColor(crText);
    dc.SetTextAlign(kAlignCenter | ((bSymbolText || bNumberText) ? kAlignBaseline : kAlignBottom));
    dc.SelectFont(bBold ? hButtonFontBold : hButtonFont);
    const std::string& text = bState ? pszOnText : pszOffText;
    // The clip rectangle needs its smaller coordinates first, whichever way round the corners were
    // given: x1 = 200 and x2 = 140 give left 140 and right 200.
    const TRect clip{x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 < x2 ? x2 : x1, y1 < y2 ? y2 : y1};
    dc.TextOutClipped(x1 + (x2 - x1) / 2, bNumberText ? y2 - 3 : y2 - 1, clip, text);

    // Pen, brush and font go back to the caller's; text colour, alignment and background mode stay
    // as set above.
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
    dc.SelectFont(oldFont);
    return true;
}

// The new picture is complete before the previous one is released, and from then on the button
// owns it. When hidden, the existing picture is kept and true is returned.
bool CScreenButton::Record() {
    if (bHidden) return true;
    TPictureDC dc;
    dc.SetWindowExt(int(1.4f * 1000), 1000);
    Draw(dc);
    TPicture* picture = new TPicture(dc.Close());
    if (hMetaFile && bOwnsMetaFile) delete hMetaFile;
    hMetaFile = picture;
    bOwnsMetaFile = true;
    return true;
}

void CScreenButton::Show(TFrameWindow* window) {
    if (bHidden || !window || !hMetaFile) return;
    TClientDC dc(*window);
    hMetaFile->PlayInto(dc, window->GetClientRect());
}

// Pixel area with a small margin around the button. In a 700 x 500 client, left 140, right 280,
// top 100 and bottom 160 give {68, 49, 143, 83}.
TRect CScreenButton::BackgroundArea(const TSize& client) const {
    int xa = ToPixel(nLeft, client.cx, 1400) - 2;
    int xb = ToPixel(nRight, client.cx, 1400) + 2;
    int ya = ToPixel(nTop, client.cy, 1000) - 1;
    int yb = ToPixel(nBottom, client.cy, 1000) + 2;
    if (xb < xa) std::swap(xa, xb);
    if (yb < ya) std::swap(ya, yb);
    return TRect{xa, ya, xb + 1, yb + 1}; // both ends included
}

bool CScreenButton::SaveBackground(TDC& dc) {
    const TRect area = BackgroundArea(dc.GetDeviceSize());
    hBackground = dc.CopyDeviceArea(area);
    bBackgroundSaved = !hBackground.IsEmpty();
    return bBackgroundSaved;
}

bool CScreenButton::RestoreBackground(TDC& dc) {
    if (!bBackgroundSaved) return false;
    // Derived from the current device size and corners, so the saved pixels land in their old
    // place only if neither has changed since the save.
    const TRect area = BackgroundArea(dc.GetDeviceSize());
    dc.DrawBitmap(hBackground, area.left, area.top);
    // The indicator is not part of the button picture; a recorded one is repainted here in its
    // erased form.
    if (nIndicatorRadius > 0) EraseIndicator(dc, nIndicatorX, nIndicatorY, nIndicatorRadius);
    return true;
}

bool CScreenButton::SaveBackground(TFrameWindow* window) {
    if (!window) return false;
    TClientDC dc(*window);
    return SaveBackground(dc);
}

bool CScreenButton::RestoreBackground(TFrameWindow* window) {
    if (!window) return false;
    TClientDC dc(*window);
    return RestoreBackground(dc);
}

// One indicator is remembered at a time, so the previous one is erased first. A radius below 1
// therefore just erases. The dot colour is only stored here; EraseIndicator paints with it.
void CScreenButton::DrawIndicator(TDC& dc, int x, int y, int radius, TColor penColor, TColor dotColor) {
    if (bHidden) return;
    if (nIndicatorRadius > 0) EraseIndicator(dc, nIndicatorX, nIndicatorY, nIndicatorRadius);
    if (radius < 1) return;
    nIndicatorX = x;
    nIndicatorY = y;
    nIndicatorRadius = radius;
    crIndicatorDot = dotColor;
    const TPen oldPen = dc.SelectPen(TPen(penColor));
    const TBrush oldBrush = dc.SelectBrush(TBrush::White());
    // Three nested outlines make a thick ring; radius 10 draws radii 10, 9 and 8, each filled
    // white.
    for (int shrink = 0; shrink <= 2; ++shrink)
        dc.Ellipse(x - radius + shrink, y - radius + shrink, x + radius - shrink, y + radius - shrink);
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
}

// Leaves a white disc with a small dot in crIndicatorDot, rather than the pixels that were there
// before the indicator.
void CScreenButton::EraseIndicator(TDC& dc, int x, int y, int radius) {
    if (bHidden) return;
    const TPen oldPen = dc.SelectPen(TPen::White());
    const TBrush oldBrush = dc.SelectBrush(TBrush::White());
    dc.Ellipse(x - radius, y - radius, x + radius, y + radius);
    dc.SelectPen(TPen(crIndicatorDot));
    // The brush is still white, so smaller outlines are nested to colour the middle of the dot.
    dc.Ellipse(x - 2, y - 2, x + 2, y + 2);
    dc.Ellipse(x - 1, y - 1, x + 1, y + 1);
    dc.Ellipse(x, y, x + 1, y + 1);
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
    // A zero radius marks that no indicator is present, which keeps DrawIndicator and
    // RestoreBackground from erasing it again.
    nIndicatorX = nIndicatorY = nIndicatorRadius = 0;
}

void CScreenButton::DrawIndicator(TFrameWindow* window, int x, int y, int radius, TColor penColor,
                                  TColor dotColor) {
    if (!window || bHidden) return;
    TClientDC dc(*window);
    DrawIndicator(dc, x, y, radius, penColor, dotColor);
}

void CScreenButton::EraseIndicator(TFrameWindow* window, int x, int y, int radius) {
    if (!window || bHidden) return;
    TClientDC dc(*window);
    EraseIndicator(dc, x, y, radius);
}
