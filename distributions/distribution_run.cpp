/*
 * Computes a size distribution from the loaded scans. RunContiSed checks the model and data,
 * builds the grid, derives s, D and M for each grid point through PrepareGridPoint, and gets one
 * kernel per point. Light scattering and equilibrium kernels are built inside the loop, while Lamm
 * kernels are solved after it from the three shared lists. The kernels feed the normal equations,
 * Regularize solves them, and the result is stored. RunContiSedQuiet runs the same path for one
 * evaluation of a fit, with bQuietContiRun deciding who sets up the grid and who frees the
 * kernels. State passes mostly through globals, so the order of steps matters.
 */
#include "distributions/distribution_run.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>

#include "data/dls_file.h"
#include "data/radial_grid.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/conti_nonid.h"
#include "data/synthetic_scan_state.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_kernels.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_results.h"
#include "distributions/distribution_state.h"
#include "distributions/max_entropy.h"
#include "distributions/nonlinear_detection.h"
#include "distributions/normal_equation_threads.h"
#include "distributions/normal_equations.h"
#include "distributions/regularization.h"
#include "distributions/simulation_arrays.h"
#include "fitting/dls_model.h"
#include "fitting/buffer_mismatch_model.h"
#include "fitting/equilibrium_kernel.h"
#include "fitting/fit_state.h"
#include "fitting/fluorescence_corrections.h"
#include "fitting/lamm_error_report.h"
#include "fitting/model_flags.h"
#include "fitting/model_options.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "numerics/error_box.h"
#include "lamm/lamm_settings.h"
#include "lamm/solver_state.h"
#include "numerics/hydro/hydro.h"
#include "numerics/hydro/solvent.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"
#include "numerics/progress_clock.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/sounds.h"
#include "platform/dc.h"
#include "platform/dialogs.h"
#include "platform/window.h"
#include "plot/progress_line.h"
#include "plot/winplot.h"

// In Svedberg units; stays at its former value whenever ComputeMaxObservableS lacks the input it
// needs.
float fMaxObservableS = 0;
float fOmegaSquared = 0;
char bRealtimeStopRequest = 0;
char bRepaintAfterContiRun = 0;
// One-based lists that exist only while a KernelLists object holds them; null at other times.
double* pdKernelListS = nullptr;
double* pdKernelListD = nullptr;
double* pdKernelListVbar = nullptr;
// When set, RunContiSed passes a confidence level of 0 in place of fRegularizationLevel.
uint8_t bRunWithoutRegularization = 0;

namespace {

TWindow* MainWindow() {
    TApplication* app = GetApplication();
    return app ? app->GetMainWindow() : nullptr;
}

void Log(TXLAWindow* window, const char* text) {
    if (DistributionDisplay.pfnWriteDebugInfo) DistributionDisplay.pfnWriteDebugInfo(window, text);
}

// Formats in two passes: the first only measures the length, the second writes. A va_list cannot
// be walked twice, hence the copy. A formatting error gives a negative length and so an empty
// string.
std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(std::size_t(length > 0 ? length : 0), '\0');
    // The size includes the terminator, which lands on the string's own closing null, so nothing
    // is written past the buffer.
    if (length > 0) std::vsnprintf(text.data(), std::size_t(length) + 1, format, args);
    va_end(args);
    return text;
}

void Status(TXLAWindow* window, int y, const std::string& text) {
    if (DistributionDisplay.pfnDrawStatusText) DistributionDisplay.pfnDrawStatusText(window, 10, y, text.c_str());
}

// Tells which arrays describe the grid: the pfSizeShape arrays with nSizeShapePoints when true,
// pDistribution[0] and pfMolarMassGrid with nDistributionPoints when false.
bool TwoDimensional() {
    return bModelCofSff0 || bModelCofSff0Discrete;
}

// Models whose point 1 and other points follow rows 22 to 26 of the model table.
bool PointOneFamily() {
    return bModelCofSDiscrete || bBufferMismatch || bModelNonidealCofS || bModelCofSDiscrete2 ||
           bModelCofSWithMsTable;
}

// The three Lamm lists of the run, released on every way out.
struct KernelLists {
    // Kept because free_dvector needs the same bounds, 1 to n, that the allocation used.
    int n;
    explicit KernelLists(int count) : n(count) {
        pdKernelListS = dvector(1, n);
        pdKernelListD = dvector(1, n);
        pdKernelListVbar = dvector(1, n);
        for (int i = 1; i <= n; ++i)
            pdKernelListS[i] = pdKernelListD[i] = pdKernelListVbar[i] = 0;
    }
    ~KernelLists() { Release(); }
    void Release() {
        // Makes a second call harmless: RunContiSed releases the lists early, and the destructor
        // then finds null.
        if (!pdKernelListS) return;
        free_dvector(pdKernelListS, 1, n);
        free_dvector(pdKernelListD, 1, n);
        free_dvector(pdKernelListVbar, 1, n);
        pdKernelListS = pdKernelListD = pdKernelListVbar = nullptr;
    }
};

