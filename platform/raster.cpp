// Drawing recorded operations with Qt: images, printers, SVG; fonts and text measurement.
#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QSvgGenerator>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <list>
#include <unordered_map>

#include "platform/internal.h"

namespace {

QColor ToQColor(TColor c) {
    return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c));
}

// Ratio of the font's cell height (ascent + descent) to its pixel size, per family and weight.
double CellRatio(const TFont& font) {
    static std::mutex mutex;
    static std::map<std::pair<int, int>, double> ratios;
    std::lock_guard<std::mutex> lock(mutex);
    auto key = std::make_pair(int(font.family), font.nWeight);
    auto it = ratios.find(key);
    if (it != ratios.end()) return it->second;
    QFont f = MakeQtFont(font, 0);
    f.setPixelSize(100);
    double h = QFontMetricsF(f).height();
    double r = h > 0 ? h / 100.0 : 1.15;
    ratios[key] = r;
    return r;
}

} // namespace

QFont MakeQtFont(const TFont& font, double fPixelCellHeight) {
    QFont f;
    switch (font.family) {
    case TFontFamily::Roman:
        f.setFamily(QStringLiteral("DejaVu Serif"));
        f.setStyleHint(QFont::Serif, QFont::PreferOutline);
        break;
    case TFontFamily::Swiss:
        f.setFamily(QStringLiteral("DejaVu Sans"));
        f.setStyleHint(QFont::SansSerif, QFont::PreferOutline);
        break;
    case TFontFamily::Modern:
        f.setFamily(QStringLiteral("DejaVu Sans Mono"));
        f.setStyleHint(QFont::TypeWriter, QFont::PreferOutline);
        break;
    case TFontFamily::Default:
        break;
    }
    if (!font.sFace.empty()) f.setFamily(ToQt(font.sFace));
    // Windows weights 100..900 to Qt's scale of the same range.
    f.setWeight(QFont::Weight(std::clamp(font.nWeight, 100, 900)));
    f.setItalic(font.bItalic);
    if (fPixelCellHeight > 0) f.setPixelSize(std::max(1, RoundToInt(fPixelCellHeight / CellRatio(font))));
    return f;
}

namespace {

// A text in the font that MakeQtFont made of font (pixel size qf.pixelSize()): the key of what each thread
// keeps of the texts it measured and drew. Shaping a text takes microseconds, and the program draws the same
// few texts over and over (a solver's progress lines: a few hundred different ones among thousands).
struct TFontTextKey {
    std::string text, face;
    int pixelSize, weight;
    bool italic;
    TFontFamily family;
    TFontTextKey(const TFont& font, const QFont& qf, const std::string& s)
        : text(s), face(font.sFace), pixelSize(qf.pixelSize()), weight(font.nWeight), italic(font.bItalic),
          family(font.family) {}
    bool operator==(const TFontTextKey&) const = default;
};

struct TFontTextKeyHash {
    std::size_t operator()(const TFontTextKey& k) const {
        std::size_t h = std::hash<std::string>()(k.text);
        for (std::size_t part : {std::hash<std::string>()(k.face), std::size_t(k.pixelSize), std::size_t(k.weight),
                                 std::size_t(k.italic), std::size_t(k.family)})
            h = h * 1000003u ^ part;
        return h;
    }
};

// What a thread keeps per font and text, up to kKept texts (then it starts afresh).
template <class V> class TKeptPerText {
  public:
    V* Find(const TFontTextKey& key) {
        const auto it = kept.find(key);
        return it == kept.end() ? nullptr : &it->second;
    }
    V& Keep(TFontTextKey key, V value) {
        if (kept.size() >= kKept) kept.clear();
        return kept.insert_or_assign(std::move(key), std::move(value)).first->second;
    }

  private:
    static constexpr std::size_t kKept = 4096;
    std::unordered_map<TFontTextKey, V, TFontTextKeyHash> kept;
};

double TextAdvance(const TFont& font, const QFont& qf, const std::string& text, const QString* qtText = nullptr) {
    thread_local TKeptPerText<double> advances;
    TFontTextKey key(font, qf, text);
    if (const double* w = advances.Find(key)) return *w;
    return advances.Keep(std::move(key), QFontMetricsF(qf).horizontalAdvance(qtText ? *qtText : ToQt(text)));
}

// A text shaped in a font: its glyph runs laid out from the top of the line, and the line's ascent; not yet
// shaped after its first drawing (most texts drawn once are never drawn again).
struct TShapedText {
    bool bShaped = false;
    QList<QGlyphRun> runs;
    double ascent = 0;
};

// Draws text with its left end on the baseline at origin, as QPainter::drawText does, from glyphs shaped once
// per thread: drawText shapes the text again at every call, and the program draws a few hundred different
// texts thousands of times (the solver's progress lines). The same pixels as drawText for unrotated text of
// printable ASCII that starts at a whole pixel under a translation on an image, to which it keeps (the caller
// sees to the first two); any other goes to drawText (an SVG keeps its texts as text; a fraction of a pixel
// rounds differently on the two ways and can move a glyph by one).
void DrawShapedText(QPainter& painter, const TFont& font, const QFont& qf, const std::string& text,
                    const QString& qtText, QPointF origin) {
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
    const bool raster = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster;
    if (!plain || !raster || painter.transform().type() > QTransform::TxTranslate) {
        painter.drawText(origin, qtText);
        return;
    }
    thread_local TKeptPerText<TShapedText> shapedTexts;
    TFontTextKey key(font, qf, text);
    TShapedText* shaped = shapedTexts.Find(key);
    if (!shaped) { // the first drawing: drawText shapes it as cheaply as a layout would
        shapedTexts.Keep(std::move(key), TShapedText{});
        painter.drawText(origin, qtText);
        return;
    }
    if (!shaped->bShaped) {
        QTextLayout layout(qtText, qf);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        *shaped = TShapedText{true, layout.glyphRuns(), line.ascent()};
    }
    const QPointF top(origin.x(), origin.y() - shaped->ascent);
    for (const QGlyphRun& run : shaped->runs)
        painter.drawGlyphRun(top, run);
}

} // namespace

