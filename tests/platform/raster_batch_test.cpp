// Shortcuts of the raster device for many small shapes: stamped ellipses, polylines without repeated
// segments, and MoveTo operations held until something needs the position. Each must leave the pixels Qt
// draws for the operations one by one.
#include <gtest/gtest.h>

#include <QImage>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <utility>
#include <vector>

#include "platform/dc.h"
#include "platform/internal.h"
#include "tests/support/image_compare.h"

namespace {

constexpr TColor kRed = MakeColor(255, 0, 0);
constexpr TColor kGreen = MakeColor(0, 160, 0);

QImage Wrap(TBitmap& b) {
    return QImage(reinterpret_cast<uchar*>(b.Data()), b.Width(), b.Height(), b.Width() * 4, QImage::Format_RGB32);
}

QPen OnePixelPen(TColor c) {
    QPen p(QColor(ColorRed(c), ColorGreen(c), ColorBlue(c)));
    p.setWidthF(0.0);
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    return p;
}

} // namespace

// Every size up to past the largest stamp, with and without pen and brush, partly outside the image and
// cut by a clip rectangle.
TEST(RasterBatchTest, StampedEllipsesAreThePixelsQtDraws) {
    ASSERT_TRUE(EnsureQt());
    struct Look {
        bool bPen, bBrush;
    };
    for (const Look look : {Look{true, true}, Look{true, false}, Look{false, true}}) {
        TBitmap fast(160, 400), reference(160, 400);
        const TRect clip{20, 10, 150, 380};
        {
            TBitmapDC dc(fast);
            dc.SetClipRect(clip);
            dc.SelectPen(look.bPen ? TPen(kRed) : TPen::Null());
            dc.SelectBrush(look.bBrush ? TBrush(kGreen) : TBrush::Null());
            QImage image = Wrap(reference);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setClipRect(QRect(clip.left, clip.top, clip.Width(), clip.Height()));
            p.setPen(look.bPen ? OnePixelPen(kRed) : QPen(Qt::NoPen));
            p.setBrush(look.bBrush ? QBrush(QColor(0, 160, 0)) : QBrush(Qt::NoBrush));
            int x = 12, y = 4;
            for (int w = 1; w <= 28; ++w)
                for (int h : {w, w + 1, std::max(1, w - 3)}) {
                    dc.Ellipse(x, y, x + w, y + h);
                    p.drawEllipse(QRectF(x, y, std::max(0, w - 1), std::max(0, h - 1)));
                    x += w + 5;
                    if (x > 165) x = 12 + (y % 7), y += 31;
                }
        }
        EXPECT_EQ(CountDifferentPixels(fast, reference, 0), 0) << "pen " << look.bPen << " brush " << look.bBrush;
    }
}

// A dense curve (many points on one pixel, repeated points) drawn as one polyline, scaled down.
TEST(RasterBatchTest, DensePolylinesAreThePixelsOfTheirSegments) {
    ASSERT_TRUE(EnsureQt());
    std::vector<TPoint> points;
    for (int k = 0; k < 6000; ++k)
        points.push_back(TPoint{k / 4, 500 + int(400 * std::sin(k * 0.01)) + (k % 3 == 0 ? 3 : 0)});
    points.push_back(points.back());
    TPictureDC rec;
    rec.SetWindowExt(1500, 1000);
    rec.SelectPen(TPen(kRed));
    rec.Polyline(points);
    rec.Polyline({TPoint{700, 100}, TPoint{701, 100}, TPoint{701, 101}}); // all on one pixel when scaled down
    const TPicture pic = rec.Close();
    for (const TSize size : {TSize{150, 100}, TSize{333, 211}, TSize{1500, 1000}}) {
        TBitmap reference(size.cx, size.cy);
        const TBitmap fast = pic.ToBitmap(size.cx, size.cy);
        {
            QImage image = Wrap(reference);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(OnePixelPen(kRed));
            TBitmap probe(1, 1);
            TBitmapDC mapping(probe); // the device points the picture's mapping gives
            mapping.SetMapMode(TMapMode::Anisotropic);
            mapping.SetWindowExt(1500, 1000);
            mapping.SetViewportExt(size.cx, size.cy);
            auto segments = [&](const std::vector<TPoint>& pts) {
                for (size_t k = 1; k < pts.size(); ++k) {
                    const TPoint a = mapping.LPtoDP(pts[k - 1]), b = mapping.LPtoDP(pts[k]);
                    p.drawLine(QPoint(a.x, a.y), QPoint(b.x, b.y));
                }
            };
            segments(points);
            segments({TPoint{700, 100}, TPoint{701, 100}, TPoint{701, 101}});
        }
        EXPECT_EQ(CountDifferentPixels(fast, reference, 0), 0) << size.cx << " x " << size.cy;
    }
}

// Every direction and slope of short lines, and long shallow and steep ones, set into the pixels without the
// painter where they lie inside the image and clip: each the pixels of the painter's own line.
TEST(RasterBatchTest, OnePixelLinesAreThePixelsQtDraws) {
    ASSERT_TRUE(EnsureQt());
    std::vector<std::pair<TPoint, TPoint>> lines;
    for (int dx = -24; dx <= 24; ++dx)
        for (int dy = -24; dy <= 24; ++dy)
            lines.push_back({TPoint{40, 40}, TPoint{40 + dx, 40 + dy}});
    for (int k = 0; k < 200; ++k)
        lines.push_back({TPoint{3 + (k * 37) % 60, 2 + (k * 53) % 70}, TPoint{5 + (k * 91) % 600, 1 + (k * 17) % 75}});
    const TRect clip{0, 0, 640, 78};
    for (const auto& [a, b] : lines) {
        TBitmap fast(640, 80), reference(640, 80);
        {
            TBitmapDC dc(fast);
            dc.SetClipRect(clip);
            dc.SelectPen(TPen(kRed));
            dc.MoveTo(a.x, a.y);
            dc.LineTo(b.x, b.y);
        }
        {
            QImage image = Wrap(reference);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setClipRect(QRect(clip.left, clip.top, clip.Width(), clip.Height()));
            p.setPen(OnePixelPen(kRed));
            p.drawLine(QPoint(a.x, a.y), QPoint(b.x, b.y));
        }
        ASSERT_EQ(CountDifferentPixels(fast, reference, 0), 0) << a.x << "," << a.y << " -> " << b.x << "," << b.y;
    }
}

