// CProgressLine: a thin progress bar drawn straight onto the main window (window pixels) while a long
// computation runs and the window is not repainted. The bar only grows; Finish copies back the
// window area saved when the bar was placed.
//
//   CProgressLine* bar = new CProgressLine;
//   bar->Start(pWindow, 10, 150);
//   for (...) bar->Update(float(i) / n, pWindow);
//   bar->Finish(pWindow);
//   delete bar;
#pragma once

#include "platform/dc.h"
#include "platform/types.h"

class TFrameWindow;

class CProgressLine {
  public:
    CProgressLine();
    ~CProgressLine() = default;
    CProgressLine(const CProgressLine&) = delete;
    CProgressLine& operator=(const CProgressLine&) = delete;

    void SetBlue(); // progress colour 0xFF6400

    // Places the bar with its left end at window pixel (x, y) and saves the area under it. Nothing is
    // drawn until the first positive value.
    void Start(TFrameWindow* window, int x, int y);
    // Draws the bar for a value that grew; values above fMaximum count as fMaximum.
    void Update(float value, TFrameWindow* window);
    void UpdateOnDC(float value, TDC& dc); // the pen selected in dc is left changed
    void Finish(TFrameWindow* window);     // restores the saved area
    bool SaveBackground(TFrameWindow* window);
    bool RestoreBackground(TFrameWindow* window);

    // The same on a context in window pixels (a client context or a bitmap context).
    void Start(TDC& dc, int x, int y);
    void Finish(TDC& dc);
    bool SaveBackground(TDC& dc);
    bool RestoreBackground(TDC& dc);

    float fMaximum = 1.0f; // value of a full bar
    float fValue = 0;      // value drawn so far
    int nLength = 100;     // pixels of the full bar
    int nThickness = 3;    // half-height of the saved area
    TColor crProgress = 0x0000FF;
    TColor crBackground = 0xC8C8C8;
    TPen hProgressPen;
    TPen hBackgroundPen;
    int nEndX = 0, nStartX = 0, nEndY = 0, nStartY = 0;
    bool bBackgroundSaved = false;
    TBitmap hBackground;

  private:
    TRect BackgroundArea() const; // device pixels, right and bottom exclusive
};
