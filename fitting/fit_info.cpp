/*
 * Turns the state of a fit into lines of text, each tagged with a y that names its slot, then
 * places and draws them. Separate composers build the screen and printed sets from the fit vector,
 * the model flags and the hooks given to SetFitInfoServices. For the screen, ShownFitInfoLines
 * lets a running fit's live lines displace composed ones, PlaceFitInfoLines turns slots into
 * clipped cells of the frame, and WriteFitInfoInto paints them. Call RestartFitProgress before a
 * new run, or the previous run's live lines and drawing clocks carry over.
 */
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/fit_info.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "data/scan_file.h"
#include "data/scan_set.h"
#include "fitting/fluorescence_corrections.h"
#include "fitting/model_flags.h"
#include "fitting/model_options.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "numerics/hydro/solvent.h"
#include "platform/dc.h"
#include "platform/services.h"
#include <cmath>
#include "fitting/fit_limits.h"
#include "fitting/fit_state.h"
#include "lamm/lamm_settings.h"
#include "numerics/services/preference_values.h"

namespace {

FitInfoServices fitInfoServices;

// Formats in two passes, the first only measuring. Formatting consumes an argument list, so the
// measuring pass works on a copy. An empty result or a formatting error gives an empty string.
std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? size_t(n) : 0, '\0');
    // The size passed includes the terminator, which lands on the string's own closing null.
    if (n > 0) std::vsnprintf(text.data(), size_t(n) + 1, format, args);
    va_end(args);
    return text;
}

// Progress of the optimiser. While the solver truncates its grid dynamically the Marquardt-Levenberg and
// annealing texts carry more trailing blanks, so that they cover the longer texts the objective draws then.
std::string ProgressLine() {
    const bool bTruncating = bTruncateGrid != 0;
    if (bAlgorithmMarquardt)
        return Format(bTruncating ? "sim #%d, ML step #%d, step #%d        "
                                  : "sim #%d, ML step #%d, step #%d     ",
                      nFitSim, nFitRun, nFitStep);
    if (bAlgorithmAnnealing)
        return Format(bTruncating ? "sim #%d, SA step #%d, step#%d, T=%.3f      "
                                  : "sim #%d, SA step #%d, step#%d, T=%.3f     ",
                      nFitSim, nFitRun, nFitStep, double(fSATemperature));
    return Format("s%d, step #%d     ", nFitRun, nFitStep);
}


// What a slot means depends on the model: slot 11 is the concentration in the association models
// but log10(kd) for the nonideal single species. Read a slot only inside its own model's branch.
float Slot(int k) {
    return pfFitVector[k];
}
double D(float v) {
    return double(v);
}

bool SelfAssociationPair() {
    return bModelMonomerDimer || bModelMonomerTrimer;
}

std::string RunSuffix() {
    std::string text;
    // A speed profile takes precedence. A ramped rotor without a profile gets no suffix at all.
    if (bSpeedProfileActive)
        text += " with speedsteps";
    else if (!bRampRotorSpeed)
        text += " with effective sedimentation time";
    return text;
}

std::string FirstFile() {
    return ppszScanFileNames && pnScanOrder ? ppszScanFileNames[pnScanOrder[1]] : "";
}
std::string LastFile() {
    // Needs at least one scan, since the order array is read at nScans. DataLine is composed only
    // when scans are loaded, and PrintFitInfo returns early without them.
    return ppszScanFileNames && pnScanOrder ? ppszScanFileNames[pnScanOrder[nScans]] : "";
}

std::string DataLine() {
    std::string text;
    if (bDlsData) {
        // A light-scattering fit names only the first file, whatever the number of measurements.
        // For other data a resolution of exactly 0.001f goes unmentioned.
        text = Format("fitting file %s", FirstFile().c_str());
    } else if (fRadialResolution != 0.001f) {
        text = Format("fitting files %s to %s, radial resolution %.4f cm", FirstFile().c_str(), LastFile().c_str(),
                      D(fRadialResolution));
    } else {
        text = Format("fitting files %s to %s", FirstFile().c_str(), LastFile().c_str());
    }
    text += RunSuffix();
    if (bAbsorbanceData && (bSimulateTimeResolution || bSimulateRadialResolution)) {
        if (bSimulateTimeResolution && bSimulateRadialResolution)
            text += Format(", with scanner speed %.3f cm/min and radial res = %.4f cm", D(fScanVelocity),
                           D(fConvolutionRange));
        else if (bSimulateTimeResolution)
            text += Format(", with scanner speed %.3f cm/min ", D(fScanVelocity));
        else
            text += Format(", with scanner radial res = %.4f cm", D(fConvolutionRange));
    }
    if (InhomogeneousSolvent.bInhomogeneousSolvent) text += " with inhomogeneous solvent model";
    return text;
}

