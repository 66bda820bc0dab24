#include "distributions/discrete_evaluation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "data/cell_limits.h"
#include "data/radial_grid.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/discrete_solution.h"
#include "distributions/distribution_kernels.h"
#include "distributions/distribution_state.h"
#include "distributions/lamm_template.h"
#include "distributions/linear_amplitudes.h"
#include "distributions/simulation_arrays.h"
#include "distributions/variant_evaluation.h"
#include "fitting/discrete_geometry.h"
#include "fitting/fit_state.h"
#include "fitting/fluorescence_corrections.h"
#include "fitting/lamm_error_report.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "fitting/time_dependent_fit.h"
#include "lamm/lamm_ideal.h"
#include "lamm/lamm_settings.h"
#include "lamm/lamm_threads.h"
#include "numerics/hydro/solvent.h"
#include "numerics/polling.h"
#include "platform/window.h"

float fLoadingFraction = 1.0f;
DiscreteEvaluationHooks DiscreteEvaluationServices;
uint8_t bKeepSpeciesSolvers = 1;

namespace {

bool abShown[int(OncePerRun::kCount)] = {};
bool bFitWasRunning = false;

TWindow* MainWindow() {
    TApplication* app = GetApplication();
    return app ? app->GetMainWindow() : nullptr;
}

void ApplyDetectionTransform(int bShow) {
    const TFluorescenceCorrections& fc = FluorescenceCorrections;
    if (DiscreteEvaluationServices.pfnApplyNonlinearDetectionForFit)
        DiscreteEvaluationServices.pfnApplyNonlinearDetectionForFit(fc.fDetectionPower, fc.fDetectionBaseline, bShow);
}

void RestoreDetectionTransform() {
    if (DiscreteEvaluationServices.pfnUpdateNonlinearDetectionFit)
        DiscreteEvaluationServices.pfnUpdateNonlinearDetectionFit();
    ApplyDetectionTransform(FluorescenceCorrections.bShowTransformedData);
}

void Repaint(TXLAWindow* window) {
    if (DiscreteEvaluationServices.pfnRepaint) DiscreteEvaluationServices.pfnRepaint(window);
}

// A new Run, or the first evaluation of a fit: the once-per-run messages may appear again.
void StartEvaluation() {
    if (!bFitRunning || !bFitWasRunning) ResetOncePerRunMessages();
    bFitWasRunning = bFitRunning != 0;
}

// Species signals for the included species when a linear solve follows and they are missing.
void EnsureSpeciesSignals() {
    if (!SolutionIntoSpeciesSignal() || bModelContinuous) return;
    for (int k = 1; k <= nSpecies; ++k)
        if (pnSpeciesIncluded[k] && !pppfSpeciesSignal[k]) {
            AllocSpeciesSignals();
            return;
        }
}

void ZeroModelWork() {
    for (int s = 1; s <= nScans; ++s)
        for (int p = 1; p <= pnScanPoints[s]; ++p)
            ppfModelWork[s][p] = 0;
}

// One species' CLammIdeal solution: species k with its s (S) and D (cm^2/s), the configured solver, and for a
// solution straight into the fit the rows it writes (ppfModelWork, or rows of its own while several species
// are solved at once).
struct SpeciesSolution {
    int k = 0;
    double s = 0, D = 0;
    std::unique_ptr<CLammIdeal> lamm;
    float** rows = nullptr; // [1..nScans], the scans' lengths; null: into the species signal
    int code = 0;
    double cpuSeconds = 0; // the solve's processor time
};

// What a species keeps between the evaluations of a fit: the last solver (for its work arrays and output
// table) and the rows of its own solution straight into the fit.
struct KeptSpecies {
    std::unique_ptr<CLammIdeal> solver;
    std::vector<std::vector<float>> rows; // [1..nScans][0..points]
    std::vector<float*> rowPointers;      // [0..nScans]
    double cpuSeconds = 0;                // processor time of the last solve, 0 when none
};
std::vector<KeptSpecies> gKept; // [k]
TSolveWayChooser gSolveWay;      // the species' solves of the fit under way: beside the workers, or alone

KeptSpecies& Kept(int k) {
    if (gKept.size() <= std::size_t(k)) gKept.resize(std::size_t(k) + 1);
    pfnReleaseSpeciesSolvers = &ReleaseSpeciesSolvers;
    return gKept[std::size_t(k)];
}

// Zero-filled rows of the scans' lengths for species k, kept with the species.
float** ZeroedFitRows(int k) {
    KeptSpecies& kept = Kept(k);
    kept.rows.resize(std::size_t(nScans) + 1);
    kept.rowPointers.assign(std::size_t(nScans) + 1, nullptr);
    for (int sc = 1; sc <= nScans; ++sc) {
        std::vector<float>& row = kept.rows[std::size_t(sc)];
        row.assign(std::size_t(pnScanPoints[sc]) + 1, 0.0f);
        kept.rowPointers[std::size_t(sc)] = row.data();
    }
    return kept.rowPointers.data();
}

// The solver of species k configured; false when its species signal is missing (nothing to solve).
bool PrepareSpecies(SpeciesSolution& sol, TXLAWindow* window, int k, double s, double D, double amplitude,
                    bool bNonideal, bool bOwnRows) {
    sol.k = k;
    sol.s = s;
    sol.D = D;
    const bool bIntoFit = !SolutionIntoSpeciesSignal();
    if (!bIntoFit && !pppfSpeciesSignal[k]) return false;
    if (bIntoFit && bOwnRows) {
        sol.rows = ZeroedFitRows(k);
    } else if (bIntoFit) {
        ZeroModelWork();
        sol.rows = ppfModelWork;
    }
    sol.lamm = std::make_unique<CLammIdeal>();
    ConfigureDiscreteSolution<CLammIdeal>(*sol.lamm, window, k, s, D, amplitude, bNonideal,
                                          pfnConfigureInhomogeneousSolvent, sol.rows);
    if (bKeepSpeciesSolvers && std::size_t(k) < gKept.size()) {
        if (std::unique_ptr<CLammIdeal>& last = gKept[std::size_t(k)].solver) {
            sol.lamm->CLTakeWorkArrays(last.get());
            sol.lamm->CLTakeOutputTable(last.get());
            last.reset();
        }
    }
    return true;
}

// The solver of a species done with: kept for the next evaluation of the fit, else deleted.
void KeepOrDelete(SpeciesSolution& sol) {
    if (bKeepSpeciesSolvers && bFitRunning) {
        KeptSpecies& kept = Kept(sol.k);
        kept.solver = std::move(sol.lamm);
        kept.cpuSeconds = sol.cpuSeconds;
    } else {
        sol.lamm.reset();
    }
}

// The processor time of species k's last solve in this fit, 0 when unknown.
double LastSolveSeconds(int k) {
    return bKeepSpeciesSolvers && std::size_t(k) < gKept.size() ? gKept[std::size_t(k)].cpuSeconds : 0.0;
}

// After the solve: the solver state of the species, its result code reported, a solution straight into the
// fit added to it (so that the species sum up there in species order).
void FinishSpecies(SpeciesSolution& sol, TXLAWindow* window) {
    LammSolverState.pSolverWindow = window;
    LammSolverState.bTridagFailed = 0;
    LammSolverState.bDiscretizationFailed = 0;
    LammSolverState.dSolverS = sol.s;
    LammSolverState.dSolverD = sol.D;
    ReportLammSolverError(window, sol.code);
    KeepOrDelete(sol);
    if (sol.rows)
        for (int sc = 1; sc <= nScans; ++sc)
            for (int p = 1; p <= pnScanPoints[sc]; ++p)
                ppfFit[sc][p] += sol.rows[sc][p];
    sol.rows = nullptr;
}

// One species solved on this thread.
void SolveOneSpecies(TXLAWindow* window, int k, double s, double D, double amplitude, bool bNonideal) {
    LammSolverState.pSolverWindow = window;
    LammSolverState.bTridagFailed = 0;
    LammSolverState.bDiscretizationFailed = 0;
    LammSolverState.dSolverS = s;
    LammSolverState.dSolverD = D;
    SpeciesSolution sol;
    if (!PrepareSpecies(sol, window, k, s, D, amplitude, bNonideal, false)) return;
    sol.code = sol.lamm->CLSolve();
    FinishSpecies(sol, window);
}

// The species prepared in species order, solved by this thread beside the solver workers (the costliest
// first, which this thread takes), then reported and added in species order: the same fit as one after the
// other, whoever solved which. The cost is the processor time of each species' last solve in the fit, or
// before there is one for every species, s/D (which need not rank species of similar cost right: in
// BM_DiscreteFit 10 S with 4.4 F takes less than 4 S with 5.5 F). When this thread alone has lately been the
// faster (gSolveWay: a loaded machine), it solves them one after the other. A species that a key press or a
// stopping solver left unsolved ends the evaluation there, as it would have one after the other.
void SolveSpeciesTogether(TXLAWindow* window, std::vector<SpeciesSolution>& species) {
    std::vector<SpeciesSolution*> order;
    bool measured = true;
    for (SpeciesSolution& sol : species)
        if (sol.lamm) {
            order.push_back(&sol);
            measured = measured && LastSolveSeconds(sol.k) > 0;
        }
    auto cost = [&](const SpeciesSolution* a) {
        if (measured) return LastSolveSeconds(a->k);
        return a->D > 0 ? std::fabs(a->s) / a->D : 0.0;
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](const SpeciesSolution* a, const SpeciesSolution* b) { return cost(a) > cost(b); });
    std::vector<CLammIdeal*> solvers(order.size() + 1, nullptr);
    std::vector<int> codes(order.size() + 1, 0);
    std::vector<double> seconds(order.size() + 1, 0.0);
    for (std::size_t i = 0; i < order.size(); ++i)
        solvers[i + 1] = order[i]->lamm.get();
    const int count = int(order.size());
    const bool bTogether = gSolveWay.Together();
    const auto t0 = std::chrono::steady_clock::now();
    if (bTogether) {
        CLSolveEach(solvers.data(), count, codes.data(), true, seconds.data());
    } else { // one at a time on this thread, as CLSolveEach would with one worker
        for (int i = 1; i <= count; ++i)
            codes[std::size_t(i)] = -1;
        for (int i = 1; i <= count && !bAbort; ++i)
            CLSolveEach(solvers.data() + i - 1, 1, codes.data() + i - 1, true, seconds.data() + i - 1);
    }
    gSolveWay.Took(bTogether, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i]->code = codes[i + 1];
        order[i]->cpuSeconds = seconds[i + 1];
    }
    bool stopped = false;
    for (SpeciesSolution& sol : species) {
        if (!sol.lamm) continue;
        if (stopped || sol.code < 0) { // not solved, or after a solution that stopped the evaluation
            stopped = true;
            sol.rows = nullptr;
            KeepOrDelete(sol);
            continue;
        }
        iCurrentSpecies = sol.k;
        stopped = sol.lamm->bInterrupted || sol.code == kLammSlowAcceleration;
        FinishSpecies(sol, window);
    }
}

} // namespace