TSize MeasureText(const TFont& font, const std::string& text) {
    if (!EnsureQt()) return TSize{int(text.size()) * font.nHeight / 2, font.nHeight};
    int h = std::abs(font.nHeight);
    // Measure at a comfortable size and scale, so that small logical heights keep their proportions.
    const double kMeasureCell = 100.0;
    QFont f = MakeQtFont(font, kMeasureCell);
    double w = TextAdvance(font, f, text) * h / kMeasureCell;
    LeaveVectorStateClean();
    return TSize{RoundToInt(w), h};
}

QImage BitmapToImage(const TBitmap& bitmap) {
    if (bitmap.IsEmpty()) return QImage();
    QImage img(reinterpret_cast<const uchar*>(bitmap.Data()), bitmap.Width(), bitmap.Height(),
               bitmap.Width() * 4, QImage::Format_RGB32);
    return img.copy();
}

TBitmap ImageToBitmap(const QImage& image) {
    if (image.isNull()) return TBitmap();
    QImage img = image.convertToFormat(QImage::Format_RGB32);
    TBitmap b(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        std::copy(line, line + img.width(), b.Data() + std::size_t(y) * std::size_t(img.width()));
    }
    return b;
}

bool TBitmap::SavePng(const std::string& path) const {
    if (IsEmpty() || !EnsureQt()) return false;
    return BitmapToImage(*this).save(ToQt(path), "PNG");
}

TBitmap TBitmap::LoadPng(const std::string& path) {
    if (!EnsureQt()) return TBitmap();
    QImage img;
    if (!img.load(ToQt(path))) return TBitmap();
    return ImageToBitmap(img);
}

// ----- the raster device -----

CRasterDevice::CRasterDevice(QPaintDevice* device, QImage* image, TWindow* window)
    : pDevice(device), pImage(image), pWindow(window) {
    EnsureQt();
    pPainter = std::make_unique<QPainter>(pDevice);
    pPainter->setRenderHint(QPainter::Antialiasing, false);
    pPainter->setRenderHint(QPainter::TextAntialiasing, true);
    // Symbols may be stamped straight into the pixels of a plain 32-bit image that the painter fills
    // without blending or transform (the painter's transform changes only inside a text call).
    if (pImage && pPainter->isActive() && pImage->devicePixelRatio() == 1.0) {
        const QImage::Format format = pImage->format();
        bStampTarget = (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                        format == QImage::Format_ARGB32_Premultiplied) &&
                       pPainter->compositionMode() == QPainter::CompositionMode_SourceOver &&
                       pPainter->combinedTransform().type() == QTransform::TxNone;
        if (bStampTarget) { // the painter has the image to itself: its pixels stay where they are meanwhile
            pBits = pImage->bits();
            nStride = pImage->bytesPerLine();
            imageRect = pImage->rect();
        }
    }
}

CRasterDevice::~CRasterDevice() {
    End();
}

void CRasterDevice::End() {
    if (pPainter && pPainter->isActive()) pPainter->end();
    bStampTarget = false;
    pBits = nullptr;
}

TSize CRasterDevice::DeviceSize() const {
    return TSize{pDevice->width(), pDevice->height()};
}

TBitmap CRasterDevice::CopyArea(const TRect& rc) const {
    if (!pImage) return TBitmap();
    QRect r(rc.left, rc.top, rc.Width(), rc.Height());
    return ImageToBitmap(pImage->copy(r.normalized()));
}

QRect CRasterDevice::ClipRect(const State& s) {
    double x1, y1, x2, y2;
    s.Map(s.clip.left, s.clip.top, x1, y1);
    s.Map(s.clip.right, s.clip.bottom, x2, y2);
    return QRect(QPoint(RoundToInt(std::min(x1, x2)), RoundToInt(std::min(y1, y2))),
                 QPoint(RoundToInt(std::max(x1, x2)) - 1, RoundToInt(std::max(y1, y2)) - 1));
}

void CRasterDevice::ApplyClip(const State& s) {
    if (bExclude) { // the state's clip (or the device) less the excluded rectangle, set for every operation
        const QRect clip = s.bClip ? ClipRect(s) : QRect();
        pPainter->setClipRegion(QRegion(s.bClip ? clip : imageRect).subtracted(QRegion(excluded)));
        bClipKnown = false; // set again when the exclusion ends
        bKnownClip = s.bClip;
        knownClip = clip;
        bAreaKnown = false;
        return;
    }
    if (!s.bClip) {
        if (!bClipKnown || bKnownClip) {
            pPainter->setClipping(false);
            bAreaKnown = false;
        }
        bClipKnown = true;
        bKnownClip = false;
        return;
    }
    const QRect rc = ClipRect(s);
    if (bClipKnown && bKnownClip && rc == knownClip) return;
    pPainter->setClipRect(rc);
    bClipKnown = bKnownClip = true;
    knownClip = rc;
    bAreaKnown = false;
}

