// The small calculators of the Calculator submenu: each asks a few numbers, converts them with the
// hydrodynamic relations and shows the result in one box owned by the main window. Cancel at any question
// ends a calculator without a result. Only the s20,w calculator changes a setting (vbar at 20 C).
#include <cmath>
#include <vector>

#include "app/calculator_text.h"
#include "app/help.h"
#include "app/txla_window.h"
#include "data/cell_limits.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "numerics/hydro/calculator_relations.h"
#include "numerics/hydro/hydro.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/hydro/solvent.h"
#include "numerics/services/services.h"
#include "numerics/services/sounds.h"
#include "numerics/statistics.h"
#include "platform/dialogs.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Turns an absolute viscosity into one relative to water at 20 C: an entry of 0.01002 P gives 1.0,
// and 0.02004 P gives 2.0.
constexpr double kRelativeViscosityPerPoise = 99.80039920159682; // 1 / 0.01002 P

// Asks one number showing fDefault; false on Cancel.
bool Ask(float& value, float fDefault, const char* prompt, const char* caption) {
    return AskFloat(value, fDefault, true, prompt, caption) != 0;
}

void Show(TXLAWindow* window, const std::string& text, const char* caption) {
    MessageBox(window, text, caption);
}

// 20 C; with scans loaded the temperature of the data: fTemperatureK for light scattering, else the header
// of the last loaded scan.
float DefaultTemperature() {
    // The scan headers are 1-based, so index nScans is the last scan and not one past the end. A
    // light scattering temperature of 293.15 K is offered as 20 C.
    if (nScans <= 0 || !pScanHeaders) return 20.0f;
    if (bDlsData) return fTemperatureK - 273.15f;
    return pScanHeaders[nScans].fTemperature;
}

// Rotor speed of scan 1 when sedimentation scans are loaded, else fDefault.
float ScanOneSpeed(float fDefault) {
    if (nScans > 0 && pScanHeaders && !bDlsData) return pScanHeaders[1].fRotorSpeed;
    return fDefault;
}

// The solvent questions shared by the sphere calculators: vbar, temperature, density and the absolute
// viscosity in poise (returned as the relative viscosity).
struct TSolvent {
    float vbar = 0, T = 0, rho = 0, etaPoise = 0;
    double EtaRel() const { return etaPoise * kRelativeViscosityPerPoise; }
};

// The && chain stops at the first Cancel and leaves the later fields at 0, so a caller must not
// use the struct after a false result. The viscosity default is the stored relative value times
// 0.01002, which EtaRel undoes: accepting it gives the stored value back, apart from rounding.
bool AskSolvent(TSolvent& s, const char* caption) {
    return Ask(s.vbar, fVbar, "enter partial specific volume [ml/g]", caption) &&
           Ask(s.T, DefaultTemperature(), "enter temperature [C]", caption) &&
           Ask(s.rho, fBufferDensity, "enter buffer density [g/ml]", caption) &&
           Ask(s.etaPoise, fBufferViscosity * 0.01002f, "enter absolute viscosity (Poise)", caption);
}

} // namespace

// Calculator / calculate shapes from frictional ratio
void TXLAWindow::CmCalcShapesFromFrictionalRatio() {
    const char* caption = "CALCULATE SHAPE FROM AXIAL RATIOS";
    float ff0 = 0, vbar = 0, hydration = 0;
    if (!Ask(ff0, fFrictionalRatio, "enter frictional ratio", caption) ||
        !Ask(vbar, fVbar, "enter partial specific volume (ml/g)", caption) ||
        !Ask(hydration, fHydration, "enter hydration (g/g)", caption))
        return;
    // The frictional ratio is given directly here, so these overloads need neither M nor s; the
    // density they get is that of water at 20 C and not the buffer's.
    const double oblate = CalculateOblateRatio(ff0, vbar, hydration, fWaterDensity20);
    const double prolate = CalculateProlateRatio(ff0, vbar, hydration, fWaterDensity20);
    Show(this,
         FormatResult("for f/fo =%.3f, v-bar =%.3f ml/g, hydration =%.2f g/g:\n a/b(oblate)=%.2f\n "
                      "a/b(prolate)=%.2f",
                      {ff0, vbar, hydration, oblate, prolate}),
         caption);
}

