// The small buttons the main window draws over its panels: subtract or restore the systematic noise, integrate
// a range of the distribution, confirm or cancel a moved marker, edit or delete a clicked scan, delete one of
// its points or open its file in a text editor, and the label naming the scan under the pointer. Also the
// point hit tests the mouse handlers use and the two scan edits the buttons start.
//
// Buttons live in the window's logical space of 1400 x 1000 units; the functions take window pixels and
// convert them with the client size of the last paint. A button exists while its pointer is not null and is
// created only when it is null, so showing an existing button again keeps its place.
#pragma once

#include <cstdint>

#include "platform/types.h"

class CScreenButton;
class TDC;
class TXLAWindow;

// pRemoveNoiseButton ("remove TI and RI") is declared in display/display_state.h.
extern CScreenButton* pRestoreNoiseButton;   // "restore TI noise"
extern CScreenButton* pIntegrateButton;      // "integrate" / "select range"
extern CScreenButton* pConfirmButton;        // "confirm" or "move fit limits, too?"
extern CScreenButton* pCancelButton;         // "cancel"
extern CScreenButton* pScanEditButton;       // "edit <file>?"
extern CScreenButton* pScanDeleteButton;     // "delete <file>?"
extern CScreenButton* pScanEditCancelButton; // "cancel"
extern CScreenButton* pPointDeleteButton;    // "delete point?"
extern CScreenButton* pPointNotepadButton;   // "-> notepad?"
extern CScreenButton* pScanNameLabel;        // file name of the scan under the pointer

extern int nConfirmButtonsX, nConfirmButtonsY; // pixel point where the confirm buttons were last placed
extern int nScanEditPosition;                  // display position of the scan whose edit buttons are shown (0: none)
extern int nScanEditPoint;                     // point of that scan that was clicked
extern int nPointButtonsX, nPointButtonsY;     // where the point buttons go (pixels)
extern uint8_t bPointButtonsRight;             // ... on the right of the scan buttons
extern int nScanNameLabelPosition;             // display position the label names (0: none)
extern int nHitPointIndex;                     // point found by the last successful point hit test
constexpr int nPointHitTolerance = 3;          // pixels

// Logical coordinates of a window pixel under the client size of the last paint (0 without a client).
float ButtonXOfPixel(const TXLAWindow& window, int x);
float ButtonYOfPixel(const TXLAWindow& window, int y);

// ---- noise ----
// Two stacked push buttons above the top right corner of the data panel; with a window the panel is redrawn.
void ShowNoiseButtons(TXLAWindow* pWindow = nullptr);
void RemoveNoiseButtons(TXLAWindow* pWindow = nullptr);
// Subtract the RI and TI noise from the data (only while RI noise is fitted and no realtime update runs);
// put the subtracted TI noise back (only while TI noise is fitted).
void OnRemoveNoiseButton(TXLAWindow* pWindow);
void OnRestoreNoiseButton(TXLAWindow* pWindow);

// The point in per mille of the client area (floored), the space the buttons' hit tests take; false without
// a client area.
bool ButtonSpacePoint(const TXLAWindow& window, const TPoint& point, float& x, float& y);

// ---- the distribution panel's button (OnIntegrateButton is in distributions/commands/distribution_commands.h) ----
void ShowIntegrateButton(); // created in its off state; drawn by the next paint
void RemoveIntegrateButton(TXLAWindow* pWindow = nullptr);
// Puts the button into the state (on: "select range") and shows it.
void SetIntegrateButtonState(TXLAWindow* pWindow, bool bOn);

// ---- confirm and cancel of a pending marker move ----
// At the pixel point; to the left of it near the right window edge. While bConfirmBoundsPrompt is set the
// button asks "move fit limits, too?" at the place where the buttons were last shown.
void ShowConfirmButtons(TXLAWindow* pWindow, const TPoint& point);
void RemoveConfirmButtons(TXLAWindow* pWindow);
void OnConfirmButton(TXLAWindow* pWindow, int which); // 1 confirm, 0 cancel

// ---- a clicked scan and its point ----
void ShowScanEditButtons(TXLAWindow* pWindow, int x, int y, int k); // k: display position
void RemoveScanEditButtons(TXLAWindow* pWindow);
// 0 cancel, 1 edit (offers the point buttons), 2 delete the scan and reload; returns 0 when it acted.
int OnScanEditButton(TXLAWindow* pWindow, int code);
void ShowPointEditButtons(TXLAWindow* pWindow, int x, int y, bool bRight);
void RemovePointEditButtons(TXLAWindow* pWindow);
// 1 delete the point, 2 open the scan file in the desktop's text editor and offer a reload.
void OnPointEditButton(TXLAWindow* pWindow, int code);

// ---- the scan-name label ----
void ShowScanNameLabel(TXLAWindow* pWindow, int k, int x, int y);
void RemoveScanNameLabel(TXLAWindow* pWindow);

// ---- point hit tests (logical units; tolerances tx, ty) ----
// Point i of scan s lies strictly within the tolerances on the data plot (signal) or the residuals plot; both
// store i in nHitPointIndex on a hit (the data test clears it first).
bool HitTestDataPoint(int s, int x, int y, int tx, int ty);
bool HitTestResidualPoint(int s, int x, int y, int tx, int ty);

// ---- scan edits ----
// Reloads the scan set without scan s (load index) and marks the data changed.
void RemoveScanAndReload(TXLAWindow* pWindow, int s);
// Writes scan s without point i (over its file on request, else beside it) and reloads the set.
void DeleteScanPoint(TXLAWindow* pWindow, int s, int i);
