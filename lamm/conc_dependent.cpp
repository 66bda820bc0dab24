// Time stepping with concentration-dependent s and D: a single nonideal species,
//   s(c) = (1 - ks c) s0,  D(c) = (1 + kd c) D0,
// or up to three co-sedimenting components whose s and D all follow the total concentration (clamped at
// zero). Linear elements on the uniform grid carry s and D as nodal fields, so the element integrals have a
// third node index. Each step is a two-stage Crank-Nicolson step: a trial with the coefficients at the start
// of the step, then the final step with the mean of the coefficients at the start and at the trial result.
//
//   weak form: M dc/dt = A c,  A(i,j) = sum_k [ s_k F Sed(i,j,k) - D_k Dif(i,j,k) ],  F = w^2 1e-13
//   Sed(i,j,k) = int phi_k phi_j r^2 phi_i' dr,  Dif(i,j,k) = int phi_k phi_i' phi_j' r dr
//   step:      (M - dt/2 A) c_new = (M + dt/2 A) c_old
#include <algorithm>
#include <cmath>

#include "lamm/equilibrium_stop.h"
#include "lamm/lamm_ideal.h"
#include "numerics/linalg.h"
#include "numerics/nrutil.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kNegativeTolerance = 1e-6; // trial values below its negative count as a failed step
constexpr int kCDVectors = 30;

// indices of ppdCDWork
enum {
    kTrial = 1,
    kSNode = 2,
    kDNode = 3,
    kGamma = 4,
    kMass = 5,  // 5..7: M(i,i-1), M(i,i), M(i,i+1)
    kDif = 8,   // 8..14: (j,k) = (i-1,i-1), (i,i-1), (i-1,i), (i,i), (i+1,i), (i,i+1), (i+1,i+1)
    kSed = 15,  // 15..21: the same pairs
    kOp = 22,   // 22..24: A(i,i-1), A(i,i), A(i,i+1)
    kLeft = 25, // 25..27
    kRight = 28 // 28..30
};

// (j - i, k - i) of the seven stored triples
constexpr int kPairJ[7] = {-1, 0, -1, 0, 1, 0, 1};
constexpr int kPairK[7] = {-1, -1, 0, 0, 0, 1, 1};

// component rows of the co-sedimenting mode
enum { kRowConc = 0, kRowSignal, kRowStart, kRowStartSignal, kRowTrial, kRowTrialSignal, kRowS, kRowD };

bool NearlyEqual(double a, double b) {
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));
}

// Relative change of trial against start over 1..n, ignoring values below 1e-4 of the largest trial value.
// A trial value below -kNegativeTolerance returns -1.
double RelativeChange(const double* trial, const double* start, int n) {
    double m = 0;
    for (int i = 1; i <= n; i++)
        m = std::max(m, trial[i]);
    const double floor = 1e-4 * m;
    double e = 0;
    if (trial[n] > floor && start[n] >= floor) e = std::fabs((trial[n] - start[n]) / start[n]);
    for (int i = n - 1; i >= 1; i--) {
        if (trial[i] < -kNegativeTolerance) return -1;
        const double d = trial[i] - start[i];
        if (start[i] > floor) {
            e = std::max(e, std::fabs(d / start[i]));
        } else if (d > floor) {
            if (start[i + 1] > floor)
                e = std::max(e, std::fabs(d / start[i + 1]));
            else if (i >= 2 && start[i - 1] > floor)
                e = std::max(e, std::fabs(d / start[i - 1]));
        }
    }
    return e;
}

} // namespace

bool CLammIdeal::CLAllocateConcDependentArrays() {
    const int N = nNodes;
    if (ppdCDWork && nCDWorkNodes == N) return true;
    CLFreeConcDependentArrays();
    if (N < 2) return false;
    ppdCDWork = dmatrix(1, kCDVectors, 0, N);
    if (!ppdCDWork) return false;
    std::fill(&ppdCDWork[1][0], &ppdCDWork[1][0] + static_cast<size_t>(kCDVectors) * (N + 1), 0.0);
    nCDWorkNodes = N;
    dCDCachedRpm = 0; // the element matrices belong to the old grid
    return true;
}

void CLammIdeal::CLFreeConcDependentArrays() {
    if (ppdCDWork) free_dmatrix(ppdCDWork, 1, kCDVectors, 0, nCDWorkNodes);
    ppdCDWork = nullptr;
    nCDWorkNodes = 0;
}

