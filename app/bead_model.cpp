// Calculator / extract s-value from BEST/BEMINE: reads the translational diffusion coefficients of a series
// of boundary-element models with increasing numbers of surface patches, extrapolates D to an infinite number
// of patches (1/N = 0) and converts it into s under standard conditions.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <utility>
#include <vector>

#include "app/bead_model.h"

#include "display/commands/aux_plot_series.h"
#include "app/calculator_text.h"
#include "display/display_state.h"
#include "display/commands/paint.h"
#include "app/txla_window.h"
#include "data/scan_set.h"
#include "numerics/error_box.h"
#include "numerics/hydro/solvent.h"
#include "numerics/straight_line.h"
#include "numerics/services/services.h"
#include "platform/dialogs.h"
#include "platform/services.h"
#include "plot/winplot.h"

namespace {

constexpr const char* kCaption = "read BEST/BEMINE";
constexpr int kMaxModels = 100;

void Report(const char* format, const std::string& path) {
    std::string text = format;
    const std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, path);
    ShowError(text.c_str(), 0);
}

// The first blank-delimited word after position from, read as a number (NaN when none).
double WordAfter(const std::string& text, std::size_t from) {
    std::size_t begin = text.find_first_not_of(" \t\r\n", from);
    if (begin == std::string::npos) return std::numeric_limits<double>::quiet_NaN();
    const std::string word = text.substr(begin, text.find_first_of(" \t\r\n", begin) - begin);
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    return end == word.c_str() ? std::numeric_limits<double>::quiet_NaN() : v;
}

} // namespace

std::vector<std::pair<float, float>> ParseBeadModelOutput(const std::string& text) {
    static const std::string kPatches = "Number of Surface Patches", kD = "DTT(EXACT) =";
    std::vector<std::pair<float, float>> models;
    std::size_t at = text.find(kPatches);
    while (at != std::string::npos && models.size() < kMaxModels) {
        const double N = WordAfter(text, at + kPatches.size());
        const std::size_t d = text.find(kD, at);
        const std::size_t next = text.find(kPatches, at + kPatches.size());
        // a model without its D (before the next model) is skipped
        if (d != std::string::npos && (next == std::string::npos || d < next)) {
            const double D = WordAfter(text, d + kD.size());
            if (std::isfinite(N) && std::isfinite(D) && N > 0) models.emplace_back(float(N), float(D));
        }
        at = next;
    }
    return models;
}

float ExtrapolateBeadModels(const std::vector<float>& x, const std::vector<float>& y, int& nUsed,
                            float& slope) {
    const int count = static_cast<int>(x.size()) - 1;
    nUsed = count;
    slope = 0;
    if (count <= 0) return std::numeric_limits<float>::quiet_NaN();
    if (count == 1) return y[1];
    float a = 0, b = 0;
    float rss = FitStraightLine(a, b, x.data(), y.data(), count);
    if (rss < 0) return std::numeric_limits<float>::quiet_NaN();
    while (nUsed > 3) {
        float a2 = 0, b2 = 0;
        const float rss2 = FitStraightLine(a2, b2, x.data(), y.data(), nUsed - 1);
        if (!(rss2 >= 0 && rss2 < 0.3f * rss)) break;
        --nUsed;
        a = a2;
        b = b2;
        rss = rss2;
    }
    slope = b;
    return a;
}

void TXLAWindow::CmExtractSFromBeadModel() {
    float M = 0, vbar = 0;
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
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            Report("\n\aAttention: could not open %s", path);
            return;
        }
        std::ostringstream text;
        text << file.rdbuf();
        if (text.str().empty()) {
            Report("\n\aAttention: could not read %s into memory", path);
            return;
        }
        models = ParseBeadModelOutput(text.str());
    }
    if (models.empty()) {
        Report("\n\ano diffusion data found in %s", path);
        return;
    }

    // the largest models first: 1/N ascends
    std::stable_sort(models.begin(), models.end(),
                     [](const auto& p, const auto& q) { return p.first > q.first; });
    const int n = static_cast<int>(models.size());
    std::vector<float> x(n + 1), y(n + 1);
    for (int i = 1; i <= n; ++i) {
        x[i] = 1.0f / models[i - 1].first;
        y[i] = models[i - 1].second;
    }
    int nUsed = n;
    float slope = 0;
    const float D0 = ExtrapolateBeadModels(x, y, nUsed, slope);
    const double s = double(M) * 1e13 * D0 * (1.0 - double(vbar) * 0.99823) * 4.102734765389717e-11;

    std::string text = "reading " + path + FormatResult("\nfound %d D-values:\n", {double(n)});
    for (const auto& [N, D] : models)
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
    if (MessageBox(this, text, kCaption, TBoxButtons::YesNo, TBoxIcon::Question) != kIdYes) return;

    // the extrapolation plot
    std::vector<float> dataY(n + 1), lineX(n + 1), lineY(n + 1);
    for (int i = 1; i <= n; ++i) {
        dataY[i] = y[i] * 1e7f;
        lineX[i] = x[i];
    }
    lineX[1] = 0.0f;
    lineX[n] = 1.1f * x[n];
    for (int i = 1; i <= n; ++i)
        lineY[i] = (slope * lineX[i] + D0) * 1e7f;
    CWINPlot* plot = NewAuxPlot();
    plot->AddCurve(NewAuxPlotCurve(x, dataY));
    plot->AddCurve(NewAuxPlotCurve(lineX, lineY));
    plot->SetCurveStyle(0, 6);
    plot->nSymbolHalfSize = 10;
    nSymbolSize = 15;
    plot->SetCurveStyle(1, 12);
    plot->SetXLabel("1/n");
    plot->SetYLabel("D (F)");
    plot->SetRange(0.0f, lineX[n], 0.99f * D0 * 1e7f, 1.01f * lineY[n]);
    bAuxPlotFixedRange = 1;
    bAuxPlotShown = 1;
    Repaint(this);
}