void ResetOncePerRunMessages() {
    for (bool& b : abShown)
        b = false;
}

bool ShowOncePerRun(OncePerRun key, const char* text, const char* caption, TBoxIcon icon) {
    bool& shown = abShown[int(key)];
    if (shown) return false;
    shown = true;
    MessageBox(MainWindow(), text, caption, TBoxButtons::Ok, icon);
    return true;
}

void LogOncePerRun(TXLAWindow* window, OncePerRun key, const char* text) {
    bool& shown = abShown[int(key)];
    if (shown) return;
    shown = true;
    if (DiscreteEvaluationServices.pfnDiagnostics) DiscreteEvaluationServices.pfnDiagnostics(window, text);
}

int FirstIncludedSpecies() {
    for (int k = 1; k <= nSpecies; ++k)
        if (pnSpeciesIncluded[k]) return k;
    return 0;
}

void SetUpBufferMismatchSpecies(int k) {
    pnSpeciesIncluded[k] = 1;
    if (bSolveAmplitudes) {
        if (pfnStoreBufferAmplitude) pfnStoreBufferAmplitude(1.0);
        afSpeciesAmplitude[k] = 1.0f;
    } else {
        afSpeciesAmplitude[k] = DiscreteEvaluationServices.pfnBufferAmplitude
                                    ? float(DiscreteEvaluationServices.pfnBufferAmplitude())
                                    : 0.0f;
    }
    if (pfnSetupBufferSedimentation) pfnSetupBufferSedimentation();
}

float SpeciesLoadingAmplitude(int k, float* pFraction) {
    if (pFraction) *pFraction = 0;
    if (k < 1 || k > nSpecies || !pnSpeciesIncluded[k]) return 0;
    const int first = FirstIncludedSpecies();
    double fraction;
    if (k == first) {
        const int last = bBufferMismatch ? nSpecies - 1 : nSpecies;
        double others = 0;
        for (int j = first + 1; j <= last; ++j)
            if (pnSpeciesIncluded[j]) others += pfConcentration[j];
        fraction = 1 - others;
    } else {
        fraction = pfConcentration[k];
    }
    if (fraction < 0) fraction = 0;
    if (pFraction) *pFraction = float(fraction);
    float amplitude = float(fraction * pfConcentration[first]);
    if (bSolveAmplitudes && amplitude == 0) amplitude = 1.0f;
    return amplitude;
}

double SpeciesDiffusion(int k) {
    double D;
    // A slot that holds no species' molar mass (a light-scattering radius or cumulant) is never converted.
    if (!bSpeciesByMolarMass || !HoldsSpeciesMorD(k)) {
        D = pfMorD[k] * 1e-7;
    } else {
        double M = pfMorD[k];
        if (M <= 0) M = 1e-10;
        D = pfS[k] * 1e-13 * double(fRT) / ((1 - double(fVbarRho)) * M);
    }
    return std::fabs(D);
}