// Calculator / calculate hydrodynamic friction force
void TXLAWindow::CmCalcFrictionForce() {
    const char* caption = "CALCULATE HYDRODYNAMIC FRICTIONAL FORCE";
    float s = 0, r = 0, ff0 = 0, rpm = 0, M = 0, vbar = 0, etaRel = 0;
    if (!Ask(s, 5.0f, "enter s-value [S]", caption) || !Ask(r, 7.0f, "enter radius position [cm]", caption) ||
        !Ask(ff0, fFrictionalRatio, "enter frictional ratio", caption) ||
        !Ask(rpm, ScanOneSpeed(50000.0f), "enter rotor speed [rpm]", caption) ||
        !Ask(M, 100000.0f, "enter molar mass [Da]", caption) ||
        !Ask(vbar, fVbar, "enter part.-spec. volume [ml/g]", caption) ||
        !Ask(etaRel, fBufferViscosity, "enter solution relative viscosity", caption))
        return;
    // The result comes in SI units, so the radius is multiplied by 1e9 for display: 3.1e-9 m shows
    // as 3.100 nm.
    const TFrictionForce force = FrictionForce(s, r, ff0, rpm, M, vbar, etaRel);
    // FormatResult pairs values with conversions purely by position. The list follows the
    // sentence, which begins with M, and not the order of the questions, which begin with s;
    // rewording the text means reordering the list.
    Show(this,
         FormatResult(
             "for mass =%.2f Da, v-bar =%.3f ml/g, f/fo =%.3f, s = %.2f S, relative viscosity = "
             "%.3f\nat %.0f rpm and %.2f cm --> F = %.3e N\n(Rs = %.3f nm, v = %.3e m/s, f = %.3e Ns/m)",
             {M, vbar, ff0, s, etaRel, rpm, r, force.F, force.r0 * 1e9, force.v, force.f}),
         caption);
}

// Calculator / calculate axial and frictional coefficient ratios
void TXLAWindow::CmCalcAxialRatios() {
    // A true return ends the command before the first question.
    if (OfferHelpInsteadOfCommand(this)) return;
    const char* caption = "CALCULATE FRICTIONAL AND AXIAL RATIOS";
    float M = 0, s = 0, vbar = 0, hydration = 0, T = 0, rho = 0, etaPoise = 0;
    // Apart from the temperature, the defaults here are fixed numbers and do not follow the vbar,
    // density, viscosity or hydration settings as those of other calculators do.
    if (!Ask(M, 100000.0f, "enter molar mass [Da]", caption) ||
        !Ask(s, 7.0f, "enter sedimentation coefficient [S]", caption) ||
        !Ask(vbar, 0.73f, "enter partial specific volume [ml/g]", caption) ||
        !Ask(hydration, 0.3f, "enter hydration [g/g]", caption) ||
        !Ask(T, DefaultTemperature(), "enter temperature [C]", caption) ||
        !Ask(rho, 1.0067f, "enter buffer density [g/ml]", caption) ||
        !Ask(etaPoise, 0.01002f, "enter absolute viscosity (Poise)", caption))
        return;
    // Rounded to float once, so that all four calls below and the result text use the same
    // relative viscosity.
    const float etaRel = float(etaPoise * kRelativeViscosityPerPoise);
    const double r0 = CalculateRadius(M, vbar);
    const double ff0 = CalculateFf0(M, s, vbar, rho, etaRel);
    // D is the only result here that depends on the temperature: the radius, f/f0 and axial ratio
    // calls do not take T.
    const double D = CalculateDFromMS(M, s, vbar, T, rho, etaRel);
    const double oblate = CalculateOblateRatio(M, s, vbar, hydration, rho, etaRel);
    const double prolate = CalculateProlateRatio(M, s, vbar, hydration, rho, etaRel);
    // The hydrodynamic radius is the radius of the compact sphere times the frictional ratio: r0 =
    // 3 nm with f/f0 = 1.2 gives rh = 3.6 nm.
    Show(
        this,
        FormatResult("for M=%.0f Da, s=%.4f S, v=%.3f ml/g, hydration = %.3f g/g, density=%.4f g/ml, rel. "
                     "viscosity=%.4f:\n r0 = %.2f nm, rh = %.2f nm\n D= %.3e cm^2/sec\n f/f0 = %.2f \n "
                     "a/b(oblate)=%.2f\n a/b(prolate)=%.2f",
                     {M, s, vbar, hydration, rho, etaRel, r0 * 1e9, r0 * ff0 * 1e9, D, ff0, oblate, prolate}),
        "CALCUALTE FRICTIONAL AND AXIAL RATIOS");
}