namespace {

QPen MakeQtPen(const TPen& pen, const TDC::CDevice::State& s) {
    if (pen.style == TPenStyle::Null) return QPen(Qt::NoPen);
    double sx = 1, sy = 1;
    s.Scale(sx, sy);
    QPen p(ToQColor(pen.color));
    p.setWidthF(pen.nWidth > 0 ? std::max(1.0, pen.nWidth * std::fabs(sx)) : 0.0);
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    if (pen.style == TPenStyle::Dash)
        p.setStyle(Qt::DashLine);
    else if (pen.style == TPenStyle::Dot)
        p.setStyle(Qt::DotLine);
    return p;
}

QPoint MapPoint(const TDC::CDevice::State::TDeviceMap& m, int x, int y) {
    double dx, dy;
    m.Apply(x, y, dx, dy);
    return QPoint(RoundToInt(dx), RoundToInt(dy));
}

QPoint MapPoint(const TDC::CDevice::State& s, int x, int y) {
    return MapPoint(s.DeviceMap(), x, y);
}

// The device rectangle of two logical corners, in increasing order: pixels left..right-1, top..bottom-1.
void MapCorners(const TDC::CDevice::State& s, const TRect& r, int& x1, int& y1, int& x2, int& y2) {
    const TDC::CDevice::State::TDeviceMap m = s.DeviceMap();
    QPoint a = MapPoint(m, r.left, r.top), b = MapPoint(m, r.right, r.bottom);
    x1 = std::min(a.x(), b.x());
    x2 = std::max(a.x(), b.x());
    y1 = std::min(a.y(), b.y());
    y2 = std::max(a.y(), b.y());
}

} // namespace

void CRasterDevice::UsePen(const State& s) {
    double sx = 1, sy = 1;
    if (s.pen.nWidth > 0) s.Scale(sx, sy); // only a wide pen depends on the scale
    if (bPenKnown && s.pen == knownPen && sx == fKnownPenScale) return;
    pPainter->setPen(MakeQtPen(s.pen, s));
    bPenKnown = true;
    knownPen = s.pen;
    fKnownPenScale = sx;
}

void CRasterDevice::UseBrush(bool bNull, TColor c) {
    if (bBrushKnown && bNull == bKnownBrushNull && (bNull || c == knownBrushColor)) return;
    pPainter->setBrush(bNull ? QBrush(Qt::NoBrush) : QBrush(ToQColor(c)));
    bBrushKnown = true;
    bKnownBrushNull = bNull;
    knownBrushColor = c;
}