bool DiscreteEvaluationHasModel() {
    if (bModelContinuous || bVanHoldeWeischet || bEqExponentialModel || bEqModel523) return false;
    return bModelDiscreteSpecies || bModelNonidealMultiple || bModelMonomerDimer || bModelMonomerTetramerOctamer ||
           bModelMonomerDimerTetramer || bModelMonomerTrimer || bModelNonidealSingle || bModel267;
}

void EvaluateDiscreteModel(TXLAWindow* window) {
    if (nScans == 0) return;
    if (!ppfFit || !ppfModelWork || !ppfRadius || !ppfSignal || !pnScanOrder || !pnScanPoints || !pScanHeaders)
        return; // not a loaded scan set
    ClearRunFailure();
    StartEvaluation();
    ApplyDetectionTransform(1);
    // The Faxen approximation is an analytical boundary of the variant path, which the plain species would
    // otherwise never reach.
    const bool bPlainSpecies = bModelDiscreteSpecies && !bBufferMismatch && !bDlsData && !bEquilibriumData &&
                               !bExperimentalInitialDistribution && !bModelFlag172 && !bFaxenApproximation;
    if (bPlainSpecies || bModelNonidealMultiple) {
        EvaluateModelWithCLammIdeal(window);
        RestoreDetectionTransform();
        return;
    }
    EvaluateWithVariantSolvers(window);
}

void EvaluateModelWithCLammIdeal(TXLAWindow* window) {
    if (nScans == 0) return;
    if (fMeniscus == 0 || fBottom == 0) {
        MessageBox(MainWindow(), "set Meniscus and Bottom first", "");
        FailRun("meniscus and bottom are not set");
        return;
    }
    ApplyDetectionTransform(1);
    UnpackParameterVector();
    PlaceFitLimitsInTheCell(); // inside the meniscus and bottom just unpacked
    iFirstSimulatedScan = 1;
    for (int s = 1; s <= nScans; ++s)
        for (int p = 1; p <= pnScanPoints[s]; ++p)
            ppfFit[s][p] = 0;
    if (bShowSimulationProgress) Repaint(window);
    EnsureSpeciesSignals();
    fLoadingFraction = 1;
    bAbort = false;
    // Several species are solved at once by the solver workers when nothing is drawn while they are solved.
    int solved = 0;
    for (int k = 1; k <= nSpecies; ++k)
        solved += (bModelNonidealMultiple && k == 1) || (pnSpeciesIncluded[k] && !(bBufferMismatch && k == nSpecies));
    const bool bTogether = nLammThreads > 1 && solved > 1 && (bFitRunning || !bShowSimulationProgress);
    std::vector<SpeciesSolution> together;
    for (int k = 1; k <= nSpecies && !bAbort; ++k) {
        iCurrentSpecies = k;
        if (bBufferMismatch && k == nSpecies) {
            SetUpBufferMismatchSpecies(k);
            continue;
        }
        if (bModelNonidealMultiple && k == 1) {
            // its M or D (slots 1 and 5 hold the model's D or M and s) as the species are given
            afSpeciesAmplitude[1] = 1.0f;
            if (!bTogether) {
                SolveOneSpecies(window, 1, fMonomerS, SpeciesDiffusion(1), 1.0, true);
                continue;
            }
            together.emplace_back();
            PrepareSpecies(together.back(), window, 1, fMonomerS, SpeciesDiffusion(1), 1.0, true, true);
            continue;
        }
        if (!pnSpeciesIncluded[k]) {
            afSpeciesAmplitude[k] = 0;
            continue;
        }
        afSpeciesAmplitude[k] = SpeciesLoadingAmplitude(k, &fLoadingFraction);
        if (!bTogether) {
            SolveOneSpecies(window, k, pfS[k], SpeciesDiffusion(k), afSpeciesAmplitude[k], false);
            continue;
        }
        together.emplace_back();
        PrepareSpecies(together.back(), window, k, pfS[k], SpeciesDiffusion(k), afSpeciesAmplitude[k], false,
                       true);
    }
    if (bTogether) SolveSpeciesTogether(window, together);
    LammSolverState.pSolverWindow = nullptr;
    if (!bFitRunning) ReleaseSpeciesSolvers();
    FinishDiscreteEvaluation(window);
}