// The run's device context and progress bar for the normal equations and the regularization.
struct ProgressDisplay {
    TXLAWindow* window;
    TDC* dc = nullptr;
    std::unique_ptr<CProgressLine> line;
    explicit ProgressDisplay(TXLAWindow* w) : window(w) {}
    ~ProgressDisplay() { Close(); }
    void Open() {
        // Open is called once for the normal equations and again for the regularization, so a
        // context still held is given back first.
        Close();
        if (DistributionDisplay.pfnGetWindowDC) dc = DistributionDisplay.pfnGetWindowDC(window);
        hProgressDC = dc;
        if (bShowProgressArc && dc) {
            line = std::make_unique<CProgressLine>();
            line->SetBlue();
            pProgressLine = line.get();
            if (!bFitRunning) Status(window, 50, "calculating normal equations");
            line->Start(*dc, 10, 65);
        }
    }
    void Close() {
        // The bar draws its end on the context, so this must come before the context is released.
        if (line && dc) line->Finish(*dc);
        line.reset();
        // The global points into the object just destroyed; clearing it keeps later code from
        // drawing through a dangling pointer.
        pProgressLine = nullptr;
        if (dc && DistributionDisplay.pfnReleaseWindowDC) DistributionDisplay.pfnReleaseWindowDC(window, dc);
        dc = nullptr;
        hProgressDC = nullptr;
    }
};

// A key stopped the run: the user is told so in one box, whichever step the key stopped.
void TellUserInterrupt() {
    bRealtimeStopRequest = 1;
    PlayOkSound();
    // a stop asked for, no error: a note
    MessageBox(nullptr, "user interrupt", "", TBoxButtons::Ok, TBoxIcon::Information);
}

// The interrupted kernel list: the flags, and in run mode the box and the kernels go (in a fit's evaluation
// the key ends the fit instead).
void KernelsInterrupted(TXLAWindow* window, int n) {
    // Set here as well, because a quiet evaluation skips TellUserInterrupt and would otherwise
    // leave no trace of the stop.
    bRealtimeStopRequest = 1;
    if (!bQuietContiRun) {
        TellUserInterrupt();
        bFitAvailable = 1;
        if (bShowSimulationProgress && DistributionDisplay.pfnRepaint) DistributionDisplay.pfnRepaint(window);
        FreeKernelMatrix(n);
    }
}

// Status text of grid point i of 1..n before its kernel: the first and the last point's, and at most one per
// progress interval between them.
void GridPointStatus(TXLAWindow* window, int i, int n, double s, double D, float M) {
    // Only these models show text from inside the loop; for the others the loop merely fills the
    // lists and solves nothing yet. During a fit no text is shown.
    const bool bSolve = bDlsData || bEquilibriumData || bModelElectrophoresisCofV || bModelNonidealCofS;
    if (bFitRunning || !bSolve) return;
    // Static, so the interval is measured across calls; a clock created per call would have no
    // memory of the last text.
    static TProgressLineClock progress;
    if (!progress.Due(i, n)) return;
    const std::string withN = Format("solving Lamm equation for s = %.3f S (D=%1.3e cm^2/sec, M=%.0f), n=%d    ", s,
                                     D, double(M), LammSolverState.nGridSizeInUse);
    const std::string withoutN =
        Format("solving Lamm equation for s = %.3f S (D=%1.3e cm^2/sec, M=%.0f)    ", s, D, double(M));
    const std::string steps = Format("stepfunctions for s = %.3fS ", s);
    std::string text;
    // The tests run in order and the first set flag decides, so the more specific models must stay
    // ahead of the general ones.
    if (bModelLsgStar) text = steps;
    else if (bModelHybridCsLsg)
        text = i == 1 && bContinuousModelOption ? withoutN : s >= fHybridLsgThreshold ? steps : withN;
    else if (bModelLsgStarDiscrete) text = i == 1 ? withoutN : steps;
    else if (bModelElectrophoresisCofV)
        text = Format("simulating for v = %.3f (D=%1.3e cm^2/sec)    ", s, D);
    else if (bModelCofS || bModelConformationalChange || bModelFixedFf0FloatVbar || bModelScalingLaw ||
             bModelWormlikeChain || bModelBimodalFf0Discrete || bModelBimodalFf0 || bModelInvariantD || bModel521)
        text = withN;
    else if (bDlsData)
        text = Format("simulating for D = %.3e cm^2/sec (log10(rh/cm) = %1.3e)    ", D,
                      double(pDistribution[0][i]));
    else
        text = Format("solving Lamm equation for M = %.0f Da (D=%1.3e cm^2/sec, s=%.3fS), n=%d    ", double(M), D,
                      s, LammSolverState.nGridSizeInUse);
    Status(window, 30, text);
}

// The kernel of grid point i inside the loop (light scattering and equilibrium; Lamm kernels come after it).
void GridPointKernel(double D, float M, float vbar) {
    if (bDlsData) {
        dDlsAmplitude = 1.0;
        dCurrentD = D;
        if (bModelDlsIRhTime) BuildDlsDistributionKernel();
        else ComputeDlsModel();
    } else if (bEquilibriumData) {
        // The kernel takes the buoyant mass: with density 1.0, vbar 0.73 and M = 100000 it gets
        // 0.27 * 100000 = 27000.
        BuildEquilibriumKernel((1 - fBufferDensity * vbar) * M, 1.0);
    } else {
        // No kernel is built here for Lamm models; clearing the flag keeps a leftover abort from
        // ending the loop in the check that follows this call.
        bAbort = false;
    }
}

