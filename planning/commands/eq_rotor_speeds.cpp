// Estimate Equilibrium Rotor Speeds (875): three rotor speeds for a sedimentation-equilibrium experiment on a
// molar-mass range, the nine normalised equilibrium profiles in the auxiliary plot, and the time a moderately
// globular protein needs at 4 C to reach the first equilibrium.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "display/commands/aux_plot_series.h"
#include "app/calculator_text.h"
#include "display/display_state.h"
#include "display/commands/paint.h"
#include "app/txla_window.h"
#include "numerics/hydro/hydro.h"
#include "numerics/hydro/solvent.h"
#include "numerics/services/services.h"
#include "planning/eq_rotor_speeds.h"
#include "platform/dialogs.h"
#include "plot/winplot.h"

namespace {

constexpr double kTwoRT4C = 166290200.0 * 277.15; // 2 R T at 4 C, erg/mol
constexpr double kPi = 3.14159265358979323846;

} // namespace

void TXLAWindow::CmEstimateEqRotorSpeeds() {
    const char* caption = "ESTIMATE EQ ROTOR SPEED";
    const char* eqCaption = "CALCULATE MINIMUM TIME TO EQ";
    float Mlow = 0, Mhigh = 0, rb = 0, rm = 0;
    if (!AskFloat(Mlow, 0.0f, true, "lowest Mw of interest (Da)", caption) ||
        !AskFloat(Mhigh, 0.0f, true, "highest Mw of interest (Da)", caption) ||
        !AskFloat(rb, 7.2f, true, "bottom (cm)", caption))
        return;
    MessageBox(
        this,
        "for predicting meniscus position, consider in 12 mm centerpieces\n130 ul -> ~6.8 cm\n170 ul -> "
        "~6.65 cm\n200 ul -> ~6.55",
        eqCaption);
    if (!AskFloat(rm, 6.7f, true, "meniscus (cm)", caption)) return;

    const float vbarRho = fVbar * fBufferDensity;
    const char* refusal = !(Mlow > 0)      ? "the lowest Mw of interest must be above 0"
                          : !(Mhigh > 0)   ? "the highest Mw of interest must be above 0"
                          : !(rm < rb)     ? "the meniscus must lie below the bottom"
                          : !(vbarRho < 1) ? "vbar times the buffer density must be below 1"
                                           : nullptr;
    if (refusal) {
        MessageBox(this, refusal, caption);
        return;
    }

    const TEqRotorSpeeds e = EstimateEqRotorSpeeds(Mlow, Mhigh, rm, rb, vbarRho);

    // the nine profiles on 100 radii
    std::vector<float> grid(101);
    std::vector<std::vector<float>> P(10, std::vector<float>(101));
    const float masses[2] = {Mhigh, Mlow}, speeds[3] = {e.rpm1, e.rpm2, e.rpm3};
    for (int j = 1; j <= 100; ++j) {
        grid[j] = rm + float(j - 1) * (rb - rm) / 99.0f;
        for (int m = 0; m < 2; ++m)
            for (int k = 0; k < 3; ++k) {
                const float r0 = m == 0 && k == 0 ? rb : 7.0f;
                P[1 + 3 * m + k][j] = EquilibriumProfile(masses[m], speeds[k], vbarRho, grid[j], rm, rb, r0);
            }
        for (int k = 0; k < 3; ++k)
            P[7 + k][j] = (P[1 + k][j] + P[4 + k][j]) / 2.0f;
    }
    CWINPlot* plot = NewAuxPlot();
    plot->SetXLabel("radius");
    plot->SetYLabel("signal");
    for (int c = 0; c < 9; ++c) {
        // without a third speed its profiles have no value
        if (c % 3 == 2 && e.rpm3 == 0) continue;
        plot->AddCurve(NewAuxPlotCurve(grid, P[c + 1]));
        const int i = plot->nCurves - 1;
        plot->SetCurveStyle(i, c < 6 ? 14 : 12);
        plot->SetCurveColor(i, c < 3 ? 0x0000FF : c < 6 ? 0xFF0000 : 0);
    }
    plot->SetRange(rm, rb, 0.0f, 5.0f);
    bAuxPlotFixedRange = 1;
    plot->Render();

    // time to the first equilibrium at rpm1, 4 C, f/f0 1.3 in a solvent 1.6 times as viscous as water
    double hours = 0;
    const double w1 = e.rpm1 * 2.0 * kPi / 60.0;
    for (float M : masses) {
        const float s = float(SFromMff0(M, fVbar, 4.0f, fBufferDensity, 1.6f) / 1.3);
        const double D = DFromMS(M, s, 4.0f);
        const double alpha = kTwoRT4C / ((1.0 - vbarRho) * M * w1 * w1 * (double(rb) * rb - double(rm) * rm));
        const double F = 1.0 + 1.0 / (4.0 * kPi * kPi * alpha * alpha);
        const double t = -(double(rb) - rm) * (double(rb) - rm) / (kPi * kPi * D * F) *
                         std::log(0.01 * kPi * kPi * F * F / (4.0 * (1.0 + std::cosh(1.0 / (2.0 * alpha)))));
        hours = std::max(hours, t / 3600.0);
    }

    Repaint(this);
    MessageBox(
        this,
        FormatResult("first rotor speed of %.0f rpm brings highest Mw in c(b)/c(m) = %.1f", {e.rpm1, 5.0}) +
            FormatResult("\nsecond rotor speed of %.0f rpm brings lowest Mw in c(b)/c(m) = %.1f",
                         {e.rpm2, 10.0}) +
            FormatResult("\nthird rotor speed of %.0f rpm brings lowest Mw close to meniscus depletion",
                         {e.rpm3}) +
            "\n\nWhat we see in the plot are the distributions for the lowest Mw (blue),\nthe highest Mw "
            "(red), and the average (black)\n(all normalized to unit loading concentration)." +
            FormatResult("\n\nAt 4C, moderately globular proteins would need at least %.0f h to reach the "
                         "first equilibrium at a constant rotor speed",
                         {hours}) +
            "\n\nConsider smart overspeeding with toEQ tool",
        eqCaption);
}
