// Drawing recorded operations with Qt: images, printers, SVG; fonts and text measurement.
#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgGenerator>

#include <cmath>

#include "platform/internal.h"

namespace {

QColor ToQColor(TColor c) {
    return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c));
}

int Round(double v) {
    return int(std::lround(v));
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
    if (fPixelCellHeight > 0) f.setPixelSize(std::max(1, Round(fPixelCellHeight / CellRatio(font))));
    return f;
}

TSize MeasureText(const TFont& font, const std::string& text) {
    if (!EnsureQt()) return TSize{int(text.size()) * font.nHeight / 2, font.nHeight};
    int h = std::abs(font.nHeight);
    // Measure at a comfortable size and scale, so that small logical heights keep their proportions.
    const double kMeasureCell = 100.0;
    QFont f = MakeQtFont(font, kMeasureCell);
    QFontMetricsF fm(f);
    double w = fm.horizontalAdvance(ToQt(text)) * h / kMeasureCell;
    return TSize{Round(w), h};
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
}

CRasterDevice::~CRasterDevice() {
    End();
}

void CRasterDevice::End() {
    if (pPainter && pPainter->isActive()) pPainter->end();
}

TSize CRasterDevice::DeviceSize() const {
    return TSize{pDevice->width(), pDevice->height()};
}

TBitmap CRasterDevice::CopyArea(const TRect& rc) const {
    if (!pImage) return TBitmap();
    QRect r(rc.left, rc.top, rc.Width(), rc.Height());
    return ImageToBitmap(pImage->copy(r.normalized()));
}

void CRasterDevice::ApplyClip(const State& s) {
    if (!s.bClip) {
        if (!bClipKnown || bKnownClip) pPainter->setClipping(false);
        bClipKnown = true;
        bKnownClip = false;
        return;
    }
    double x1, y1, x2, y2;
    s.Map(s.clip.left, s.clip.top, x1, y1);
    s.Map(s.clip.right, s.clip.bottom, x2, y2);
    const QRect rc(QPoint(Round(std::min(x1, x2)), Round(std::min(y1, y2))),
                   QPoint(Round(std::max(x1, x2)) - 1, Round(std::max(y1, y2)) - 1));
    if (bClipKnown && bKnownClip && rc == knownClip) return;
    pPainter->setClipRect(rc);
    bClipKnown = bKnownClip = true;
    knownClip = rc;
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

QPoint MapPoint(const TDC::CDevice::State& s, int x, int y) {
    double dx, dy;
    s.Map(x, y, dx, dy);
    return QPoint(Round(dx), Round(dy));
}

// The device rectangle of two logical corners, in increasing order: pixels left..right-1, top..bottom-1.
void MapCorners(const TDC::CDevice::State& s, const TRect& r, int& x1, int& y1, int& x2, int& y2) {
    QPoint a = MapPoint(s, r.left, r.top), b = MapPoint(s, r.right, r.bottom);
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
    double w = fm.horizontalAdvance(text);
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
    pPainter->save();
    if (bClipped) {
        int x1, y1, x2, y2;
        MapCorners(s, op.rect, x1, y1, x2, y2);
        pPainter->setClipRect(QRect(x1, y1, x2 - x1, y2 - y1), s.bClip ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    pPainter->translate(dx, dy);
    if (s.font.nEscapement != 0) pPainter->rotate(-s.font.nEscapement / 10.0);
    pPainter->setFont(f);
    if (s.bkMode == TBkMode::Opaque)
        pPainter->fillRect(QRectF(ox, oy - fm.ascent(), w, fm.height()), ToQColor(s.bkColor));
    pPainter->setPen(ToQColor(s.textColor));
    pPainter->drawText(QPointF(ox, oy), text);
    pPainter->restore();
    if (pWindow) { // texts of played pictures (plots) apart from those written directly
        TScriptRecord r;
        r.sKind = s.bPlayback ? "played-text" : "text";
        r.sOwner = pWindow->OwnerName();
        r.sText = op.sText;
        r.x = x;
        r.y = y;
        script::Record(r);
    }
}

void CRasterDevice::DrawPolyline(const TDrawOp& op, const State& s) {
    if (op.points.size() < 2) return;
    ApplyClip(s);
    UsePen(s);
    // Segment by segment, so that every pixel is the one a LineTo draws (a joined polyline, a set of lines
    // drawn as one path or in one call, fills some corners and ends differently). A segment that repeats
    // the one before it (dense data on a small picture: point after point on one pixel) adds nothing.
    QPoint from = MapPoint(s, op.points[0].x, op.points[0].y);
    QLine last(from, from);
    bool bDrawn = false;
    for (size_t k = 1; k < op.points.size(); ++k) {
        const QPoint to = MapPoint(s, op.points[k].x, op.points[k].y);
        const QLine line(from, to);
        if (!bDrawn || line != last) pPainter->drawLine(line);
        last = line;
        bDrawn = true;
        from = to;
    }
}

bool CRasterDevice::StampEllipse(const State& s, int x1, int y1, int w, int h) {
    const int kMaxStamp = 24; // device pixels; larger shapes are few
    if (!pImage || w > kMaxStamp || h > kMaxStamp || !pImage->isDetached() || pImage->devicePixelRatio() != 1.0)
        return false;
    const QImage::Format format = pImage->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
        return false;
    if (pPainter->compositionMode() != QPainter::CompositionMode_SourceOver ||
        pPainter->combinedTransform().type() != QTransform::TxNone)
        return false;
    const bool bPen = s.pen.style != TPenStyle::Null;
    if (bPen && (s.pen.style != TPenStyle::Solid || s.pen.nWidth != 0)) return false;
    ApplyClip(s);
    const auto key = std::make_tuple(w, h, bPen, bPen ? s.pen.color : 0, s.brush.bNull,
                                     s.brush.bNull ? 0 : s.brush.color);
    auto it = stamps.find(key);
    if (it == stamps.end()) {
        // Qt's pixels for this rectangle, drawn once at an offset on a transparent image: without
        // antialiasing an ellipse on whole pixels is the same shape wherever it goes.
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
            }
        }
        it = stamps.emplace(key, std::move(stamp)).first;
    }
    const CStamp& stamp = it->second;
    if (!stamp.bUsable) return false;
    QRect area = pImage->rect();
    if (bKnownClip) area &= knownClip;
    uchar* bits = pImage->bits();
    const qsizetype stride = pImage->bytesPerLine();
    for (size_t k = 0; k < stamp.vPoints.size(); ++k) {
        const QPoint p(x1 + stamp.vPoints[k].x(), y1 + stamp.vPoints[k].y());
        if (!area.contains(p)) continue;
        reinterpret_cast<QRgb*>(bits + p.y() * stride)[p.x()] = stamp.vRgb[k];
    }
    return true;
}

void CRasterDevice::Execute(const TDrawOp& op, const State& s) {
    if (!pPainter || !pPainter->isActive()) return;
    switch (op.kind) {
    case TDrawOpKind::LineTo: {
        ApplyClip(s);
        UsePen(s);
        pPainter->drawLine(MapPoint(s, s.pos.x, s.pos.y), MapPoint(s, op.a, op.b));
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

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps caches for the life of the process that LeakSanitizer reports as leaks; they are
// not ours to free. (Any program that draws text links this file.) Weak, so that a program's own
// list takes its place.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif
