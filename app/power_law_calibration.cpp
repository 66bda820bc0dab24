// Calibration of the scaling law s = ks M^kb.
#include "app/power_law_calibration.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "display/display_state.h"
#include "display/commands/paint.h"
#include "app/txla_window.h"
#include "data/scan_set.h"
#include "fitting/parameter_store.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/hydro/scaling_law.h"
#include "numerics/hydro/solvent.h"
#include "numerics/matrix_files.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"
#include "numerics/services/services.h"
#include "platform/dc.h"
#include "platform/dialogs.h"
#include "plot/winplot.h"

namespace {

constexpr const char* kCaption = "CALIBRATE C(M) POWER LAW";

// The data and line of the calibration plot; they stay until the next calibration, since the auxiliary
// plot lends them.
struct TCalibrationPlotData {
    std::vector<float> x, y, lineX, lineY; // 1-based: element 0 unused
    std::unique_ptr<CVector> vx, vy, vlx, vly;
    std::unique_ptr<CCurve> data, line;
};
TCalibrationPlotData plotData;

// Plots the n points and the line y = kb x + intercept, with log10(M) in X and log10(s) in Y, both
// read from element 1. The curves are built on vectors that wrap the arrays in plotData, so those
// arrays must not be resized while the plot is in use.
void BuildPlot(TXLAWindow* pWindow, const std::vector<double>& X, const std::vector<double>& Y, int n,
               double kb, double intercept, const char* pszTitle) {
    // Comes before plotData is cleared, because that assignment destroys the curves the previous
    // calibration plot was given.
    FreePlotArrays(pWindow);
    TCalibrationPlotData& d = plotData;
    d = TCalibrationPlotData{};
    const bool bSingle = n == 1;
    // The line needs two ends, so a single point is stored twice: with n = 1, elements 1 and 2
    // both take X[1] and Y[1].
    const int m = bSingle ? 2 : n;
    d.x.assign(std::size_t(m + 1), 0.0f);
    d.y.assign(std::size_t(m + 1), 0.0f);
    for (int i = 1; i <= m; ++i) {
        d.x[std::size_t(i)] = float(X[std::size_t(bSingle ? 1 : i)]);
        d.y[std::size_t(i)] = float(Y[std::size_t(bSingle ? 1 : i)]);
    }
    d.lineX = d.x;
    const double span = X[std::size_t(n)] - X[1];
    // The line extends past the first and last points by a tenth of their distance: X from 4 to 6
    // gives 3.8 to 6.2. A single point has no span, so its own value sets the width: 5 gives 3.5
    // to 6.5.
    d.lineX[1] = float(bSingle ? 0.7 * X[1] : X[1] - 0.1 * span);
    d.lineX[std::size_t(m)] = float(bSingle ? 1.3 * X[1] : X[std::size_t(n)] + 0.1 * span);
    d.lineY.assign(std::size_t(m + 1), 0.0f);
    for (int i = 1; i <= m; ++i)
        d.lineY[std::size_t(i)] = float(kb * d.lineX[std::size_t(i)] + intercept);
    auto wrap = [m](std::vector<float>& v) {
        auto p = std::make_unique<CVector>();
        p->Wrap(v.data(), m, 1);
        return p;
    };
    d.vx = wrap(d.x);
    d.vy = wrap(d.y);
    d.vlx = wrap(d.lineX);
    d.vly = wrap(d.lineY);
    d.data = std::make_unique<CCurve>(d.vx.get(), d.vy.get());
    d.line = std::make_unique<CCurve>(d.vlx.get(), d.vly.get());

    pAuxPlot = new CWINPlot();
    pAuxPlot->AddCurve(d.data.get());
    pAuxPlot->SetCurveStyle(0, 6);
    pAuxPlot->AddCurve(d.line.get());
    pAuxPlot->SetCurveStyle(1, 0);
    pAuxPlot->SetXLabel("log10(M)");
    pAuxPlot->SetYLabel("log10(s)");
    pAuxPlot->SetTitle(pszTitle);
    pAuxPlot->SetTitleOffsetY(10);
    // The vertical range follows the ends of the line, not the points, with a margin of 5 percent:
    // ends at 0.2 and 1.2 give 0.15 to 1.25.
    const float fY1 = d.lineY[1], fYn = d.lineY[std::size_t(m)];
    pAuxPlot->SetRange(d.lineX[1], d.lineX[std::size_t(m)], fY1 - 0.05f * (fYn - fY1),
                       fYn + 0.05f * (fYn - fY1));
    bAuxPlotFixedRange = 1;
    pAuxPlot->Render();
    // Drawn at once onto the main window: the logical page on the client area, white ground, the plot.
    TClientDC dc(*pWindow);
    const TRect rc = pWindow->GetClientRect();
    // Anisotropic mapping scales both axes independently, so the 1400 by 1000 page fills a client
    // area of any shape. The mode is set before the extents that depend on it.
    dc.SetMapMode(TMapMode::Anisotropic);
    dc.SetWindowExt(1400, 1000);
    dc.SetViewportExt(rc.Width(), rc.Height());
    dc.FillRect(TRect{1, 1, 1400, 1000}, TBrush());
    if (pAuxPlot->hMetaFile) dc.PlayPicture(*pAuxPlot->hMetaFile);
}

} // namespace

