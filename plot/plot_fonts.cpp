/*
 * Builds the four shared plot fonts from one description, once during static initialisation and
 * again on request.
 */
#include "plot/plot_fonts.h"

TFont PlotFontDescription(int height, int escapement) {
    TFont font(height, escapement, 400, TFontFamily::Roman);
    return font;
}

// Heights and turns must match those in CreatePlotFonts, or calling it would change the look of
// the plots.
TFont hTickFont = PlotFontDescription(16, 0);
TFont hLabelFont = PlotFontDescription(18, 0);
TFont hVerticalFont = PlotFontDescription(18, 900);
TFont hTitleFont = PlotFontDescription(30, 0);

void CreatePlotFonts() {
    hTickFont = PlotFontDescription(16, 0);
    hLabelFont = PlotFontDescription(18, 0);
    hVerticalFont = PlotFontDescription(18, 900);
    hTitleFont = PlotFontDescription(30, 0);
}