// Calculator / calculate ratio diffusional spread / differential sedimentation
void TXLAWindow::CmCalcSpreadRatio() {
    const char* caption = "BOUNDARY BROADENING ANALYSIS";
    // Zero stands for a position not yet set, and only then is it asked. The answers go into local
    // copies, so the meniscus and bottom settings stay as they were.
    float m = fMeniscus, b = fBottom;
    if (m == 0 && !Ask(m, 6.2f, "enter meniscus (cm)", caption)) return;
    if (b == 0 && !Ask(b, 7.2f, "enter bottom (cm)", caption)) return;
    float rpm = 0, M = 0, vbar = 0, rho = 0, T = 0, s = 0, ratioDs = 0;
    // M is asked in kDa here, while the other calculators ask Da, and it goes to BoundarySpread
    // unconverted: the default of 1000 means 1,000,000 Da.
    if (!Ask(rpm, nScans > 0 && pScanHeaders ? pScanHeaders[1].fRotorSpeed : 50000.0f,
             "enter rotor speed (rpm)", caption) ||
        !Ask(M, 1000.0f, "enter molar mass [kDa]", caption) ||
        !Ask(vbar, fVbar, "enter partial specific volume [ml/g]", caption) ||
        !Ask(rho, fBufferDensity, "enter buffer density [g/ml]", caption) ||
        !Ask(T, 20.0f, "enter temperature [C]", caption) || !Ask(s, 100.0f, "enter s-value [S]", caption) ||
        !Ask(ratioDs, 0.01f, "enter ratio delta-s/s", caption))
        return;
    const TBoundarySpread spread = BoundarySpread(m, b, rpm, M, vbar, rho, T, s, ratioDs);
    // The last value is the quotient of the two spreads: 0.02 cm from diffusion and 0.01 cm from
    // heterogeneity give 2. If the heterogeneity spread is zero the quotient is not finite, and
    // FormatResult prints "no result" in its place.
    Show(this,
         FormatResult(
             "for M=%.0f kDa, s = %.2f S (D = %.2e F), heterogeneity delta-s/s=%.3f\n(at v=%.3f ml/g, "
             "density=%.4f g/ml, w = %.0f rpm)\nspread from heterogeneity in s = %.4fcm\nspread from "
             "diffusion = %0.4f cm\n ratio (diff-broadening)/(heterogeneous s-value broadending) = %e",
             {M, s, spread.D, ratioDs, vbar, rho, rpm, spread.heterogeneity, spread.diffusion,
              spread.diffusion / spread.heterogeneity}),
         caption);
}

