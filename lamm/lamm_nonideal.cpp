// CLammNonIdeal: Crank-Nicolson steps in a tabulated total-concentration field.
#include "lamm/lamm_nonideal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "lamm/equilibrium_stop.h"
#include "numerics/scan_header.h"
#include "lamm/lamm_services.h"
#include "lamm/lamm_threads.h"
#include "numerics/error_box.h"
#include "numerics/held_run.h"
#include "numerics/linalg.h"
#include "numerics/polling.h"

namespace {

constexpr int kSNode = 2, kDNode = 3; // nodal coefficients in ppdCDWork (conc_dependent.cpp)

// Lets code that holds only a CLammIdeal pointer make a nonideal copy. The constructor it calls
// finds out with dynamic_cast whether the template also carries a table.
CLammIdeal* CopyNonIdeal(const CLammIdeal* pTemplate) {
    return new CLammNonIdeal(*pTemplate);
}

} // namespace

MultiThreadCLammNonIdeal::~MultiThreadCLammNonIdeal() {
    WriteLog("\ndeleting MultiThreadCLammNonIdeal");
}

CLammNonIdeal::CLammNonIdeal()
    : nTimes(0), nLevels(0), dLevelStep(0), pdTable(nullptr), ppdTableRows(nullptr), pdTableTimes(nullptr),
      pdTableLevels(nullptr), pdTableWork(nullptr), bTableAllocated(false), bDump(false), nDumpEquation(0),
      nDumpCounter(0), bDumpFailed(false) {
    SetNonIdealCopyFactory(&CopyNonIdeal); // the list runner copies a nonideal template with it
    bNonideal = 1;
}

// Delegating to the default constructor first leaves the table pointers null, so the allocation
// below has nothing stale to free. An ideal template passes on its settings only.
CLammNonIdeal::CLammNonIdeal(const CLammIdeal& tmpl) : CLammNonIdeal() {
    CLCopySettings(&tmpl);
    bNonideal = 1;
    const auto* t = dynamic_cast<const CLammNonIdeal*>(&tmpl);
    if (!t) return;
    dLevelStep = t->dLevelStep;
    if (t->bTableAllocated && CLAllocateTable(t->nTimes, t->nLevels)) {
        // Only the doubles are copied. CLAllocateTable has already built this object's own row
        // pointers, which must not point into the template's block.
        std::copy(t->pdTable, t->pdTable + static_cast<size_t>(nTimes + 3) * (nLevels + 1), pdTable);
        sTableName = t->sTableName;
    }
    bDump = t->bDump;
    nDumpEquation = t->nDumpEquation;
}

CLammNonIdeal::~CLammNonIdeal() {
    CLFreeTable();
}

// The times, levels and work pointers lie inside pdTable, so they are cleared but not freed.
// Everything is reset, so a second call does nothing harmful.
void CLammNonIdeal::CLFreeTable() {
    std::free(pdTable);
    delete[] ppdTableRows;
    pdTable = nullptr;
    ppdTableRows = nullptr;
    pdTableTimes = pdTableLevels = pdTableWork = nullptr;
    bTableAllocated = false;
    nTimes = nLevels = 0;
}

// Block layout, (nLevels + 1) doubles per row: rows 1..nTimes radii, then times, levels, work row.
bool CLammNonIdeal::CLAllocateTable(int times, int levels) {
    // The old table goes first, so a rejected size or a failed allocation leaves the object with
    // no table at all.
    CLFreeTable();
    if (times < 1 || levels < 1) return false;
    // One extra double per row allows indexing from 1; slot 0 stays unused.
    const size_t w = static_cast<size_t>(levels) + 1;
    const size_t rowsNeeded = static_cast<size_t>(times) + 3;
    pdTable = static_cast<double*>(std::calloc(rowsNeeded * w, sizeof(double)));
    if (!pdTable) return false;
    ppdTableRows = new (std::nothrow) double*[times + 1];
    if (!ppdTableRows) {
        std::free(pdTable);
        pdTable = nullptr;
        return false;
    }
    ppdTableRows[0] = nullptr;
    // Row k starts at (k - 1) * w. With 10 levels w is 11, so row 3 starts at double 22 and its
    // level i sits at 22 + i.
    for (int k = 1; k <= times; k++)
        ppdTableRows[k] = pdTable + (k - 1) * w;
    pdTableTimes = pdTable + times * w;        // [1..times] used
    pdTableLevels = pdTable + (times + 1) * w; // [1..levels]
    pdTableWork = pdTable + (times + 2) * w;   // [1..levels]
    nTimes = times;
    nLevels = levels;
    bTableAllocated = true;
    return true;
}