void CLammIdeal::CLDeriveNonidealConstants() {
    double ks = std::pow(10.0, static_cast<double>(fLogKs));
    double kd = std::pow(10.0, static_cast<double>(fLogKd));
    if (!bKsPositive) ks = -ks;
    if (!bKdPositive) kd = -kd;
    const double spc = dSignalPerConcentration != 0 ? dSignalPerConcentration : 1.0;
    fKs = static_cast<float>(ks / spc);
    fKd = static_cast<float>(kd / spc);
}

// ---------------------------------------------------------------- matrices

void CLammIdeal::CLBuildElementMatrices() {
    if (dCurrentRpm == dCDCachedRpm) return;
    dCDCachedRpm = dCurrentRpm;
    const double w = dCurrentRpm * (1.0 / 60.0) * kTwoPi;
    const double F = w * w * 1e-13;
    double** v = ppdCDWork;
    for (int i = 1; i <= nNodes; i++) {
        for (int b = 0; b < 3; b++)
            v[kMass + b][i] = CLUniformMassIntegral(i, i - 1 + b);
        for (int p = 0; p < 7; p++) {
            v[kDif + p][i] = CLUniformDiffusionTriple(i, i + kPairJ[p], i + kPairK[p]);
            v[kSed + p][i] = CLUniformSedimentationTriple(i, i + kPairJ[p], i + kPairK[p]) * F;
        }
    }
}

void CLammIdeal::CLAssembleOperator() {
    const int N = nNodes;
    double** v = ppdCDWork;
    const double* s = v[kSNode];
    const double* D = v[kDNode];
    for (int i = 1; i <= N; i++) {
        double a[3] = {0, 0, 0};
        for (int p = 0; p < 7; p++) {
            const int k = i + kPairK[p];
            if (k < 1 || k > N) continue;
            a[kPairJ[p] + 1] += s[k] * v[kSed + p][i] - D[k] * v[kDif + p][i];
        }
        v[kOp][i] = i > 1 ? a[0] : 0.0;
        v[kOp + 1][i] = a[1];
        v[kOp + 2][i] = i < N ? a[2] : 0.0;
    }
    if (bBackDiffusionShutOffActive && s[N] > 0) {
        const double* r = pdRadius;
        const double w = dCurrentRpm * (1.0 / 60.0) * kTwoPi;
        const double q = r[N] / (r[N] - r[N - 1]);
        v[kOp][N] += q * D[N];
        v[kOp + 1][N] -= q * D[N] + r[N] * r[N] * s[N] * 1e-13 * w * w;
    }
}

void CLammIdeal::CLCombineStepMatrices(double dt) {
    const double a = dt / 2;
    double** v = ppdCDWork;
    for (int b = 0; b < 3; b++) {
        for (int i = 1; i <= nNodes; i++) {
            v[kLeft + b][i] = v[kMass + b][i] - a * v[kOp + b][i];
            v[kRight + b][i] = v[kMass + b][i] + a * v[kOp + b][i];
        }
    }
}

void CLammIdeal::CLTridiagonalProduct(const double* sub, const double* diag, const double* sup,
                                      const double* x, double* y, int n) {
    for (int i = 1; i <= n; i++) {
        double t = diag[i] * x[i];
        if (i > 1) t += sub[i] * x[i - 1];
        if (i < n) t += sup[i] * x[i + 1];
        y[i] = t;
    }
}

int CLammIdeal::CLTridiagSolve(const double* sub, const double* diag, const double* sup, const double* b,
                               double* x, int n) {
    const int rc = dtridag(sub, diag, sup, b, x, ppdCDWork[kGamma], nullptr, 1, n);
    if (rc != kTridagSolved) bTridagFailed = 1;
    return rc;
}

// ---------------------------------------------------------------- the two stages

namespace {

// Coefficient factors of the co-sedimenting mode at total concentration ctot (never negative).
void ComponentFactors(double ctot, double ks, double kd, double* fs, double* fd) {
    *fs = std::max(0.0, 1 - ks * ctot);
    *fd = std::max(0.0, 1 + kd * ctot);
}

} // namespace

void CLammIdeal::CLConcDependentStage(double dt, const double* from, double* to) {
    const int N = nNodes;
    double** v = ppdCDWork;
    CLAssembleOperator();
    CLCombineStepMatrices(dt);
    CLTridiagonalProduct(v[kRight], v[kRight + 1], v[kRight + 2], from, pdRhs, N);
    if (CLTridiagSolve(v[kLeft], v[kLeft + 1], v[kLeft + 2], pdRhs, to, N) != kTridagSolved)
        std::copy(from + 1, from + N + 1, to + 1);
}