void CRasterDevice::DrawText(const TDrawOp& op, const State& s, int x, int y, bool bClipped) {
    double sx = 1, sy = 1;
    s.Scale(sx, sy);
    double cell = std::abs(s.font.nHeight) * std::fabs(sy);
    if (cell < 1) cell = 1;
    QFont f = MakeQtFont(s.font, cell);
    QFontMetricsF fm(f);
    QString text = ToQt(op.sText);
    double w = TextAdvance(s.font, f, op.sText, &text);
    double dx, dy;
    s.Map(x, y, dx, dy);
    double ox = 0;
    unsigned h = s.fAlign & kAlignCenter;
    if (h == kAlignCenter)
        ox = -w / 2;
    else if (h == kAlignRight)
        ox = -w;
    double oy = fm.ascent(); // top
    unsigned v = s.fAlign & kAlignBaseline;
    if (v == kAlignBaseline)
        oy = 0;
    else if (v == kAlignBottom)
        oy = -fm.descent();
    // While a picture's result is kept: the pixels the text may blend into before anything of the picture
    // was drawn there (their alpha byte is still clear).
    std::vector<std::uint32_t*> vBlendedOver;
    if (bTrackBounds) { // the text's box turned any way about its anchor
        const int reach = int(std::ceil(2 * (w + fm.height()))) + 2;
        const int ax = RoundToInt(dx), ay = RoundToInt(dy);
        const QRect box(ax - reach, ay - reach, 2 * reach + 1, 2 * reach + 1);
        trackedBounds |= box;
        const QRect inside = box & pImage->rect();
        for (int py = inside.top(); py <= inside.bottom(); ++py) {
            std::uint32_t* line = reinterpret_cast<std::uint32_t*>(pImage->scanLine(py));
            for (int px = inside.left(); px <= inside.right(); ++px)
                if ((line[px] >> 24) == 0) vBlendedOver.push_back(line + px);
        }
    }
    pPainter->save();
    if (bClipped) {
        int x1, y1, x2, y2;
        MapCorners(s, op.rect, x1, y1, x2, y2);
        pPainter->setClipRect(QRect(x1, y1, x2 - x1, y2 - y1), s.bClip || bExclude ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    pPainter->translate(dx, dy);
    if (s.font.nEscapement != 0) pPainter->rotate(-s.font.nEscapement / 10.0);
    pPainter->setFont(f);
    if (s.bkMode == TBkMode::Opaque)
        pPainter->fillRect(QRectF(ox, oy - fm.ascent(), w, fm.height()), ToQColor(s.bkColor));
    pPainter->setPen(ToQColor(s.textColor));
    if (s.font.nEscapement == 0 && std::nearbyint(dx + ox) == dx + ox) // unrotated, from a whole pixel
        DrawShapedText(*pPainter, s.font, f, op.sText, text, QPointF(ox, oy));
    else
        pPainter->drawText(QPointF(ox, oy), text);
    pPainter->restore();
    for (std::uint32_t* pixel : vBlendedOver)
        if ((*pixel >> 24) != 0) { // drawn over what was below: counts as not drawn by the picture
            *pixel &= 0x00FFFFFFu;
            vTextPixels.push_back(pixel);
        }
    if (pWindow) { // texts of played pictures (plots) apart from those written directly
        TScriptRecord r;
        r.sKind = s.bPlayback ? "played-text" : "text";
        r.sOwner = pWindow->OwnerName();
        r.sText = op.sText;
        r.x = x;
        r.y = y;
        if (pTrackedTexts) pTrackedTexts->push_back(r);
        script::Record(std::move(r));
    }
}

void CRasterDevice::DrawPolyline(const TDrawOp& op, const State& s) {
    if (op.points.size() < 2) return;
    ApplyClip(s);
    UsePen(s);
    // Segment by segment, so that every pixel is the one a LineTo draws (a joined polyline, a set of lines
    // drawn as one path or in one call, fills some corners and ends differently). A segment that repeats
    // the one before it (dense data on a small picture: point after point on one pixel) adds nothing.
    const TDC::CDevice::State::TDeviceMap m = s.DeviceMap();
    const CSegmentTarget target = SegmentTarget(s);
    QPoint from = MapPoint(m, op.points[0].x, op.points[0].y);
    QLine last(from, from);
    bool bDrawn = false;
    for (size_t k = 1; k < op.points.size(); ++k) {
        const QPoint to = MapPoint(m, op.points[k].x, op.points[k].y);
        const QLine line(from, to);
        if (!bDrawn || line != last) DrawSegment(target, line);
        last = line;
        bDrawn = true;
        from = to;
    }
}

const QRect& CRasterDevice::DrawableArea() {
    if (!bAreaKnown) {
        drawableArea = bKnownClip ? imageRect & knownClip : imageRect;
        bAreaKnown = true;
    }
    return drawableArea;
}

CRasterDevice::CSegmentTarget CRasterDevice::SegmentTarget(const State& s) {
    CSegmentTarget t;
    if (!DirectPixels() || bExclude || s.pen.style != TPenStyle::Solid || s.pen.nWidth != 0) return t;
    t.bits = pBits;
    t.stride = nStride;
    const QRect& area = DrawableArea();
    t.left = area.left(), t.top = area.top(), t.right = area.right(), t.bottom = area.bottom();
    t.rgb = 0xFF000000u | (std::uint32_t(ColorRed(s.pen.color)) << 16) | (std::uint32_t(ColorGreen(s.pen.color)) << 8) |
            ColorBlue(s.pen.color);
    return t;
}

// A one-pixel line of whole-pixel ends as the painter draws it: along the longer axis from the lower end up to
// the higher one (which stays blank), on the other axis the pixel the line crosses in the middle of each step
// (at the step's start where it falls), a lone pixel where the ends meet. Lines that reach beyond the image or
// clip are left to the painter.
void CRasterDevice::DrawSegment(const CSegmentTarget& t, const QLine& line) {
    int x1 = line.x1(), y1 = line.y1(), x2 = line.x2(), y2 = line.y2();
    const auto Inside = [&t](int x, int y) { return x >= t.left && x <= t.right && y >= t.top && y <= t.bottom; };
    if (!t.bits || !Inside(x1, y1) || !Inside(x2, y2)) {
        pPainter->drawLine(line);
        return;
    }
    const auto Put = [&](int x, int y) { reinterpret_cast<std::uint32_t*>(t.bits + y * t.stride)[x] = t.rgb; };
    const bool bAlongX = std::abs(x2 - x1) >= std::abs(y2 - y1);
    if (!bAlongX) std::swap(x1, y1), std::swap(x2, y2);
    if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
    const int dx = x2 - x1, dy = y2 - y1;
    if (dx <= 1) { // a lone pixel, or one step (across it the line is still on its first pixel)
        bAlongX ? Put(x1, y1) : Put(y1, x1);
        return;
    }
    const int step = dy * 65536 / dx; // 16.16, towards zero (ends inside the image: |dy| < 32768)
    std::int64_t across = std::int64_t(y1) * 65536 + (dy > 0 ? step / 2 : 0);
    for (int x = x1; x < x2; ++x, across += step) {
        const int y = int(across >> 16);
        if (bAlongX)
            Put(x, y);
        else
            Put(y, x);
    }
}

bool CRasterDevice::StampEllipse(const State& s, int x1, int y1, int w, int h) {
    const int kMaxStamp = 24; // device pixels; larger shapes are few
    if (w > kMaxStamp || h > kMaxStamp || !DirectPixels()) return false;
    const bool bPen = s.pen.style != TPenStyle::Null;
    if (bPen && (s.pen.style != TPenStyle::Solid || s.pen.nWidth != 0)) return false;
    ApplyClip(s);
    const TStampKey key{w, h, bPen, bPen ? s.pen.color : 0, s.brush.bNull, s.brush.bNull ? 0 : s.brush.color};
    if (!pLastStamp || key != lastStampKey) {
        auto it = stamps.find(key);
        if (it == stamps.end()) it = stamps.emplace(key, MakeStamp(s, w, h)).first;
        pLastStamp = &it->second;
        lastStampKey = key;
    }
    const CStamp& stamp = *pLastStamp;
    if (!stamp.bUsable) return false;
    const QRect& area = DrawableArea();
    uchar* bits = pBits;
    const qsizetype stride = nStride;
    const auto Drawable = [this, &area](int x, int y) {
        return x >= area.left() && x <= area.right() && y >= area.top() && y <= area.bottom() &&
               !(bExclude && x >= excluded.left() && x <= excluded.right() && y >= excluded.top() &&
                 y <= excluded.bottom());
    };
    const int left = x1 + stamp.bounds.left(), top = y1 + stamp.bounds.top();
    const int right = x1 + stamp.bounds.right(), bottom = y1 + stamp.bounds.bottom();
    const bool bInside = !bExclude && left >= area.left() && right <= area.right() && top >= area.top() &&
                         bottom <= area.bottom();
    for (size_t k = 0; k < stamp.vPoints.size(); ++k) {
        const int x = x1 + stamp.vPoints[k].x(), y = y1 + stamp.vPoints[k].y();
        if (!bInside && !Drawable(x, y)) continue;
        reinterpret_cast<QRgb*>(bits + y * stride)[x] = stamp.vRgb[k];
    }
    return true;
}

// Qt's pixels for a w x h ellipse in the state's pen and brush, drawn once at an offset on a transparent
// image: without antialiasing an ellipse on whole pixels is the same shape wherever it goes.
CRasterDevice::CStamp CRasterDevice::MakeStamp(const State& s, int w, int h) {
    const int kMargin = 4;
    CStamp stamp;
    QImage image(w + 2 * kMargin, h + 2 * kMargin, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(MakeQtPen(s.pen, s));
        p.setBrush(s.brush.bNull ? QBrush(Qt::NoBrush) : QBrush(ToQColor(s.brush.color)));
        p.drawEllipse(QRectF(kMargin, kMargin, std::max(0, w - 1), std::max(0, h - 1)));
    }
    stamp.bUsable = true;
    for (int y = 0; y < image.height() && stamp.bUsable; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(line[x]);
            if (alpha == 0) continue;
            if (alpha != 255) { // a blend would depend on what is below
                stamp.bUsable = false;
                break;
            }
            stamp.vPoints.emplace_back(x - kMargin, y - kMargin);
            stamp.vRgb.push_back(line[x]);
            stamp.bounds |= QRect(x - kMargin, y - kMargin, 1, 1);
        }
    }
    return stamp;
}

void CRasterDevice::Execute(const TDrawOp& op, const State& s) {
    if (!bStampTarget && (!pPainter || !pPainter->isActive())) return; // (a stamp target paints until End)
    if (bTrackBounds) AddBounds(op, s);
    switch (op.kind) {
    case TDrawOpKind::LineTo: {
        ApplyClip(s);
        UsePen(s);
        DrawSegment(SegmentTarget(s), QLine(MapPoint(s, s.pos.x, s.pos.y), MapPoint(s, op.a, op.b)));
        break;
    }
    case TDrawOpKind::Polyline:
        DrawPolyline(op, s);
        break;
    case TDrawOpKind::Rectangle:
    case TDrawOpKind::Ellipse: {
        ApplyClip(s);
        int x1, y1, x2, y2;
        MapCorners(s, op.rect, x1, y1, x2, y2);
        if (x2 <= x1 || y2 <= y1) break;
        bool bPen = s.pen.style != TPenStyle::Null;
        if (op.kind == TDrawOpKind::Rectangle) {
            if (!s.brush.bNull) pPainter->fillRect(QRect(x1, y1, x2 - x1, y2 - y1), ToQColor(s.brush.color));
            if (bPen) {
                UsePen(s);
                UseBrush(true, 0);
                pPainter->drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
            }
        } else {
            if (StampEllipse(s, x1, y1, x2 - x1, y2 - y1)) break;
            UsePen(s); // a null pen is Qt's NoPen
            UseBrush(s.brush.bNull, s.brush.color);
            pPainter->drawEllipse(QRectF(x1, y1, std::max(0, x2 - x1 - 1), std::max(0, y2 - y1 - 1)));
        }
        break;
    }
    case TDrawOpKind::FillRect: {
        if (op.brush.bNull) break;
        ApplyClip(s);
        int x1, y1, x2, y2;
        MapCorners(s, op.rect, x1, y1, x2, y2);
        pPainter->fillRect(QRect(x1, y1, x2 - x1, y2 - y1), ToQColor(op.brush.color));
        break;
    }
    case TDrawOpKind::SetPixel: {
        ApplyClip(s);
        pPainter->setPen(QPen(ToQColor(op.color), 0));
        bPenKnown = false;
        pPainter->drawPoint(MapPoint(s, op.a, op.b));
        break;
    }
    case TDrawOpKind::TextOut:
    case TDrawOpKind::TextOutClipped: {
        ApplyClip(s);
        bool bCP = op.kind == TDrawOpKind::TextOut && (s.fAlign & kAlignUpdateCP);
        DrawText(op, s, bCP ? s.pos.x : op.a, bCP ? s.pos.y : op.b, op.kind == TDrawOpKind::TextOutClipped);
        break;
    }
    case TDrawOpKind::DrawBitmap: {
        if (!op.pBitmap || op.pBitmap->IsEmpty()) break;
        ApplyClip(s);
        int x1, y1, x2, y2;
        MapCorners(s, op.rect, x1, y1, x2, y2);
        const TBitmap& b = *op.pBitmap; // read in place for the one call
        const QImage image(reinterpret_cast<const uchar*>(b.Data()), b.Width(), b.Height(), b.Width() * 4,
                           QImage::Format_RGB32);
        pPainter->drawImage(QRect(x1, y1, x2 - x1, y2 - y1), image);
        break;
    }
    default:
        break; // settings: already in the state
    }
}

namespace {

// The device pixels an operation may change (with a margin), empty for settings and texts.
QRect OperationBounds(const TDrawOp& op, const TDC::CDevice::State& s) {
    const TDC::CDevice::State::TDeviceMap m = s.DeviceMap();
    int x1 = INT_MAX, y1 = INT_MAX, x2 = INT_MIN, y2 = INT_MIN;
    const auto Add = [&](int x, int y) {
        const QPoint p = MapPoint(m, x, y);
        x1 = std::min(x1, p.x()), y1 = std::min(y1, p.y());
        x2 = std::max(x2, p.x()), y2 = std::max(y2, p.y());
    };
    switch (op.kind) {
    case TDrawOpKind::LineTo:
        Add(s.pos.x, s.pos.y);
        Add(op.a, op.b);
        break;
    case TDrawOpKind::Polyline:
        for (const TPoint& p : op.points)
            Add(p.x, p.y);
        break;
    case TDrawOpKind::Rectangle:
    case TDrawOpKind::Ellipse:
    case TDrawOpKind::FillRect:
    case TDrawOpKind::DrawBitmap:
        Add(op.rect.left, op.rect.top);
        Add(op.rect.right, op.rect.bottom);
        break;
    case TDrawOpKind::SetPixel:
        Add(op.a, op.b);
        break;
    default:
        return QRect();
    }
    if (x1 > x2) return QRect();
    double sx = 1, sy = 1;
    s.Scale(sx, sy);
    const int margin =
        2 + (s.pen.nWidth > 0 ? int(std::ceil(s.pen.nWidth * std::max(std::fabs(sx), std::fabs(sy)))) : 1);
    return QRect(QPoint(x1 - margin, y1 - margin), QPoint(x2 + margin, y2 + margin));
}

// Drawing operations that leave the state as it was (a replay may leave them out).
bool LeavesState(TDrawOpKind kind) {
    return kind == TDrawOpKind::Ellipse || kind == TDrawOpKind::Rectangle || kind == TDrawOpKind::FillRect ||
           kind == TDrawOpKind::SetPixel || kind == TDrawOpKind::DrawBitmap || kind == TDrawOpKind::Polyline;
}

} // namespace

void CRasterDevice::AddBounds(const TDrawOp& op, const State& s) {
    trackedBounds |= OperationBounds(op, s);
}

// ----- results of large pictures -----

namespace {

bool SameDrawingState(const TDC::CDevice::State& a, const TDC::CDevice::State& b) {
    return a.pen == b.pen && a.brush == b.brush && a.font == b.font && a.textColor == b.textColor &&
           a.bkColor == b.bkColor && a.bkMode == b.bkMode && a.fAlign == b.fAlign && a.mapMode == b.mapMode &&
           a.windowExt == b.windowExt && a.viewportExt == b.viewportExt && a.windowOrg == b.windowOrg &&
           a.viewportOrg == b.viewportOrg && a.bClip == b.bClip && a.clip == b.clip && a.pos == b.pos &&
           a.bMovePending == b.bMovePending && a.fOuterSx == b.fOuterSx && a.fOuterSy == b.fOuterSy &&
           a.fOuterDx == b.fOuterDx && a.fOuterDy == b.fOuterDy;
}

// A picture's operations, each polyline point counted: whether it reaches n (counting stops there).
bool PictureReaches(const TPicture& picture, std::size_t n) {
    std::size_t count = 0;
    for (const TDrawOp& op : picture.Ops())
        if ((count += 1 + op.points.size()) >= n) return true;
    return false;
}

// The pixels of area, into pixels (whose storage is reused).
void CopyRegion(const QImage& image, const QRect& area, std::vector<QRgb>& pixels) {
    pixels.clear();
    pixels.reserve(std::size_t(area.width()) * std::size_t(area.height()));
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y)) + area.left();
        pixels.insert(pixels.end(), line, line + area.width());
    }
}

// Whether the image has the given pixels wherever mask is all ones (values stored masked).
bool MaskedRegionEquals(const QImage& image, const QRect& area, const std::vector<QRgb>& masked,
                        const std::vector<QRgb>& mask) {
    const QRgb* v = masked.data();
    const QRgb* m = mask.data();
    const int w = area.width();
    for (int y = area.top(); y <= area.bottom(); ++y, v += w, m += w) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y)) + area.left();
        QRgb differ = 0;
        for (int x = 0; x < w; ++x)
            differ |= (line[x] & m[x]) ^ v[x];
        if (differ) return false;
    }
    return true;
}

// Whether two images of one size differ only inside area.
bool SameOutside(const QImage& a, const QImage& b, const QRect& area) {
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        if (y < area.top() || y > area.bottom()) {
            if (std::memcmp(la, lb, std::size_t(a.width()) * sizeof(QRgb)) != 0) return false;
            continue;
        }
        if (std::memcmp(la, lb, std::size_t(area.left()) * sizeof(QRgb)) != 0) return false;
        const int right = area.right() + 1;
        if (std::memcmp(la + right, lb + right, std::size_t(a.width() - right) * sizeof(QRgb)) != 0) return false;
    }
    return true;
}

// What a picture played from one state onto an image: the area it may change, the pixels there after it,
// which of them depend on what was there before (mask) and those earlier values, and the transcript records it
// made. A picture seen once has only its key (it may never come again).
struct CPlayedPicture {
    std::uint64_t nSerial = 0;
    TDC::CDevice::State state;
    QSize size;
    QImage::Format format = QImage::Format_Invalid;
    const TWindow* pWindow = nullptr; // the window drawn on (its name is in the records), or none
    std::string sOwner;
    bool bUsable = false; // the operations stayed inside area
    QRect area;
    std::vector<QRgb> after, mask, before; // before: masked
    std::vector<TScriptRecord> texts;
    QRect cover;              // final whatever was below; empty: none
    std::vector<bool> vSkip;  // the operations that draw inside cover only
};

