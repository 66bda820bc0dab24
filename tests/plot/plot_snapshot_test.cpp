// Rendered plots as images: one reference PNG per kind of plot, compared with a tolerance that
// forgives the antialiasing and glyph shapes of another font, and the SVG export.
//
// To write new references after a deliberate change of the drawing:
//   TOLVEX_UPDATE_PLOT_REFERENCES=1 ctest -R PlotSnapshot
// then look at the images in tests/plot/reference/ before committing them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "numerics/cvector.h"
#include "plot/plot_fonts.h"
#include "plot/winplot.h"
#include "plot_test_util.h"

namespace {

const int nWidth = 700, nHeight = 500;

std::string ReferencePath(const std::string& name) {
    return std::string(TOLVEX_SOURCE_DIR) + "/tests/plot/reference/" + name + ".png";
}

// Differences of at most 64 per channel count as equal (antialiasing). Of the 3500 blocks of 10 x 10
// pixels at most 3 may hold more than 3 unequal pixels: a missing or moved label already spoils about
// ten blocks, a curve or the frame many more. Text is drawn with the system's roman face (DejaVu
// Serif on the build machines); another face needs new references.
void ExpectLooksLike(const TBitmap& image, const std::string& name) {
    const std::string path = ReferencePath(name);
    if (std::getenv("TOLVEX_UPDATE_PLOT_REFERENCES")) {
        ASSERT_TRUE(image.SavePng(path)) << path;
        return;
    }
    const TBitmap ref = TBitmap::LoadPng(path);
    ASSERT_FALSE(ref.IsEmpty()) << "no reference image " << path;
    ASSERT_EQ(ref.Width(), image.Width());
    ASSERT_EQ(ref.Height(), image.Height());
    int nBlocks = 0, nBadBlocks = 0;
    for (int by = 0; by < image.Height(); by += 10) {
        for (int bx = 0; bx < image.Width(); bx += 10) {
            int nUnequal = 0;
            for (int y = by; y < by + 10 && y < image.Height(); ++y)
                for (int x = bx; x < bx + 10 && x < image.Width(); ++x) {
                    const std::uint32_t a = image.Pixel(x, y), b = ref.Pixel(x, y);
                    for (int shift = 0; shift <= 16; shift += 8)
                        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 64) {
                            ++nUnequal;
                            break;
                        }
                }
            ++nBlocks;
            nBadBlocks += nUnequal > 3;
        }
    }
    EXPECT_LE(nBadBlocks, 3) << name << ": " << nBadBlocks << " of " << nBlocks << " blocks differ from "
                             << path;
    if (::testing::Test::HasFailure())
        image.SavePng(name + "_actual.png"); // beside the test's scratch folder, for a look
}

// A sedimentation-like set of profiles: a line, a dashed line and a thick line, with legends.
struct LinePlot {
    std::vector<std::unique_ptr<TestCurve>> curves;
    CWINPlot plot;
    LinePlot() {
        for (int c = 0; c < 3; ++c) {
            std::vector<float> x, y;
            for (int i = 0; i <= 60; ++i) {
                const float r = 6.0f + i * 0.02f;
                x.push_back(r);
                y.push_back(1.0f / (1.0f + std::exp(-(r - 6.3f - 0.25f * c) * 30.0f)));
            }
            curves.push_back(MakeCurve(x, y));
        }
        plot.SetRect(60, 80, 900, 960);
        for (auto& c : curves)
            plot.AddCurve(c->get());
        plot.SetCurveStyle(1, 14);
        plot.SetCurveStyle(2, 12);
        plot.SetCurveColor(2, 0xFF0000);
        plot.SetCurveLegend(0, "t = 600 s");
        plot.SetCurveLegend(1, "t = 1200 s");
        plot.SetCurveLegend(2, "t = 1800 s");
        plot.ShowLegend();
        plot.SetXLabel("radius (cm)");
        plot.SetYLabel("concentration (mg/ml)");
        plot.SetTitle("boundary");
        plot.SetLowerCornerText("low");
        plot.SetUpperCornerText("high");
    }
};

} // namespace

TEST(PlotSnapshot, LinesAxesLabelsAndLegend) {
    LinePlot p;
    bDashDotArmed = 1;
    ASSERT_TRUE(p.plot.Render());
    ExpectLooksLike(p.plot.hMetaFile->ToBitmap(nWidth, nHeight), "lines");
}

