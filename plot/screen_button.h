// CScreenButton: a push or toggle button that the program draws itself into the main window (it is
// not a window of its own): a face with a 3-D border and a centred text in the logical space of
// 1400 x 1000 units.
//
//   CScreenButton* b = new CScreenButton;
//   b->iKind = 1;                                   // push button
//   b->SetTexts("remove TI and RI", 16, "remove TI and RI", 16);
//   b->SetPosition(20, 1100, 50, 1300);             // top, left, bottom, right in logical units
//   b->Record();
//   b->Show(pWindow);                               // on each paint
//   if (b->HitTest(xPerMille, yPerMille)) ...       // on a click
//
// A temporary button saves the window area under it before it is first shown and restores it before
// it is deleted (SaveBackground, RestoreBackground).
#pragma once

#include <string>

#include "platform/dc.h"
#include "platform/types.h"

class TFrameWindow;

extern TFont hButtonFont;     // 16 units, swiss, normal weight
extern TFont hButtonFontBold; // the same, heavy
TFont ButtonFontDescription(int weight);

class CScreenButton {
  public:
    CScreenButton();
    ~CScreenButton(); // deletes the picture when owned and the saved background
    CScreenButton(const CScreenButton&) = delete;
    CScreenButton& operator=(const CScreenButton&) = delete;

    void SetBold();
    void SetSymbolText(); // text centred on its baseline (arrows and symbols)
    void SetNumberText(); // the same, raised by 2 units (numbers)
    // Logical units of the 1400 x 1000 space, each rounded down.
    void SetPosition(float top, float left, float bottom, float right);
    // Copies at most offLength (onLength) and at most 999 characters of each text.
    void SetTexts(const char* offText, int offLength, const char* onText, int onLength);
    void Toggle(); // inverts bState and records the picture again
    // x, y: the mouse point in per mille of the client area. A hit on a toggle button toggles it.
    bool HitTest(float x, float y);

    bool Draw(TDC& dc); // draws into a context that maps the 1400 x 1000 space; nothing when hidden
    bool Record();      // draws into a new picture kept as hMetaFile
    void Show(TFrameWindow* window); // plays hMetaFile onto the client area (not owned)

    // The window area under the button, as a bitmap. The window variants draw through a client
    // context of the window; the context variants take the client size from dc.GetDeviceSize().
    bool SaveBackground(TFrameWindow* window);
    bool RestoreBackground(TFrameWindow* window);
    bool SaveBackground(TDC& dc);
    bool RestoreBackground(TDC& dc);

    // The indicator circle at window pixel (x, y) with a 3-pixel rim; radius below 1 only erases the
    // previous one. EraseIndicator leaves a small dot of crIndicatorDot where the indicator was.
    void DrawIndicator(TFrameWindow* window, int x, int y, int radius, TColor penColor, TColor dotColor);
    void EraseIndicator(TFrameWindow* window, int x, int y, int radius);
    void DrawIndicator(TDC& dc, int x, int y, int radius, TColor penColor, TColor dotColor);
    void EraseIndicator(TDC& dc, int x, int y, int radius);

    int iKind = 2; // 1 push button, 2 toggle button
    bool bState = false;
    bool bPressed = false; // drawn pressed: white face, flat double outline
    bool bSymbolText = false;
    bool bNumberText = false;
    bool bHidden = false; // neither recorded, shown, drawn nor hit
    std::string pszOffText = "ScreenButton";
    std::string pszOnText = "ON STATE";
    int nTextCapacity = 1000;
    TColor crLightEdge = 0xDCDCDC;
    TColor crDarkEdge = 0x646464;
    TColor crShadow = 0x969696;
    TColor crOffFace = 0xC8C8C8;
    TColor crOnFace = 0xE6E6E6;
    TColor crText = 0x960000;
    bool bBold = false;
    TPicture* hMetaFile = nullptr; // owned while bOwnsMetaFile
    bool bOwnsMetaFile = false;
    int nRight = 0, nLeft = 0, nTop = 0, nBottom = 0;
    int nIndicatorX = 0, nIndicatorY = 0, nIndicatorRadius = 0; // window pixels; radius 0: none
    TColor crIndicatorDot = 0;
    bool bBackgroundSaved = false;
    TBitmap hBackground;

  private:
    TRect BackgroundArea(const TSize& client) const; // device pixels, right and bottom exclusive
};
