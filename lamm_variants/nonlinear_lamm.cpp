/*
 * Marches the profile in pdSimProfile through time on radii that stay put, with transport matrices
 * rebuilt from the profile itself. NonlinearLammRun prepares the shared arrays in SelfAssocArrays
 * and hands NonlinearStep to RunSolverLoop. A step keeps the old profile in a.prev and runs the
 * predictor, which calls back the assembly given in FixedGridStep. In adaptive mode
 * StepRelativeChange judges the trial, and the predictor is repeated with shorter steps while the
 * change is too large. Only the accepted trial goes through the corrector and moves the time,
 * after which the next length is chosen.
 */
#include "lamm_variants/nonlinear_lamm.h"

#include <algorithm>
#include <cmath>

#include "data/cell_limits.h"
#include "distributions/scan_recording.h"
#include "distributions/simulation_arrays.h"
#include "fitting/model_settings.h"
#include "lamm/lamm_settings.h"
#include "lamm/solver_state.h"
#include "lamm_variants/hat_integrals.h"
#include "lamm_variants/self_association.h"
#include "lamm_variants/solver_run.h"
#include "lamm_variants/solver_time.h"
#include "lamm_variants/uniform_kernel.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Mass entries and the unscaled bands on pdSimRadius; omega^2 follows the rotor speed.
void SetupFixedGridIntegrals() {
    TSelfAssocArrays& a = SelfAssocArrays;
    const int n = a.n;
    const double* r = pdSimRadius;
    for (int i = 1; i <= n; ++i) {
        a.massSub[i] = HatMass(r, n, i, i - 1);
        a.massDiag[i] = HatMass(r, n, i, i);
        a.massSuper[i] = HatMass(r, n, i, i + 1);
        // Seven (j, k) pairs cover a tridiagonal row: two for the sub-diagonal, three for the
        // diagonal, two for the super-diagonal. The bands depend on the radii alone, so one
        // computation serves the whole run; the node values of s and D come in at each assembly.
        for (int b = 0; b < 7; ++b) {
            const int j = i + kBandJ[b], k = i + kBandK[b];
            a.Ts[b][i] = HatTripleSedimentation(r, n, i, j, k);
            a.Td[b][i] = HatWeightedDiffusion(r, n, i, j, k);
        }
    }
    SelfAssociationSolver.dOmegaSquared = SelfAssocOmegaSquared(LammSolverState.dRotorSpeed);
}

// Solves (B - dt/2 A) c_new = (B + dt/2 A) c_old: both matrices take the same A and the same dt,
// so a changed step length needs both formed again.
void FormCrankNicolsonMatrices(double dt) {
    TSelfAssocArrays& a = SelfAssocArrays;
    LammSolverState.bMatricesChanged = 0;
    LammSolverState.dMatrixTimeStep = dt;
    for (int i = 1; i <= a.n; ++i) {
        a.implicitSub[i] = a.massSub[i] - 0.5 * dt * a.stiffSub[i];
        a.implicitDiag[i] = a.massDiag[i] - 0.5 * dt * a.stiffDiag[i];
        a.implicitSuper[i] = a.massSuper[i] - 0.5 * dt * a.stiffSuper[i];
        a.explicitSub[i] = a.massSub[i] + 0.5 * dt * a.stiffSub[i];
        a.explicitDiag[i] = a.massDiag[i] + 0.5 * dt * a.stiffDiag[i];
        a.explicitSuper[i] = a.massSuper[i] + 0.5 * dt * a.stiffSuper[i];
    }
}

// The step matrices from the current node parameters.
void AssembleFixedGridSystem(double dt) {
    TSelfAssocArrays& a = SelfAssocArrays;
    BuildSelfAssocTransport(a.stiffSub.data(), a.stiffDiag.data(), a.stiffSuper.data(), a.Ts, a.Td,
                            SelfAssociationSolver.dOmegaSquared, 1.0, nullptr, nullptr, nullptr);
    FormCrankNicolsonMatrices(dt);
}

bool Accelerating() { return bRampRotorSpeed && LammSolverState.bAccelerating; }

const TSelfAssocStepHooks& FixedGridStep() {
    // The hooks hold the address of dOmegaSquared, not its value, so a rotor speed change made in
    // NonlinearAdvance reaches the next step.
    static const TSelfAssocStepHooks hooks{&AssembleFixedGridSystem, &SelfAssociationSolver.dOmegaSquared};
    return hooks;
}
void NonlinearPredictor(double dt) {
    SelfAssocPredictor(dt, FixedGridStep());
}
void NonlinearCorrector() {
    SelfAssocCorrector(FixedGridStep());
}

void NonlinearAdvance() {
    ++SelfAssociationSolver.nSteps;
    if (AdvanceSolverTime())
        SelfAssociationSolver.dOmegaSquared = SelfAssocOmegaSquared(LammSolverState.dRotorSpeed);
    if (LammSolverState.bShowTotalAmount) LammSolverState.dTotalAmount = FixedGridTotalAmount();
}