TEST(PlotSnapshot, SymbolsColourCodingAndXMarks) {
    std::vector<float> x, y, values;
    for (int i = 0; i < 25; ++i) {
        x.push_back(float(i));
        y.push_back(float((i * 37) % 23));
        values.push_back(float(i));
    }
    auto points = MakeCurve(x, y);
    auto crosses = MakeCurve({2, 6, 10, 14}, {20, 18, 16, 14});
    auto squares = MakeCurve({3, 7, 11}, {2, 3, 4});
    CWINPlot plot;
    plot.SetRect(80, 80, 900, 900);
    plot.AddCurve(points->get());
    plot.AddCurve(crosses->get());
    plot.AddCurve(squares->get());
    plot.SetCurveStyle(0, 6);
    plot.SetCurveStyle(1, 1);
    plot.SetCurveStyle(2, 9);
    plot.SetCurveColor(2, 0x006464);
    plot.nSymbolHalfSize = 8;
    plot.SetColorValues(0, values.data(), 0, 24);
    plot.bShowColorBar = true;
    plot.ToggleYFromZero();
    float band[2] = {15, 18};
    CVector mark;
    mark.Attach(band, 2);
    plot.AddXMarks(&mark);
    plot.SetXLabel("scan");
    plot.SetYLabel("rmsd");
    ASSERT_TRUE(plot.Render());
    ExpectLooksLike(plot.hMetaFile->ToBitmap(nWidth, nHeight), "symbols");
}

TEST(PlotSnapshot, BarsWithDecadeTicks) {
    // A distribution over log10 of the radius: bars between the grid's midpoints.
    std::vector<float> x, y;
    for (int i = 0; i < 12; ++i) {
        x.push_back(-1.0f + 0.25f * i);
        y.push_back(std::exp(-std::pow((x.back() - 0.4f) / 0.6f, 2.0f)));
    }
    auto bars = MakeCurve(x, y);
    float left[13], right[13];
    for (int i = 1; i <= 12; ++i) {
        left[i] = x[i - 1] - 0.1f;
        right[i] = x[i - 1] + 0.1f;
    }
    CWINPlot plot;
    plot.SetRect(80, 80, 900, 900);
    plot.AddCurve(bars->get());
    plot.SetCurveStyle(0, 21);
    plot.SetCurveColor(0, 0x00A000);
    plot.SetCurveBarEdges(0, left, right, 12);
    plot.bDecadeTicksX = 1;
    plot.SetRange(-1.2f, 2.0f, 0, 1.1f);
    plot.HideTickLabels();
    plot.SetXLabel("log10 Rh (nm)");
    ASSERT_TRUE(plot.Render());
    ExpectLooksLike(plot.hMetaFile->ToBitmap(nWidth, nHeight), "bars");
}

TEST(PlotSnapshot, VerticalTitleReadsUpward) {
    // Heavy letters first, dots after: reading upward puts the heavy end at the bottom.
    TPictureDC dc;
    dc.SetWindowExt(1400, 1000);
    dc.SelectFont(hVerticalFont);
    dc.SetTextAlign(kAlignCenter | kAlignBottom);
    dc.TextOut(700, 500, "MMMMMM............");
    const TBitmap img = dc.Close().ToBitmap(nWidth, nHeight);
    int top = nHeight, bottom = -1, left = nWidth, right = -1;
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
            if ((img.Pixel(x, y) & 0xFF) < 128) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GT(bottom, top);
    EXPECT_GT(bottom - top, 2 * (right - left)) << "the text runs vertically";
    long lower = 0, upper = 0;
    const int mid = (top + bottom) / 2;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if ((img.Pixel(x, y) & 0xFF) < 128) (y > mid ? lower : upper)++;
    EXPECT_GT(lower, 2 * upper) << "the first letters are at the bottom";
}

TEST(PlotSnapshot, TitleHeightFollowsThePictureNotTheWindow) {
    // The title font is 30 logical units high: a third of 90 units of ink at either size.
    TPictureDC dc;
    dc.SetWindowExt(1400, 1000);
    dc.SelectFont(hTitleFont);
    dc.SetTextAlign(kAlignLeft | kAlignTop);
    dc.TextOut(100, 100, "H");
    const TPicture pic = dc.Close();
    auto inkHeight = [&](int w, int h) {
        const TBitmap img = pic.ToBitmap(w, h);
        int top = h, bottom = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((img.Pixel(x, y) & 0xFF) < 128) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return double(bottom - top + 1) / h * 1000; // in logical units
    };
    const double small = inkHeight(700, 500), large = inkHeight(1400, 1000);
    EXPECT_GT(small, 12);
    EXPECT_LT(small, 30);
    EXPECT_NEAR(small, large, 3);
}

TEST(PlotSnapshot, SvgExportHoldsTheTexts) {
    LinePlot p;
    ASSERT_TRUE(p.plot.Render());
    const std::string svg = p.plot.hMetaFile->ToSvg(nWidth, nHeight);
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    for (const char* text : {"radius (cm)", "concentration (mg/ml)", "boundary", "t = 1200 s", "6.5"})
        EXPECT_NE(svg.find(text), std::string::npos) << text;
    EXPECT_TRUE(p.plot.hMetaFile->SaveSvg("lines.svg", nWidth, nHeight));
    EXPECT_TRUE(p.plot.hMetaFile->SavePng("lines.png", nWidth, nHeight));
    std::ifstream in("lines.png", std::ios::binary);
    EXPECT_TRUE(in.good());
}