// Texts drawn again are drawn from glyphs shaped once and kept: the first drawing of a text (drawText), the
// second (shaped and kept) and every later one (from the kept glyphs) are the pixels of QPainter::drawText,
// in each family, weight and slant, also where the text starts at a fraction of a pixel (centred text).
TEST(RasterBatchTest, KeptShapesOfTextAreThePixelsQtDraws) {
    ASSERT_TRUE(EnsureQt());
    const char* texts[] = {"dt = 1.000000 sec  ", "#it = 1519   ", "solving Lamm equations...       ",
                           "Wxyz 123 AVAV To.", "(1) 12: 15.000 h | om(0)=42000 | 0.123456 | ... | 1.0  "};
    for (TFontFamily family : {TFontFamily::Roman, TFontFamily::Swiss, TFontFamily::Modern})
        for (int height : {11, 16, 23})
            for (int weight : {400, 700})
                for (bool italic : {false, true})
                    for (unsigned align : {kAlignLeft | kAlignTop, kAlignCenter | kAlignBaseline})
                        for (const char* text : texts) {
                            TFont font(height, 0, weight, family);
                            font.bItalic = italic;
                            TBitmap reference(420, 60);
                            {
                                QImage image = Wrap(reference);
                                QPainter p(&image);
                                const QFont f = MakeQtFont(font, height);
                                const QFontMetricsF fm(f);
                                const QString qtText = QString::fromLatin1(text);
                                const double w = fm.horizontalAdvance(qtText);
                                const bool centre = (align & kAlignCenter) == kAlignCenter;
                                p.translate(210, 30);
                                p.setFont(f);
                                p.setPen(Qt::black);
                                p.drawText(QPointF(centre ? -w / 2 : 0, centre ? 0 : fm.ascent()), qtText);
                            }
                            for (int pass = 1; pass <= 3; ++pass) {
                                TBitmap drawn(420, 60);
                                {
                                    TBitmapDC dc(drawn);
                                    dc.SetBkMode(TBkMode::Transparent);
                                    dc.SelectFont(font);
                                    dc.SetTextAlign(align);
                                    dc.TextOut(210, 30, text);
                                }
                                ASSERT_EQ(CountDifferentPixels(drawn, reference, 0), 0)
                                    << text << " family " << int(family) << " height " << height << " weight "
                                    << weight << " italic " << italic << " align " << align << " drawing " << pass;
                            }
                        }
}

// Symbols move to their point and back around each shape: only the last position is recorded, the
// MoveTo before a line or a text that starts at the position stays, and the picture plays as before.
TEST(RasterBatchTest, HeldMoveToRecordsOnlyWhatIsNeeded) {
    TPictureDC rec;
    rec.SelectPen(TPen(kRed));
    rec.SelectBrush(TBrush(kGreen));
    TPicture full; // the same operations without holding any MoveTo
    auto op = [&full](TDrawOpKind kind, int a = 0, int b = 0, TRect r = {}) {
        TDrawOp o;
        o.kind = kind;
        o.a = a;
        o.b = b;
        o.rect = r;
        o.pen = TPen(kRed);
        o.brush = TBrush(kGreen);
        full.Append(o);
    };
    op(TDrawOpKind::SelectPen);
    op(TDrawOpKind::SelectBrush);
    for (int k = 0; k < 5; ++k) {
        const int x = 20 + 30 * k, y = 40 + 7 * k;
        rec.MoveTo(x, y);
        rec.Ellipse(x - 4, y - 4, x + 4, y + 4);
        rec.MoveTo(x, y);
        op(TDrawOpKind::MoveTo, x, y);
        op(TDrawOpKind::Ellipse, 0, 0, TRect{x - 4, y - 4, x + 4, y + 4});
        op(TDrawOpKind::MoveTo, x, y);
    }
    rec.LineTo(10, 190); // from the last symbol
    op(TDrawOpKind::LineTo, 10, 190);
    rec.MoveTo(100, 100);
    rec.Rectangle(90, 90, 95, 95);
    op(TDrawOpKind::MoveTo, 100, 100);
    op(TDrawOpKind::Rectangle, 0, 0, TRect{90, 90, 95, 95});
    const TPicture pic = rec.Close();

    std::vector<TDrawOpKind> kinds;
    for (const TDrawOp& o : pic.Ops())
        kinds.push_back(o.kind);
    using K = TDrawOpKind;
    const std::vector<TDrawOpKind> expected = {K::SelectPen, K::SelectBrush, K::Ellipse,   K::Ellipse,
                                               K::Ellipse,   K::Ellipse,     K::Ellipse,   K::MoveTo,
                                               K::LineTo,    K::Rectangle,   K::MoveTo};
    ASSERT_EQ(kinds, expected);
    EXPECT_EQ(pic.Ops()[7].a, 140);
    EXPECT_EQ(pic.Ops()[7].b, 68);
    EXPECT_EQ(pic.Ops()[10].a, 100);
    EXPECT_EQ(CountDifferentPixels(pic.ToBitmap(200, 200), full.ToBitmap(200, 200), 0), 0);
}
