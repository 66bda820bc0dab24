#include "lamm_variants/self_assoc_moving_grid.h"

#include <algorithm>
#include <cmath>

#include "data/cell_limits.h"
#include "distributions/simulation_arrays.h"
#include "fitting/model_settings.h"
#include "lamm/lamm_settings.h"
#include "lamm/solver_state.h"
#include "lamm_variants/hat_integrals.h"
#include "lamm_variants/moving_grid.h"
#include "lamm_variants/self_association.h"
#include "lamm_variants/solver_run.h"
#include "lamm_variants/solver_time.h"
#include "lamm_variants/uniform_kernel.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

int GridSize() { return SelfAssocArrays.n; }

// Cell ends in the frame at tau after the last laying.
void SetFrameEnds(double tau) { UpdateFrameEnds(ElementTables.dFrameTime + tau, fMeniscus, fBottom); }

// Mass, grid motion (times dFrameRate) and the unscaled bands of row i on the current frame radii.
void FrameRowEntries(int i) {
    TSelfAssocArrays& a = SelfAssocArrays;
    const int n = a.n;
    const double* x = ElementTables.pdFrameRadius;
    const double rate = ElementTables.dFrameRate;
    a.massSub[i] = FrameMassIntegral(i, i - 1);
    a.massDiag[i] = FrameMassIntegral(i, i);
    a.massSuper[i] = FrameMassIntegral(i, i + 1);
    a.motionSub[i] = rate * FrameMotionIntegral(i, i - 1);
    a.motionDiag[i] = rate * FrameMotionIntegral(i, i);
    a.motionSuper[i] = rate * FrameMotionIntegral(i, i + 1);
    for (int b = 0; b < 7; ++b) {
        const int j = i + kBandJ[b], k = i + kBandK[b];
        a.Ts[b][i] = HatTripleSedimentation(x, n, i, j, k);
        a.Td[b][i] = HatWeightedDiffusion(x, n, i, j, k);
    }
}

// The rows whose entries involve the first or the last element.
void FrameEndRows(int rows[4]) {
    const int n = GridSize();
    rows[0] = 1;
    rows[1] = 2;
    rows[2] = n - 1;
    rows[3] = n;
}

void InvalidateEndEntries();

void SetupFrameGrid() {
    InvalidateEndEntries();
    TElementTables& et = ElementTables;
    TSelfAssocArrays& a = SelfAssocArrays;
    const int n = a.n;
    const double m = fMeniscus, b = fBottom;
    et.nFrameShifts = 0;
    et.dBottomOverMeniscus = b / m;
    et.dOmegaSquared = SelfAssocOmegaSquared(LammSolverState.dRotorSpeed);
    et.dFrameRate = et.dOmegaSquared * dSGrid;
    et.dFrameTime = LammSolverState.dSimTime;
    et.dFrameShiftInterval = dSGrid == 0 ? 1e10 : std::log(b / m) / ((n - 1) * std::fabs(et.dFrameRate));
    et.dFrameRatio = std::pow(b / m, 1.0 / (n - 1));
    et.dFrameStretch = 1;
    // Interior nodes half a ratio from the end the material leaves: from the meniscus while the grid
    // sediments, from the bottom while it floats.
    const double offset = dSGrid >= 0 ? 1.5 : 0.5;
    double* x = et.pdFrameRadius;
    x[1] = m;
    for (int i = 2; i <= n - 1; ++i)
        x[i] = m * std::pow(b / m, (i - offset) / (n - 1));
    x[n] = b;
    std::copy(x + 1, x + 1 + n, pdSimRadius + 1);
    for (int i = 1; i <= n; ++i)
        FrameRowEntries(i);
}

// The entries of the four end rows (1, 2, N-1, N) at the start and at the end of one step: they depend only
// on the grid and the step, so the corrector takes the predictor's.
struct FrameEndEntries {
    bool valid = false;
    double tau = 0, dt = 0, frameTime = 0, frameRate = 0;
    int n = 0, shifts = -1;
    double massMean[4][3];           // mass averaged over the step
    double motion[2][4][3];          // [start, end] grid motion times dFrameRate
    double Ts[2][4][7], Td[2][4][7]; // [start, end] bands
};
FrameEndEntries EndEntries;
void InvalidateEndEntries() {
    EndEntries.valid = false;
}

void SaveEndRows(double (*motion)[3], double (*Ts)[7], double (*Td)[7], const int rows[4]) {
    const TSelfAssocArrays& a = SelfAssocArrays;
    for (int k = 0; k < 4; ++k) {
        const int i = rows[k];
        motion[k][0] = a.motionSub[i], motion[k][1] = a.motionDiag[i], motion[k][2] = a.motionSuper[i];
        for (int b = 0; b < 7; ++b) {
            Ts[k][b] = a.Ts[b][i];
            Td[k][b] = a.Td[b][i];
        }
    }
}

