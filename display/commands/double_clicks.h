// Double clicks of the main window. A left double click marks a radius in the data plot as a new meniscus or
// bottom (Ctrl), as the mismatch meniscus of the buffer-mismatch model (Shift) or as a fit limit (otherwise);
// the mark waits with confirm and cancel buttons for Enter, Tab or Esc (display/commands/key_input.h). A right double click
// undoes one zoom of the data plot, shows the distribution at full scale, or, with Ctrl over a distribution of
// sedimentation coefficients, writes the molar mass of the s under the pointer next to it.
#pragma once

#include <string>

#include "platform/types.h"

class TDC;
class TXLAWindow;

// The steps of the handlers after the common guard; fModifiers are the key-state flags of the message.
void LeftDoubleClick(TXLAWindow* pWindow, unsigned fModifiers, const TPoint& point);
void RightDoubleClick(TXLAWindow* pWindow, unsigned fModifiers, const TPoint& point);

// ---- the molar-mass label ----
// The models whose distribution is a c(s) that a molar mass can be read from.
bool MolarMassLabelModel();
// M (Da) of the current model at s (S); false when the model has no M for s (c(s) with an M(s) table and no
// table loaded).
bool MolarMassOfS(float s, double& M);
// "|Mf=<M> (><M of a compact sphere>) <unit>", the unit and digits by the size of M.
std::string MolarMassLabelText(double M, double Msphere);

// The labels written so far live with the peak labels: they are played again by every paint that keeps the
// peak labels and go with ClearPeakLabels (Esc, the integration, the next peak labelling).
struct TMolarMassLabel {
    float s;        // the bar at the label's start stands at this s of the distribution plot
    int nLogicalY;  // top of the text in the 1400 x 1000 space
    std::string sText;
};
int MolarMassLabelCount();
const TMolarMassLabel& MolarMassLabel(int i); // 0-based
void ClearMolarMassLabels();
// Into the paint's context (mapped to the 1400 x 1000 space).
void PlayMolarMassLabels(TDC& dc);