void CLammNonIdeal::CLSetNonidealDefaults(float logKs, float logKd) {
    bIdealSpecies = 0;
    bConcentrationDependent = 1;
    bNonidealTabulated = 1;
    bNonidealSingle = 0;
    bCoSedimenting = 0;
    fLogKs = logKs;
    fLogKd = logKd;
    bKsPositive = bKdPositive = 1;
    dSignalPerConcentration = 1.0;
    bForceBackDiffusionShutOff = 1;
    bOptimizeGrid = 0;
    bDynamicGridSize = 0;
    bNonidealActive = 1;
    // Cleared here and set again only when SetNonidealityTables succeeds, so load the table after
    // calling this.
    bNonidealityLoaded = 0;
}

// All input arrays are read from index 1, rows[k] included, and copied, so the caller keeps
// ownership. Times and levels should ascend and the levels should be levelStep apart, because the
// lookup relies on both.
bool CLammNonIdeal::SetNonidealityTables(int times, int levels, const double* const* rows, const double* t,
                                         const double* levels_, double levelStep, const char* name) {
    // Lowered before any check, so every failing return leaves the flag at 0.
    bNonidealityLoaded = 0;
    if (!rows || !t || !levels_ || !CLAllocateTable(times, levels)) return false;
    for (int k = 1; k <= times; k++) {
        if (!rows[k]) {
            CLFreeTable();
            return false;
        }
        for (int i = 1; i <= levels; i++)
            ppdTableRows[k][i] = rows[k][i];
        pdTableTimes[k] = t[k];
    }
    for (int i = 1; i <= levels; i++) {
        pdTableLevels[i] = levels_[i];
        pdTableWork[i] = 0;
    }
    dLevelStep = levelStep;
    sTableName = name ? std::string(name).substr(0, 259) : std::string();
    nDumpCounter = 0;
    bNonidealityLoaded = 1;
    bModelLoaded = 1;
    return true;
}

void CLammNonIdeal::SetDump(bool on, int equation) {
    bDump = on;
    nDumpEquation = equation;
}

// ---------------------------------------------------------------- scheme and grid

void CLammNonIdeal::CLChooseScheme() {
    bClaverie = 1;
    bMovingHat = 0;
    bFixedDt = 0;
    bConcentrationDependent = 1;
    bOptimizeGrid = 0;
    bDynamicGridSize = 0;
    if (dD == 0 || dS <= 0)
        ShowError("D = 0 or s <= 0 models are not implemented yet for concentration dependent sedimentation "
                  "models",
                  0);
}

// nNodes must be set before the work arrays are allocated.
void CLammNonIdeal::CLSetupGrid() {
    nNodes = nDefaultGrid;
    CLAllocateWorkArrays();
    bBackDiffusionShutOffActive = CLBackDiffusionNegligible(dS, dD) ? 1 : 0;
    bTruncate = 1;
}

// ---------------------------------------------------------------- the field