// Calculator / calculate radial dilution
void TXLAWindow::CmCalcRadialDilution() {
    if (nScans <= 0 || !pScanHeaders) return;
    // A right fitting limit of zero means that no limits have been set; the user is told so before
    // any question is asked.
    if (fFitRightLim == 0) {
        PlayInfoSound();
        MessageBox(this, "Set Fitting Limits First", "ERROR");
        return;
    }
    const char* caption = "CALCULATE RADIAL DILUTION";
    // Converts revolutions per minute to radians per second: 50000 rpm is about 5236 rad/s, and
    // its square about 2.74e7. The speed of scan 1 stands for the whole run.
    const double w = pScanHeaders[1].fRotorSpeed * 2.0 * kPi / 60.0;
    const double w2 = w * w;
    // pnScanOrder is 1-based and, when present, maps a position to a scan number; its entry nScans
    // names the scan that counts as last. Without it the last loaded scan is taken.
    const int last = pnScanOrder ? pnScanOrder[nScans] : nScans;
    // The time is derived from the stored integral of omega squared over time, so it is the time
    // that would be needed at the speed of scan 1: 2.74e11 divided by 2.74e7 gives 10000 s.
    const double tLast = pScanHeaders[last].dOmega2t / w2;
    float s = 0;
    if (!Ask(s, 5.0f, "enter s-value [Da]", caption)) return;
    // Copied into a 1-based array with element 0 unused, in the order of loading and not in that
    // of pnScanOrder.
    std::vector<double> omega2t(std::size_t(nScans) + 1, 0.0);
    for (int i = 1; i <= nScans; ++i)
        omega2t[std::size_t(i)] = pScanHeaders[i].dOmega2t;
    // The boundary starts where the particles leave: at the meniscus for s >= 0, and at the bottom
    // for a negative s, which stands for flotation. The same test picks the text and the position
    // shown, so the three must change together.
    const TRadialDilution d =
        RadialDilution(s, w2, tLast, s >= 0 ? fMeniscus : fBottom, omega2t.data(), nScans);
    // Both texts take the same six values in the same order; a conversion added to one must be
    // added to the other and to the list below.
    const char* text =
        s >= 0
            ? "a non-diffusing particle with s = %.3f S\nwith the meniscus at %.3f cm would have a boundary "
              "position of %.3fcm in the last scan\nradial dilution reduces the plateau concentration at the "
              "time of the last scan to %.3f%% of the loading concentration\nthe average plateau "
              "concentration during sedimenation from t=0 to t(last scan) is %.3f%% of the loading "
              "concentration\n(this is the effective concentration required for modeling the boundary "
              "position at the time of the last scan)\nin the average for all scans, the effective plateau "
              "concentration during sedimentation is %.3f%% of the loading concentration"
            : "a non-diffusing particle with s = %.3f S \nwith the bottom at %.3f cm would have a boundary "
              "position of %.3fcm in the last scan\nradial dilution increases the plateau concentration at "
              "the time of the last scan to %.3f%% of the loading concentration\nthe average plateau "
              "concentration during sedimenation from t=0 to t(last scan) is %.3f%% of the loading "
              "concentration\n(this is the effective concentration required for modeling the boundary "
              "position at the time of the last scan)\nin the average for all scans, the effective plateau "
              "concentration during sedimentation is %.3f%% of the loading concentration";
    // The three concentrations are fractions of the loading concentration and are shown in
    // percent: 0.85 appears as 85.000%.
    Show(this,
         FormatResult(text, {s, s >= 0 ? fMeniscus : fBottom, d.boundary, d.plateau * 100.0,
                             d.average * 100.0, d.allScans * 100.0}),
         caption);
}

// Calculator / calculate pressure
void TXLAWindow::CmCalcPressure() {
    if (nScans <= 0 || !pScanHeaders) return;
    // Asks nothing: density, meniscus and bottom are the current settings, and the speed is that
    // of scan 1. Without loaded scans the command has already ended silently.
    const TColumnPressure p = ColumnPressure(fBufferDensity, pScanHeaders[1].fRotorSpeed, fMeniscus, fBottom);
    Show(this,
         FormatResult(
             "pressure at the bottom is %.3f bar\npressure in the middle of the solution column is %.3f bar",
             {p.bottom, p.middle}),
         "CALCULATE RADIAL DILUTION");
}

// Calculator / calculate s(M) for spherical particle
void TXLAWindow::CmCalcSOfMSphere() {
    if (OfferHelpInsteadOfCommand(this)) return;
    const char* caption = "CALCULATE SEDCOEFFICIENT OF SPHERE";
    float M = 0;
    TSolvent solvent;
    // The mass is asked first; Cancel there skips the solvent questions altogether.
    if (!Ask(M, 100000.0f, "enter molar mass [Da]", caption) || !AskSolvent(solvent, caption)) return;
    const float etaRel = float(solvent.EtaRel());
    const double r0 = CalculateRadius(M, solvent.vbar);
    // The order matters: D is calculated from M and the s found here, so s must be known before
    // it. The radius needs only M and vbar.
    const double s = SFromMff0(M, solvent.vbar, solvent.T, solvent.rho, etaRel);
    const double D = CalculateDFromMS(M, float(s), solvent.vbar, solvent.T, solvent.rho, etaRel);
    Show(this,
         FormatResult("a compact, smooth sphere of M=%.0f Da, v=%.3f ml/g, in density=%.4f g/ml, rel. "
                      "viscosity=%.4f \nhas the following properties:\n s=%.4f S\n r0 = %.2f nm\n D= %.3e "
                      "cm^2/sec\n(this is without hydration)",
                      {M, solvent.vbar, solvent.rho, etaRel, s, r0 * 1e9, D}),
         "CALCUALTE SEDCOEFFICIENT OF SPHERE");
}