std::mutex mPlayedPictures;
std::list<CPlayedPicture> lPlayedPictures; // the newest first
std::list<CPlayedPicture> lSeenPictures;   // seen once (pictures drawn anew each time pass only through here)
// The pixel storage of results that went, for the next ones: fresh storage costs a page fault every 4 KB,
// which is more than the copying into it.
std::vector<std::vector<QRgb>> vSparePixels;

// Gives an entry's storage to the spares (the lock held); the largest three stay, the storage of one result.
void KeepStorage(CPlayedPicture& e) {
    const std::size_t kSpares = 3;
    for (std::vector<QRgb>* pixels : {&e.after, &e.mask, &e.before})
        if (pixels->capacity() > 0) vSparePixels.push_back(std::move(*pixels));
    std::sort(vSparePixels.begin(), vSparePixels.end(),
              [](const auto& a, const auto& b) { return a.capacity() > b.capacity(); });
    if (vSparePixels.size() > kSpares) vSparePixels.resize(kSpares);
}

// Storage for n pixels: the smallest spare that holds them, or none (the lock held).
std::vector<QRgb> SpareStorage(std::size_t n) {
    for (auto it = vSparePixels.rbegin(); it != vSparePixels.rend(); ++it)
        if (it->capacity() >= n) {
            std::vector<QRgb> pixels = std::move(*it);
            vSparePixels.erase(std::next(it).base());
            pixels.clear();
            return pixels;
        }
    return std::vector<QRgb>();
}

} // namespace

