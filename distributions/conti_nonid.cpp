/*
 * Turns the loaded scans, or the curves of an earlier fit, into a table of the radius at which
 * each concentration level stands at evenly spaced times, then solves the sedimentation kernels in
 * that field. CreateContiNonidSim replaces the global work object and has it allocate one block
 * and fill the table. RunNonidcofsSedList checks the model settings and hands that object to the
 * threaded solver list, which fills pppfKernel. The object has to exist before the kernels are
 * run, and its block fits only the number of scans it was allocated for.
 */
#include "distributions/conti_nonid.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "data/cell_limits.h"
#include "data/scan_set.h"
#include "distributions/distribution_state.h"
#include "distributions/lamm_template.h"
#include "distributions/normal_equations.h"
#include "distributions/simulation_arrays.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/lamm_error_report.h"
#include "fitting/model_flags.h"
#include "fitting/model_options.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "fitting/systematic_noise.h"
#include "lamm/lamm_nonideal.h"
#include "lamm/lamm_threads.h"
#include "lamm/solver_state.h"
#include "numerics/matrix_files.h"
#include "numerics/services/paths.h"
#include "platform/dialogs.h"
#include "platform/window.h"

CContiNonid* pCContiNonidSim = nullptr;

namespace {

TWindow* MainWindow() {
    TApplication* app = GetApplication();
    return app ? app->GetMainWindow() : nullptr;
}

} // namespace

// Exactly one of the two flags is set. The setting is read here once, so a later change takes
// effect only with the next object.
CContiNonid::CContiNonid() {
    bFromData = bNonidealEstimateFromData ? 1 : 0;
    bFromFit = bNonidealEstimateFromData ? 0 : 1;
}

CContiNonid::~CContiNonid() {
    Free();
}

bool CContiNonid::Allocate() {
    Free();
    if (nScans < 1) return false;
    // At least one level is kept, so the division by nLevels when the table is filled is defined.
    nLevels = std::min(nMaxLevels, std::max(1, LammSolverState.nGridSizeInUse));
    // One row length serves both the level rows and the time vector, plus the unused element 0 of
    // 1-based indexing. With 50 levels and 100 times a row has 101 doubles, and 10 scans need 10 +
    // 100 + 4 = 114 rows.
    const std::size_t row = std::size_t(std::max(nLevels, nTimes)) + 1;
    // R rows, Q rows, then T, L and two scratch vectors.
    const std::size_t rows = std::size_t(nScans) + std::size_t(nTimes) + 4;
    pdBlock = static_cast<double*>(std::calloc(rows * row, sizeof(double)));
    ppdLevelRadius = new (std::nothrow) double*[std::size_t(nScans) + 1];
    ppdTable = new (std::nothrow) double*[std::size_t(nTimes) + 1];
    if (!pdBlock || !ppdLevelRadius || !ppdTable) {
        Free();
        return false;
    }
    double* p = pdBlock;
    ppdLevelRadius[0] = ppdTable[0] = nullptr;
    for (int i = 1; i <= nScans; ++i, p += row)
        ppdLevelRadius[i] = p;
    for (int j = 1; j <= nTimes; ++j, p += row)
        ppdTable[j] = p;
    pdTimes = p;
    pdLevels = p + row;
    pdScratch1 = p + 2 * row;
    pdScratch2 = p + 3 * row;
    nBlockScans = nScans;
    nBlockRows = int(rows);
    bAllocated = 1;
    return true;
}

// Also cleans up a half-finished Allocate and may be called repeatedly, since freeing null
// pointers does nothing and all pointers are nulled afterwards.
void CContiNonid::Free() {
    std::free(pdBlock);
    delete[] ppdLevelRadius;
    delete[] ppdTable;
    pdBlock = nullptr;
    ppdLevelRadius = ppdTable = nullptr;
    pdTimes = pdLevels = pdScratch1 = pdScratch2 = nullptr;
    nBlockScans = nBlockRows = 0;
    bAllocated = 0;
}

