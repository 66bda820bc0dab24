// Estimate Equilibrium Rotor Speeds (875): three rotor speeds for a sedimentation-equilibrium experiment on a
// molar-mass range, the nine normalised equilibrium profiles in the auxiliary plot, and the time a moderately
// globular protein needs at 4 C to reach the first equilibrium.
#include <string>
#include <vector>

#include "display/commands/aux_plot_series.h"
#include "app/calculator_text.h"
#include "display/display_state.h"
#include "display/commands/paint.h"
#include "app/txla_window.h"
#include "numerics/hydro/solvent.h"
#include "numerics/services/services.h"
#include "planning/eq_rotor_speeds.h"
#include "platform/dialogs.h"
#include "plot/winplot.h"

// Collects a mass range and the cell geometry, estimates three rotor speeds, plots the resulting
// profiles and reports the speeds with a minimum time. The speeds in e feed both the profiles and
// the time estimate, so they are computed first. A cancelled prompt or a refused input returns
// before the auxiliary plot is replaced.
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

    // Sedimentation depends on the buoyancy factor 1 - vbarRho: 0.73 ml/g in a buffer of 1.00 g/ml
    // leaves 0.27.
    const float vbarRho = fVbar * fBufferDensity;
    // A null pointer means the inputs are accepted; otherwise it is the text shown to the user.
    const char* refusal = EqRotorSpeedsRefusal(Mlow, Mhigh, rm, rb, vbarRho);
    if (refusal) {
        MessageBox(this, refusal, caption);
        return;
    }

    const TEqRotorSpeeds e = EstimateEqRotorSpeeds(Mlow, Mhigh, rm, rb, vbarRho);

    const TEqRotorSpeedProfiles P = EqRotorSpeedProfiles(e, Mlow, Mhigh, rm, rb, vbarRho);
    CWINPlot* plot = NewAuxPlot();
    plot->SetXLabel("radius");
    plot->SetYLabel("signal");
    for (int c = 0; c < 9; ++c) {
        // without a third speed its profiles have no value
        if (c % 3 == 2 && e.rpm3 == 0) continue;
        // The profiles are numbered from 1 but c from 0. The curves come in threes, one per speed,
        // so c = 5 is the third speed of the second group, held in profile[6].
        plot->AddCurve(NewAuxPlotCurve(P.radius, P.profile[c + 1]));
        // The index comes from the curve count, not from c, because skipped curves shift the
        // numbering: without a third speed, c = 3 becomes curve 2.
        const int i = plot->nCurves - 1;
        plot->SetCurveStyle(i, c < 6 ? 14 : 12);
        // The closing message names these colours in words, so the two must change together.
        plot->SetCurveColor(i, c < 3 ? 0x0000FF : c < 6 ? 0xFF0000 : 0);
    }
    plot->SetRange(rm, rb, 0.0f, 5.0f);
    bAuxPlotFixedRange = 1;
    plot->Render();

    const double hours = HoursToFirstEquilibrium(Mlow, Mhigh, e.rpm1, rm, rb, fVbar, fBufferDensity);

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