// Calculator / calculate s(Rh) for spherical particle
void TXLAWindow::CmCalcSOfRhSphere() {
    const char* caption = "CALCULATE SEDCOEFFICIENT OF SPHERE";
    float R = 0;
    TSolvent solvent;
    if (!Ask(R, 10.0f, "enter particle radius [nm]", caption) || !AskSolvent(solvent, caption)) return;
    const float etaRel = float(solvent.EtaRel());
    // The radius is entered in nm and converted to metres, so 10 nm goes in as 1e-8. The mass
    // follows from radius and vbar alone; s is then calculated from that mass, and D from both.
    const double M = CalculateMassFromRadius(R * 1e-9f, solvent.vbar);
    const double s = SFromMff0(float(M), solvent.vbar, solvent.T, solvent.rho, etaRel);
    const double D = CalculateDFromMS(float(M), float(s), solvent.vbar, solvent.T, solvent.rho, etaRel);
    Show(this,
         FormatResult(
             "a sphere of R = %.2f nm, at v=%.3f ml/g has a mass of M=%.0f Da\n in a solvent of "
             "density=%.4f g/ml, rel. viscosity=%.4f, \nit will sediment with \n s=%.4f S \n and diffuse "
             "with D= %.3e cm^2/sec\n",
             {R, solvent.vbar, M, solvent.rho, etaRel, s, D}),
         "CALCUALTE SEDCOEFFICIENT OF SPHERE");
}

// Calculator / calculate Rh(s) for spherical particle
void TXLAWindow::CmCalcRhOfSSphere() {
    const char* caption = "CALCULATE RADIUS OF SPHERE";
    float s = 0;
    TSolvent solvent;
    if (!Ask(s, 100.0f, "enter s-value [S]", caption) || !AskSolvent(solvent, caption)) return;
    const float etaRel = float(solvent.EtaRel());
    // Works backwards from s: first the mass of the sphere that would sediment at this rate, then
    // D and the radius from that mass. The temperature enters only D. R is already in nm, so it is
    // printed without a further factor.
    const double M = CalculateMassFromSedcoeffSphere(s, etaRel, solvent.vbar, solvent.rho);
    const double D = CalculateDFromMS(float(M), s, solvent.vbar, solvent.T, solvent.rho, etaRel);
    const double R = CalculateRadius(float(M), solvent.vbar) * 1e9;
    Show(this,
         FormatResult(
             "a spherical particle with s = %.2f S, at v=%.3f ml/g\n in a solvent of density=%.4f g/ml, "
             "rel. viscosity=%.4f, \nhas a mass of M=%.0f Da, a radius of %.1f nm, and D= %.3e "
             "cm^2/sec\n",
             {s, solvent.vbar, solvent.rho, etaRel, M, R, D}),
         "CALCUALTE RADIUS OF SPHERE");
}

// Calculator / calculate M(s) for spherical or asymmetric particle
void TXLAWindow::CmCalcMOfS() {
    if (OfferHelpInsteadOfCommand(this)) return;
    const char* caption = "CALCULATE M FROM S";
    float s = 0, ff0 = 0;
    if (!Ask(s, 7.0f, "enter s-value [S]", caption) ||
        !Ask(ff0, fFrictionalRatio, "enter hydrated frictional ratio", caption))
        return;
    // Only s and the frictional ratio are asked. The box lists vbar, density and viscosity from
    // the current settings, so a user who wants other conditions has to change those first.
    const double M = CalculateMff02(s, ff0);
    Show(this,
         FormatResult("for s=%.3f S, f/f0(hydrated) = %.3f \n(with v=%.3f ml/g, density=%.4f g/ml, rel. "
                      "viscosity=%.4f)\n M=%.0f",
                      {s, ff0, fVbar, fBufferDensity, fBufferViscosity, M}),
         caption);
}