// The fixed distribution: fits from the loaded c values and the kernels, nothing solved.
void FixedDistributionFits(int n) {
    // The loaded c values take the place of a solution, so the code that reads pdSolution works
    // unchanged; the second curve is zeroed because nothing computes it.
    for (int j = 1; j <= n; ++j) {
        pdSolution[j] = pDistribution[1][j];
        pDistribution[2][j] = 0;
        if (pdSolution2) pdSolution2[j] = 0;
    }
    // The kernels lie on the radii of the first loaded scan: no scan reads beyond their length.
    const int kernelPoints = std::min(int(pScanHeaders[1].nPoints), int(pScanHeaders[pnScanOrder[1]].nPoints));
    for (int s = 1; s <= nScans; ++s) {
        float* fit = ppfFit[s];
        // A scan longer than the kernel is filled only up to the kernel's length: with 500 scan
        // points and 480 kernel points, fit values 481 to 500 are not touched.
        const int points = std::min(pnScanPoints[s], kernelPoints);
        for (int k = 1; k <= points; ++k) {
            // Each fit value is the sum of c times kernel over the grid, gathered in double before
            // narrowing. With c = 0.5 and 0.2 and kernel values 1.0 and 0.5 the result is 0.6.
            double v = 0;
            for (int j = 1; j <= n; ++j)
                v += pdSolution[j] * pppfKernel[j][s][k];
            fit[k] = float(v);
        }
    }
    ComputeDistributionTotals();
    FreeKernelMatrix(n);
    FreeNormalEquations(n);
    if (pDistributionPlot) {
        pDistributionPlot->Autoscale();
        pDistributionPlot->Render();
    }
}

// The normal equations of the noise model; false when the model cannot be solved (after its message).
bool BuildNormalEquations(TXLAWindow* window) {
    if (bModelDlsIRhTime) {
        NormalEquationsTimeCourse();
        return true;
    }
    // True unless there is a buffer mismatch whose signal is held fixed. A fitted buffer signal is
    // an ordinary unknown and takes this general path.
    if (!(bBufferMismatch && !bFitBufferSignal)) {
        // Clears what an earlier run with a fixed buffer may have left; otherwise Regularize would
        // shift the unknowns of a model that has no fixed column.
        bFixedBufferColumn = 0;
        dFixedBufferConc = 0;
        // Threads take precedence over the choice by noise model below, which tests the combined
        // TI and RI case first because either flag alone would also match it.
        if (bMultiThreading) RunNormalEquationsThreads(window);
        else if (bFitTINoise && bFitRINoise) NormalEquationsTIRI();
        else if (bFitTINoise) NormalEquationsTI();
        else if (bFitRINoise) NormalEquationsRI();
        else if (bFitBaseline) NormalEquationsBaseline();
        else NormalEquationsPlain();
        return true;
    }
    if (bFitTINoise && bFitRINoise) {
        // kernel 1 was simulated with the fixed buffer signal as its loading
        NormalEquationsFixedBuffer(BufferMismatchModel.dBufferSignal);
        return true;
    }
    // Reached only for a fixed buffer signal without both noise terms. The false result makes
    // RunContiSed record the failure and leave before anything is solved.
    MessageBox(MainWindow(),
               "buffer mismatch with fixed concentration not implemented in c(s) for this noise model\n(need "
               "RI+TI noise)",
               "ERROR");
    return false;
}

// Solves the normal equations into pdSolution by the chosen method. With a fixed buffer column,
// point 1 is no unknown: the priors move down one place for the solve, then solution and priors
// move back up so that the indices match the grid again.
void Regularize(TXLAWindow* window, int N) {
    nRegularizedUnknowns = nDistributionPoints;
    double prior1 = 0;
    // Example with N = 4: priors a, b, c, d become b, c, d, d and three unknowns are solved. The
    // solutions x, y, z then become buffer, x, y, z, and the priors return to a, b, c, d.
    const bool bShift = !TwoDimensional() && bFixedBufferColumn && pdPriorProbability;
    if (bShift) {
        prior1 = pdPriorProbability[1];
        for (int j = 1; j < N; ++j)
            pdPriorProbability[j] = pdPriorProbability[j + 1];
        nRegularizedUnknowns = N - 1;
    }
    const bool bLog = !bQuietContiRun || bFinalContiEvaluation || bMonteCarloRunning;
    if (bLog) Log(window, "\nStarting Regularization");
    if (bShowBothRegularizations) {
        Regularization();
        // The first result has to be saved before the second method runs, since both curves are
        // wanted and pdSolution is the working array.
        for (int j = 1; j <= N; ++j)
            pdSolution2[j] = pdSolution[j];
        MaxEntRegularization();
    } else if (bMaxEntRegularization) {
        MaxEntRegularization();
    } else {
        Regularization();
    }
    if (bLog) Log(window, " --> DONE");
    if (bShift) {
        // The second curve is shifted only when both methods ran; in other cases it holds nothing
        // from this solve.
        for (double* x : {pdSolution, bShowBothRegularizations ? pdSolution2 : nullptr}) {
            if (!x) continue;
            // Runs from the top down because the shift is in place; going upward would copy x[1]
            // into every later element.
            for (int j = N; j >= 2; --j)
                x[j] = x[j - 1];
            x[1] = dFixedBufferConc;
        }
        for (int j = N; j >= 2; --j)
            pdPriorProbability[j] = pdPriorProbability[j - 1];
        pdPriorProbability[1] = prior1;
    }
}

} // namespace