void CLammIdeal::CLConcDependentComponentStages(double dt, int rowOut, int rowSignal, double* total) {
    const int N = nNodes;
    double** v = ppdCDWork;
    double*** rows = ppdComponentRows;
    const int n = nComponentRowsAllocated;
    for (int k = 1; k <= n; k++) {
        std::copy(rows[kRowS][k] + 1, rows[kRowS][k] + N + 1, v[kSNode] + 1);
        std::copy(rows[kRowD][k] + 1, rows[kRowD][k] + N + 1, v[kDNode] + 1);
        CLConcDependentStage(dt, rows[kRowStart][k], rows[rowOut][k]);
    }
    for (int i = 1; i <= N; i++) {
        double sum = 0;
        for (int k = 1; k <= n; k++) {
            rows[rowSignal][k][i] = pdComponentSignal[k] * rows[rowOut][k][i];
            sum += rows[rowSignal][k][i];
        }
        total[i] = sum;
    }
}

void CLammIdeal::CLTrialStep(double dt) {
    const int N = nNodes;
    double** v = ppdCDWork;
    dCDCombinedDt = dt;
    if ((bRampSpeed || bSpeedSteps) && bAccelerating) {
        dCurrentRpm = CLEffectiveRpm(dTime, dt);
        CLBuildElementMatrices();
    }
    const double ks = fKs, kd = fKd;
    if (!bCoSedimenting) {
        const double* cOld = pdSavedConcentration;
        for (int i = 1; i <= N; i++) {
            v[kSNode][i] = (1 - ks * cOld[i]) * dS;
            v[kDNode][i] = (1 + kd * cOld[i]) * dD;
        }
        CLConcDependentStage(dt, cOld, v[kTrial]);
        return;
    }
    double*** rows = ppdComponentRows;
    const int n = nComponentRowsAllocated;
    for (int i = 1; i <= N; i++) {
        double ctot = 0;
        for (int k = 1; k <= n; k++)
            ctot += rows[kRowStart][k][i];
        double fs, fd;
        ComponentFactors(ctot, ks, kd, &fs, &fd);
        for (int k = 1; k <= n; k++) {
            rows[kRowS][k][i] = fs * pdComponentS[k];
            rows[kRowD][k][i] = fd * pdComponentD[k];
        }
    }
    CLConcDependentComponentStages(dt, kRowTrial, kRowTrialSignal, v[kTrial]);
}

void CLammIdeal::CLFinalStep() {
    const int N = nNodes;
    double** v = ppdCDWork;
    const double dt = dCDCombinedDt;
    const double ks = fKs, kd = fKd;
    double* c = pdConcentration;
    if (!bCoSedimenting) {
        const double* cOld = pdSavedConcentration;
        const double* cTrial = v[kTrial];
        for (int i = 1; i <= N; i++) {
            v[kSNode][i] = ((1 - ks * cTrial[i]) * dS + v[kSNode][i]) / 2;
            v[kDNode][i] = ((1 + kd * cTrial[i]) * dD + v[kDNode][i]) / 2;
        }
        CLConcDependentStage(dt, cOld, c);
        return;
    }
    double*** rows = ppdComponentRows;
    const int n = nComponentRowsAllocated;
    for (int i = 1; i <= N; i++) {
        double ctot = 0;
        for (int k = 1; k <= n; k++)
            ctot += rows[kRowTrial][k][i];
        double fs, fd;
        ComponentFactors(ctot, ks, kd, &fs, &fd);
        for (int k = 1; k <= n; k++) {
            rows[kRowS][k][i] = (fs * pdComponentS[k] + rows[kRowS][k][i]) / 2;
            rows[kRowD][k][i] = (fd * pdComponentD[k] + rows[kRowD][k][i]) / 2;
        }
    }
    CLConcDependentComponentStages(dt, kRowConc, kRowSignal, c);
}

// ---------------------------------------------------------------- step control

double CLammIdeal::CLStepErrorEstimate() {
    const int N = nNodes;
    double e = RelativeChange(ppdCDWork[kTrial], pdSavedConcentration, N);
    if (e >= 0 && bCoSedimenting) {
        for (int k = 1; k <= nComponentRowsAllocated && e >= 0; k++) {
            const double ek =
                RelativeChange(ppdComponentRows[kRowTrial][k], ppdComponentRows[kRowStart][k], N);
            e = ek < 0 ? ek : std::max(e, ek);
        }
    }
    if (e < 0) { // a negative trial value: tighter tolerances for the rest of the solution
        dTolerance /= 2;
        dToleranceLow /= 2;
        dToleranceTarget /= 2;
        nCDReductions++;
        return 2 * dTolerance;
    }
    return e;
}

