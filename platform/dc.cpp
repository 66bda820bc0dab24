// Device-context state, the mapping from logical to device units, recorded pictures and bitmaps.
#include <algorithm>
#include <cmath>

#include "platform/internal.h"

// ----- mapping -----

void TDC::CState::Unmap(double dx, double dy, double& x, double& y) const {
    // Undoes the mapping from the outside in: first the outer transform, then viewport and window.
    // A zero scale has no inverse, so the term becomes 0 and the result falls back to the window
    // origin.
    double mx = fOuterSx ? (dx - fOuterDx) / fOuterSx : 0;
    double my = fOuterSy ? (dy - fOuterDy) / fOuterSy : 0;
    double sx = 1, sy = 1;
    Scale(sx, sy);
    // mx and my are already free of the outer scale, so it is divided out of the combined scale
    // too; otherwise it would be undone twice.
    sx /= fOuterSx ? fOuterSx : 1;
    sy /= fOuterSy ? fOuterSy : 1;
    x = (sx ? (mx - viewportOrg.x) / sx : 0) + windowOrg.x;
    y = (sy ? (my - viewportOrg.y) / sy : 0) + windowOrg.y;
}

// ----- TDC -----

TDC::TDC(std::unique_ptr<CDevice> device) : pDevice(std::move(device)), pState(std::make_unique<CState>()) {}

// Held lines and a pending MoveTo still need pDevice and pState, which are destroyed only after
// this body.
TDC::~TDC() {
    FlushLines();
}

namespace {
// Shapes drawn without the current position: a pending MoveTo can wait past them.
bool IgnoresPosition(TDrawOpKind kind) {
    return kind == TDrawOpKind::Ellipse || kind == TDrawOpKind::Rectangle || kind == TDrawOpKind::SetPixel;
}
} // namespace

// Entry point for operations, which decides what is held back; Execute carries out at once. Code
// that must not hold or flush again, such as FlushLines, calls Execute directly.
void TDC::Apply(const TDrawOp& op) {
    CState& s = *pState;
    if (!vHeldLine.empty()) FlushLines(); // (held lines and a pending MoveTo never meet)
    if (op.kind == TDrawOpKind::MoveTo) { // replaces a pending one: the position is all a MoveTo sets
        s.pos = TPoint{op.a, op.b};
        // The state moves at once, so later readers see the new point, but the device hears of it
        // only when needed. MoveTo(10, 10), MoveTo(20, 20) and a LineTo send only the second
        // MoveTo.
        s.bMovePending = true;
        return;
    }
    if (s.bMovePending && !IgnoresPosition(op.kind)) FlushLines(); // passes the MoveTo on
    Execute(op);
}

// Updates the state before calling the device, so that the device draws with the new pen, mapping
// or clip already in place. The current position after LineTo and TextOut is the exception,
// handled at the end.
void TDC::Execute(const TDrawOp& op) {
    CState& s = *pState;
    s.bPlayback = bPlaying;
    switch (op.kind) {
    case TDrawOpKind::SelectPen:
        s.pen = op.pen;
        break;
    case TDrawOpKind::SelectBrush:
        s.brush = op.brush;
        break;
    case TDrawOpKind::SelectFont:
        s.font = op.font;
        break;
    case TDrawOpKind::SetTextColor:
        s.textColor = op.color;
        break;
    case TDrawOpKind::SetBkColor:
        s.bkColor = op.color;
        break;
    case TDrawOpKind::SetBkMode:
        s.bkMode = TBkMode(op.a);
        break;
    case TDrawOpKind::SetTextAlign:
        s.fAlign = unsigned(op.a);
        break;
    case TDrawOpKind::SetMapMode:
        s.mapMode = TMapMode(op.a);
        break;
    case TDrawOpKind::SetWindowExt:
        s.windowExt = TSize{op.a, op.b};
        break;
    case TDrawOpKind::SetViewportExt:
        s.viewportExt = TSize{op.a, op.b};
        break;
    case TDrawOpKind::SetWindowOrg:
        s.windowOrg = TPoint{op.a, op.b};
        break;
    case TDrawOpKind::SetViewportOrg:
        s.viewportOrg = TPoint{op.a, op.b};
        break;
    case TDrawOpKind::SetClipRect:
        s.bClip = true;
        s.clip = op.rect;
        break;
    case TDrawOpKind::ClearClip:
        s.bClip = false;
        break;
    case TDrawOpKind::MoveTo:
        s.pos = TPoint{op.a, op.b};
        break;
    default:
        break;
    }
    if (pDevice) {
        pDevice->Execute(op, s);
        LeaveVectorStateClean();
    }
    // Operations that move the current position do so after drawing from the old one.
    if (op.kind == TDrawOpKind::LineTo) s.pos = TPoint{op.a, op.b};
    // The mask covers both horizontal bits: 0 is left, 2 right and 6 centre. Only left-aligned
    // text with kAlignUpdateCP advances the position, by its measured width.
    if ((op.kind == TDrawOpKind::TextOut) && (s.fAlign & kAlignUpdateCP) &&
        (s.fAlign & kAlignCenter) == kAlignLeft)
        s.pos.x += MeasureText(s.font, op.sText).cx;
}