bool CalibrateSMPowerLaw(TXLAWindow* pWindow) {
    if (MessageBox(
            pWindow,
            "select enter ASCII file with calibration data\nformat: each row with two columns containing (s "
            "M) "
            "pairs, tab or space-delimited\n(if there's only one calibration point, scaling exponent will be "
            "requested as user input)",
            kCaption, TBoxButtons::YesNo) != kIdYes)
        return false;
    TFileDialogRequest request;
    request.sTitle = "please locate the calibration file";
    request.filters = {{"calibration text files (*.dat)", "*.dat"}};
    request.sDefaultExtension = "dat";
    request.sInitialFolder = szDataDirectory;
    request.sProposedName = "calibration.dat";
    std::vector<std::string> paths;
    if (!RunOpenFileDialog(pWindow, request, paths) || paths.empty()) return false;

    int nRows = 0;
    // The matrix is indexed by column first: m[1] holds s and m[2] holds M, each from row 1 to
    // nRows.
    float** m = ReadMatrixFileColumns(paths[0].c_str(), 2, nRows);
    if (!m) return false;
    if (nRows < 1) {
        free_matrix(m, 1, 2, 1, nRows);
        return false;
    }
    std::vector<double> X, Y;
    const bool bValid = ScalingLawLogarithms(m[1], m[2], nRows, X, Y);
    // The logarithms are in X and Y by now, so the matrix is released before the result is tested
    // and neither outcome leaks it.
    free_matrix(m, 1, 2, 1, nRows);
    if (!bValid) return false; // logarithms of non-positive values: no calibration

    double kb = 0.66, intercept = 0.0;
    // One point cannot determine a slope, so the exponent is asked and only the intercept remains
    // open. A line of slope 0.66 through log10(M) = 5 and log10(s) = 0.8 has the intercept 0.8 -
    // 3.3 = -2.5.
    if (nRows == 1) {
        float fKb = 0.66f;
        if (!AskFloat(fKb, 0.66f, true, "scaling exponent:", "c(M) with scaling law")) return false;
        kb = fKb;
    }
    if (!FitScalingLaw(X, Y, nRows, kb, intercept)) { // the masses do not differ: no exponent
        MessageBox(pWindow,
                   "the molar masses of " + paths[0] +
                       " do not differ: the calibration data give no usable power law",
                   kCaption);
        return false;
    }
    if (const std::string problem = ScalingLawProblem(kb, intercept); !problem.empty()) {
        MessageBox(pWindow, problem + ": the calibration data give no usable power law", kCaption);
        return false;
    }
    // The line is fitted in logarithms, so ks is ten to the power of the intercept: -2 gives ks =
    // 0.01.
    const float fKb = float(kb), fKs = float(std::pow(10.0, intercept));

    char szTitle[128];
    std::snprintf(szTitle, sizeof szTitle, "ks = %.3e, kb = %.3e  (press a key to continue...)", double(fKs),
                  double(fKb));
    BuildPlot(pWindow, X, Y, nRows, kb, intercept, szTitle);
    // Holds the plot on view before the question box opens; the pause between polls keeps the loop
    // from spinning.
    while (!KeyPressed())
        Delay(0.2f);

    char szQuestion[96];
    std::snprintf(szQuestion, sizeof szQuestion, "ks = %.3e, kb = %.3e\naccept?", double(fKs), double(fKb));
    if (MessageBox(pWindow, szQuestion, kCaption, TBoxButtons::YesNo) != kIdYes) return false;
    // Reached only after Yes. Both values are stored together, so ks is not left paired with the
    // exponent of an earlier calibration.
    SetModelValue(fPowerLawKs, fKs); // slots 11 and 18 of the scaling laws
    SetModelValue(fPowerLawKb, fKb);
    FreePlotArrays(pWindow);
    bAuxPlotShown = 1;
    Repaint(pWindow);
    return true;
}