// Finds the largest s whose boundary is still inside the outer fit limit at the first scan. It
// needs the current meniscus and fit limits, so RunContiSed calls it after both are set. With
// input missing, the previous values stay.
void ComputeMaxObservableS() {
    if (nScans < 1 || !pScanHeaders || !pnScanOrder || !pfGridRadius || iGridFitLast < 1 || fMeniscus <= 0)
        return;
    const int first = pnScanOrder[1];
    // Rotor speed is in revolutions per minute; 50000 gives omega of about 5236 rad/s and a square
    // of about 2.74e7.
    const float rpmFirst = pScanHeaders[first].fRotorSpeed;
    const double omega = double(rpmFirst) * 2 * M_PI / 60;
    fOmegaSquared = float(omega * omega);
    const double w2t = pScanHeaders[first].dOmega2t;
    const double r = pfGridRadius[iGridFitLast];
    // From r = meniscus * exp(s * w2t), solved for s and scaled to Svedberg units. With a limit at
    // 7.0, a meniscus at 6.0 and w2t = 1e10, ln(7/6) = 0.154 gives about 154 S.
    if (w2t > 0) fMaxObservableS = float(std::log(r / fMeniscus) * 1e13 / w2t);
}

// Derives s, D and M of grid point i from whatever the model takes as its axis, and leaves s and D
// in LammSolverState too. The branches form a priority list in which the first matching flag wins,
// so their order is part of the logic. Returns false only when a two-dimensional species ends up
// with D = 0.
bool PrepareGridPoint(int i, float T, double& s, double& D, float& M, double* pVbar) {
    float* x = pDistribution[0];
    float* Mi = pfMolarMassGrid;
    // Keeps the three copies of a derived mass equal: the caller's M, the grid entry and
    // fCurrentM. Setting only one would let later readers see the old mass.
    auto storeM = [&](float m) {
        M = m;
        Mi[i] = m;
        fCurrentM = m;
    };
    // One-dimensional models start from the mass in the grid. Those with an s axis overwrite it
    // below, those with a mass axis keep it.
    if (!TwoDimensional()) {
        M = Mi[i];
        fCurrentM = M;
    }
    if (pVbar) *pVbar = fVbar;
    if (bModelCofMVbarOfM) {
        // the point's own vbar; the model's vbar stays the user's
        const double vbar = VbarFromMass(M);
        if (pVbar) *pVbar = vbar;
        const float fPointVbar = float(vbar);
        D = DFromMff0Vbar(M, T, fFrictionalRatio, fPointVbar);
        s = SFromMDVbarRho(M, float(D), T, fBufferDensity * fPointVbar);
    } else if (bModelCofMPriorKnowledge) {
        s = SFromM(M);
        D = DFromMS(M, float(s), T);
    } else if (bModelCofMInvariantD && !bModelElectrophoresisCofV) {
        // In this model fFrictionalRatio carries the diffusion coefficient in units of 1e-7
        // cm^2/sec: a value of 6.0 means D = 6e-7.
        D = fFrictionalRatio * 1e-7;
        // Svedberg relation s = M * D / (R * T) with R in erg units and no buoyancy factor. M =
        // 27000, D = 6e-7 and 20 degrees give about 6.65 S.
        s = 1e13 * M * D / ((T + 273.15) * 8.31451 * 1e7);
    } else if (bModelElectrophoresisCofV) {
        s = x[i];
        D = fElectrophoresisD * 1e-7;
    } else if (bModelLsgStar) {
        s = x[i];
        D = 0;
    } else if (bModelHybridCsLsg && i == 1 && bContinuousModelOption) {
        // Point 1 is a separate species with its own s and M, so its axis entry is overwritten by
        // the species' s and need not follow the spacing of the other points.
        s = fDiscreteComponentS;
        x[1] = float(s);
        storeM(fDiscreteComponentM);
        D = DFromMS(M, float(s), T);
    } else if (bModelHybridCsLsg) {
        s = x[i];
        // The threshold itself belongs to the diffusing side. With a threshold of 10, s = 10 gets
        // a mass and a D, while s = 10.5 gets D = 0 and keeps the grid's mass.
        if (s <= fHybridLsgThreshold) {
            storeM(float(CalculateM(float(s))));
            D = DFromM(M, T);
        } else {
            D = 0;
        }
    } else if (bModelLsgStarDiscrete) {
        if (i == 1) {
            s = fDiscreteComponentS;
            x[1] = float(s);
            storeM(fDiscreteComponentM);
            D = DFromMS(M, float(s), T);
        } else {
            s = x[i];
            D = 0;
        }
    } else if (TwoDimensional()) {
        if (bModelCofSff0Discrete && i == 1) {
            s = fDiscreteComponentS;
            pfSizeShapeS[1] = float(s);
            M = fDiscreteComponentM;
            pfSizeShapeM[1] = M;
            // A zero mass skips the conversion and yields D = 0, which the check below then
            // reports.
            D = M == 0 ? 0.0 : DFromMS(M, float(s), T);
            pfSizeShapeFf0[1] = CalculateFf0(M, float(s), fVbar, fBufferDensity, fBufferViscosity);
        } else {
            s = pfSizeShapeS[i];
            M = pfSizeShapeM[i];
            D = DFromMS(M, float(s), T);
        }
        fCurrentM = M;
        pfSizeShapeD[i] = float(D);
        // Stokes-Einstein fixes the product of D and radius, so the function that turns a radius
        // into D also turns D into the radius.
        pfSizeShapeRh[i] = float(DFromStokesRadius(float(D), T) * 1e9);
        if (D == 0) {
            MessageBox(nullptr, Format("error: D = 0 encountered species #%d", i), "");
            return false;
        }
    } else if (bModelCofS) {
        s = x[i];
        storeM(float(CalculateM(float(s))));
        D = DFromM(M, T);
    } else if (bModelBimodalFf0Discrete && i == 1) {
        s = fDiscreteComponentS;
        x[1] = float(s);
        storeM(fDiscreteComponentM);
        D = DFromMS(M, float(s), T);
    } else if (bModelBimodalFf0 || bModelBimodalFf0Discrete) {
        s = x[i];
        // Both bounds are inclusive. Inside them mass and D use the second frictional ratio, and
        // outside the general one; the mass and D of a point must come from the same ratio.
        if (s >= fBimodalSMin && s <= fBimodalSMax) {
            storeM(float(CalculateMff02(float(s), fBimodalFf0)));
            D = DFromMff0(M, T, fBimodalFf0);
        } else {
            storeM(float(CalculateM(float(s))));
            D = DFromM(M, T);
        }
    } else if (bModelFixedFf0FloatVbar) {
        s = x[i];
        storeM(float(CalculateM(float(s))));
        D = DFromMS(M, float(s), T);
    } else if (bModelScalingLaw) {
        s = x[i];
        storeM(MFromSPowerLaw(float(s)));
        D = DFromMS(M, float(s), T);
    } else if (bModelFofM) {
        // Here the grid is a mass axis, so s is the derived value and is written back to the s
        // axis.
        s = SFromMPowerLaw(M);
        x[i] = float(s);
        D = bNoDiffusionalDeconvolution ? 0.0 : double(DFromMS(M, float(s), T));
    } else if (bModelWormlikeChain) {
        s = x[i];
        storeM(CalculateMofSforWormLikeChain(float(s)));
        D = DFromMS(M, float(s), T);
    } else if (bModelConformationalChange) {
        s = x[i];
        // Within the range, bounds included, every s shares one mass and only D varies; outside it
        // the mass is calculated from s.
        const bool bInside = s >= fConformationalSMin && s <= fConformationalSMax;
        storeM(bInside ? fConformationalMw : float(CalculateM(float(s))));
        D = DFromMS(M, float(s), T);
    } else if (!PointOneFamily() && bModelInvariantD) {
        // The PointOneFamily test lets those models pass on to their own branches further down,
        // even if one of the flags tested here is also set.
        s = x[i];
        D = fInvariantD * 1e-7;
        storeM(MFromSD(float(s), float(D), T));
    } else if (!PointOneFamily() && bModel521) {
        s = x[i];
        storeM(float(CalculateMofSforLinearRod(float(s), fMassPerLength)));
        D = DFromMS(M, float(s), T);
    } else if (!PointOneFamily()) {
        // The general case with a mass axis: D comes from M first, because s is then computed from
        // both.
        D = DFromM(M, T);
        s = SFromMD(M, float(D), T);
    } else if (i == 1 && bBufferMismatch) {
        double bs = 0, bd = 0;
        // Without the callback, s and D of the buffer species both stay 0.
        if (DistributionDisplay.pfnBufferSpecies) DistributionDisplay.pfnBufferSpecies(bs, bd);
        s = bs;
        x[1] = float(s);
        D = bd;
        Mi[1] = MFromSD(float(s), float(D), T);
    } else if (i == 1 && (bModelCofSDiscrete2 || bModelNonidealCofS)) {
        s = fDiscreteComponentS;
        x[1] = float(s);
        storeM(fDiscreteComponentM);
        D = DFromMS(M, float(s), T);
    } else if (i == 1 && bModelCofSDiscrete) {
        s = fDiscreteComponentS;
        x[1] = float(s);
        // This discrete species is given by s and D, so its mass is the derived value, unlike the
        // other discrete species, which are given by s and M.
        D = fDiscreteComponentD * 1e-7;
        storeM(MFromSD(float(s), float(D), T));
    } else if (bModelCofSWithMsTable) {
        // Point 1 is the discrete species at its s; every point takes M from the table.
        s = i == 1 ? double(fDiscreteComponentS) : double(x[i]);
        if (i == 1) x[1] = float(s);
        // When no table callback is installed, each point gets a mass of 1.0.
        storeM(float(DistributionDisplay.pfnMofSFromTable ? DistributionDisplay.pfnMofSFromTable(s, T) : 1.0));
        D = DFromMS(M, float(s), T);
    } else {
        s = x[i];
        storeM(float(CalculateM(float(s))));
        D = DFromM(M, T); // nonideal c(s): the list hands s and D to the solver
    }
    LammSolverState.dSolverS = s;
    LammSolverState.dSolverD = D;
    return true;
}