std::string MassLabel(bool printed) {
    // The precedence differs between the two forms. With molar mass and cumulants both set, the
    // screen shows "M = " and the print "D or mu = ". The Stokes radius label exists on the screen
    // only.
    if (!printed && bSpeciesByMolarMass) return "M = ";
    if (printed) return bDlsCumulants ? "D or mu = " : (bSpeciesByMolarMass ? "M = " : "D*10e7 = ");
    if (bDlsStokesRadii) return "R(nm) = ";
    if (bDlsCumulants) return "D or mu = ";
    return "D*10e7 = ";
}

bool Included(int j) {
    // In the cumulant form the leading slots hold the mean D and the cumulants instead of separate
    // species, so the inclusion flags do not apply to them.
    return bDlsCumulants || pnSpeciesIncluded[j];
}

bool NoHeadModel() {
    return bVanHoldeWeischet || bModelLsgStar || bModelLsgStarDiscrete;
}

// The three model lines (y = 70, 90, 110).
void ModelLines(std::string& l70, std::string& l90, std::string& l110, bool printed) {
    // The models are tested in order and the first match returns, so the order is the priority
    // when several flags are set. The label put into l70 here is kept: later branches append to
    // l70 but assign l90 and l110. Lines left empty are dropped by the callers' add.
    if (bModelCofSff0 || bModelCofSff0Discrete) {
        l70 = Format("ff0 min = %f, ff0 max = %f, nff0 = %f        ", D(fFf0Min), D(fFf0Max), D(fFf0Count));
    } else if (!NoHeadModel()) {
        if (bModelContinuous) {
            if (!printed && fitInfoServices.pfnRegularizationHead) l70 = fitInfoServices.pfnRegularizationHead();
        } else {
            l70 = MassLabel(printed);
        }
    }
    if (bModelNonidealMultiple) {
        if (printed) return;
        // The concentrations of species 2 and 3 also act as switches. With c2 = 0.5 and c3 = 0
        // each line ends after the second species.
        const float c2 = Slot(27), c3 = Slot(31);
        l70 += Format("D1 = %.3f", D(Slot(1)));
        if (c2 > 0) l70 += Format(" | D2 = %.3f", D(Slot(29)));
        if (c3 > 0) l70 += Format(" | D3 = %.3f", D(Slot(33)));
        l90 = Format("s1 = %.3f", D(Slot(5)));
        if (c2 > 0) l90 += Format(" | s2 = %.3f", D(Slot(28)));
        if (c3 > 0) l90 += Format(" | s3 = %.3f", D(Slot(32)));
        l110 = Format("c1 = %.3f", D(Slot(9)));
        if (c2 > 0) l110 += Format(" | c2 = %.3f", D(c2));
        if (c3 > 0) l110 += Format(" | c3 = %.3f", D(c3));
        return;
    }
    if (SelfAssociationPair()) {
        l70 += bSpeciesByMolarMass ? Format("M1 = %.3f, M2 = %.3f", D(Slot(1)), D(Slot(2)))
                                   : Format("D1 = %.3f, D2 = %.3f", D(Slot(1)), D(Slot(2)));
        l90 = Format("s1 = %.3f, s2 = %.3f", D(Slot(5)), D(Slot(6)));
        l110 = Format("c=%.3f,lgK=%.3f", D(Slot(11)), D(Slot(3)));
        return;
    }
    if (bModelMonomerTetramerOctamer) {
        l70 += Format("M1 = %.0f, M4 = %.0f, M8 = %.0f", D(Slot(1)), D(Slot(2)), D(Slot(12)));
        l90 = Format("s1 = %.3f, s4 = %.3f, s8 = %.3f", D(Slot(5)), D(Slot(6)), D(Slot(8)));
        l110 = Format("c=%.3f,lgK14=%.3f, lgK18=%.3f", D(Slot(11)), D(Slot(3)), D(Slot(7)));
        return;
    }
    if (bModelMonomerDimerTetramer) {
        l70 += Format("M1 = %.0f, M2 = %.0f, M4 = %.0f", D(Slot(1)), D(Slot(2)), D(Slot(12)));
        l90 = Format("s1 = %.3f, s2 = %.3f, s4 = %.3f", D(Slot(5)), D(Slot(6)), D(Slot(8)));
        l110 = Format("c=%.3f,lgK12=%.3f, lgK14=%.3f", D(Slot(11)), D(Slot(3)), D(Slot(7)));
        return;
    }
    if (bModelNonidealSingle) {
        if (printed) return;
        l70 += Format("D = %.3f, log10 (kd) = %.3f", D(Slot(1)), D(Slot(11)));
        l90 = Format("s = %.3f, log10 (ks) = %.3f", D(Slot(5)), D(Slot(10)));
        l110 = Format("c=%.3f", D(Slot(9)));
        return;
    }
    if (bEqExponentialModel) {
        if (printed) return;
        l70 += Format("%.0f", D(Slot(1)));
        if (!bSpeciesByMolarMass) l90 = "s = " + Format("%.3f | ", D(Slot(5)));
        return;
    }
    if (bModelContinuous) {
        // The texts of a continuous distribution come from hooks and only for the screen; its
        // printed form leaves these two lines empty.
        if (!printed && !NoHeadModel() && fitInfoServices.pfnContinuousLine90)
            l90 = fitInfoServices.pfnContinuousLine90();
        if (!printed && !NoHeadModel() && fitInfoServices.pfnContinuousLine110)
            l110 = fitInfoServices.pfnContinuousLine110();
        return;
    }
    if (!bModelDiscreteSpecies) return;
    // The nonideality constants are shown beside species 1 only, and only on the screen.
    const bool nonidealFirst = !printed && bModelFlag172;
    // Species j takes its mass or D from slot j, its s from slot j + 4 and its concentration from
    // slot j + 8, so species 2 reads slots 2, 6 and 10.
    for (int j = 1; j <= 4; ++j) {
        if (!Included(j)) continue;
        if (j == 1 && nonidealFirst)
            l70 += Format("%.3f (log10(kd) = %.3f)| ", D(Slot(1)), D(fLog10Kd));
        else if (bDlsCumulants)
            l70 += Format("%.3e | ", D(Slot(j)));
        else
            l70 += Format("%.3f | ", D(Slot(j)));
    }
    if (!printed && bDlsCumulants) {
        // The second cumulant over the squared mean: with 2.0 in slot 1 and 0.4 in slot 2 this is
        // 0.4 / 4.0 = 0.100. It takes the place of the s line.
        l90 = Format("mu2/(mu1^2) (polydispersity) = %.3f", D(Slot(2)) / (D(Slot(1)) * D(Slot(1))));
    } else {
        l90 = "s = ";
        for (int j = 1; j <= 4; ++j) {
            if (!pnSpeciesIncluded[j]) continue;
            if (j == 1 && nonidealFirst)
                l90 += Format("%.3f (log10(ks) = %.3f)| ", D(Slot(5)), D(fLog10Ks));
            else
                l90 += Format("%.3f | ", D(Slot(j + 4)));
        }
    }
    l110 = "c = ";
    // With a buffer mismatch the list stops at slot 11, so slot 12 is not shown as a
    // concentration.
    const int last = bBufferMismatch ? 3 : 4;
    for (int j = 1; j <= last; ++j)
        if (pnSpeciesIncluded[j]) l110 += Format("%.3f | ", D(Slot(j + 8)));
    l110 += "(first is total, next are fractions)";
}

// ks and kD of the nonideal multiple species, by their signs (the model's two switches); an attractive ks
// with a repulsive kD has no line.
std::string NonidealityLine() {
    // The stored logarithms give magnitudes only, and the signs come from the two switches. That
    // is why the minus stands in the format text: log10 = -2 prints as 1.000e-02 when repulsive
    // and as -1.000e-02 when attractive.
    const double ks = std::pow(10.0, D(fLog10Ks)), kd = std::pow(10.0, D(fLog10Kd));
    const double logKs = D(fLog10Ks), logKd = D(fLog10Kd);
    if (bNonidealRepulsive && bNonidealSecond)
        return Format("non-ideality with repulsive ks = %.3e (log10 = %.3f), repulsive kD = %.3e (log10 = "
                      "%.3f)/(mg/ml), with (mass signal)/(mg/ml) = %.3f",
                      ks, logKs, kd, logKd, dSignalPerMgMl);
    if (bNonidealRepulsive)
        return Format("non-ideality with repulsive ks = %.3e (log10 = %.3f), attractive kD = -%.3e (log10 = "
                      "%.3f)/(mg/ml), with %.3f mass signal/(mg/ml)",
                      ks, logKs, kd, logKd, dSignalPerMgMl);
    if (!bNonidealSecond)
        return Format(
            "non-ideality with attractive ks = -%.3e (log10 = %.3f), attractive kD = -%.3e (log10 = "
            "%.3f)/(mg/ml), with %.3f mass signal/(mg/ml)",
            ks, logKs, kd, logKd, dSignalPerMgMl);
    return "";
}

std::string FloatingOrFix(const char* format, float value, bool floating, const char* floatWord = "floating") {
    // The format must hold exactly one floating-point conversion, with a literal percent sign
    // doubled. " - drift = %.3f %%/h" with 0.25 and a floated value gives " - drift = 0.250 %/h
    // (floating)".
    return Format(format, D(value)) + (floating ? std::string(" (") + floatWord + ")" : std::string(" (fix)"));
}