void LoadEndRows(const double (*motion)[3], const double (*Ts)[7], const double (*Td)[7], const int rows[4]) {
    TSelfAssocArrays& a = SelfAssocArrays;
    for (int k = 0; k < 4; ++k) {
        const int i = rows[k];
        a.motionSub[i] = motion[k][0], a.motionDiag[i] = motion[k][1], a.motionSuper[i] = motion[k][2];
        for (int b = 0; b < 7; ++b) {
            a.Ts[b][i] = Ts[k][b];
            a.Td[b][i] = Td[k][b];
        }
    }
}

// Computes (or finds) the end rows' entries of the step of dt from tau after the last laying.
void PrepareEndEntries(double tau, double dt, const int rows[4]) {
    FrameEndEntries& e = EndEntries;
    const TElementTables& et = ElementTables;
    const int n = SelfAssocArrays.n;
    if (e.valid && e.tau == tau && e.dt == dt && e.frameTime == et.dFrameTime &&
        e.frameRate == et.dFrameRate && e.n == n && e.shifts == et.nFrameShifts)
        return;
    TSelfAssocArrays& a = SelfAssocArrays;
    const double x1 = et.pdFrameRadius[1], xN = et.pdFrameRadius[n];
    double massStart[4][3];
    SetFrameEnds(tau);
    for (int k = 0; k < 4; ++k) {
        FrameRowEntries(rows[k]);
        massStart[k][0] = a.massSub[rows[k]];
        massStart[k][1] = a.massDiag[rows[k]];
        massStart[k][2] = a.massSuper[rows[k]];
    }
    SaveEndRows(e.motion[0], e.Ts[0], e.Td[0], rows);
    SetFrameEnds(tau + dt);
    for (int k = 0; k < 4; ++k) {
        FrameRowEntries(rows[k]);
        e.massMean[k][0] = 0.5 * (massStart[k][0] + a.massSub[rows[k]]);
        e.massMean[k][1] = 0.5 * (massStart[k][1] + a.massDiag[rows[k]]);
        e.massMean[k][2] = 0.5 * (massStart[k][2] + a.massSuper[rows[k]]);
    }
    SaveEndRows(e.motion[1], e.Ts[1], e.Td[1], rows);
    ElementTables.pdFrameRadius[1] = x1;
    ElementTables.pdFrameRadius[n] = xN;
    e.valid = true;
    e.tau = tau;
    e.dt = dt;
    e.frameTime = et.dFrameTime;
    e.frameRate = et.dFrameRate;
    e.n = n;
    e.shifts = et.nFrameShifts;
}

// Rows first..last of both step matrices where the mass and the parts are the same at both ends of the
// step: explicit = mass + h (P - inv0 Q), implicit = mass - h (P - inv1 Q), P = omega2 x sedimentation bands
// T minus the grid motion g, Q = diffusion bands K, weighted by the node values of s and D. The arrays are
// distinct (restrict), so that the loop runs on vectors.
void FrameInnerRows(int first, int last, double omega2, double h, double inv0, double inv1,
                    const double* __restrict s, const double* __restrict D, const double* __restrict T0,
                    const double* __restrict T1, const double* __restrict T2, const double* __restrict T3,
                    const double* __restrict T4, const double* __restrict T5, const double* __restrict T6,
                    const double* __restrict K0, const double* __restrict K1, const double* __restrict K2,
                    const double* __restrict K3, const double* __restrict K4, const double* __restrict K5,
                    const double* __restrict K6, const double* __restrict gSub,
                    const double* __restrict gDiag, const double* __restrict gSuper,
                    const double* __restrict mSub, const double* __restrict mDiag,
                    const double* __restrict mSuper, double* __restrict eSub, double* __restrict eDiag,
                    double* __restrict eSuper, double* __restrict iSub, double* __restrict iDiag,
                    double* __restrict iSuper) {
    for (int i = first; i <= last; ++i) {
        const double sm = s[i - 1], si = s[i], sp = s[i + 1], Dm = D[i - 1], Di = D[i], Dp = D[i + 1];
        const double pSub = omega2 * (sm * T0[i] + si * T1[i]) - gSub[i];
        const double qSub = Dm * K0[i] + Di * K1[i];
        const double pDiag = omega2 * (sm * T2[i] + si * T3[i] + sp * T4[i]) - gDiag[i];
        const double qDiag = Dm * K2[i] + Di * K3[i] + Dp * K4[i];
        const double pSuper = omega2 * (si * T5[i] + sp * T6[i]) - gSuper[i];
        const double qSuper = Di * K5[i] + Dp * K6[i];
        eSub[i] = mSub[i] + h * (pSub - inv0 * qSub);
        eDiag[i] = mDiag[i] + h * (pDiag - inv0 * qDiag);
        eSuper[i] = mSuper[i] + h * (pSuper - inv0 * qSuper);
        iSub[i] = mSub[i] - h * (pSub - inv1 * qSub);
        iDiag[i] = mDiag[i] - h * (pDiag - inv1 * qDiag);
        iSuper[i] = mSuper[i] - h * (pSuper - inv1 * qSuper);
    }
}