// In run mode this function unpacks the parameters, builds the grid, shows messages, and frees or
// stores the kernels. With bQuietContiRun set, the caller must have parameters and grid in place,
// and the kernels are left allocated on the failure and interrupt exits so that the next
// evaluation can use them.
void RunContiSed(TXLAWindow* window) {
    Log(window, "\nEntering RunContiSed");
    bDistributionTransformed = 0; // a new distribution is computed
    ClearRunFailure();
    // A synthetic set is simulated from the distribution read from its file: the fits are the kernel
    // combination of those c values, nothing is solved.
    struct FixedForSimulation {
        // The member initializer saves the flag before the constructor body changes it, and the
        // destructor restores it on each return. Being the first local object with a destructor,
        // it is restored last, after the progress bar, the detection bracket and the lists are
        // gone.
        char bBefore = bFixedDistribution;
        FixedForSimulation() {
            if (bSimulateFromDistribution) bFixedDistribution = 1;
        }
        ~FixedForSimulation() { bFixedDistribution = bBefore; }
    } fixedForSimulation;
    bMsTableAxis = bModelCofSWithMsTable;
    // The axis follows the table, so the plot must be rebuilt before the grid is used; the request
    // flag is cleared so that this happens once.
    if (bModelCofSWithMsTable && bRebuildDistributionPlot) {
        SetupDistributionPlot();
        bRebuildDistributionPlot = 0;
    }
    if (bDlsData) bAbort = false;
    // Only the first header is tested, and the answer then applies to all scans. Declining ends
    // the run without recording a failure.
    if (bDlsData && nScans > 0 && pDlsHeaders && !pDlsHeaders[1].bFieldAcf) {
        if (MessageBox(MainWindow(), "DLS data for this model must be field autocorrelation g(1) - transform?",
                       "ERROR", TBoxButtons::YesNo) != kIdYes)
            return;
        for (int j = 1; j <= nScans; ++j) {
            // A copy, so that nothing the first conversion does to the header can affect the
            // second conversion, which uses the real one.
            DlsHeader header = pDlsHeaders[j];
            // When both names point to the same array, converting here as well would transform the
            // data twice.
            if (ppfGridSignal && ppfGridSignal[j] && ppfGridSignal[j] != ppfSignal[j])
                ConvertIntensityToFieldAcf(nGridPoints, ppfGridSignal[j], header);
            ConvertIntensityToFieldAcf(pnScanPoints[j], ppfSignal[j], pDlsHeaders[j]);
        }
        if (DistributionDisplay.pfnBuildDataAndResidualPlots) DistributionDisplay.pfnBuildDataAndResidualPlots();
        if (DistributionDisplay.pfnInvalidate) DistributionDisplay.pfnInvalidate(window);
    }
    // The two algorithm flags are switched as a pair; the end of a completed run sets them the
    // other way round.
    if (!bMovingHatAlgorithm) {
        bMovingHatAlgorithm = 1;
        bClaverieAlgorithm = 0;
    }
    if (nScans < 1) return;
    const bool bElectrophoresisData = DistributionDisplay.pbTwoNumberHeader && *DistributionDisplay.pbTwoNumberHeader;
    if (bElectrophoresisData && !bModelElectrophoresisCofV && !bModelElectrophoresisLsg) {
        MessageBox(MainWindow(), "not implemented for electrophoresis data", "");
        FailRun("the model is not implemented for electrophoresis data");
        return;
    }
    if (bModelElectrophoresisCofV) {
        // No kernel of a boundary moving with v and D exists on this road: refuse instead of solving zeros.
        MessageBox(MainWindow(), "c(v) model not implemented yet", "");
        FailRun("the c(v) model is not implemented");
        return;
    }
    // Unlike the refusals around it, this box does not end the run.
    if (bEquilibriumData && (bModelLsgStar || bModelHybridCsLsg || bModelLsgStarDiscrete))
        MessageBox(MainWindow(), "not implemented for sed eq data", "", TBoxButtons::Ok, TBoxIcon::Warning);
    if (fMeniscus == 0 || fBottom == 0) {
        MessageBox(MainWindow(), "set Meniscus and Bottom first", "");
        FailRun("meniscus and bottom are not set");
        return;
    }
    if (!bQuietContiRun) UnpackParameterVector();
    PlaceFitLimitsInTheCell(); // inside the meniscus and bottom just unpacked
    if (!bFitRunning) Status(window, 30, "allocating memory space...    ");
    // Has to follow the unpacking and the placing of the limits, because it reads the meniscus and
    // the last fitted grid radius.
    if (!bDlsData && !bFixedDistribution) ComputeMaxObservableS();

    // A fixed distribution keeps its loaded grid, and a quiet evaluation uses the one already set
    // up. An unchanged two-dimensional grid only needs its priors renewed.
    if (!bQuietContiRun && !bFixedDistribution) {
        if (TwoDimensional()) {
            if (SizeShapeGridChanged()) {
                if (!SetupDistributionGrid()) return FailRun("the distribution grid could not be set up");
            } else {
                SetupPriorProbability();
            }
        } else if (!SetupDistributionGrid()) {
            return FailRun("the distribution grid could not be set up"); // after the grid's own reason
        }
    }
    // Changed fit parameters alter the kernels even when the grid is the same, so a quiet
    // evaluation must not reuse the old ones.
    if (bQuietContiRun) bSizeShapeGridChanged = 1;
    if (!bDlsData) {
        if (!SimulationArraysExist()) AllocSimulationArrays();
        ResizeSimulationArrays(LammSolverState.nGridSizeInUse);
        if (!SimulationArraysExist()) return FailRun("the simulation arrays could not be allocated");
    }
    const bool b2D = TwoDimensional();
    const int N = b2D ? nSizeShapePoints : nDistributionPoints;
    if (N < 1 || !pDistribution[0] || !pfMolarMassGrid) return FailRun("the distribution has no grid");
    bSizeShapeGrid = b2D ? 1 : 0;
    bSizeShapeDiscrete = bModelCofSff0Discrete ? 1 : 0;
    bFirstGridPointDiscrete = DistributionPointOneDiscrete() ? 1 : 0;
    bTimeCourseModel = bModelDlsIRhTime ? 1 : 0;
    fDistributionBaseline = fBaseline;
    fConfidenceLevel = bRunWithoutRegularization ? 0.f : fRegularizationLevel;
    KernelLists lists(N);
    bDistributionIsRh = 0;
    bDistributionIsS20w = 0;
    // When a two-dimensional grid is unchanged, its kernels and normal equations are still valid,
    // and the run goes straight to the regularization.
    const bool bNewKernels = !b2D || bSizeShapeGridChanged;
    // In degrees Celsius, which the conversions below expect: a light scattering temperature of
    // 293.15 K becomes 20. Other data use the temperature of the last scan.
    const float T = bDlsData ? fTemperatureK - 273.15f : pScanHeaders[nScans].fTemperature;
    if (bNewKernels) {
        for (int i = 1; i <= N; ++i) {
            iCurrentGridPoint = i;
            if (!b2D) fCurrentM = pfMolarMassGrid[i];
            bBackDiffusionShutOff = 0;
            double s = 0, D = 0, vbar = fVbar;
            float M = fCurrentM;
            if (!bDlsData) {
                if (!PrepareGridPoint(i, T, s, D, M, &vbar))
                    return FailRun(Format("D = 0 at grid point %d", i));
                // PrepareGridPoint may have replaced the axis value, for example by a discrete
                // species' s, so the final one is written back.
                if (!b2D) pDistribution[0][i] = float(s);
            } else if (bModelDlsIRh || bModelDlsIRhTime || bModelDlsID) {
                // For these models the grid holds the decimal logarithm of D: an entry of -7 gives
                // D = 1e-7 cm^2/sec.
                D = std::pow(10.0, double(pfMolarMassGrid[i]));
                LammSolverState.dSolverD = D;
            }
            // The limit applies to models whose moving boundary must still be visible in the first
            // scan. It is not tested in quiet evaluations or for a fixed distribution.
            const bool bCheckS = !(bModelLsgStar || bModelLsgStarDiscrete || bModelHybridCsLsg || bDlsData ||
                                   bEquilibriumData || bQuietContiRun || bFixedDistribution);
            if (bCheckS && s > fMaxObservableS) {
                MessageBox(MainWindow(),
                           Format("sedimentation coefficient #%d (%.3fS) is exceeding maximum observable s-values "
                                  "(%.3fS)\nfor given rotor speed, time of first scan, and outer data limit\nload "
                                  "earlier scans or reduce maximal size of species",
                                  i, s, double(fMaxObservableS)),
                           "");
                return FailRun(Format("grid point %d: s = %.1f S > observable %.1f S", i, s,
                                      double(fMaxObservableS)));
            }
            pdKernelListS[i] = s;
            pdKernelListD[i] = D;
            pdKernelListVbar[i] = vbar;
            GridPointStatus(window, i, N, s, D, M);
            // The error flags of this point's kernel (a run before, or the kernel list, leave them set).
            LammSolverState.bDiscretizationFailed = LammSolverState.bTridagFailed = 0;
            GridPointKernel(D, M, float(vbar));
            // An abort that comes with a recorded failure is no key press; it is left to the
            // failure exit below, which shows no interrupt box.
            if (bAbort && !bRunFailed) {
                KernelsInterrupted(window, N);
                bAbort = false;
                return;
            }
            const char* failure = LammSolverState.bDiscretizationFailed ? "discretization error"
                                  : LammSolverState.bTridagFailed      ? "singular tridiagonal matrix!"
                                                                       : nullptr;
            // AdmitErrorBox only decides whether the box appears; the failure is recorded below in
            // either case.
            if (failure && AdmitErrorBox()) {
                PlayErrorSound();
                MessageBox(MainWindow(), failure, "ERROR in simulation");
            }
            if (failure) FailRun(Format("%s in the kernel of grid point %d", failure, i));
            LammSolverState.pSolverWindow = nullptr;
            if (bRunFailed) { // the kernel failed or was refused: the others would meet the same
                bAbort = false;
                if (!bQuietContiRun) FreeKernelMatrix(N);
                return;
            }
        }
        // The loop only filled the lists for these data; all Lamm kernels are now solved in one
        // call. The flag is cleared first so that an abort seen afterwards comes from the solver.
        if (!bDlsData && !bEquilibriumData) {
            bAbort = false;
            if (bModelNonidealCofS)
                RunNonidcofsSedList(window, N, pdKernelListS, pdKernelListD, pdKernelListVbar);
            else
                RunSVContiSedList(window, N, pdKernelListS, pdKernelListD, pdKernelListVbar);
            if (bRunFailed) { // the solver refused the kernels: nothing to solve, no distribution
                bAbort = false;
                if (!bQuietContiRun) FreeKernelMatrix(N);
                return;
            }
            // Tested after the failure, so that a refusal which also set bAbort is not reported as
            // a user interrupt.
            if (bAbort) {
                KernelsInterrupted(window, N);
                return;
            }
        }
    }
    Log(window, "\n RunContiSed loop and sims done");
    // The lists are no longer needed once the kernels exist, so their memory is returned before
    // the normal equations are built.
    lists.Release();
    Log(window, "\n RunContiSed loop and sims done");

    if (!pppfKernel || !pdSolution) return FailRun("the kernels or the normal equations could not be allocated");
    // With the nonlinear detection the distribution is solved for the transformed data; the scan set gets
    // the pair the user chose back on every way out.
    struct DetectionBracket {
        // Read once when the bracket opens, so that constructor and destructor agree even if the
        // setting changes in between.
        const bool bOn = FluorescenceCorrections.bNonlinearDetection && nScans > 0;
        DetectionBracket() {
            if (bOn)
                ApplyNonlinearDetectionForFit(FluorescenceCorrections.fDetectionPower,
                                              FluorescenceCorrections.fDetectionBaseline, 1);
        }
        ~DetectionBracket() {
            if (!bOn) return;
            // The fit is updated while the transformed data are still in place; the next call then
            // puts back the view the user chose.
            UpdateNonlinearDetectionFit();
            ApplyNonlinearDetectionForFit(FluorescenceCorrections.fDetectionPower,
                                          FluorescenceCorrections.fDetectionBaseline,
                                          FluorescenceCorrections.bShowTransformedData);
        }
    } detection;
    // Declared after the detection bracket and therefore closed before the scan set is switched
    // back.
    ProgressDisplay progress(window);
    if (bNewKernels) {
        if (!bFitRunning) {
            Log(window, "\n RunContiSed normal equations output start");
            Status(window, 50, "calculating normal equations (hit any key to interrupt)...");
            Log(window, "-end.");
        }
        // A fixed one-dimensional distribution ends here with its fits. Its kernels were still
        // needed, but no normal equations are built.
        if (bFixedDistribution && !b2D) {
            FixedDistributionFits(N);
            return;
        }
        Log(window, "\n RunContiSed starting normal equations");
        // From here on the flag reports a key pressed during the normal equations; it is tested
        // before the regularization.
        bAbort = false;
        progress.Open();
        const bool bBuilt = BuildNormalEquations(window);
        if (bBuilt && bExportMatrices) DumpNormalEquations();
        progress.Close();
        Log(window, "\n normal equations done");
        if (!bBuilt) // the fixed buffer concentration needs TI and RI noise
            return FailRun("buffer mismatch with fixed concentration needs RI and TI noise");
    }
    if (!bFitRunning) Status(window, 70, "calculating distribution, adjusting variance ratio  ");
    progress.Open();
    if (bAbort) {
        // The partial equations are discarded: nothing is solved or stored.
        TellUserInterrupt();
        progress.Close();
        if (!bQuietContiRun) {
            FreeKernelMatrix(N);
            FreeNormalEquations(N);
        }
        return;
    }
    Regularize(window, N);
    // With a fitted buffer signal, grid point 1 is the buffer species, so its solved value is the
    // new signal.
    if (bBufferMismatch && bFitBufferSignal) BufferMismatchModel.dBufferSignal = pdSolution[1];
    Log(window, "\n RunContiSed cleanup start");
    progress.Close();
    // Only run mode stores a result here; for a quiet evaluation RunContiSedQuiet copies the
    // solution into the distribution.
    if (!bQuietContiRun) StoreDistributionResult(window);
    else if (detection.bOn) CalculateppAFit(); // the fit in the transformed scale, inside the bracket
    bClaverieAlgorithm = 1;
    bFixedTimeStep = 0;
    bMovingHatAlgorithm = 0;
    bAutoFEAlgorithm = 1;
    // a synthetic set made from the distribution is shown at once
    if (bRepaintAfterContiRun && DistributionDisplay.pfnRepaint) DistributionDisplay.pfnRepaint(window);
    Log(window, " --> cleanup done.");
}

// One evaluation for a fit: solves without boxes for interrupts or stored results, then computes
// the fits and copies the solution to the distribution. A false result means that there is nothing
// to use or that the fit was aborted, before or during the run.
bool RunContiSedQuiet(TXLAWindow* window) {
    if (bFitAbort) return false;
    bQuietContiRun = 1;
    RunContiSed(window);
    // Must be cleared right after the call, because a later interactive run would otherwise skip
    // its grid setup and its result.
    bQuietContiRun = 0;
    // An early exit of the run can leave these arrays unallocated, and the steps below read both.
    if (!pdSolution || !pDistribution[1]) return false;
    if (bModelDlsIRhTime) CalculateTimeWindowFit();
    else CalculateppAFit(); // every scan of the evaluation, with its noise terms

    // Converts the double solution to the float curve; the totals are computed from it afterwards,
    // so the copy comes first.
    for (int j = 1; j <= nDistributionPoints; ++j)
        pDistribution[1][j] = float(pdSolution[j]);
    ComputeDistributionTotals();
    bFitAvailable = 1;
    return !bFitAbort;
}