std::string FluorescenceText(bool printed) {
    const TFluorescenceCorrections& f = FluorescenceCorrections;
    std::string text;
    // Except for the printed cone text, each part opens with " - ". CorrectionsLines splits the
    // screen text at exactly that separator, so a new part must start with it and must not contain
    // it further on.
    if (f.bExcitationShadow)
        text += FloatingOrFix(printed ? "excit. cone %.4f" : " - excit. cone = %.4f", f.fConeRadius,
                              f.bFitConeRadius);
    // The photophysics and the linear drift model both depend on the common time-drift switch;
    // with that switch off neither is shown, even if its own flag is set.
    if (f.bSignalTimeDrift && f.bPhotophysicsModel) {
        text += FloatingOrFix(" - kbleach = %.4f 1/h", f.fPhotophysicsRate, f.bFitPhotophysicsRate);
        // The level is stored as a fraction and shown in percent: 0.35 appears as 35.0000 %.
        text += FloatingOrFix(" - Alim = %.4f %%", 100 * f.fLimitingSignalLevel, f.bFitLimitingSignalLevel);
    }
    if (f.bSignalTimeDrift && f.bLinearTimeDrift)
        text += FloatingOrFix(" - drift = %.3f %%/h", 100 * f.fLinearTimeDrift, f.bFitLinearTimeDrift);
    if (f.bRadialConvolution)
        text += FloatingOrFix(printed ? " - convolution = %.4f" : " - convolution %.4f", f.fConvolutionWidth,
                              f.bFitConvolutionWidth);
    if (f.bRadialGradient)
        text += FloatingOrFix(" - radial mag factor = %.4f", f.fRadialGradient, f.bFitRadialGradient);
    if (f.bNonlinearDetection) {
        // Both formats take the same two values in the same order and must stay so, since the
        // choice is made at run time.
        text += Format(f.bFitDetectionPower ? " - nonlin coeff = %.4f (floating), nonlin baseline = %f"
                                                : " - nonlin coeff = %.4f (fix), nonlin baseline = %f",
                       D(f.fDetectionPower), D(f.fDetectionBaseline));
        if (!printed) text += f.bShowTransformedData ? " [showing transformed]" : " [showing non-transformed]";
    }
    if (f.bSignalDepletion) {
        text += FloatingOrFix(" - JO-s = %.4f", f.fDepletionS, f.bFitDepletionS, "float");
        // Shown in units of 1e-7, so a stored 5e-7 reads 5.0000. The Ks below is stored as a
        // logarithm and shown as the plain value.
        text += FloatingOrFix(" - JO-D = %.4f", float(f.fDepletionD * 1e7), f.bFitDepletionD, "float");
        text += FloatingOrFix(" - JO-amp = %.4f", f.fDepletionAmplitude, f.bFitDepletionAmplitude, "float");
        text += FloatingOrFix(" - JO-Ks = %.4f", float(std::pow(10.0, D(f.fDepletionLogKs))), f.bFitDepletionKs, "float");
    }
    return text;
}

std::string VbarLine() {
    // Without the hook the value is reported as fixed.
    if (fitInfoServices.pfnVbarLine) return fitInfoServices.pfnVbarLine();
    return Format("vbar = %.4f (fix)", D(fVbar));
}

std::vector<std::string> BufferMismatchParts() {
    if (!bBufferMismatch || !fitInfoServices.pfnBufferMismatchParts) return {};
    return fitInfoServices.pfnBufferMismatchParts();
}

std::string CorrectionsLine(bool printed) {
    std::string text;
    // The mismatch parts are joined by commas, while the fluorescence text follows directly
    // because it brings its own separators.
    for (const std::string& part : BufferMismatchParts())
        text += (text.empty() ? "" : ", ") + part;
    return text + FluorescenceText(printed);
}

// The corrections of the screen in lines of at most kFitInfoLineChars characters, broken between the parts
// of the buffer mismatch and before each " - " of the fluorescence corrections (a part longer than a line
// stands alone); the rest follows on the fourth line, which its column cuts.
std::vector<std::string> CorrectionsLines() {
    std::vector<std::string> pieces; // each with the separator it takes after an earlier piece
    for (const std::string& part : BufferMismatchParts())
        pieces.push_back((pieces.empty() ? "" : ", ") + part);
    const std::string fluorescence = FluorescenceText(false);
    for (std::size_t start = 0; start < fluorescence.size();) {
        // The search starts one character further on, otherwise it would find the separator that
        // opens the current piece and the loop would never advance. " - a = 1 - b = 2" splits into
        // " - a = 1" and " - b = 2".
        std::size_t next = fluorescence.find(" - ", start + 1);
        if (next == std::string::npos) next = fluorescence.size();
        pieces.push_back(fluorescence.substr(start, next - start));
        start = next;
    }
    constexpr std::size_t kLines = 4; // slots 270 to 330
    std::vector<std::string> lines;
    for (const std::string& piece : pieces) {
        // The length is tested with the piece's separator included, as that is what would be
        // appended.
        const bool bFits = !lines.empty() && lines.back().size() + piece.size() <= std::size_t(kFitInfoLineChars);
        if (lines.empty() || (!bFits && lines.size() < kLines)) {
            // A piece that opens a later line loses its leading separator, while the first line
            // keeps its text unchanged. A piece made of separator characters alone is kept whole.
            const std::size_t text = piece.find_first_not_of(", -");
            lines.push_back(lines.empty() ? piece : piece.substr(text == std::string::npos ? 0 : text));
        } else {
            // Reached when the piece fits, and also once the fourth line is open, which then takes
            // everything left however long it grows.
            lines.back() += piece;
        }
    }
    return lines;
}

} // namespace