void CContiNonid::FillContiNonidTable() {
    if (!bAllocated && !Allocate()) return;
    // The row pointers cover only the scan count of the allocation; with another count the loops
    // below would run past them.
    if (nBlockScans != nScans || nScans < 1 || !pnScanOrder) return;
    // Comes before the signals are read for the levels. The branches exclude each other: the
    // baseline is subtracted by itself only when neither TI nor RI noise is fitted.
    if (bFitTINoise && bFitRINoise)
        SubtractAllNoiseFromRawData();
    else if (bFitTINoise)
        SubtractTINoiseFromRawData();
    else if (bFitRINoise)
        SubtractRINoiseFromRawData();
    else if (bFitBaseline)
        SubtractFittedBaseline();

    const double m = fMeniscus, b = fBottom;
    // Starting the maximum at the baseline keeps the level step from going negative when all
    // signals lie below it.
    dLowest = dHighest = fBaseline;
    for (int i = 1; i <= nScans; ++i) {
        if (bFromData) {
            for (int p = iGridFitFirst; p <= iGridFitLast; ++p)
                dHighest = std::max(dHighest, double(ppfGridSignal[i][p]));
        } else if (ppfFit && ppfFit[i]) {
            for (int p = pnFitLeftIndex[i]; p <= pnFitRightIndex[i]; ++p)
                dHighest = std::max(dHighest, double(ppfFit[i][p]));
        }
    }
    // Level 1 is the baseline and the top level stays one step below the maximum: from 0 to 1 with
    // 50 levels the step is 0.02 and level 50 is 0.98.
    dLevelStep = (dHighest - dLowest) / nLevels;
    for (int k = 1; k <= nLevels; ++k)
        pdLevels[k] = (k - 1) * dLevelStep + dLowest;

    // Level radii: the first radius at which each level is reached, per scan in time order.
    for (int i = 1; i <= nScans; ++i) {
        // From here on i is the position in time order and scan the index in the loaded set; the
        // maximum above did not depend on the order.
        const int scan = pnScanOrder[i];
        const float* y;
        const float* r;
        int first, last;
        if (bFromData) {
            y = ppfGridSignal[scan];
            r = pfGridRadius;
            first = iGridFitFirst;
            last = iGridFitLast;
        } else {
            y = ppfFit[scan];
            r = ppfRadius[scan];
            first = pnFitLeftIndex[scan];
            last = pnFitRightIndex[scan];
        }
        int k = 1;
        auto level = [&](int kk) { return (kk - 1) * dLevelStep + dLowest; };
        // Levels already exceeded at the first fitted point are placed at the meniscus.
        while (k <= nLevels && level(k) < y[first]) {
            ppdLevelRadius[i][k] = m;
            ++k;
        }
        // k only moves up, so the radii never decrease with the level and a later dip in a noisy
        // signal is ignored. One point can settle several levels at a steep rise.
        for (int p = first; p <= last && k <= nLevels; ++p)
            while (k <= nLevels && y[p] >= level(k)) {
                ppdLevelRadius[i][k] = r[p];
                ++k;
            }
        // Levels the scan never reaches are placed at the bottom.
        for (; k <= nLevels; ++k)
            ppdLevelRadius[i][k] = b;
    }
    const std::string fracts = szTempFolder + "ppBoundaryFracts.dat";
    WriteDMatrixFileRows(ppdLevelRadius, 1, nScans, 1, nLevels, fracts.c_str());

    auto timeAt = [](int i) { return pScanHeaders[pnScanOrder[i]].dTime; };
    dLastTime = timeAt(nScans);
    dFirstTime = timeAt(1);
    // The table times start one step after zero and end at the last scan: a last time of 5000 with
    // 100 rows gives 50, 100, ... 5000.
    dTableStep = dLastTime / nTimes;
    for (int j = 1; j <= nTimes; ++j)
        pdTimes[j] = j * dTableStep;

    // With the factor 2, scans up to three times the first scan time count as early. They serve to
    // extrapolate back to times before the first scan.
    const float early = float((dEarlyTimeFactor + 1) * dFirstTime);
    for (int k = 1; k <= nLevels; ++k) {
        dSumTD = dSumT2 = dSumT2D = dSumT3 = dSumT4 = 0;
        nAccepted = 0;
        dPrevD = dPrevPrevD = 0;
        double sumD = 0;
        int entered = 0;
        for (int i = 1; i <= nScans; ++i) {
            const double t = timeAt(i);
            if (!(float(t) <= early)) continue;
            const double d = ppdLevelRadius[i][k] - m;
            sumD += d;
            ++entered;
            // A displacement is used only if it lies off both cell ends, exceeds the last accepted
            // one and, from the third on, advances by less than twice the previous advance. After
            // 0.01 and 0.02, 0.035 is accepted but 0.05 is not.
            const bool accept = d > 1e-10 && m + d < b - 1e-10 && d > dPrevD &&
                                (nAccepted < 2 || d - dPrevD < 2 * (dPrevD - dPrevPrevD));
            if (!accept) continue;
            ++nAccepted;
            dSumTD += t * d;
            dSumT2 += t * t;
            dSumT2D += t * t * d;
            dSumT3 += t * t * t;
            dSumT4 += t * t * t * t;
            dPrevPrevD = dPrevD;
            dPrevD = d;
        }
        // Averages over all early scans, including those whose displacement was rejected.
        const double meanD = entered > 0 ? sumD / entered : 0;
        dA = dB = 0;
        bool quadratic = false;
        if (nAccepted >= 6) {
            // Least squares of d = A t + B t^2, which has no constant term because the boundary
            // starts at the meniscus at time zero; den is the determinant of the two normal
            // equations.
            const double den = dSumT2 * dSumT4 - dSumT3 * dSumT3;
            if (den != 0) {
                dA = (dSumTD * dSumT4 - dSumT2D * dSumT3) / den;
                dB = (dSumT2D * dSumT2 - dSumTD * dSumT3) / den;
                // The parabola is kept only if its turning point lies at negative time, so that
                // the displacement does not reverse within the table.
                quadratic = dB != 0 && -dA / (2 * dB) < 0;
            }
        }
        // Too few points or a rejected parabola leave a straight line through the origin, which
        // also overwrites the A found above.
        if (!quadratic && nAccepted >= 2) {
            dA = dSumTD / dSumT2;
            dB = 0;
        }
        for (int j = 1; j <= nTimes; ++j) {
            const double T = pdTimes[j];
            double q;
            if (T <= dFirstTime) {
                if (nAccepted >= 2)
                    q = m + dA * T + dB * T * T;
                else
                    q = meanD >= (b - m) / 2 ? b : m;
            } else if (nScans < 2) {
                q = ppdLevelRadius[1][k];
            } else {
                // Finds the first scan later than T, or the last scan if there is none, and
                // interpolates linearly from the scan before it. Between radii 6.2 at time 1000
                // and 6.4 at 2000, T = 1500 gives 6.3. Scans with equal times would divide by
                // zero, so the later radius is taken.
                int idx = 1;
                while (idx < nScans && !(timeAt(idx) > T))
                    ++idx;
                idx = std::max(idx, 2);
                const int lo = idx - 1;
                const double tLo = timeAt(lo), tHi = timeAt(idx);
                const double rLo = ppdLevelRadius[lo][k], rHi = ppdLevelRadius[idx][k];
                q = tHi == tLo ? rHi : rLo + (rHi - rLo) * (T - tLo) / (tHi - tLo);
            }
            ppdTable[j][k] = q;
        }
    }
    const std::string table = szTempFolder + "ppNonIdCtotTable.dat";
    WriteDMatrixFileRows(ppdTable, 1, nTimes, 1, nLevels, table.c_str());
}