// Calculator / calculate s(20,w) from s(xp)
void TXLAWindow::CmCalcS20w() {
    const char* caption = "CALCULATE s(xp) TO s(20,w)";
    // The question appears only when a c(s) model is active. Yes hands over to the transformation
    // of the whole distribution and ends here; No goes on with a single s-value.
    if (bModelCofS && MessageBox(this, "transform the complete distribution?", "", TBoxButtons::YesNo,
                                 TBoxIcon::Question) == kIdYes) {
        CmTransformToS20wDistribution();
        return;
    }
    float s = 0, vbar = 0, vbar20 = 0, rho = 0, etaPoise = 0;
    if (!Ask(s, 5.0f, "enter experimental s-value", caption) ||
        !Ask(vbar, fVbar, "partial specific volume at (xp) [ml/g]", caption) ||
        !Ask(vbar20, fVbar20, "enter partial specific volume at (20,w) [ml/g]", caption) ||
        !Ask(rho, fBufferDensity, "enter buffer density [g/ml]", caption) ||
        !Ask(etaPoise, fBufferViscosity * 0.01002f, "enter absolute viscosity (Poise)", caption))
        return;
    // Stored only after all five questions are answered, so Cancel at any of them leaves the old
    // value. The other answers stay local.
    fVbar20 = vbar20; // stays in force
    const double etaRel = etaPoise * kRelativeViscosityPerPoise;
    // Each pass converts one s-value under the same conditions: vbar, density and viscosity are
    // fixed before the loop, and only s is asked again. The loop ends with any answer but Yes, or
    // with Cancel at the new s-value.
    for (;;) {
        const double s20w = S20wFromS(s, vbar, vbar20, rho, etaRel);
        Show(this,
             FormatResult(
                 "v(xp)=%.3f ml/g, v(20,w) = %.3f ml/g, density=%.4f g/ml, viscosity=%.4f Poise:\n s(xp) "
                 "of %.3f S converts to s(20,w) = %.3f ",
                 {vbar, vbar20, rho, etaPoise, s, s20w}),
             "CALCUALTE s(xp) TO s(20,w)");
        if (MessageBox(this, "transform another s-value under same conditions?", "", TBoxButtons::YesNo,
                       TBoxIcon::Question) != kIdYes)
            return;
        // The s-value just converted is offered as the default; it is passed by value, so writing
        // the answer into the same variable does no harm.
        if (!Ask(s, s, "enter experimental s-value", caption)) return;
    }
}

// Calculator (and Statistics) / calculate variance ratio (F-statistics)
void TXLAWindow::CmCalcVarianceRatio() {
    if (OfferHelpInsteadOfCommand(this)) return;
    const char* caption = "CALCULATE SOSQ RATIO";
    // Both degrees of freedom default to the number of data points within the fitting limits, or
    // to 1000 when there are no scans or limits. The limits are inclusive, hence the + 1: indices
    // 101 to 600 count 500 points, and ten such scans give 5000.
    float n = 1000.0f;
    if (nScans > 0 && pnFitLeftIndex && pnFitRightIndex) {
        n = 0;
        for (int i = 1; i <= nScans; ++i)
            n += float(pnFitRightIndex[i] - pnFitLeftIndex[i] + 1);
    }
    float P = 0, n1 = 0, n2 = 0;
    if (!Ask(P, 0.683f, "enter desired confidence level", caption) ||
        !Ask(n1, n, "enter first degree of freedom", caption) ||
        !Ask(n2, n, "enter second degree of freedom", caption))
        return;
    const double F = CalculateFRatio(P, n1, n2);
    // Scales F by n2/n1 to turn a ratio of variances into one of sums of squares: F = 1.05 with n1
    // = 1000 and n2 = 950 gives 0.9975. With equal degrees of freedom the ratio is F itself.
    const double ratio = F * n2 / n1;
    // The rmsd grows with the square root of the sum of squares, so a ratio of 1.0201 allows an
    // rmsd larger by a factor of 1.01. P is a fraction and is shown in percent: 0.683 appears as
    // 68.3%.
    Show(this,
         FormatResult(
             "variance (or sosq) ratio (chisq1/chisq2) at a %2.1f%% confidence level (n1=%.0f, n2=%.0f) "
             "is %f\ncritical relative rmsd increase is a factor of %f",
             {P * 100.0, n1, n2, ratio, std::sqrt(ratio)}),
         "CALCUALTE SOSQ RATIO");
    // A second box applies the same factor to the rmsd of the current fit: 0.005 with a factor of
    // 1.01 gives a critical value of 0.00505.
    Show(this,
         FormatResult("for current rmsd (%f): critical value is %f",
                      {fCurrentRmsd, fCurrentRmsd * std::sqrt(ratio)}),
         caption);
}