void SetFitInfoServices(const FitInfoServices& services) {
    // Replaces the whole set at once. Each hook is tested before it is called, so a partly filled
    // set is allowed.
    fitInfoServices = services;
}

void FittedScanPositions(int& first, int& last) {
    // When the first scan serves as the experimental initial distribution, fitting starts at
    // position 2.
    first = bExperimentalInitialDistribution ? 2 : 1;
    last = nScans;
    if (fitInfoServices.pfnFittedScanPositions) fitInfoServices.pfnFittedScanPositions(first, last);
    // Clamped after the hook, so that whatever it sets stays a usable index into the scan order.
    // The range may come out empty, with first above last; the loops of the callers then do
    // nothing.
    first = std::max(first, 1);
    last = std::min(last, nScans);
}

bool ScanHasFit(int s) {
    if (!bFitAvailable || bRunFailed || !pnScanOrder) return false;
    int first = 0, last = 0;
    FittedScanPositions(first, last);
    // The range is in positions while s is a scan number, so each position is translated through
    // the scan order before comparing.
    for (int n = first; n <= last; ++n)
        if (pnScanOrder[n] == s) return true;
    return false;
}

FitInfoServices GetFitInfoServices() {
    return fitInfoServices;
}

namespace {

// Lines 50-190, common to the screen and the printed forms: rmsd, model, meniscus, bottom, fit range, baseline.
template <typename Add>
void AddRmsdModelAndGeometryLines(Add& add, bool bPrinted) {
    // Slot 50 shows either the failure or the rmsd. The sum of squares is rebuilt from the rmsd:
    // 1000 points at 0.01 give 1000 x 0.01 x 0.01 = 0.1.
    if (bRunFailed)
        add(50, "Run failed: " + (RunFailureReason().empty() ? std::string("the model could not be computed")
                                                             : RunFailureReason()));
    else if (!ResultOutdated() || bFitRunning) // not beside values it was not computed with
        add(50, Format("rmsd=%f (n=%.0f,SSR=%f)", double(fCurrentRmsd), double(fRmsdPoints),
                       double(fRmsdPoints) * double(fCurrentRmsd) * double(fCurrentRmsd)));
    std::string l70, l90, l110;
    ModelLines(l70, l90, l110, bPrinted);
    add(70, l70);
    add(90, l90);
    add(110, l110);
    // The boundary analyses read the cell's meniscus and bottom themselves, not the fitted slots.
    const float fShownMeniscus = bVanHoldeWeischet ? fMeniscus : Slot(13);
    const float fShownBottom = bVanHoldeWeischet ? fBottom : Slot(14);
    // A floated meniscus or bottom that stands on a limit of its range was held there.
    const bool bFloatMeniscus = !bVanHoldeWeischet && pnFitVectorFlags[13];
    const bool bFloatBottom = !bVanHoldeWeischet && pnFitVectorFlags[14];
    // Light-scattering data have no cell.
    if (!bDlsData) {
        add(130,
            Format("Meniscus = %f  ", D(fShownMeniscus)) +
                FitLimitHolding(bFloatMeniscus && !bPrinted, fShownMeniscus, fMinMeniscus, fMaxMeniscus));
        // Zone centrifugation shows the lamella thickness from slot 23 in place of the bottom. The
        // limit remark is asked for only on the screen, and for the bottom not in the
        // electrophoresis geometry.
        add(150, bModelZoneCentrifugation
                     ? Format("Lamella thickness = %f  ", D(Slot(23)))
                     : Format("Bottom = %f  ", D(fShownBottom)) +
                           FitLimitHolding(bFloatBottom && !bPrinted && !bElectrophoresisGeometry,
                                           fShownBottom, fMinBottom, fMaxBottom));
    }
    add(170, Format("fitting %1.4f - %1.4f", double(fFitLeftLim), double(fFitRightLim)));
    // The area fractions of ls-g*(s) centre their scan groups: they have no baseline of their own to show.
    if (!bAreaFractionExtrapolation) add(190, Format("Baseline = %f  ", D(Slot(15))));
}

} // namespace