void DeleteContiNonidSim() {
    delete pCContiNonidSim;
    pCContiNonidSim = nullptr;
}

bool CreateContiNonidSim() {
    DeleteContiNonidSim();
    pCContiNonidSim = new CContiNonid;
    CContiNonid& work = *pCContiNonidSim;
    const char* refusal = nullptr;
    // Checked before anything is allocated or filled, because the fill would otherwise take its
    // levels from curves that do not exist.
    if (work.bFromFit && !bFitAvailable)
        refusal = "nonideal estimate based on fit needs a fit - run the model first";
    else if (!work.Allocate())
        refusal = "could not allocate nonideal c(s) table";
    if (refusal) {
        DeleteContiNonidSim(); // the solver is never handed an unbuilt table
        MessageBox(nullptr, refusal, "ERROR");
        return false;
    }
    work.FillContiNonidTable();
    return true;
}

// Configures one nonideal solver as the template for the whole list, gives it the table and
// returns the code of the list run.
int RunMTListFromDataTable(CContiNonid& work, TXLAWindow* window, int n, const double* s, const double* D,
                           const double* vbar) {
    LammSolverState.bDiscretizationFailed = 0;
    LammSolverState.bTridagFailed = 0;
    auto lamm = std::make_unique<CLammNonIdeal>();
    ConfigureKernelTemplate(*lamm, window, 1.0, 10.0, [](CLammIdeal& l) {
        // The cast holds because the solver passed to the configuration is the CLammNonIdeal
        // created above.
        static_cast<CLammNonIdeal&>(l).CLSetNonidealDefaults(fLog10Ks, fLog10Kd);
    });
    if (!work.bFromData && !work.bFromFit) {
        MessageBox(MainWindow(), "need to implement coupled nonideal LammEq for cofs ", "", TBoxButtons::Ok,
                   TBoxIcon::Warning);
    } else if (work.bAllocated) {
        const std::string name = szTempFolder;
        lamm->SetNonidealityTables(work.nTimes, work.nLevels, work.ppdTable, work.pdTimes, work.pdLevels,
                                   work.dLevelStep, name.c_str());
        if (!bQuietContiRun) lamm->SetDump(true, 10);
    }
    const int code = CLRunMTList(lamm.get(), n, s, D, vbar, pppfKernel, pfGridRadius, nGridPoints, nullptr,
                                 nullptr);
    lamm.reset();
    return code;
}

void RunNonidcofsSedList(TXLAWindow* window, int n, const double* s, const double* D, const double* vbar) {
    LammSolverState.pSolverWindow = window;
    const char* refusal = nullptr;
    if (InhomogeneousSolvent.bInhomogeneousSolvent)
        refusal = "nonideal c(s) model not implemented yet for inhomogeneous solvent";
    else if (bBufferMismatch)
        refusal = "nonideal c(s) model not implemented yet with buffer mismatch signals";
    else if (!pCContiNonidSim)
        refusal = "error -- no pCContiNonidSim object allocated";
    if (refusal) {
        MessageBox(MainWindow(), refusal, "");
        FailRun(refusal); // no kernels: nothing to solve
        return;
    }
    // Stops here, before the list would run without a concentration table.
    if (!pCContiNonidSim->bFromData && !pCContiNonidSim->bFromFit) {
        MessageBox(MainWindow(), "need to implement LammEq with 'movie' conc tables ", "", TBoxButtons::Ok,
                   TBoxIcon::Warning);
        FailRun("the nonideal c(s) model needs its estimate from the data or a fit");
    } else {
        ReportLammSolverError(window, RunMTListFromDataTable(*pCContiNonidSim, window, n, s, D, vbar));
    }
}