double CLammIdeal::CLTotalAmountUniform() const {
    const int N = nNodes;
    const double* r = pdRadius;
    const double* c = pdConcentration;
    const double h = (dBottom - dMeniscus) / (N - 1);
    double sum = h / 6 * (3 * r[1] + h) * c[1] + h / 6 * (3 * r[N] - h) * c[N];
    for (int i = 2; i <= N - 1; i++)
        sum += c[i] * r[i] * h;
    return sum * 1.2 * 0.03490658503988659; // x 1.2 cm of path x pi/90 of arc
}

void CLammIdeal::CLAcceptStep() {
    nSteps++;
    dTime += dDt;
    if (bAccelerating && dTime >= dAccelerationEnd && (!bSpeedSteps || nCurrentStep == 1)) {
        dCurrentRpm = CLEffectiveRpm(dTime, dDt);
        CLBuildElementMatrices();
        bAccelerating = 0;
    }
    if (bSpeedSteps && !bLastStepReached) {
        if (bAccelerating) {
            dCurrentRpm = CLEffectiveRpm(dTime, dDt);
            CLBuildElementMatrices();
        }
        CLUpdateSpeedStep(dTime);
        CLBuildElementMatrices(); // a new step may have a new speed
    }
    const double c1 = pdConcentration[1];
    if (!bCoSedimenting && c1 < 0 && c1 > -kNegativeTolerance) CLMeniscusDepletionFix();
    if (nMassCheck) dTotalAmount = CLTotalAmountUniform();
}

double CLammIdeal::CLConcDependentStep() {
    const int N = nNodes;
    double* c = pdConcentration;
    double* cOld = pdSavedConcentration;
    const double* cTrial = ppdCDWork[kTrial];

    // 1.
    double dtPrev = 1.0;
    if (bCoSedimenting) {
        for (int k = 1; k <= nComponentRowsAllocated; k++) {
            std::copy(ppdComponentRows[kRowConc][k] + 1, ppdComponentRows[kRowConc][k] + N + 1,
                      ppdComponentRows[kRowStart][k] + 1);
            std::copy(ppdComponentRows[kRowSignal][k] + 1, ppdComponentRows[kRowSignal][k] + N + 1,
                      ppdComponentRows[kRowStartSignal][k] + 1);
        }
    }
    std::copy(c + 1, c + N + 1, cOld + 1);

    // 2. rotor acceleration and speed steps, then the pending output
    bool clipped = false;
    dDt = CLAccelerationClamp(dDt, false, &clipped);
    bool outputClamped = CLClampToOutputTime();
    // 3.
    if (dDt == 0) {
        dDt = 1.0;
        return 1.0;
    }
    // 4.
    CLTrialStep(dDt);
    for (int i = 1; i <= N; i++) {
        if (!(c[i] <= 1e100 && c[i] >= -1e100) || !(cTrial[i] <= 1e100 && cTrial[i] >= -1e100)) {
            bStepControlFailed = 1;
            return 0.0;
        }
    }
    // 5. a step that ends on the output time, and the first step, are not error-controlled
    if (nSteps >= 1 && NearlyEqual(dTime + dDt, dNextOutputTime)) {
        CLFinalStep();
        CLAcceptStep();
        return 1.0;
    }
    if (nSteps == 0 && c[1] > 0) {
        const double dt = dDt;
        CLFinalStep();
        CLAcceptStep();
        return dt;
    }
    // 6. shorter trial steps until the relative change is within the tolerance
    double e = CLStepErrorEstimate();
    int tinySteps = 0;
    while (e > dTolerance) {
        if (nCDReductions > 10) {
            bStepControlFailed = 1;
            break;
        }
        if (bTridagFailed) break;
        dtPrev = dDt;
        CLShortenStep(e);
        dDt = std::max(dDt, 1e-15);
        dDt = std::max(dDt, 0.1 * dtPrev);
        // a step that cannot shrink any more gives up after as many tries as the negative values allow
        if (dDt <= 1e-15 && ++tinySteps > 10) {
            bStepControlFailed = 1;
            break;
        }
        dDt = CLAccelerationClamp(dDt, false, &clipped);
        CLTrialStep(dDt);
        e = CLStepErrorEstimate();
    }
    if (outputClamped && dTime + dDt < dNextOutputTime) bOutputPending = 1;
    if (bStepControlFailed) return e;

    // 7. final step, accept, and the next step length
    CLFinalStep();
    CLAcceptStep();
    CLLengthenStep(e);
    if (bOutputPending && dTime + dDt > dNextOutputTime) dDt = dNextOutputTime - dTime;
    bool sh = false;
    dDt = CLAccelerationClamp(dDt, false, &sh);
    return e;
}