std::vector<FitInfoLine> ComposeFitInfoLines() {
    std::vector<FitInfoLine> lines;
    // Empty texts are dropped here without moving the others: each line keeps its own y, so a
    // missing line leaves a gap.
    auto add = [&](int y, const std::string& text) {
        if (!text.empty()) lines.push_back({y, text});
    };
    if (nScans > 0) add(10, DataLine());
    add(30, ProgressLine());
    AddRmsdModelAndGeometryLines(add, false);
    // The simulation start time and the nonideality text share slot 210; a fitted start time wins.
    if (pnFitVectorFlags[24])
        add(210, Format("t0 for simulation is at %f sec", D(Slot(24))));
    else if (bModelNonidealMultiple)
        add(210, NonidealityLine());
    // Residuals to test are those of a computed model: none before a Run or Fit, after a failed one, while a
    // fit runs, or once changed values are no longer this result's.
    if (bFitAvailable && !bRunFailed && !bFitRunning && !ResultOutdated()) {
        const double h = fitInfoServices.pfnResidualHistogramH ? fitInfoServices.pfnResidualHistogramH() : 0.0;
        add(230, Format("Runs test Z (#stddev) = %.2f, Residuals Histogram H = %.1f%%", ResidualRunsTestZ(), h));
    }
    // The overlay description stands in the slot of the vbar line. As in ModelLines, the further
    // fractions appear only when the concentrations in slots 27 and 31 are above zero.
    if (bModelNonidealMultiple && bSyntheticBoundary) {
        std::string text = Format("synthetic boundary at %.3f cm, overlay conc1 fraction = %.3f", D(Slot(25)),
                                  D(Slot(26)));
        if (Slot(27) > 0) text += Format(" | conc2 fraction = %.3f", D(Slot(30)));
        if (Slot(31) > 0) text += Format(" | conc3 fraction = %.3f", D(Slot(34)));
        add(250, text);
    } else {
        add(250, VbarLine());
    }
    const std::vector<std::string> corrections = CorrectionsLines();
    for (std::size_t k = 0; k < corrections.size(); ++k)
        add(270 + kFitInfoPitch * int(k), corrections[k]);
    return lines;
}

std::vector<FitInfoLine> ComposePrintedFitInfoLines() {
    std::vector<FitInfoLine> lines;
    // y relative to the corner; lines 10-170 are indented by 20, the rest by 10 (kept in y's order)
    auto add = [&](int y, const std::string& text) {
        if (!text.empty()) lines.push_back({y, text});
    };
    // The printed layout departs from the screen's after the baseline: vbar moves up to 210, the
    // corrections follow on one line at 230, and there is no residual test.
    add(10, Format("fitting files %s to %s", FirstFile().c_str(), LastFile().c_str()) + RunSuffix() +
                (InhomogeneousSolvent.bInhomogeneousSolvent ? " with inhomogeneous solvent model" : ""));
    add(30, Format("s%d, step #%d     ", nFitRun, nFitStep));
    AddRmsdModelAndGeometryLines(add, true);
    add(210, VbarLine());
    add(230, CorrectionsLine(true));
    return lines;
}

void PrintFitInfo(TXLAWindow*, TDC& dc, int x, int y) {
    // ModelLines supplies no printed values for the nonideal multiple species, so nothing is
    // printed for that model.
    if (nScans == 0 || bModelNonidealMultiple) return;
    dc.SetTextColor(MakeColor(0, 0, 0));
    for (const FitInfoLine& line : ComposePrintedFitInfoLines())
        dc.TextOut(x + (line.y <= 170 ? 20 : 10), y + line.y, line.text);
}

double ResidualRunsTestZ() {
    // Wald-Wolfowitz runs test on the signs of the residuals, where a run is a stretch of equal
    // signs. A strongly negative Z means too few runs, as systematic misfits leave. With 10
    // positive, 10 negative and 5 runs the mean is 11, the variance 10 x 9 / 19 = 4.74 and Z about
    // -2.76.
    if (nScans == 0 || !ppfSignal || !ppfFit || !pnFitLeftIndex || !pnFitRightIndex || !pnScanOrder) return 0;
    int first, last;
    FittedScanPositions(first, last);
    double positives = 0, negatives = 0, runs = 0;
    // Zero matches neither sign, so the first residual opens the first run. It is not reset
    // between scans, so a run may continue from the end of one scan into the next.
    int previous = 0;
    for (int i = first; i <= last; ++i) {
        const int scan = pnScanOrder[i];
        if (!ppfSignal[scan] || !ppfFit[scan]) continue;
        for (int p = pnFitLeftIndex[scan]; p <= pnFitRightIndex[scan]; ++p) {
            // A residual of exactly zero counts as positive.
            const int sign = ppfSignal[scan][p] - ppfFit[scan][p] >= 0 ? 1 : -1;
            (sign > 0 ? positives : negatives) += 1;
            if (sign != previous) runs += 1;
            previous = sign;
        }
    }
    const double n = positives + negatives;
    // With one sign only, or fewer than two points, the statistic is undefined. The 0 returned
    // then cannot be told apart from a genuine Z of 0.
    if (positives == 0 || negatives == 0 || n < 2) return 0;
    const double mean = 2 * positives * negatives / n + 1;
    const double variance = (mean - 1) * (mean - 2) / (n - 1);
    // The variance can still be zero: one positive and one negative residual give a mean of 2 and
    // a variance of 1 x 0 / 1.
    return variance > 0 ? (runs - mean) / std::sqrt(variance) : 0;
}