namespace {
TDrawOp Op(TDrawOpKind k, int a = 0, int b = 0) {
    TDrawOp op;
    op.kind = k;
    op.a = a;
    op.b = b;
    return op;
}
} // namespace

// The old pen is copied before Apply overwrites it. Going through Apply also flushes a held run
// first, so lines already requested keep the pen they were requested with. The setters below
// follow the same pattern.
TPen TDC::SelectPen(const TPen& pen) {
    TPen old = pState->pen;
    TDrawOp op = Op(TDrawOpKind::SelectPen);
    op.pen = pen;
    Apply(op);
    return old;
}

TBrush TDC::SelectBrush(const TBrush& brush) {
    TBrush old = pState->brush;
    TDrawOp op = Op(TDrawOpKind::SelectBrush);
    op.brush = brush;
    Apply(op);
    return old;
}

TFont TDC::SelectFont(const TFont& font) {
    TFont old = pState->font;
    TDrawOp op = Op(TDrawOpKind::SelectFont);
    op.font = font;
    Apply(op);
    return old;
}

TColor TDC::SetTextColor(TColor c) {
    TColor old = pState->textColor;
    TDrawOp op = Op(TDrawOpKind::SetTextColor);
    op.color = c;
    Apply(op);
    return old;
}

TColor TDC::SetBkColor(TColor c) {
    TColor old = pState->bkColor;
    TDrawOp op = Op(TDrawOpKind::SetBkColor);
    op.color = c;
    Apply(op);
    return old;
}

TBkMode TDC::SetBkMode(TBkMode mode) {
    TBkMode old = pState->bkMode;
    Apply(Op(TDrawOpKind::SetBkMode, int(mode)));
    return old;
}

unsigned TDC::SetTextAlign(unsigned fAlign) {
    unsigned old = pState->fAlign;
    Apply(Op(TDrawOpKind::SetTextAlign, int(fAlign)));
    return old;
}

const TPen& TDC::GetPen() const {
    return pState->pen;
}
const TBrush& TDC::GetBrush() const {
    return pState->brush;
}
const TFont& TDC::GetFont() const {
    return pState->font;
}
unsigned TDC::GetTextAlign() const {
    return pState->fAlign;
}

// Held points are in logical units, so the flush inside Apply has to draw them under the old
// mapping before the mode changes. The same holds for the extents and origins below.
TMapMode TDC::SetMapMode(TMapMode mode) {
    TMapMode old = pState->mapMode;
    Apply(Op(TDrawOpKind::SetMapMode, int(mode)));
    return old;
}

TSize TDC::SetWindowExt(int cx, int cy) {
    TSize old = pState->windowExt;
    Apply(Op(TDrawOpKind::SetWindowExt, cx, cy));
    return old;
}

TSize TDC::SetViewportExt(int cx, int cy) {
    TSize old = pState->viewportExt;
    Apply(Op(TDrawOpKind::SetViewportExt, cx, cy));
    return old;
}

TPoint TDC::SetWindowOrg(int x, int y) {
    TPoint old = pState->windowOrg;
    Apply(Op(TDrawOpKind::SetWindowOrg, x, y));
    return old;
}

TPoint TDC::SetViewportOrg(int x, int y) {
    TPoint old = pState->viewportOrg;
    Apply(Op(TDrawOpKind::SetViewportOrg, x, y));
    return old;
}

TMapMode TDC::GetMapMode() const {
    return pState->mapMode;
}
TSize TDC::GetWindowExt() const {
    return pState->windowExt;
}
TSize TDC::GetViewportExt() const {
    return pState->viewportExt;
}

TPoint TDC::LPtoDP(const TPoint& p) const {
    double dx, dy;
    pState->Map(p.x, p.y, dx, dy);
    return TPoint{int(std::lround(dx)), int(std::lround(dy))};
}

// Rounding makes the round trip with LPtoDP inexact when several logical units share a pixel: at
// scale 0.5 and zero origins, logical 101 maps to 50.5, becomes pixel 51 and comes back as 102.
TPoint TDC::DPtoLP(const TPoint& p) const {
    double x, y;
    pState->Unmap(p.x, p.y, x, y);
    return TPoint{int(std::lround(x)), int(std::lround(y))};
}

void TDC::SetClipRect(const TRect& rc) {
    TDrawOp op = Op(TDrawOpKind::SetClipRect);
    op.rect = rc;
    Apply(op);
}

void TDC::ClearClip() {
    Apply(Op(TDrawOpKind::ClearClip));
}

void TDC::MoveTo(int x, int y) {
    Apply(Op(TDrawOpKind::MoveTo, x, y));
}
void TDC::LineTo(int x, int y) {
    const TPen& pen = pState->pen;
    if (!bHoldLines || pen.style != TPenStyle::Solid || pen.nWidth != 0) { // dashes and joins would differ in one polyline
        Apply(Op(TDrawOpKind::LineTo, x, y));
        return;
    }
    if (vHeldLine.empty()) {
        FlushLines(); // a pending MoveTo goes out before the run
        // A run begins with the point it is drawn from, so it holds at least two points once the
        // new end is added. pState->pos stays at that start until the flush.
        vHeldLine.push_back(pState->pos);
    }
    vHeldLine.push_back(TPoint{x, y});
}
TPoint TDC::GetCurrentPosition() const {
    // During a held run the state's position lags behind, so the end of the last held segment is
    // the true one.
    return vHeldLine.empty() ? pState->pos : vHeldLine.back();
}

// Sends either the pending MoveTo or the held run; Apply and LineTo see to it that both never wait
// together. It uses Execute, because Apply would put the MoveTo on hold again.
void TDC::FlushLines() {
    if (vHeldLine.empty()) {
        if (pState->bMovePending) {
            pState->bMovePending = false;
            Execute(Op(TDrawOpKind::MoveTo, pState->pos.x, pState->pos.y));
        }
        return;
    }
    std::vector<TPoint> points;
    points.swap(vHeldLine);
    // Two points are one segment. Its start is already the current position, so a LineTo is enough
    // and moves the position itself.
    if (points.size() == 2) {
        Execute(Op(TDrawOpKind::LineTo, points[1].x, points[1].y));
        return;
    }
    // The end is copied before the points are moved into the operation.
    const TPoint end = points.back();
    TDrawOp op = Op(TDrawOpKind::Polyline);
    op.points = std::move(points);
    Execute(op);
    // A Polyline leaves the position alone, so this MoveTo brings state and device to the end of
    // the run. Points (0,0), (10,0), (10,10) become one polyline and a MoveTo to (10,10).
    Execute(Op(TDrawOpKind::MoveTo, end.x, end.y));
}

void TDC::Polyline(const std::vector<TPoint>& points) {
    TDrawOp op = Op(TDrawOpKind::Polyline);
    op.points = points;
    Apply(op);
}

void TDC::Rectangle(int left, int top, int right, int bottom) {
    TDrawOp op = Op(TDrawOpKind::Rectangle);
    op.rect = TRect{left, top, right, bottom};
    Apply(op);
}

void TDC::Ellipse(int left, int top, int right, int bottom) {
    TDrawOp op = Op(TDrawOpKind::Ellipse);
    op.rect = TRect{left, top, right, bottom};
    Apply(op);
}

// The brush travels inside the operation, so the selected brush is neither used nor changed.
void TDC::FillRect(const TRect& rc, const TBrush& brush) {
    TDrawOp op = Op(TDrawOpKind::FillRect);
    op.rect = rc;
    op.brush = brush;
    Apply(op);
}

void TDC::SetPixel(int x, int y, TColor c) {
    TDrawOp op = Op(TDrawOpKind::SetPixel, x, y);
    op.color = c;
    Apply(op);
}

void TDC::TextOut(int x, int y, const std::string& text) {
    TDrawOp op = Op(TDrawOpKind::TextOut, x, y);
    op.sText = text;
    Apply(op);
}

// The clip rectangle belongs to this operation alone and leaves the context's clip as it is.
// Execute does not advance the state's position for this kind, even with kAlignUpdateCP.
void TDC::TextOutClipped(int x, int y, const TRect& clip, const std::string& text) {
    TDrawOp op = Op(TDrawOpKind::TextOutClipped, x, y);
    op.rect = clip;
    op.sText = text;
    Apply(op);
}

TSize TDC::GetTextExtent(const std::string& text) const {
    return MeasureText(pState->font, text);
}

void TDC::DrawBitmap(const TBitmap& bitmap, const TRect& dest) {
    TDrawOp op = Op(TDrawOpKind::DrawBitmap);
    op.rect = dest;
    // The operation owns a shared, constant copy of the pixels, so the caller may change or
    // destroy its bitmap while a recorded picture lives on. Copies of the operation share that one
    // image.
    op.pBitmap = std::make_shared<const TBitmap>(bitmap);
    Apply(op);
}

void TDC::DrawBitmap(const TBitmap& bitmap, int x, int y) {
    // One bitmap pixel per device pixel: the destination size in logical units.
    double sx = 1, sy = 1;
    pState->Scale(sx, sy);
    // Dividing by the scale cancels the mapping: 700 bitmap pixels at scale 0.5 need 1400 logical
    // units. The absolute value keeps the size positive on a flipped axis, and a zero scale counts
    // as 1.
    int cx = int(std::lround(bitmap.Width() / (sx ? std::fabs(sx) : 1)));
    int cy = int(std::lround(bitmap.Height() / (sy ? std::fabs(sy) : 1)));
    DrawBitmap(bitmap, TRect{x, y, x + cx, y + cy});
}

TBitmap TDC::CopyDeviceArea(const TRect& deviceRect) const {
    // Held lines must reach the device first, or the copied pixels would lack them. The cast is
    // needed because flushing changes the context inside a const method.
    const_cast<TDC*>(this)->FlushLines();
    return pDevice ? pDevice->CopyArea(deviceRect) : TBitmap();
}

TSize TDC::GetDeviceSize() const {
    return pDevice ? pDevice->DeviceSize() : TSize{};
}

void TDC::PlayPicture(const TPicture& picture) {
    // The caller's held lines go out before the picture starts, so they are drawn with the
    // caller's settings and the saved state has no MoveTo pending.
    FlushLines();
    CState saved = *pState;
    // The earlier value is put back instead of false, so a picture played during another one does
    // not end the outer playback.
    bool bWasPlaying = bPlaying;
    bPlaying = true;
    const std::vector<TDrawOp>& ops = picture.Ops();
    // skip, when given, needs one entry per operation; skipped operations do not touch the state
    // either. visit sees the state as it is before operation k is applied.
    const CDevice::Player play = [&](const std::vector<bool>* skip, const CDevice::Visit* visit) {
        for (std::size_t k = 0; k < ops.size(); ++k) {
            if (skip && (*skip)[k]) continue;
            if (visit) (*visit)(k, *pState);
            Apply(ops[k]);
        }
        FlushLines(); // the picture's last lines are its own
    };
    // The device may take over and call play as it needs; if it declines, or there is no device,
    // the picture runs here once in full.
    if (!pDevice || !pDevice->PlayCached(picture, *pState, play)) play(nullptr, nullptr);
    bPlaying = bWasPlaying;
    // Restore what the picture changed, through operations so that a recording context keeps them.
    SelectPen(saved.pen);
    SelectBrush(saved.brush);
    SelectFont(saved.font);
    SetTextColor(saved.textColor);
    SetBkColor(saved.bkColor);
    SetBkMode(saved.bkMode);
    SetTextAlign(saved.fAlign);
    SetMapMode(saved.mapMode);
    SetWindowExt(saved.windowExt.cx, saved.windowExt.cy);
    SetViewportExt(saved.viewportExt.cx, saved.viewportExt.cy);
    SetWindowOrg(saved.windowOrg.x, saved.windowOrg.y);
    SetViewportOrg(saved.viewportOrg.x, saved.viewportOrg.y);
    // The clip rectangle is in logical units, so it is set only after the mapping is back.
    if (saved.bClip)
        SetClipRect(saved.clip);
    else
        ClearClip();
    *pState = saved;
}