void CLammNonIdeal::CLTotalConcentrationAt(double t) {
    if (!bTableAllocated || !ppdConcDependent) return;
    double* ctot = ppdConcDependent[1];
    const int N = nNodes;
    const double* r = pdRadius;
    // Stays at the last row when t is past every tabulated time; f then exceeds 1 and the last two
    // rows are extrapolated. With times 100 and 200, t = 250 gives k = 2 and f = 1.5.
    int k = nTimes;
    for (int j = 1; j <= nTimes; j++) {
        if (pdTableTimes[j] > t) {
            k = j;
            break;
        }
    }
    const double* R = ppdTableRows[k];
    double tPrev = 0;
    std::vector<double> meniscusRow;
    const double* Rprev;
    if (k > 1) {
        Rprev = ppdTableRows[k - 1];
        tPrev = pdTableTimes[k - 1];
    } else { // before the first row: every level starts at the meniscus at time 0
        meniscusRow.assign(nLevels + 1, dMeniscus);
        Rprev = meniscusRow.data();
    }
    const double span = pdTableTimes[k] - tPrev;
    // Two rows with the same time would divide by zero; f = 1 simply takes the later row.
    const double f = span != 0 ? (t - tPrev) / span : 1.0;
    double* x = pdTableWork;
    for (int i = 1; i <= nLevels; i++)
        x[i] = Rprev[i] + f * (R[i] - Rprev[i]);
    const double* c = pdTableLevels;
    // i is not reset per node. Radii and level positions both ascend, so one sweep over the levels
    // serves the whole grid.
    int i = 1;
    for (int j = nFirstActive; j <= N; j++) {
        while (i <= nLevels && x[i] <= r[j])
            i++;
        // Outside the tabulated radii the end levels are held constant. Between them the value is
        // linear: level 0.2 at radius 6.0, the next at 6.2, step 0.1 and a node at 6.05 give 0.2 +
        // 0.1 * 0.05 / 0.2 = 0.225.
        if (i > nLevels)
            ctot[j] = c[nLevels];
        else if (i == 1)
            ctot[j] = c[1];
        else if (x[i] == x[i - 1])
            ctot[j] = c[i];
        else
            ctot[j] = c[i - 1] + dLevelStep * (r[j] - x[i - 1]) / (x[i] - x[i - 1]);
    }
    if (bDump && nEquation == nDumpEquation) {
        // The loop above skips these nodes, so they are zeroed to keep old values out of the dump.
        for (int j = 1; j < nFirstActive; j++)
            ctot[j] = 0;
        CLDumpTotal();
    }
}

// The coefficients follow the tabulated field, not the concentration being solved for, so a step
// stays linear and needs no iteration. With ks = 0.1 and a total of 0.5, s falls to 0.95 of dS.
void CLammNonIdeal::CLCoefficientsAt(double t) {
    CLTotalConcentrationAt(t);
    const double* ctot = ppdConcDependent[1];
    const double ks = fKs, kd = fKd;
    for (int j = nFirstActive; j <= nNodes; j++) {
        ppdCDWork[kSNode][j] = (1 - ks * ctot[j]) * dS;
        ppdCDWork[kDNode][j] = (1 + kd * ctot[j]) * dD;
    }
}

void CLammNonIdeal::CLDumpTotal() {
    if (bDumpFailed) return;
    const LammServices& hooks = GetLammServices();
    if (!hooks.pfnWriteScanFile || !pHeaders || !pnScanIndex) return;
    // Counts field evaluations, not accepted steps: the setup call and every retried step dump
    // too.
    nDumpCounter++;
    char name[32];
    // The number is padded with blanks to three places, so the first file ends in "ctot  1.ip0".
    std::snprintf(name, sizeof name, "ctot%3d.ip0", nDumpCounter);
    char description[64];
    // dTime is the start of the step, while the field written was evaluated at the step's
    // midpoint.
    std::snprintf(description, sizeof description, "ctotvec t=%.0f", dTime);
    const int N = nNodes;
    std::vector<float> r(N + 1), v(N + 1);
    for (int j = 1; j <= N; j++) {
        r[j] = static_cast<float>(pdRadius[j]);
        v[j] = static_cast<float>(ppdConcDependent[1][j]);
    }
    const ScanHeader& h = pHeaders[pnScanIndex[1]];
    // the writer shows its own message; one failure ends the dumps of this solve
    if (!hooks.pfnWriteScanFile((sTableName + name).c_str(), N, r.data(), v.data(), description,
                                h.bTimeStampTagged != 0, &h))
        bDumpFailed = true;
}