// The step matrices: explicit = B + dt/2 A (start of the step), implicit = B - dt/2 A_next (end of the step),
// A = P - Q/e with the parts P (sedimentation and grid motion) and Q (diffusion) of
// BuildSelfAssocTransportParts. The inner rows have the same parts and mass at both times (FrameInnerRows);
// the end rows take the start-of-step transport for the explicit matrix, the end-of-step transport
// for the implicit one, and the mass averaged over the step.
void AssembleFrameSystem(double dt) {
    TSelfAssocArrays& a = SelfAssocArrays;
    const TElementTables& et = ElementTables;
    const int n = a.n;
    const double tau = LammSolverState.dSimTime - et.dFrameTime;
    const double inv0 = std::exp(-2 * et.dFrameRate * tau), inv1 = std::exp(-2 * et.dFrameRate * (tau + dt));
    const double omega2 = et.dOmegaSquared, h = 0.5 * dt;
    int rows[4];
    FrameEndRows(rows);
    PrepareEndEntries(tau, dt, rows);
    const FrameEndEntries& e = EndEntries;
    FrameInnerRows(3, n - 2, omega2, h, inv0, inv1, a.nodeS.data(), a.nodeD.data(), a.Ts[0].data(),
                   a.Ts[1].data(), a.Ts[2].data(), a.Ts[3].data(), a.Ts[4].data(), a.Ts[5].data(),
                   a.Ts[6].data(), a.Td[0].data(), a.Td[1].data(), a.Td[2].data(), a.Td[3].data(),
                   a.Td[4].data(), a.Td[5].data(), a.Td[6].data(), a.motionSub.data(), a.motionDiag.data(),
                   a.motionSuper.data(), a.massSub.data(), a.massDiag.data(), a.massSuper.data(),
                   a.explicitSub.data(), a.explicitDiag.data(), a.explicitSuper.data(), a.implicitSub.data(),
                   a.implicitDiag.data(), a.implicitSuper.data());
    double *pSub = a.stiffSub.data(), *pDiag = a.stiffDiag.data(), *pSuper = a.stiffSuper.data();
    double *qSub = a.stiffNextSub.data(), *qDiag = a.stiffNextDiag.data(), *qSuper = a.stiffNextSuper.data();
    auto endParts = [&] {
        for (int k = 0; k < 4; k += 2)
            BuildSelfAssocTransportParts(pSub, pDiag, pSuper, qSub, qDiag, qSuper, a.Ts, a.Td, omega2,
                                         a.motionSub.data(), a.motionDiag.data(), a.motionSuper.data(),
                                         rows[k], rows[k + 1]);
    };
    // end rows: the mean mass, the start-of-step transport into the explicit matrix ...
    LoadEndRows(e.motion[0], e.Ts[0], e.Td[0], rows);
    endParts();
    for (int k = 0; k < 4; ++k) {
        const int i = rows[k];
        a.massSub[i] = e.massMean[k][0];
        a.massDiag[i] = e.massMean[k][1];
        a.massSuper[i] = e.massMean[k][2];
        a.explicitSub[i] = a.massSub[i] + h * (pSub[i] - inv0 * qSub[i]);
        a.explicitDiag[i] = a.massDiag[i] + h * (pDiag[i] - inv0 * qDiag[i]);
        a.explicitSuper[i] = a.massSuper[i] + h * (pSuper[i] - inv0 * qSuper[i]);
    }
    // ... and the end-of-step transport into the implicit one
    LoadEndRows(e.motion[1], e.Ts[1], e.Td[1], rows);
    endParts();
    for (int k = 0; k < 4; ++k) {
        const int i = rows[k];
        a.implicitSub[i] = a.massSub[i] - h * (pSub[i] - inv1 * qSub[i]);
        a.implicitDiag[i] = a.massDiag[i] - h * (pDiag[i] - inv1 * qDiag[i]);
        a.implicitSuper[i] = a.massSuper[i] - h * (pSuper[i] - inv1 * qSuper[i]);
    }
    LammSolverState.bMatricesChanged = 0;
    LammSolverState.dMatrixTimeStep = dt;
}