// The bottom test of a trial step: the s values of the model's smallest and largest species.
void BottomTestSpecies(double* sLow, double* sHigh) {
    const TSelfAssocKind k = SelfAssociationKind();
    const TSelfAssociationSpecies& sp = SelfAssociationSpecies;
    if (k == TSelfAssocKind::kDimerTetramer || k == TSelfAssocKind::kTetramerOctamer) {
        *sLow = sp.fMultiS1;
        *sHigh = sp.fMultiS3;
    } else {
        *sLow = sp.fMonomerS;
        *sHigh = sp.fOligomerS;
    }
}

// Limits a proposal to between a tenth and ten times the previous step. From 20 s, 900 becomes 200
// and 0.5 becomes 2. The lower limit is applied last and so wins over dMaxTimeStep.
double ClampNewStep(double dt, double dtPrev) {
    dt = std::min({dt, 10 * dtPrev, LammSolverState.dMaxTimeStep});
    dt = std::max(dt, 1e-15);
    return std::max(dt, 0.1 * dtPrev);
}

// Returns the relative change of an accepted step, but the step length for the very first step,
// and 1 for a zero step, a failed discretisation or a step that ends on the step limit.
float NonlinearStep() {
    TLammSolverState& st = LammSolverState;
    TSelfAssocArrays& a = SelfAssocArrays;
    TSelfAssociationSolver& sa = SelfAssociationSolver;
    const int n = a.n;
    const double T = st.dSimTime;
    double dt = st.dTimeStep;
    std::copy(pdSimProfile + 1, pdSimProfile + 1 + n, a.prev.begin() + 1);
    if (bFixedTimeStep) dt = st.dAdjustDtMaxIncrease;
    bool clipped = false;
    if (Accelerating()) {
        dt = std::min(dt, st.dMaxStepDuringAcceleration);
        // Ends the step exactly where the acceleration ends: at T = 95 with the end at 100, a step
        // of 10 becomes 5.
        if (T + dt > st.dAccelerationEndTime && st.dMaxStepDuringAcceleration > 0) {
            dt = st.dAccelerationEndTime - T;
            clipped = true;
        }
    }
    if (st.bStepLimitActive && T + dt > st.dStepLimitTime) {
        st.bStepLimitActive = 0;
        dt = st.dStepLimitTime - T;
    }
    // Already at a limit: nothing is solved and the time stays, but a nonzero length is left for
    // the next call.
    if (dt == 0) {
        st.dTimeStep = 1;
        return 1;
    }
    // The accepted length must be in dTimeStep before the advance, since AdvanceSolverTime is
    // passed no length.
    auto finish = [&](double length) {
        NonlinearCorrector();
        st.dTimeStep = length;
        NonlinearAdvance();
    };
    NonlinearPredictor(dt);
    if (st.bDiscretizationFailed) {
        finish(dt);
        return 1;
    }
    // A step cut to reach the limit is accepted without the change test, so that its end stays
    // exactly on that time.
    if (T + dt == st.dStepLimitTime && st.nTimeSteps > 0) {
        finish(dt);
        return 1;
    }
    if (st.nTimeSteps == 0) {
        finish(dt);
        return float(dt);
    }
    double err = StepRelativeChange();
    if (bFixedTimeStep) {
        finish(dt);
        return float(err);
    }
    double sLow, sHigh;
    BottomTestSpecies(&sLow, &sHigh);
    auto retry = [&](double length) {
        ++sa.nStepShrinks;
        dt = length;
        NonlinearPredictor(dt);
        err = StepRelativeChange();
    };
    // Sedimenting material piles up at the bottom, so a falling last node suggests too long a
    // step; for floating species a rise does. The step is halved once, and only above 1 s.
    if (sLow > 0 && sHigh > 0 && a.trial[n] < a.prev[n] && dt > 1) retry(dt / 2);
    if (sLow < 0 && sHigh < 0 && a.trial[n] > a.prev[n] && dt > 1) retry(dt / 2);
    // The tolerance is read anew in each pass because StepRelativeChange may halve it.
    while (err > st.dAdjustDtMaxIncrease && !st.bDiscretizationFailed) {
        if (sa.nNegativeRetries > 10) {
            st.bDiscretizationFailed = 1;
            break;
        }
        if (st.bTridagFailed) break;
        const double dtPrev = dt;
        const double target = err == 0 ? 0 : st.dTargetDcOverC / err * dt;
        const double shrunk = dt / st.dStepShrinkDivisor;
        // Weighted mean of a plain division and the length that would meet the target change. With
        // dt 100, err 0.2, target 0.05, divisor 2 and weight 0.6: 50 + (25 - 50) 0.6 = 35.
        dt = shrunk + (target - shrunk) * st.dStepTargetWeight;
        // A proposal close to the rejected length would hardly change the result, so it is halved:
        // 90 after 100 becomes 45.
        if (dt >= 0.8 * dtPrev && dt <= 1.2 * dtPrev) dt /= 2;
        dt = ClampNewStep(dt, dtPrev);
        if (Accelerating()) {
            dt = std::min(dt, st.dMaxStepDuringAcceleration);
            if (!clipped && T + dt > st.dAccelerationEndTime) {
                dt = st.dAccelerationEndTime - T;
                clipped = true;
            }
        }
        retry(dt);
    }
    finish(dt);
    // the next step's length
    if (err == 0) dt *= 10;
    // Growth mirrors the shrinking: dt 10, err 0.01, target 0.05, divisor 2 and weight 0.6 give 20
    // + (50 - 20) 0.6 = 38. A zero err makes the target 0, which the tenfold increase above
    // outweighs: 100 gives 200 - 120 = 80.
    if (err < st.dMinDcOverC) {
        const double dtPrev = dt;
        const double target = err == 0 ? 0 : st.dTargetDcOverC / err * dt;
        const double grown = dt * st.dStepShrinkDivisor;
        dt = grown + (target - grown) * st.dStepTargetWeight;
        if (dt >= 0.9 * dtPrev && dt <= 1.1 * dtPrev) dt *= 2;
        dt = ClampNewStep(dt, dtPrev);
    }
    // finish has moved the time, so the limits of the next step are measured from the new time,
    // not from T.
    const double T1 = st.dSimTime;
    if (st.bStepLimitActive && T1 + dt > st.dStepLimitTime) dt = st.dStepLimitTime - T1;
    if (Accelerating()) {
        dt = std::min(dt, st.dMaxStepDuringAcceleration);
        if (!clipped && T1 + dt > st.dAccelerationEndTime) dt = st.dAccelerationEndTime - T1;
    }
    st.dTimeStep = dt;
    return float(err);
}

} // namespace