// ---------------------------------------------------------------- stepping

void CLammNonIdeal::CLStartTimeStepping() {
    CLResetSteppingState();
    bDumpFailed = false;
    CLNonIdealSteps();
    if (bInterrupted) RequestAbort();
}

void CLammNonIdeal::CLNonIdealSteps() {
    if (!bArraysAllocated || !pdConcentration || !ppdConcDependent || nNodes < 2) return;
    if (!CLAllocateConcDependentArrays()) {
        bStepControlFailed = 1;
        return;
    }
    const int N = nNodes;
    CLDeriveNonidealConstants();
    bStepControlFailed = 0;
    bTridagFailed = 0;
    nCDReductions = 0;
    nHalvings = 1;
    if (!CLStartStepGuards()) return;
    std::copy(pdConcentration + 1, pdConcentration + N + 1, pdSavedConcentration + 1);
    dStartConcentration = pdConcentration[1];
    // the whole grid stays active (no meniscus cut); the truncation level is the negative tolerance
    nFirstActive = 1;
    nLastActive = N;
    bTruncationActive = 0;
    dTruncThreshold = dTruncation * pdConcentration[1];
    // Written as a negated test so that NaN, as well as zero or a negative product, falls back to
    // 1e-6.
    if (!(dTruncThreshold > 0)) dTruncThreshold = 1e-6;
    dCDCachedRpm = 0;
    // The nodal coefficients must be filled before CLAssembleOperator runs, as in each later step.
    CLBuildElementMatrices();
    CLCoefficientsAt(dTime);
    CLAssembleOperator();
    if (bDtScaleSet)
        dCDStepLimit = dDtScale;
    else
        dCDStepLimit = dS == 0 ? 1000.0 : 0.5 * dCurrentRpm * dCurrentRpm * dD / dS;
    // Bounds a preset dDtScale as well as the derived limit. At 50000 rpm with dD / dS = 1e-7 the
    // formula gives 0.5 * 2.5e9 * 1e-7 = 125, which passes unchanged.
    dCDStepLimit = std::clamp(dCDStepLimit, 10.0, 1000.0);
    CLSetPlateauReference();
    int tiny = 0;
    EquilibriumStop equilibrium(dEquilibriumLevel);
    while (bStepping) {
        if (bStepControlFailed || bTridagFailed) break;
        // Kept because CLNonIdealStep changes dDt and may advance dTime before the checks below
        // need the old values.
        const double dtBefore = dDt;
        const double tBefore = dTime;
        const int scanBefore = nCurrentScan;
        const double v = CLNonIdealStep();
        if (dDt < 1e-12) {
            // Only consecutive tiny steps count: 100 are tolerated, the 101st sets the failure
            // flag and the next pass leaves the loop.
            if (++tiny > 100) bStepControlFailed = 1;
        } else {
            tiny = 0;
        }
        CLEachIterationOutput(v);
        CLCheckProgress(tBefore, scanBefore);
        CLCountNegativeValues();
        const double ratio = v / dtBefore;
        if (CLBoundaryCleared()) break;
        if (equilibrium.Reached(dTime, dtBefore, ratio, bSpeedSteps && !bLastStepReached)) {
            bStoppedEarly = 1;
            bStepping = 0;
        }
    }
}