// ---------------------------------------------------------------- the loop

void CLammIdeal::CLStepConcDependent() {
    if (!bArraysAllocated || !pdConcentration || nNodes < 2) return;
    if (bCoSedimenting &&
        (nComponentRowsAllocated < 1 || !pdComponentS || !pdComponentD || !pdComponentSignal))
        return;
    if (!CLAllocateConcDependentArrays()) {
        bStepControlFailed = 1;
        return;
    }
    const int N = nNodes;
    CLDeriveNonidealConstants();
    bStepControlFailed = 0;
    bTridagFailed = 0;
    nCDReductions = 0;
    if (!CLStartStepGuards()) return;
    dTruncThreshold = kNegativeTolerance; // also the limit of the meniscus correction
    if (bCoSedimenting) {
        for (int k = 1; k <= nComponentRowsAllocated; k++) {
            std::copy(ppdComponentRows[kRowConc][k] + 1, ppdComponentRows[kRowConc][k] + N + 1,
                      ppdComponentRows[kRowStart][k] + 1);
            std::copy(ppdComponentRows[kRowSignal][k] + 1, ppdComponentRows[kRowSignal][k] + N + 1,
                      ppdComponentRows[kRowStartSignal][k] + 1);
        }
    }
    std::copy(pdConcentration + 1, pdConcentration + N + 1, pdSavedConcentration + 1);
    dCDCachedRpm = 0;
    CLBuildElementMatrices();
    dCDStepLimit = 1000.0;
    CLSetPlateauReference();
    bStoppedEarly = 0;
    EquilibriumStop equilibrium(dEquilibriumLevel);
    while (bStepping) {
        if (bStepControlFailed || bTridagFailed) break;
        const double dtBefore = dDt;
        const double tBefore = dTime;
        const int scanBefore = nCurrentScan;
        const double v = CLConcDependentStep();
        CLEachIterationOutput(v);
        CLCheckProgress(tBefore, scanBefore);
        CLCountNegativeValues();
        const double ratio = v / dtBefore; // progress ratio
        if (equilibrium.Reached(dTime, dtBefore, ratio, bSpeedSteps && !bLastStepReached)) {
            bStoppedEarly = 1;
            bStepping = 0;
        }
        if (!bBandLoading && pdConcentration[nPlateauRefNode] < dClearingLevel) {
            bStoppedEarly = 1;
            bStepping = 0;
        }
    }
}

// Next step length after an accepted step of the concentration-dependent schemes: a zero error
// estimate grows the step tenfold; an error below the low tolerance moves it towards the target error,
// within 0.1..10 times the step just taken and below the step limit.
void CLammIdeal::CLLengthenStep(double e) {
    if (e == 0) {
        dDt = std::min(10 * dDt, dCDStepLimit);
    } else if (e < dToleranceLow) {
        const double target = dToleranceTarget / e * dDt;
        const double high = dDt * dStepFactor;
        const double dtPrev = dDt;
        dDt = (target - high) * dStepWeight + high;
        if (dDt >= 0.9 * dtPrev && dDt <= 1.1 * dtPrev) dDt *= 2;
        dDt = std::min({dDt, 10 * dtPrev, dCDStepLimit});
        dDt = std::max({dDt, 1e-15, 0.1 * dtPrev});
    }
}

// Shorter trial step after a rejected step of the concentration-dependent schemes: moves the step
// towards the target error (halved when that barely changes it), at most 10 times the step and below
// the step limit. The callers apply their own lower bounds.
void CLammIdeal::CLShortenStep(double e) {
    const double dtPrev = dDt;
    const double target = e == 0 ? 0 : dToleranceTarget / e * dDt;
    const double low = dDt / dStepFactor;
    dDt = (target - low) * dStepWeight + low;
    if (dDt >= 0.8 * dtPrev && dDt <= 1.2 * dtPrev) dDt /= 2;
    dDt = std::min({dDt, 10 * dtPrev, dCDStepLimit});
}