void ReleaseSpeciesSolvers() {
    gSolveWay.Reset();
    gKept.clear();
    gKept.shrink_to_fit();
}

int KeptSpeciesSolvers() {
    int n = 0;
    for (const KeptSpecies& kept : gKept)
        n += kept.solver != nullptr;
    return n;
}

LinearSolveVariant ChooseLinearSolve() {
    if (bFitTINoise) {
        if (bSolveAmplitudes) return bFitRINoise ? SolveAmplitudesTIRI : SolveAmplitudesTI;
        return bFitRINoise ? SolveTIRI : SolveTI;
    }
    if (bFitBaseline) {
        if (bSolveAmplitudes) return bFitRINoise ? SolveAmplitudesRIBaseline : SolveAmplitudesBaseline;
        return bFitRINoise ? SolveRIBaseline : SolveBaseline;
    }
    return bSolveAmplitudes ? SolveAmplitudes : AddBaselineToFit;
}

void FinishDiscreteEvaluation(TXLAWindow* window) {
    if (bRunFailed) { // a species the solver refused: no model, and no amplitudes or noise solved from it
        RestoreDetectionTransform();
        return;
    }
    const LinearSolveVariant solve = ChooseLinearSolve();
    // RI noise alone is not fitted; the simulation went into the species signals all the same (the
    // light-scattering model writes those only for solved amplitudes or TI noise)
    if (solve == AddBaselineToFit && bFitRINoise && !bDlsData) ComposeFitFromSpecies(false);
    solve();
    RestoreDetectionTransform();
    if (bIntensityData)
        for (int n = iFirstSimulatedScan < 1 ? 1 : iFirstSimulatedScan; n <= nScans; ++n) {
            const int s = pnScanOrder[n];
            if (!ppfThirdColumn || !ppfThirdColumn[s]) continue;
            for (int p = 1; p <= pnScanPoints[s]; ++p)
                ppfFit[s][p] = float(std::exp(-2.30258509 * ppfFit[s][p]) * ppfThirdColumn[s][p]);
        }
    bFitAvailable = 1;
    if (bShowSimulationProgress) Repaint(window);
}

void ResultScanPositions(int& first, int& last) {
    first = 1;
    last = nScans;
    if (bTimeDependentFit) {
        first = nTimeFitFirstScan;
        last = nTimeFitLastScan;
    } else if (bExperimentalInitialDistribution && bSkipFirstScan) {
        first = 2;
    } else if (bDlsData && bModelDlsIRhTime && iTimeWindowFirst >= 1 && iTimeWindowFirst <= iTimeWindowLast &&
               iTimeWindowLast <= nScans) {
        first = iTimeWindowFirst; // the time course's result fits its last window only
        last = iTimeWindowLast;
    }
    if (first < 1) first = 1;
    if (last > nScans) last = nScans;
}

double ScanSetRmsd() {
    if (!pnScanPoints || !pnScanOrder || nScans < 1) return 0;
    int first = 1, last = nScans;
    ResultScanPositions(first, last);
    long double sum = 0;
    long count = 0;
    for (int n = first; n <= last; ++n) {
        const int s = pnScanOrder[n];
        int pFirst = 0, pLast = 0;
        ScanFitRange(s, pFirst, pLast);
        for (int p = pFirst; p <= pLast; ++p) {
            const long double d = (long double)ppfSignal[s][p] - ppfFit[s][p];
            sum += d * d;
            ++count;
        }
    }
    const double rmsd = count > 0 ? double(std::sqrt(sum / count)) : 0.0;
    fCurrentRmsd = float(rmsd);
    fRmsdPoints = float(count);
    return rmsd;
}