const TSelfAssocStepHooks& FrameStep() {
    static const TSelfAssocStepHooks hooks{&AssembleFrameSystem, &ElementTables.dOmegaSquared};
    return hooks;
}

void SelfAssocAdvance() {
    ++SelfAssociationSolver.nSteps;
    if (AdvanceSolverTime()) ElementTables.dOmegaSquared = SelfAssocOmegaSquared(LammSolverState.dRotorSpeed);
    SelfAssocLaboratoryRadii(LammSolverState.dSimTime);
    if (LammSolverState.bShowTotalAmount) LammSolverState.dTotalAmount = SelfAssocFrameTotalAmount();
}

float SelfAssocStep() {
    TLammSolverState& st = LammSolverState;
    const TElementTables& et = ElementTables;
    TSelfAssocArrays& a = SelfAssocArrays;
    const bool first = st.nTimeSteps == 0;
    double dt = first ? 1.0 : et.dFixedFrameStep;
    // a re-laying is due when the last step ended at the shift time (to rounding of the accumulated time)
    const double shiftTime = et.dFrameTime + et.dFrameShiftInterval;
    if (std::fabs(st.dSimTime - shiftTime) < 1e-10 * std::max(1.0, shiftTime)) ShiftSelfAssocFrameGrid();
    const double T = st.dSimTime;
    if (T + dt > et.dFrameTime + et.dFrameShiftInterval) dt = et.dFrameTime + et.dFrameShiftInterval - T;
    std::copy(pdSimProfile + 1, pdSimProfile + 1 + a.n, a.prev.begin() + 1);
    dt = LimitTimeStep(dt, bRampRotorSpeed);
    if (dt == 0) {
        st.dTimeStep = 1;
        return 1;
    }
    st.dTimeStep = dt;
    SelfAssocPredictor(dt, FrameStep());
    SelfAssocCorrector(FrameStep());
    SelfAssocAdvance();
    return first ? float(dt) : 1.0f;
}

} // namespace

void SelfAssocLaboratoryRadii(double t) {
    const int n = GridSize();
    const double* x = ElementTables.pdFrameRadius;
    if (!x || n < 2 || !pdSimRadius) return;
    const double e = FrameStretch(t);
    pdSimRadius[1] = fMeniscus;
    for (int i = 2; i <= n - 1; ++i)
        pdSimRadius[i] = x[i] * e;
    pdSimRadius[n] = fBottom;
}

void ShiftSelfAssocFrameGrid() {
    TElementTables& et = ElementTables;
    TSelfAssocArrays& a = SelfAssocArrays;
    const TLammSolverState& st = LammSolverState;
    const int n = a.n;
    const double m = fMeniscus, b = fBottom;
    const double tau = st.dSimTime - et.dFrameTime;
    const double E = std::exp(et.dFrameRate * tau), E2 = E * E;
    SetFrameEnds(tau);
    double* x = et.pdFrameRadius;
    double* c = pdSimProfile;
    auto W = [](int i) { return FrameLumpedWeight(i); };
    if (et.dFrameRate >= 0) {
        // Bottom: the last two elements become the new last element [x(N-1), b]; their amount is kept.
        const double amount =
            (W(n) * c[n] + W(n - 1) * c[n - 1] +
             (-2 * x[n - 2] * x[n - 2] + x[n - 2] * x[n - 1] + x[n - 1] * x[n - 1]) / 6 * c[n - 2]) *
            E2;
        const double xl = x[n - 1];
        const double MN = b * b / 3 - b * xl / 6 - xl * xl / 6;
        const double mB = (xl * b - 2 * xl * xl + b * b) / 6;
        double cl = c[n - 2];
        double cb = (amount - cl * mB) / MN;
        if (st.dSolverS > 0 && cb < cl) cl = cb = amount / (MN + mB);
        // Meniscus: the old profile at the laboratory radius of node 2, or an empty first node.
        double c1 = c[1], c2;
        if (st.dSolverD == 0 && st.dSolverS > 1e-10) {
            const double x2 = x[2], x3 = x[3], x1 = x[1];
            const double W2 = (x2 + m + x3) * (x3 - m) / 6;
            const double W3 = x3 * x3 / 3 - x3 * x2 / 6 - x2 * x2 / 6;
            c2 = (W(1) * E2 * c[1] + ((x2 * x2 / 3 - x2 * x1 / 6 - x1 * x1 / 6) * E2 - W3) * c[2]) / W2;
            c1 = 0;
        } else {
            c2 = c[1] + (c[2] - c[1]) * (x[2] - m) / ((x[2] - x[1]) * E);
        }
        for (int i = n - 2; i >= 3; --i)
            c[i] = c[i - 1];
        c[1] = c1;
        c[2] = c2;
        c[n - 1] = cl;
        c[n] = cb;
    } else {
        // Floating grid, the mirror image: the first two elements become the new first element [m, x2],
        // their amount kept; node N-1 takes the old profile at its laboratory radius.
        const double amount =
            (W(1) * c[1] + W(2) * c[2] + (x[3] - x[2]) * (x[2] + 2 * x[3]) / 6 * c[3]) * E2;
        const double x2 = x[2];
        const double M1 = (x2 - m) * (2 * m + x2) / 6;
        const double m2 = (x2 - m) * (m + 2 * x2) / 6;
        double cs = c[3];
        double cm = (amount - cs * m2) / M1;
        if (st.dSolverS < 0 && cm < cs) cm = cs = amount / (M1 + m2);
        const double xl = x[n - 1];
        const double cl = c[n - 1] + (c[n] - c[n - 1]) * (xl / E - xl) / (x[n] - xl);
        for (int i = 3; i <= n - 2; ++i)
            c[i] = c[i + 1];
        c[1] = cm;
        c[2] = cs;
        c[n - 1] = cl;
    }
    std::copy(c + 1, c + 1 + n, a.prev.begin() + 1);
    x[1] = m;
    x[n] = b;
    et.dFrameStretch = 1;
    et.dFrameTime = st.dSimTime;
    ++et.nFrameShifts;
    ++SelfAssociationSolver.nRelayings;
}