std::vector<TPlacedFitInfoLine> PlaceFitInfoLines(const std::vector<FitInfoLine>& lines, const TRect& frame) {
    std::vector<TPlacedFitInfoLine> placed;
    const TRect inner{frame.left + kFitInfoInset, frame.top + kFitInfoInset, frame.right - kFitInfoInset,
                      frame.bottom - kFitInfoInset};
    // Without a usable frame the lines stay at the default left edge and their own y, unclipped.
    // The result has one entry for each input line here and below.
    if (frame.IsEmpty() || inner.IsEmpty()) {
        for (const FitInfoLine& line : lines)
            placed.push_back({kFitInfoLeft, line.y, false, TRect{}, line.text});
        return placed;
    }
    const int slots = FitInfoSlotsInUse();
    // At least one row, because a frame lower than one line would otherwise cause a division by
    // zero below.
    const int rows = std::max(1, inner.Height() / kFitInfoPitch);
    const int columns = (slots + rows - 1) / rows;
    // Slots fill the columns from top to bottom. With 14 slots and 10 rows there are 2 columns and
    // 20 cells, so the read-out takes cell 14, in the second column's fifth row. With 7 rows all
    // 14 cells are used, and the read-out gets a separate column at the right, at most a third of
    // the width.
    const bool bReadoutInColumns = rows * columns > slots; // a cell to spare after the last slot
    const int readoutWidth = bReadoutInColumns ? 0 : std::min(kFitInfoReadoutWidth, inner.Width() / (columns + 1));
    const int width = (inner.Width() - readoutWidth) / columns;
    for (const FitInfoLine& line : lines) {
        // Ordinary lines are clamped to the last slot, which keeps them out of the read-out's
        // cell; only a y at or beyond the read-out's becomes slot number slots.
        const int slot =
            line.y >= kFitInfoReadoutY ? slots : std::clamp((line.y - 10) / kFitInfoPitch, 0, slots - 1);
        int x = inner.left + width * (slot / rows), y = inner.top + kFitInfoPitch * (slot % rows);
        // The inset leaves a gap between a clipped text and the next column.
        int right = std::min(x + width - kFitInfoInset, inner.right);
        if (slot == slots && !bReadoutInColumns) { // the read-out's own column
            x = inner.right - readoutWidth;
            y = inner.top;
            right = inner.right;
        }
        placed.push_back({x, y, true, TRect{x, y, right, std::min(y + kFitInfoPitch, inner.bottom)}, line.text});
    }
    return placed;
}

int FitInfoSlotsInUse() {
    // The base count already includes one line of corrections, so three lines add two slots. The
    // corrections are composed afresh, so the answer follows the model settings at the time of the
    // call, and the layout can change with them.
    return kFitInfoSlots + std::max(0, int(CorrectionsLines().size()) - 1);
}

TRect FitInfoFrame() {
    return fitInfoServices.pfnFitInfoFrame ? fitInfoServices.pfnFitInfoFrame() : TRect{};
}

TPoint FitInfoTextOrigin(int x, int y) {
    // Only text meant for the default left edge is moved into the grid; any other x is taken as a
    // deliberate position. Placing one empty line is enough, since exactly one entry comes back.
    if (x != kFitInfoLeft) return {x, y};
    const std::vector<TPlacedFitInfoLine> placed = PlaceFitInfoLines({{y, std::string()}}, FitInfoFrame());
    return {placed[0].x, placed[0].y};
}

namespace {
// What a running fit shows in a slot in place of the composed line, by slot; absent: the composed line.
std::string aszLiveLine[kFitInfoMaxSlots];
// Kept apart from the text because an empty live line has a meaning: it blanks the slot, where an
// absent one lets the composed line show.
bool abLiveLine[kFitInfoMaxSlots];

int SlotOf(int y) {
    // The inverse of y = 10 + pitch x slot. Values outside the range fall into the first or last
    // slot instead of past the arrays.
    return std::clamp((y - 10) / kFitInfoPitch, 0, kFitInfoMaxSlots - 1);
}
} // namespace

void SetFitInfoLiveLine(int y, const std::string& text) {
    // The text stays, and goes on hiding the composed line, until it is replaced or
    // ForgetFitInfoLiveLines runs.
    const int slot = SlotOf(y);
    aszLiveLine[slot] = text;
    abLiveLine[slot] = true;
}