// Advances from pdSavedConcentration into pdConcentration and leaves dTime alone, so the same step
// can be retried with another dt.
void CLammNonIdeal::CLNonIdealCrankNicolson(double dt) {
    const int N = nNodes;
    double** v = ppdCDWork;
    // The element matrices depend on rotor speed, so they are rebuilt per step only while it
    // changes.
    if (bAccelerating) {
        dCurrentRpm = CLEffectiveRpm(dTime, dt);
        CLBuildElementMatrices();
    }
    // Taking the coefficients at mid-step keeps the Crank-Nicolson step centred in time.
    CLCoefficientsAt(dTime + dt / 2);
    CLAssembleOperator();
    CLCombineStepMatrices(dt);
    CLTridiagonalProduct(v[28], v[29], v[30], pdSavedConcentration, pdRhs, N);
    const int rc = CLTridiagSolve(v[25], v[26], v[27], pdRhs, pdConcentration, N);
    if (rc != kTridagSolved) {
        ShowError(dtridag_error_text(rc), 0);
        // After a failed solve pdConcentration again holds the values from the start of the step.
        std::copy(pdSavedConcentration + 1, pdSavedConcentration + N + 1, pdConcentration + 1);
    }
}

// Returns the error estimate on the normal path, but 1.0 or the step length where no error was
// estimated, and 0.0 when the solution blew up.
double CLammNonIdeal::CLNonIdealStep() {
    const int N = nNodes;
    double* c = pdConcentration;
    const double* r = pdRadius;
    double dtPrev = 1.0;
    std::copy(c + 1, c + N + 1, pdSavedConcentration + 1);
    bool clipped = false;
    dDt = CLAccelerationClamp(dDt, false, &clipped);
    bool outputClamped = CLClampToOutputTime();
    // No time is left before the limit, so nothing is solved; dDt is reset to 1 so that the next
    // call can move.
    if (dDt == 0) {
        dDt = 1.0;
        return 1.0;
    }
    auto step = [&](double dt) {
        CLNonIdealCrankNicolson(dt);
        // The negated comparison also rejects NaN. It runs before the redistribution so that bad
        // values are not spread.
        for (int j = 1; j <= N; j++)
            if (!(c[j] <= 1e100 && c[j] >= -1e100)) return false;
        CLRedistributeNegativeValues(c, r, N);
        return true;
    };
    if (!step(dDt)) {
        bStepControlFailed = 1;
        return 0.0;
    }
    // A step landing on the output time is accepted without an error test. The tolerance is
    // relative: at 5000 it is 5e-6.
    if (nSteps >= 1 &&
        std::fabs(dTime + dDt - dNextOutputTime) <= 1e-9 * std::max(1.0, std::fabs(dNextOutputTime))) {
        CLAcceptStep();
        return 1.0;
    }
    // The first step also skips the error test and returns its own length.
    if (nSteps == 0 && c[1] > 0) {
        const double dt = dDt;
        CLAcceptStep();
        return dt;
    }
    double e = CLStaticStepError();
    while (e > dTolerance) {
        if (nHalvings > 10) {
            bStepControlFailed = 1;
            break;
        }
        if (bTridagFailed) break;
        dtPrev = dDt;
        CLShortenStep(e);
        if (dDt < 1e-15) {
            dDt = 1e-15;
            nHalvings++;
        }
        // A retry shrinks the step at most tenfold: from 5, a proposal of 0.2 becomes 0.5. The
        // clamps follow because this line can raise dDt again.
        dDt = std::max(dDt, 0.1 * dtPrev);
        dDt = CLAccelerationClamp(dDt, false, &clipped);
        if (CLClampToOutputTime()) {
            outputClamped = true;
            if (dDt == 0) {
                dDt = 1.0;
                return 1.0;
            }
        }
        if (!step(dDt)) {
            bStepControlFailed = 1;
            return 0.0;
        }
        e = CLStaticStepError();
    }
    if (outputClamped && dTime + dDt < dNextOutputTime) bOutputPending = 1;
    // The failed step is not accepted; the caller's loop sees the flag and stops.
    if (bStepControlFailed) return e;
    nHalvings = 1;
    CLAcceptStep();
    CLLengthenStep(e);
    // Cuts the lengthened step so it does not jump over a pending output: at 590 with output due
    // at 600, a step of 25 becomes 10.
    if (bOutputPending && dTime + dDt > dNextOutputTime) dDt = dNextOutputTime - dTime;
    bool sh = false;
    dDt = CLAccelerationClamp(dDt, false, &sh);
    return e;
}