double SelfAssocFrameTotalAmount() {
    const int n = GridSize();
    const double tau = LammSolverState.dSimTime - ElementTables.dFrameTime;
    SetFrameEnds(tau);
    double sum = 0;
    for (int i = 1; i <= n; ++i)
        sum += FrameLumpedWeight(i) * pdSimProfile[i];
    return 1.2 * (kPi / 90) * std::exp(2 * ElementTables.dFrameRate * tau) * sum;
}

void RunSelfAssocMovingGridLamm() {
    TLammSolverState& st = LammSolverState;
    const int n = st.nGridSizeInUse;
    if (!SimulationArraysExist() || SimulationArraysSize() != n || n < 4 || !pdSimProfile || !pdSimRadius) return;
    if (!AllocFrameRadius(n)) return;
    TSelfAssociationSolver& sa = SelfAssociationSolver;
    sa.nSteps = sa.nStepShrinks = sa.nLookups = sa.nRowsSearched = sa.nRelayings = 0;
    TSelfAssocArrays& a = SelfAssocArrays;
    a.Resize(n);
    const TSelfAssociationSpecies& sp = SelfAssociationSpecies;
    if (bAutoSGrid) dSGrid = 0.5 * (double(sp.fMonomerS) + double(sp.fOligomerS));
    if (dSGrid < 1 && st.dAdjustDtMaxIncrease >= 1) st.dAdjustDtMaxIncrease = 0.1;
    if (!DeriveSelfAssociationConstants()) return;
    if (SelfAssociationKind() == TSelfAssocKind::kNonideal) {
        if (bAutoSGrid) { // the s of the species at the meniscus concentration
            double s = 0, D = 0;
            NodeRelation(pdSimProfile[1], &s, &D);
            dSGrid = s;
        }
        if (dSGrid < 1 && st.dAdjustDtMaxIncrease >= 1) st.dAdjustDtMaxIncrease = 0.1;
    }
    // the re-laying's end rules follow the monomer (the nonideal species at infinite dilution)
    st.dSolverS = sp.fMonomerS;
    st.dSolverD = sp.fMonomerD;
    BeginSolverRun();
    SetupFrameGrid();
    bFixedTimeStep = 1;
    st.dTimeStep = 1;
    TElementTables& et = ElementTables;
    et.dFixedFrameStep = dSGrid == 0 ? st.dAdjustDtMaxIncrease : st.dAdjustDtMaxIncrease * et.dFrameShiftInterval;
    et.dFixedFrameStep = std::min(et.dFixedFrameStep, et.dFrameShiftInterval);
    std::copy(pdSimProfile + 1, pdSimProfile + 1 + n, a.prev.begin() + 1);
    TSolverRunHooks hooks;
    hooks.step = SelfAssocStep;
    hooks.record = sa.pfnRecord;
    RunSolverLoop(hooks);
}