bool CRasterDevice::PlayCached(const TPicture& picture, const State& s, const Player& play) {
    // Keeping a result costs some 5-15 ns a pixel of the image (copies of it, and fresh pages), a later play
    // taken from it about 1 ns a pixel, and playing a symbol or point 50-80 ns: a picture of fewer points
    // than an eighth of the pixels plays again in less time than its result takes to keep.
    const std::size_t kMinPoints = 20000, kPixelsPerPoint = 8, kEntries = 4, kSeen = 16;
    if (!DirectPixels() || bTrackBounds || bExclude) return false;
    const std::size_t pixels = std::size_t(pImage->width()) * std::size_t(pImage->height());
    if (!PictureReaches(picture, std::max(kMinPoints, pixels / kPixelsPerPoint))) return false;
    const std::uint64_t serial = picture.Serial();
    const State start = s; // s is the context's own state, which playing changes
    const std::string owner = pWindow ? pWindow->OwnerName() : std::string();
    const auto Matches = [&](const CPlayedPicture& e) {
        return e.nSerial == serial && e.size == pImage->size() && e.format == pImage->format() &&
               e.pWindow == pWindow && e.sOwner == owner && SameDrawingState(e.state, start);
    };
    const auto Keyed = [&] { // an entry with the key of this play
        CPlayedPicture e;
        e.nSerial = serial, e.state = start, e.size = pImage->size(), e.format = pImage->format();
        e.pWindow = pWindow, e.sOwner = owner;
        return e;
    };
    const auto CopyAfter = [&](const CPlayedPicture& e, const QRect& part) {
        uchar* bits = pImage->bits();
        const qsizetype stride = pImage->bytesPerLine();
        for (int y = part.top(); y <= part.bottom(); ++y)
            std::memcpy(reinterpret_cast<QRgb*>(bits + y * stride) + part.left(),
                        e.after.data() + std::size_t(y - e.area.top()) * std::size_t(e.area.width()) +
                            (part.left() - e.area.left()),
                        std::size_t(part.width()) * sizeof(QRgb));
    };
    {
        std::unique_lock<std::mutex> lock(mPlayedPictures);
        auto it = std::find_if(lPlayedPictures.begin(), lPlayedPictures.end(), Matches);
        if (it == lPlayedPictures.end()) {
            auto seen = std::find_if(lSeenPictures.begin(), lSeenPictures.end(), Matches);
            if (seen == lSeenPictures.end()) {
                lSeenPictures.push_front(Keyed());
                if (lSeenPictures.size() > kSeen) lSeenPictures.pop_back();
                return false;
            }
            lSeenPictures.erase(seen); // the second time: played below and kept
        } else {
            lPlayedPictures.splice(lPlayedPictures.begin(), lPlayedPictures, it);
            const CPlayedPicture& e = lPlayedPictures.front();
            if (!e.bUsable) return false;
            if (MaskedRegionEquals(*pImage, e.area, e.before, e.mask)) {
                CopyAfter(e, e.area);
                for (const TScriptRecord& r : e.texts)
                    script::Record(r);
                return true;
            }
            if (!e.cover.isEmpty()) {
                // Other pixels below than last time: the covered part is final whatever was there; the
                // operations that reach beyond it are played again around it.
                CopyAfter(e, e.cover);
                const std::vector<bool> skip = e.vSkip;
                excluded = e.cover;
                lock.unlock();
                bExclude = true;
                bClipKnown = false;
                play(&skip, nullptr);
                bExclude = false;
                bClipKnown = false;
                return true;
            }
        }
    }
    // Played for the second time, or onto pixels it depends on: play, and keep what it did. The alpha byte of
    // every pixel is cleared first (a 32-bit RGB image ignores it; drawing sets it): a pixel left clear or
    // only blended into by a text keeps something of what was below.
    const int width = pImage->width(), height = pImage->height();
    thread_local QImage tBefore; // the image as it was; kept for the next play (its pages stay)
    if (tBefore.size() != pImage->size() || tBefore.format() != pImage->format() ||
        tBefore.bytesPerLine() != pImage->bytesPerLine())
        tBefore = QImage(pImage->size(), pImage->format());
    std::memcpy(tBefore.bits(), pImage->constBits(), std::size_t(pImage->sizeInBytes()));
    const QImage& before = tBefore;
    for (int y = 0; y < height; ++y) {
        std::uint32_t* line = reinterpret_cast<std::uint32_t*>(pImage->scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] &= 0x00FFFFFFu;
    }
    const std::vector<TDrawOp>& ops = picture.Ops();
    std::vector<TScriptRecord> texts;
    std::vector<QRect> opBounds(ops.size()), fills;
    const Visit visit = [&](std::size_t k, const State& state) {
        if (!LeavesState(ops[k].kind)) return;
        opBounds[k] = OperationBounds(ops[k], state);
        const bool bFilled = (ops[k].kind == TDrawOpKind::Rectangle && !state.brush.bNull) ||
                             (ops[k].kind == TDrawOpKind::FillRect && !ops[k].brush.bNull);
        if (bFilled) {
            int x1, y1, x2, y2;
            MapCorners(state, ops[k].rect, x1, y1, x2, y2);
            if (x2 > x1 && y2 > y1) fills.emplace_back(x1, y1, x2 - x1, y2 - y1);
        }
    };
    bTrackBounds = true;
    trackedBounds = QRect();
    pTrackedTexts = &texts;
    vTextPixels.clear();
    play(nullptr, &visit);
    bTrackBounds = false;
    pTrackedTexts = nullptr;
    CPlayedPicture e = Keyed();
    e.area = trackedBounds & pImage->rect();
    if (!e.area.isEmpty()) {
        const std::size_t n = std::size_t(e.area.width()) * std::size_t(e.area.height());
        {
            std::lock_guard<std::mutex> lock(mPlayedPictures);
            e.mask = SpareStorage(n);
            e.after = SpareStorage(n);
            e.before = SpareStorage(n);
        }
        e.mask.resize(n);
        std::size_t k = 0;
        for (int y = e.area.top(); y <= e.area.bottom(); ++y) {
            const std::uint32_t* line = reinterpret_cast<const std::uint32_t*>(pImage->constScanLine(y));
            for (int x = e.area.left(); x <= e.area.right(); ++x)
                e.mask[k++] = (line[x] >> 24) == 0 ? 0xFFFFFFFFu : 0u;
        }
    }
    // The alpha bytes as drawing leaves them: set where the picture drew, as they were elsewhere.
    for (std::uint32_t* pixel : vTextPixels)
        *pixel |= 0xFF000000u;
    vTextPixels.clear();
    for (int y = 0; y < height; ++y) {
        std::uint32_t* line = reinterpret_cast<std::uint32_t*>(pImage->scanLine(y));
        const std::uint32_t* old = reinterpret_cast<const std::uint32_t*>(before.constScanLine(y));
        for (int x = 0; x < width; ++x)
            if ((line[x] >> 24) == 0) line[x] |= old[x] & 0xFF000000u;
    }
    e.bUsable = !e.area.isEmpty() && SameOutside(before, *pImage, e.area);
    if (e.bUsable) {
        CopyRegion(*pImage, e.area, e.after);
        CopyRegion(before, e.area, e.before);
        for (std::size_t k = 0; k < e.after.size(); ++k)
            e.before[k] &= e.mask[k];
        e.texts = std::move(texts);
        // The largest filled rectangle whose every pixel is independent of what was below, and the operations
        // that draw only inside it.
        std::sort(fills.begin(), fills.end(), [](const QRect& a, const QRect& b) {
            return qint64(a.width()) * a.height() > qint64(b.width()) * b.height();
        });
        for (const QRect& fill : fills) {
            if (!e.area.contains(fill)) continue;
            bool bFinal = true;
            for (int y = fill.top(); y <= fill.bottom() && bFinal; ++y) {
                const QRgb* m = e.mask.data() + std::size_t(y - e.area.top()) * std::size_t(e.area.width()) +
                                (fill.left() - e.area.left());
                for (int x = 0; x < fill.width(); ++x)
                    if (m[x]) {
                        bFinal = false;
                        break;
                    }
            }
            if (!bFinal) continue;
            e.cover = fill;
            e.vSkip.resize(ops.size());
            for (std::size_t k = 0; k < ops.size(); ++k)
                e.vSkip[k] = !opBounds[k].isEmpty() && fill.contains(opBounds[k]);
            break;
        }
    }
    std::lock_guard<std::mutex> lock(mPlayedPictures);
    if (!e.bUsable) KeepStorage(e);
    for (auto it = lPlayedPictures.begin(); it != lPlayedPictures.end();)
        if (Matches(*it)) {
            KeepStorage(*it);
            it = lPlayedPictures.erase(it);
        } else {
            ++it;
        }
    lPlayedPictures.push_front(std::move(e));
    if (lPlayedPictures.size() > kEntries) {
        KeepStorage(lPlayedPictures.back());
        lPlayedPictures.pop_back();
    }
    return true;
}