// Plays picture stretched onto target, a rectangle in the context's current logical units.
void TPicture::PlayInto(TDC& dc, const TRect& target) const {
    dc.FlushLines();
    TDC::CState& s = *dc.pState;
    TDC::CState saved = s;
    // The context's whole present transform becomes the outer transform of the picture's mapping.
    double ax, ay, bx, by;
    // Mapping (0,0) gives the offset, and the difference to (1,1) gives the scale. Images at 20
    // and 20.5 mean offset 20 and scale 0.5.
    s.Map(0, 0, bx, by);
    s.Map(1, 1, ax, ay);
    ax -= bx;
    ay -= by;
    TSize ext = GetWindowExt();
    // A picture without a usable window extent is played at one picture unit per target unit; the
    // 1 prevents a zero extent for an empty target.
    if (ext.cx == 0 || ext.cy == 0)
        ext = TSize{target.Width() ? target.Width() : 1, target.Height() ? target.Height() : 1};
    bool bIdentityOuter = ax == 1 && ay == 1 && bx == 0 && by == 0;
    if (!bIdentityOuter) {
        s.fOuterSx = ax;
        s.fOuterSy = ay;
        s.fOuterDx = bx;
        s.fOuterDy = by;
        // The old origins are already contained in the outer offsets and would otherwise count
        // twice.
        s.windowOrg = TPoint{};
        s.viewportOrg = TPoint{};
    }
    dc.SetMapMode(TMapMode::Anisotropic);
    dc.SetWindowOrg(0, 0);
    dc.SetWindowExt(ext.cx, ext.cy);
    dc.SetViewportOrg(target.left, target.top);
    // With extent 1400 and a target 700 wide starting at 20, picture x = 1300 lands at 20 + 1300 *
    // 0.5 = 670.
    dc.SetViewportExt(target.Width(), target.Height());
    dc.PlayPicture(*this);
    // PlayPicture restored the state as it was before it started; go back to the caller's.
    dc.SetMapMode(saved.mapMode);
    dc.SetWindowExt(saved.windowExt.cx, saved.windowExt.cy);
    dc.SetViewportExt(saved.viewportExt.cx, saved.viewportExt.cy);
    dc.SetWindowOrg(saved.windowOrg.x, saved.windowOrg.y);
    dc.SetViewportOrg(saved.viewportOrg.x, saved.viewportOrg.y);
    // The assignment also brings back the outer transform, for which there is no drawing
    // operation.
    s = saved;
}

// ----- recording -----

namespace {
// A device that stores operations instead of drawing them. It sits behind Execute, so it receives
// line runs already merged and superseded MoveTo calls already dropped.
class CRecorder : public TDC::CDevice {
  public:
    void Execute(const TDrawOp& op, const State&) override {
        // After Close operations are dropped here, although the context's own state keeps
        // following them.
        if (bOpen) picture.Append(op);
    }
    TPicture picture;
    bool bOpen = true;
};
} // namespace

TPictureDC::TPictureDC() : TDC(std::make_unique<CRecorder>()) {}
void TPictureDC::Reserve(std::size_t n) {
    // The cast holds because the constructor installs a CRecorder as the device.
    static_cast<CRecorder*>(Device())->picture.Reserve(n);
}
void TPictureDC::ReuseStorage(TPicture& old) {
    static_cast<CRecorder*>(Device())->picture.ReuseStorage(old);
}
TPictureDC::~TPictureDC() = default;

