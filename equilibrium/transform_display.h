// The equilibrium transform display: four plots replacing the main window's panels (the scans with baselines
// and meniscus extrapolations, M*(r) with its extrapolation to the bottom, ln c against r^2, Mwapp) and the
// on-screen buttons that change what the transforms depend on. Every change recomputes the transforms.
#pragma once

#include <string>
#include <vector>

class CScreenButton;
class CWINPlot;
class TDC;
class TFrameWindow;

extern char bMStarMode; // the display is the M* display (set and cleared with bEqTransformActive)
extern CWINPlot *pEqSignalPlot, *pMStarPlot, *pLnCPlot, *pMwAppPlot;
extern CWINPlot* pSavedDataPlot; // the data panel's plot while the signal plot replaces it

// The buttons, 1-based (element 0 unused); an absent button is a null entry.
extern std::vector<CScreenButton*> ppTransformButtons;
extern int nTransformButtons;
extern char bMeniscusRangePending, bBottomRangePending; // the next right drag sets that range
extern char bRangeCursorShown; // the cross cursor of a pending range selection is shown

// Opens the display (window: owner of the boxes, may be null): plots, buttons, first computation.
void OpenTransformDisplay(TFrameWindow* pWindow);
// Closes it: plots and buttons deleted, the data panel's plot and layout restored, flags and pending range
// selections cleared. The work arrays and all settings stay.
void CloseTransformDisplay();

void CreateTransformButtons();
void DeleteTransformButtons();
// The action of button index (1-based; 0 no button), always followed by a recomputation.
void ExtrapolateMStar(TFrameWindow* pWindow, int index);
// Ends a pending range selection from the drag's horizontal ends in client pixels (kind 1 meniscus range,
// 4 bottom range, 0 recompute only).
void ApplyMStarRangeSelection(TFrameWindow* pWindow, int kind, int x1, int x2);
// The client width in pixels that the range conversion uses (set by the paint).
extern float fEqClientWidth;

// The plots' curves, drawn point ranges and axis ranges, and the per-scan button texts, from the transforms.
void UpdateTransformPlots();
// Renders and plays the four plots and draws the buttons into the 1400 x 1000 logical space.
void PaintEquilibriumTransforms(TDC& dc);

// The hinge-point dialogue for every scan; the marks it draws (window pixels, five lines) are kept in
// vHingeMarks until the next paint.
void ShowHingePointInfo(TFrameWindow* pWindow);
struct HingeMark {
    float x1, y1, x2, y2; // logical units
};
extern std::vector<HingeMark> vHingeMarks;
void DrawHingeMarks(TFrameWindow* pWindow, int scan, float c0, float fMwApp, float fHingeRadius);
// c(M) smoothing: the application installs the routine that fits c(M) and restarts the display with it
// (the c(M) button and, while c(M) smoothing is on, the RI button call it).
using EqCMSmoothingStarter = void (*)(TFrameWindow* pWindow);
EqCMSmoothingStarter SetEqCMSmoothingStarter(EqCMSmoothingStarter starter);
// The c(M) report: five lines from the current distribution and the last rmsd, kept in vCMReport and drawn
// by PaintCMReport into the 1400 x 1000 logical space (rows 1 to 5 of the button table, at the left of the
// upper right plot) while c(M) smoothing is on.
void ShowCMReport();
extern std::vector<std::string> vCMReport;
void PaintCMReport(TDC& dc);