// ----- bitmap context -----

namespace {
class CBitmapDevice : public CRasterDevice {
  public:
    explicit CBitmapDevice(std::unique_ptr<QImage> image)
        : CRasterDevice(image.get(), image.get(), nullptr), pImageOwned(std::move(image)) {}
    ~CBitmapDevice() override { End(); }
    static std::unique_ptr<QImage> Wrap(TBitmap& b) {
        EnsureQt();
        if (b.IsEmpty()) return std::make_unique<QImage>(1, 1, QImage::Format_RGB32);
        return std::make_unique<QImage>(reinterpret_cast<uchar*>(b.Data()), b.Width(), b.Height(),
                                        b.Width() * 4, QImage::Format_RGB32);
    }

  private:
    std::unique_ptr<QImage> pImageOwned; // wraps the bitmap's pixels; painting ends before it goes
};
} // namespace

TBitmapDC::TBitmapDC(TBitmap& bitmap)
    : TDC(std::make_unique<CBitmapDevice>(CBitmapDevice::Wrap(bitmap))) {}
TBitmapDC::~TBitmapDC() = default;
TSize TBitmapDC::GetDeviceSize() const {
    return Device()->DeviceSize();
}
TBitmap TBitmapDC::CopyDeviceArea(const TRect& rc) const {
    const_cast<TBitmapDC*>(this)->FlushLines();
    return Device()->CopyArea(rc);
}

// ----- SVG -----

std::string TPicture::ToSvg(int width, int height) const {
    if (!EnsureQt() || width <= 0 || height <= 0) return std::string();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QSvgGenerator gen;
        gen.setOutputDevice(&buffer);
        gen.setSize(QSize(width, height));
        gen.setViewBox(QRect(0, 0, width, height));
        gen.setTitle(QStringLiteral("Tolvex picture"));
        CDeviceDC dc(std::make_unique<CRasterDevice>(&gen, nullptr, nullptr));
        PlayInto(dc, TRect{0, 0, width, height});
    }
    return std::string(buffer.data().constData(), std::size_t(buffer.data().size()));
}

bool TPicture::SaveSvg(const std::string& path, int width, int height) const {
    std::string svg = ToSvg(width, height);
    if (svg.empty()) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(svg.data(), 1, svg.size(), f) == svg.size();
    return std::fclose(f) == 0 && ok;
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer) // clang 14 does not define __SANITIZE_ADDRESS__
#define TOLVEX_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(TOLVEX_ADDRESS_SANITIZER)
// Fontconfig keeps caches for the life of the process that LeakSanitizer reports as leaks; they are
// not ours to free. (Any program that draws text links this file.) Weak, so that a program's own
// list takes its place.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif
