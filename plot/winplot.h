// CWINPlot: one plot of curves, rendered into a recorded picture in the logical drawing space of
// 1400 x 1000 units (x from the left, y downward).
//
//   CWINPlot* p = new CWINPlot;
//   p->SetRect(50, 75, 950, 975);          // top, bottom in logical units; left, right in per mille
//   p->AddCurve(pCurve);                   // (not owned) must outlive the plot's renderings
//   p->SetCurveStyle(0, 6);
//   p->SetXLabel("radius (cm)");
//   p->Render();                           // records p->hMetaFile
//   p->hMetaFile->PlayInto(dc, rcPanel);   // anisotropic: 1400 x 1000 onto the panel
//
// The transform from data to logical units is public so that owners draw markers and zoom rectangles
// in the plot's coordinates: logical x = x * fXScale + fXOffset, logical y = y * fYScale + fYOffset,
// truncated toward zero.
//
// The module flags bPointOffScale, bDecadeTickMode and bDashDotArmed are shared by all plots:
// renderings and overlays must not overlap (they all run on the user-interface thread).
#pragma once

#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "platform/dc.h"
#include "platform/types.h"

class CCurve;
class CVector;

// ----- module constants and flags of the plot engine -----

extern const float fPlotScale;     // 1.4: logical x units per per-mille unit of width
extern const float fThousand;      // 1000: the logical height
extern const int nTickLength;      // 8: major ticks; distance of the tick labels from the frame
extern const int nMinorTickLength; // 5
extern const int nLabelGap;        // 2: between the end of a tick and its label
extern const int nMinMajorTicks;   // 3: fewer plain major ticks halve the step
extern const int nTickFontHeight;  // 16: also the estimated width of one label character
extern const int nTitleFontHeight; // 30

extern int bDecadeTickMode;         // ComputeTicks uses the decade rule (set around the x ticks only)
extern int bPointOffScale;          // a drawn curve had a point above or below the y range
extern unsigned char bDashDotArmed; // phase of the dashed style, kept across curves and renderings

// The smaller (larger) of two floats; the second argument when they are equal.
float PlotFloatMin(float a, float b);
float PlotFloatMax(float a, float b);

// The colour of v on the colour scale: white (0), blue (0.2), cyan (0.4), yellow (0.65), red (0.9),
// dark red (1); values below 0 or not a number count as 0, above 1 as 1.
TColor ColorMap(float v);

// Move to (x, y), line to (x + 1, y + 1), move back to (x, y).
void DrawDot(TDC& dc, int x, int y);
// DrawDot when bDashDotArmed is set; bDashDotArmed is 1 afterwards in every case.
void DrawDotIfArmed(TDC& dc, int x, int y);
// One step of a dashed line (dashes and gaps of 5 units) from (x0, y0) to (x1, y1).
void DrawDashedSegment(TDC& dc, int x0, int y0, int x1, int y1);

// ----- the plot -----

class CWINPlot {
  public:
    CWINPlot();
    ~CWINPlot(); // frees the plot's own arrays, legends, bar-edge views and picture; never the curves
    CWINPlot(const CWINPlot&) = delete;
    CWINPlot& operator=(const CWINPlot&) = delete;

    // The curve list. Curves are lent (not owned) and read at every rendering.
    void AddCurve(CCurve* curve); // style -1, palette colour; scales and may render the first curve
    void RemoveLastCurve();
    void ClearCurves();

    // Per-curve settings; an index outside 0..nCurves - 1 does nothing (getters return 0).
    void SetCurveStyle(int i, int style);
    int GetCurveStyle(int i) const;
    void SetCurveColor(int i, TColor color);
    TColor GetCurveColor(int i) const;
    void SetCurveRange(int i, int first, int last); // point indices drawn, clamped to the curve
    void SetCurveLegend(int i, const char* text);   // copied (at most 99 characters)
    // Left and right x edges of the bars of curve i (style 21): 1-based arrays left[1..n], right[1..n]
    // of the caller (not owned; wrapped in views); ignored unless n is the curve's point count.
    void SetCurveBarEdges(int i, float* left, float* right, int n);
    TColor GetPaletteColor(int k) const; // entry k, k mod 10 from 10 on

    // Colour values: point k of curve i takes the colour of values[first + k] (not owned).
    void SetColorValues(int i, float* values, int first, int last);
    void SetSecondaryYRange(float a, float b); // a == b switches the second y scale off
    // A scale of its own right of the frame, for curves the owner mapped onto the y range: a at the bottom,
    // b at the top of the frame, with its ticks, labels and title (copied, at most 99 characters) in place
    // of the mirrored y labels. a == b switches it off.
    void SetRightScale(float a, float b, const char* title);

    void AddXMarks(CVector* v); // the x interval from element 0 to element 1 shaded (not owned); at most 10

    // Texts (copied, at most 99 characters); each switches its text on.
    void SetXLabel(const char* text);
    void SetYLabel(const char* text);
    void SetTitle(const char* text);
    void SetLowerCornerText(const char* text);
    void SetUpperCornerText(const char* text);

    // Options.
    void SetTitleOffsetY(int offset);
    void ShowLegend();
    void ToggleYFromZero();
    void ToggleConnectPoints();
    void ShowRightTickLabels();
    void HideTickLabels();
    void SetBackgroundFill(bool bFill);

    // Placement, ranges and the transform (plot_scaling.cpp).
    void SetRect(int top, int left, int bottom, int right); // top, bottom logical; left, right per mille
    void SetRange(float xmin, float xmax, float ymin, float ymax);
    void SetXRange(float xmin, float xmax);
    void SetXRangeAutoY(float xmin, float xmax);
    void UpdateScaling();
    void Autoscale();
    void ResetRange();
    float SecondaryYFromPixel(int row) const;
    // Tick positions between lo and hi (major or minor; decade minors while bDecadeTickMode is set).
    // The vector is new and the caller's.
    static std::unique_ptr<CVector> ComputeTicks(bool bMajor, float lo, float hi);

    // Rendering (plot_render.cpp): records a new picture into hMetaFile. False (the old picture
    // stays) when the plot has no curves.
    bool Render();
    // Draws curve c into dc in its style (plot_curves.cpp); used by Render.
    void DrawCurves(TDC& dc, int c);

    // Overlays (plot_overlay.cpp): one temporary curve drawn with this plot's transform and ranges
    // into a new picture that the caller plays over the plot's picture and then drops. Arrays are
    // 1-based (x[1..n]) and only read. Null when there is nothing to draw.
    std::unique_ptr<TPicture> RenderOverlay(const float* x, const float* y, int n, TColor color, int style,
                                            int symbolHalfSize);
    std::unique_ptr<TPicture> RenderOverlayDouble(const double* x, const double* y, int n, TColor color,
                                                  int style, int symbolHalfSize);
    std::unique_ptr<TPicture> RenderCurveOverlay(const CCurve* curve, TColor color, int style,
                                                 int symbolHalfSize);
    // Several curves, each in its colour and over its points first..last (1-based, clamped to the curve), in
    // one picture: what their overlays played one after another draw.
    struct TCurveOverlay {
        const CCurve* pCurve = nullptr;
        TColor color = 0;
        int first = 1, last = 0x7FFFFFFF;
    };
    std::unique_ptr<TPicture> RenderCurveOverlays(const std::vector<TCurveOverlay>& curves, int style,
                                                  int symbolHalfSize);
    // Points first..last (1-based point numbers) of the curve.
    std::unique_ptr<TPicture> RenderCurveRangeOverlay(const CCurve* curve, int first, int last, TColor color,
                                                      int style, int symbolHalfSize);
    // The same, each point in the colour of its row of colors[k][1..3] (red, green, blue; 1-based rows).
    std::unique_ptr<TPicture> RenderCurveRangeOverlayColored(const CCurve* curve, int first, int last,
                                                             int** colors, int style, int symbolHalfSize);

    // ----- state; owners read (and where noted set) these directly -----
    TPicture* hMetaFile = nullptr; // picture of the last rendering; owned once bOwnsMetaFile is set
    bool bOwnsMetaFile = false;

    int nBarEdgeSlots = 100; // highest curve index that can carry bar edges
    int iColorCurve = -1;    // curve coloured by the colour values
    bool bColorValues = false;
    bool bShowColorBar = false; // owners set: draw the colour scale bar
    int nColorBarOffset = 12;   // owners set: distance of the colour bar from the right frame edge
    int nXMarks = 0;
    int nMaxXMarks = 10;
    float* pfColorValues = nullptr; // (not owned)
    float fColorMax = 0;
    int nColorValues = 0;
    bool bSecondaryY = false;
    float fSecondaryYMin = 0;
    float fSecondaryYMax = 0;
    bool bRightTickLabels = false;
    bool bRightScale = false; // SetRightScale
    float fRightScaleMin = 0, fRightScaleMax = 0;
    std::string szRightScaleTitle;
    bool bFillBackground = true;
    bool bNoTickLabels = false;
    int nSymbolHalfSize = 10; // owners set; 0 draws one-unit dots
    int nRectHalfWidth = 10;  // owners set: horizontal half-size of style 11
    int bDecadeTicksX = 0;    // owners set: x ticks follow the decade rule (logarithmic x axis)
    int bNoYAxis = 0;         // owners set: no y ticks or labels, tight outer area
    int nCurves = 0;

    std::string szLowerCornerText;
    int bLowerCornerText = 0;
    std::string szUpperCornerText;
    int bUpperCornerText = 0;
    std::string szXLabel;
    std::string szYLabel;
    std::string szTitle;
    int nTitleOffsetY = 0;
    int bTitle = 0;
    int bXLabel = 0;
    int bYLabel = 0;
    int bShowLegend = 0;

    int nLeft = 0, nRight = 0, nBottom = 0, nTop = 0; // the frame; nBottom is the larger y
    int bFixedXRange = 0, bFixedYRange = 0;
    int bYFromZero = 0;
    int bScaleChanged = 1; // the last transform computation changed a non-zero value
    float fXScale = 0, fYScale = 0, fXOffset = 0, fYOffset = 0;
    float fXMin = 0, fXMax = 0, fYMin = 0, fYMax = 0;
    int nOuterLeft = 0, nOuterBottom = 0, nOuterRight = 0, nOuterTop = 0; // frame plus margins
    int bConnectPoints = 0;
    TColor pnPalette[10] = {};
    TColor nBackgroundColor = 0xFFFFFF;
    TColor nFrameColor = 0x000000;

    // One entry per curve, index 0..nCurves - 1.
    struct CCurveEntry {
        CCurve* pCurve = nullptr; // (not owned)
        int nStyle = -1;
        TColor nColor = 0;
        int bRangeSet = 0;
        int nRangeFirst = 0;
        int nRangeLast = 0;
        bool bHasLegend = false;
        std::string sLegend;
    };
    std::vector<CCurveEntry> vCurves;
    // Bar-edge views by curve index 0..nBarEdgeSlots (empty until the first SetCurveBarEdges).
    std::vector<std::unique_ptr<CVector>> ppBarLeftEdges;
    std::vector<std::unique_ptr<CVector>> ppBarRightEdges;
    // X marks 1..nXMarks (index 0 unused; empty until the first AddXMarks); not owned.
    std::vector<CVector*> ppXMarks;

  private:
    void InitPalette();
    void SetEmptyState();
    bool IsCurve(int i) const { return i >= 0 && i < nCurves; }
    // Index window lo..hi of curve i for the automatic ranges.
    void IndexWindow(int i, int& lo, int& hi) const;
    void ComputeXTransform();
    void ComputeYTransform();
    bool RenderOnce(); // one recording pass of Render
    bool IsSecondaryCurve(int c) const { return bColorValues && c == iColorCurve && bSecondaryY; }
    // The automatic ranges before their margins: extremes of the finite values of the curves (and index
    // windows) the last UpdateScaling read, so that AddCurve reads only the new curve.
    struct CRawExtremes {
        std::vector<CCurveEntry> vCurvesRead; // (pCurve and range fields only)
        bool bSecondaryRule = false;          // bColorValues && bSecondaryY at that time
        int iSecondaryCurve = -1;
        bool bX = false, bY = false; // which ranges were automatic
        float fXMin = 0, fXMax = 0, fYMin = 0, fYMax = 0;
        bool bYFound = false;
    };
    CRawExtremes rawExtremes;
    bool CanExtendRawExtremes() const; // the curves before the last one are those last read
    void FoldCurveExtremes(int i);     // takes curve i into rawExtremes
    void ApplyRawExtremes();           // margins and the transform from rawExtremes
};
