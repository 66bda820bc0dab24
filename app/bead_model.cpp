// Calculator / extract s-value from BEST/BEMINE: reads the translational diffusion coefficients of a series
// of boundary-element models with increasing numbers of surface patches, extrapolates D to an infinite number
// of patches (1/N = 0) and converts it into s under standard conditions.
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "display/commands/aux_plot_series.h"
#include "app/calculator_text.h"
#include "display/display_state.h"
#include "display/commands/paint.h"
#include "app/txla_window.h"
#include "data/scan_set.h"
#include "numerics/error_box.h"
#include "numerics/hydro/bead_model.h"
#include "numerics/hydro/solvent.h"
#include "numerics/number_text.h"
#include "numerics/services/services.h"
#include "platform/dialogs.h"
#include "platform/services.h"
#include "plot/winplot.h"

namespace {

constexpr const char* kCaption = "read BEST/BEMINE";

void Report(const char* format, const std::string& path) {
    // The path goes in by text replacement, so a long path needs no fixed buffer; a format without
    // "%s" is shown unchanged.
    std::string text = format;
    const std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, path);
    ShowError(text.c_str(), 0);
}

} // namespace

void TXLAWindow::CmExtractSFromBeadModel() {
    float M = 0, vbar = 0;
    // Cancel and a molar mass of zero or less both end the command without a message, before a
    // file is asked for.
    if (!AskFloat(M, 100000.0f, true, "molar mass (Da)", kCaption) || M <= 0) return;
    if (!AskFloat(vbar, fVbar, true, "partial-specific volume (ml/g)", kCaption) || vbar <= 0) return;

    TFileDialogRequest request;
    request.sTitle = "select filename of BEMINE output";
    request.sInitialFolder = SplitPath(szTmpParsPath).sFolder;
    request.sProposedName = "tdat";
    request.sDefaultExtension = "*";
    std::vector<std::string> chosen;
    std::string path;
    std::vector<std::pair<float, float>> models;
    if (RunOpenFileDialog(this, request, chosen) && !chosen.empty()) {
        path = chosen.front();
        std::string text;
        if (!ReadWholeFile(path.c_str(), text)) { // a folder too
            Report("\n\aAttention: could not open %s", path);
            return;
        }
        if (text.empty()) {
            Report("\n\aAttention: could not read %s into memory", path);
            return;
        }
        models = ParseBeadModelOutput(text);
    }
    if (models.empty()) {
        Report("\n\ano diffusion data found in %s", path);
        return;
    }

    // fit.x and fit.y are read from index 1 to n below, while fit.models is an ordinary list; n is
    // its length, and nUsed may be smaller when the line rests on part of the models.
    const TBeadModelFit fit = FitBeadModelSeries(models);
    const int n = static_cast<int>(fit.models.size());
    const std::vector<float>&x = fit.x, &y = fit.y;
    const int nUsed = fit.nUsed;
    // The line is D = slope * (1/N) + D0, so D0 is its value at 1/N = 0 and the only D that enters
    // s.
    const float D0 = fit.fD0, slope = fit.fSlope;
    const double s = SedimentationFromBeadModelD(M, vbar, D0);

    std::string text = "reading " + path + FormatResult("\nfound %d D-values:\n", {double(n)});
    for (const auto& [N, D] : fit.models)
        text += FormatResult("%.0f triangles - D = %e\n", {N, D});
    text += nUsed == n
                ? FormatResult("\nextrapolation to 1/N = 0 gives D = %e cm^2/sec\n", {D0})
                : FormatResult("\nextrapolation of %d largest models to 1/N = 0 gives D = %e cm^2/sec\n",
                               {double(nUsed), D0});
    text +=
        FormatResult("\nunder standard conditions, with Mw = %f Da and vbar = %f ml/g, this results in an "
                     "s-value of %f S",
                     {M, vbar, s});
    text += "\n\n show extrapolation plot?";
    // The question box already carries the complete result, so answering No skips only the plot.
    if (MessageBox(this, text, kCaption, TBoxButtons::YesNo, TBoxIcon::Question) != kIdYes) return;

    // the extrapolation plot
    std::vector<float> dataY(n + 1), lineX(n + 1), lineY(n + 1);
    // D is plotted in units of 1e-7 cm^2/sec: 6.2e-7 becomes 6.2. Index 0 stays unused, as
    // NewAuxPlotCurve expects.
    for (int i = 1; i <= n; ++i) {
        dataY[i] = y[i] * 1e7f;
        lineX[i] = x[i];
    }
    // The two ends of the line are moved after the copy: it starts at 1/N = 0 and runs 10 % past
    // the last model, so x[n] = 0.01 gives 0.011. With a single model the second assignment wins
    // and one point remains.
    lineX[1] = 0.0f;
    lineX[n] = 1.1f * x[n];
    for (int i = 1; i <= n; ++i)
        lineY[i] = (slope * lineX[i] + D0) * 1e7f;
    CWINPlot* plot = NewAuxPlot();
    // The order of the AddCurve calls fixes the numbers used by SetCurveStyle: 0 is the data, 1
    // the fitted line.
    plot->AddCurve(NewAuxPlotCurve(x, dataY));
    plot->AddCurve(NewAuxPlotCurve(lineX, lineY));
    plot->SetCurveStyle(0, 6);
    plot->nSymbolHalfSize = 10;
    plot->SetCurveStyle(1, 12);
    plot->SetXLabel("1/n");
    plot->SetYLabel("D (F)");
    // The y range runs from 1 % below the intercept to 1 % above the right end of the line: 6.0
    // and 6.5 give 5.94 to 6.565.
    plot->SetRange(0.0f, lineX[n], 0.99f * D0 * 1e7f, 1.01f * lineY[n]);
    bAuxPlotFixedRange = 1;
    bAuxPlotShown = 1;
    Repaint(this);
}