TPicture TPictureDC::Close() {
    // Without this flush the last line run would be missing from the picture.
    FlushLines();
    CRecorder* rec = static_cast<CRecorder*>(Device());
    TPicture out = std::move(rec->picture);
    // A fresh picture replaces the moved-from one, so a second Close returns an empty picture.
    rec->picture = TPicture();
    rec->bOpen = false;
    return out;
}

TSize CDeviceDC::GetDeviceSize() const {
    return Device() ? Device()->DeviceSize() : TSize{};
}
TBitmap CDeviceDC::CopyDeviceArea(const TRect& rc) const {
    const_cast<CDeviceDC*>(this)->FlushLines();
    return Device() ? Device()->CopyArea(rc) : TBitmap();
}

// ----- TPicture -----

std::uint64_t TPicture::Serial() const {
    static std::atomic<std::uint64_t> nLast{0};
    // Numbers are given on first request. The counter is incremented before use, so the first is 1
    // and 0 keeps its meaning of none given.
    std::uint64_t serial = nSerial.load();
    if (serial != 0) return serial;
    const std::uint64_t fresh = ++nLast;
    // If two threads ask at once, the exchange fails for the slower one and loads the winner's
    // number into serial, so both return the same. The unused number is simply lost.
    return nSerial.compare_exchange_strong(serial, fresh) ? fresh : serial;
}

TSize TPicture::GetWindowExt() const {
    // The first recorded extent counts; one set later inside the picture does not change the
    // answer.
    for (const TDrawOp& op : vOps)
        if (op.kind == TDrawOpKind::SetWindowExt) return TSize{op.a, op.b};
    return TSize{};
}

void TPicture::Play(TDC& dc) const {
    dc.PlayPicture(*this);
}

std::vector<std::string> TPicture::Texts() const {
    std::vector<std::string> out;
    for (const TDrawOp& op : vOps)
        if (op.kind == TDrawOpKind::TextOut || op.kind == TDrawOpKind::TextOutClipped)
            out.push_back(op.sText);
    return out;
}

int TPicture::Count(TDrawOpKind kind) const {
    return int(
        std::count_if(vOps.begin(), vOps.end(), [kind](const TDrawOp& op) { return op.kind == kind; }));
}

TBitmap TPicture::ToBitmap(int width, int height) const {
    // The default fill supplies the white background, and a new context maps one unit to one
    // pixel, so the target below is in pixels.
    TBitmap bitmap(width, height);
    TBitmapDC dc(bitmap);
    PlayInto(dc, TRect{0, 0, width, height});
    return bitmap;
}

bool TPicture::SavePng(const std::string& path, int width, int height) const {
    return ToBitmap(width, height).SavePng(path);
}

// ----- TBitmap -----

TBitmap::TBitmap(int width, int height, std::uint32_t fill)
    : nWidth(width > 0 ? width : 0), nHeight(height > 0 ? height : 0),
      vPixels(std::size_t(nWidth) * std::size_t(nHeight), 0xFF000000u | (fill & 0xFFFFFFu)) {}

std::uint32_t TBitmap::Pixel(int x, int y) const {
    // The 0 returned outside is also the value of a black pixel, so callers who need the
    // difference must check the bounds themselves.
    if (x < 0 || y < 0 || x >= nWidth || y >= nHeight) return 0;
    return vPixels[std::size_t(y) * std::size_t(nWidth) + std::size_t(x)] & 0xFFFFFFu;
}

void TBitmap::SetPixel(int x, int y, std::uint32_t rgb) {
    if (x < 0 || y < 0 || x >= nWidth || y >= nHeight) return;
    // The top byte is forced to 0xFF whatever rgb carries there: 0x00123456 is stored as
    // 0xFF123456.
    vPixels[std::size_t(y) * std::size_t(nWidth) + std::size_t(x)] = 0xFF000000u | (rgb & 0xFFFFFFu);
}

TColor TBitmap::PixelColor(int x, int y) const {
    std::uint32_t p = Pixel(x, y);
    // Red and blue change places between the two formats: pixel 0x00FF8000 has red 255, green 128
    // and blue 0, which is TColor 0x000080FF.
    return MakeColor(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF));
}