void ForgetFitInfoLiveLines() {
    for (int slot = 0; slot < kFitInfoMaxSlots; ++slot) {
        aszLiveLine[slot].clear();
        abLiveLine[slot] = false;
    }
}

std::vector<FitInfoLine> ShownFitInfoLines() {
    std::vector<FitInfoLine> lines = ComposeFitInfoLines();
    // A fit's own parameter lines (below the rmsd) are its whole parameter text: the composed lines from
    // their first slot on would repeat them (vbar, the corrections) or stand stale beside them.
    int firstParameterSlot = kFitInfoMaxSlots;
    // Slot 3 is y = 70, the first below the rmsd. A live line there removes the composed lines
    // from 70 down, while one at y = 30 replaces only the progress line.
    for (int slot = 3; slot < kFitInfoMaxSlots && firstParameterSlot == kFitInfoMaxSlots; ++slot)
        if (abLiveLine[slot]) firstParameterSlot = slot;
    std::erase_if(lines, [&](const FitInfoLine& line) {
        const int slot = SlotOf(line.y);
        return abLiveLine[slot] || slot >= firstParameterSlot;
    });
    for (int slot = 0; slot < kFitInfoMaxSlots; ++slot)
        if (abLiveLine[slot] && !aszLiveLine[slot].empty())
            lines.push_back({10 + kFitInfoPitch * slot, aszLiveLine[slot]});
    // The live lines were appended at the end, so the order by y has to be restored; lines of
    // equal y keep their relative order.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const FitInfoLine& a, const FitInfoLine& b) { return a.y < b.y; });
    return lines;
}

std::vector<TPlacedFitInfoLine> PlacedFitInfoLines() {
    return PlaceFitInfoLines(ShownFitInfoLines(), FitInfoFrame());
}

namespace {
struct FitProgressClock {
    bool bStarted = false; // drawn since RestartFitProgress
    std::int64_t nLastTick = 0;
};
FitProgressClock FitProgressClocks[2]; // by FitProgress
} // namespace

void RestartFitProgress() {
    // Cleared clocks make the next FitProgressDue of either kind answer true at once, without
    // waiting out an interval from the previous run.
    for (FitProgressClock& clock : FitProgressClocks)
        clock = FitProgressClock{};
    ForgetFitInfoLiveLines();
}

bool FitProgressDue(FitProgress kind) {
    // The two kinds are timed separately, so frequent progress of one does not hold back the
    // other.
    FitProgressClock& clock = FitProgressClocks[kind == FitProgress::kEvaluation ? 0 : 1];
    const std::int64_t now = MonotonicMilliseconds();
    // The preference is in seconds, with 1 s standing in for zero or less. At 0.5, a call 400 ms
    // after the last accepted one is refused and one at 500 ms accepted.
    const double interval = fPreference15 > 0 ? double(fPreference15) : 1.0;
    if (clock.bStarted && double(now - clock.nLastTick) < interval * 1000.0) return false;
    // Answering true also restarts the interval, so ask only when ready to draw; a refused call
    // leaves the clock untouched.
    clock.bStarted = true;
    clock.nLastTick = now;
    return true;
}

void WriteFitInfoInto(TDC& dc) {
    if (nScans == 0) return;
    const TRect frame = FitInfoFrame();
    // The text is drawn with a transparent background, so the earlier text must be wiped first or
    // it would show through. Without a frame nothing is wiped.
    if (!frame.IsEmpty()) dc.FillRect(frame, TBrush::White());
    const TBkMode oldMode = dc.SetBkMode(TBkMode::Transparent);
    for (const TPlacedFitInfoLine& line : PlaceFitInfoLines(ShownFitInfoLines(), frame)) {
        if (line.bClip)
            dc.TextOutClipped(line.x, line.y, line.clip, line.text);
        else
            dc.TextOut(line.x, line.y, line.text);
    }
    // Restores the caller's background mode, as the device context is not ours.
    dc.SetBkMode(oldMode);
}

void DrawFitInfo(TXLAWindow* window) {
    // The painting is left to the hook; without one the call has no effect.
    if (nScans == 0 || !window || !fitInfoServices.pfnDrawFitInfo) return;
    fitInfoServices.pfnDrawFitInfo(window);
}

void WriteFitInfo(TXLAWindow* window) {
    if (nScans == 0 || !window) return;
    // The costlier redraw is asked for only when the rmsd beats both the starting value and the
    // best one shown so far. With a start of 0.020 and a best of 0.015, a current 0.016 refreshes
    // just the text.
    if (fCurrentRmsd < fStartRmsd && fCurrentRmsd < fShownBestRmsd) {
        // Recorded before the redraw, so that a nested call with the same rmsd does not ask for
        // another one.
        fShownBestRmsd = fCurrentRmsd;
        if (fitInfoServices.pfnRedrawDuringFit) fitInfoServices.pfnRedrawDuringFit(window);
    }
    DrawFitInfo(window);
}
