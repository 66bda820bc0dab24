// The four fonts of every plot picture, shared by all plots and created once at program start.
//
// Heights are cell heights in the logical units of the picture (1400 x 1000), so texts scale with the
// rectangle the picture is played into. A roman face of the system's choice, normal weight.
#pragma once

#include "platform/dc.h"

extern TFont hTickFont;     // 16: tick labels
extern TFont hLabelFont;    // 18: x-axis title, corner texts
extern TFont hVerticalFont; // 18, turned by 90 degrees (reads upward): y-axis title
extern TFont hTitleFont;    // 30: plot title

// The one description the four fonts are made from, at the given height and escapement
// (tenths of degrees, counter-clockwise).
TFont PlotFontDescription(int height, int escapement);

// Creates the four fonts (they exist from the start; calling it again makes them anew).
void CreatePlotFonts();