double StepRelativeChange() {
    TLammSolverState& st = LammSolverState;
    const TSelfAssocArrays& a = SelfAssocArrays;
    const int n = a.n;
    const double* trial = a.trial.data();
    const double* old = a.prev.data();
    double cmax = trial[1];
    for (int i = 2; i <= n; ++i)
        cmax = std::max(cmax, trial[i]);
    const double thr = 1e-4 * cmax;
    double err = 0;
    if (trial[n] > thr && old[n] >= thr) err = std::fabs((trial[n] - old[n]) / old[n]);
    for (int i = n - 1; i >= 1; --i) {
        // The value returned exceeds the halved tolerance, which makes the adaptive loop reject
        // the trial: 0.1 becomes 0.05 and 0.1 is returned.
        if (trial[i] < -1e-8) {
            st.dAdjustDtMaxIncrease /= 2;
            st.dMinDcOverC /= 2;
            st.dTargetDcOverC /= 2;
            ++SelfAssociationSolver.nNegativeRetries;
            return 2 * st.dAdjustDtMaxIncrease;
        }
        const double d = trial[i] - old[i];
        if (old[i] > thr) {
            // A front arriving at a nearly empty node would give a huge ratio to its own old
            // value, so the rise is measured against a neighbour, the outer one first. A rise of
            // 0.01 beside an old 0.5 counts as 0.02; without a neighbour above the threshold it is
            // not counted.
            err = std::max(err, std::fabs(d / old[i]));
        } else if (d > thr) {
            if (old[i + 1] > thr)
                err = std::max(err, std::fabs(d / old[i + 1]));
            else if (i >= 2 && old[i - 1] > thr)
                err = std::max(err, std::fabs(d / old[i - 1]));
        }
    }
    return err;
}

double FixedGridTotalAmount() {
    const int n = SelfAssocArrays.n;
    double sum = 0;
    for (int i = 1; i <= n; ++i)
        sum += HatWeight(pdSimRadius, n, i) * pdSimProfile[i];
    return 1.2 * (kPi / 90) * sum;
}

void NonlinearLammRun() {
    TLammSolverState& st = LammSolverState;
    const int n = st.nGridSizeInUse;
    if (!SimulationArraysExist() || SimulationArraysSize() != n || n < 4 || !pdSimProfile || !pdSimRadius) return;
    TSelfAssociationSolver& sa = SelfAssociationSolver;
    BeginSolverRun();
    sa.nSteps = sa.nStepShrinks = sa.nLookups = sa.nRowsSearched = sa.nRelayings = 0;
    if (!DeriveSelfAssociationConstants()) return;
    const TSelfAssocKind kind = SelfAssociationKind();
    if (kind == TSelfAssocKind::kDimerTetramer || kind == TSelfAssocKind::kTetramerOctamer)
        BuildMassActionTable(fLoadingConcentration);
    sa.nNegativeRetries = 0;
    TSelfAssocArrays& a = SelfAssocArrays;
    // The arrays need their size before the copy and the integrals, which run over a.n nodes.
    a.Resize(n);
    std::copy(pdSimProfile + 1, pdSimProfile + 1 + n, a.prev.begin() + 1);
    SetupFixedGridIntegrals();
    if (bFixedTimeStep) st.dTimeStep = st.dAdjustDtMaxIncrease;
    // Upper limit in seconds for the lengths ClampNewStep proposes; a fixed step does not pass
    // through it.
    st.dMaxTimeStep = 1000;
    TSolverRunHooks hooks;
    hooks.step = NonlinearStep;
    hooks.record = sa.pfnRecord;
    RunSolverLoop(hooks);
    if (sa.bMassActionTable) FreeMassActionTable();
}
