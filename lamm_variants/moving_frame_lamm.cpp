/*
 * Solves the sedimentation and diffusion of one species by finite elements on a grid whose
 * interior nodes move exponentially with the frame rate while the two ends stay at the meniscus
 * and the bottom. A run is set up by laying the grid and filling the element matrices; then each
 * step limits its length, solves a tridiagonal system and advances the time. After one shift
 * interval the interior nodes have moved by one node, and the profile is re-laid on the starting
 * grid. Whole-interval steps can therefore reuse one stored factorisation, while other steps
 * assemble and factorise afresh. The steps share F, ElementTables, LammSolverState and the profile
 * arrays, so the set-up has to succeed before any step is taken.
 */
#include "lamm_variants/moving_frame_lamm.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/cell_limits.h"
#include "data/scan_set.h"
#include "distributions/simulation_arrays.h"
#include "fitting/inhomogeneous_solvent.h"
#include "lamm/lamm_settings.h"
#include "lamm/solver_state.h"
#include "lamm_variants/cosolute_gradient.h"
#include "lamm_variants/depletion_stop.h"
#include "lamm_variants/inhomogeneous_solvent.h"
#include "lamm_variants/moving_grid.h"
#include "lamm_variants/solver_run.h"
#include "lamm_variants/solver_time.h"
#include "numerics/error_box.h"

namespace {

// The private steps of one run, in the order of a step: the step length (periodic or free mode), the
// assembly of the step matrices (end entries at the start and the end of the step), the tridiagonal
// solve, the damping, the time advance and the re-laying of the grid.
float PeriodicModeStep();
float FreeModeStep();
void AssembleStep(double tau, double dt, std::vector<double>* explicitDiagonals,
                  std::vector<double>* implicitDiagonals);
bool FactorAndSolve(const std::vector<double>* m, const std::vector<double>& rhs, double* u, std::vector<double>& gamma,
                    std::vector<double>& beta);
void DampBlowUp();
void AdvanceFrameTime(double scanEnd);

// Converts rpm to rad/s: 60 rpm gives 2 pi.
constexpr double kTwoPiOver60 = 2.0 * M_PI / 60.0;

// A tridiagonal matrix as three diagonals [1..N]: [0] the sub-, [1] the main, [2] the super-diagonal.
using Diagonals = std::vector<double>[3];

// Working state of the run. The element matrices hold the end entries for the start of the step,
// and the end store holds the same eight entries for its end. prev is the profile from which a
// step is solved, and it stays unchanged during the solve so that the step can be repeated with a
// shorter dt.
struct TFrameSolver {
    int n = 0;
    double dSpeciesRate = 0; // 1/s, omega^2 s of the current speed
    Diagonals diffusion, sedimentation, motion, mass;
    // the end store: the 8 end entries at the end of the step
    double endMass[8] = {}, endDiffusion[8] = {}, endSedimentation[8] = {}, endMotion[8] = {};
    Diagonals explicitStep, implicitStep, periodicExplicit, periodicImplicit;
    std::vector<double> rhs, prev, gamma, beta, periodicGamma, periodicBeta;
    // These flags choose the next step of the periodic mode: start-up, completing a begun
    // interval, the first whole interval, or steady periodic steps. bFramePeriodic selects the
    // mode itself, and bFramePeriodicStep makes a solve use the stored factorisation.
    char bFramePeriodic = 0, bFrameStartup = 0, bFrameFirstStep = 0, bFrameStepComplete = 0, bFrameStepFull = 0,
         bFramePeriodicStep = 0;
    double relay[8] = {}; // the re-laying factors of the freshly laid grid
};
TFrameSolver F;
TMovingFrameCounts Counts;

// Rows and columns of the entries that change as the ends move: the 2 x 2 blocks at nodes 1, 2 and
// N-1, N. Positive table values count from the start and the others from N, so with N = 100 index
// 4 is row 99, column 99. The blocks stay apart only for N >= 4.
int EndRow(int k, int n) {
    static const int rows[8] = {1, 1, 2, 2, -1, -1, 0, 0};
    return rows[k] > 0 ? rows[k] : n + rows[k];
}
int EndColumn(int k, int n) {
    static const int cols[8] = {1, 2, 1, 2, -1, 0, -1, 0};
    return cols[k] > 0 ? cols[k] : n + cols[k];
}
// Stored by row: entry (5, 4) is d[0][5] and entry (5, 6) is d[2][5]. Only j = i - 1, i or i + 1
// is valid.
double& Entry(Diagonals& d, int i, int j) {
    return d[j - i + 1][size_t(i)];
}

void Resize(Diagonals& d, int n) {
    for (auto& v : d)
        v.assign(size_t(n) + 2, 0.0);
}

// With the automatic grid and no solvent model the frame moves at the s of the species, so frame
// motion and sedimentation can be merged into a single integral.
bool CombinedMotion() {
    return bAutoSGrid && !InhomogeneousSolvent.bInhomogeneousSolvent;
}
// The end entries use the combined form only while the grid follows the species exactly.
bool CombinedEnds() {
    return CombinedMotion() && !LammSolverState.bAccelerating && !InhomogeneousSolvent.bSedimentingCosolute;
}

// The combined form replaces the difference of two nearly equal terms, and it holds only while the
// frame rate equals the species rate. The separate form allows the two rates to differ.
double MotionEntry(int i, int j, bool bCombined) {
    if (bCombined) return F.dSpeciesRate * FrameMassRateIntegral(i, j);
    return ElementTables.dFrameRate * FrameMotionIntegral(i, j) - F.dSpeciesRate * FrameSedimentationIntegral(i, j);
}

// The factor 1e-13 converts s from Svedberg units to seconds. At 50000 rpm omega is 5236 rad/s, so
// a species of 5 S has a rate of about 1.37e-5 per second.
void SpeciesRateFromSpeed() {
    const double w = LammSolverState.dRotorSpeed * kTwoPiOver60;
    F.dSpeciesRate = w * w * LammSolverState.dSolverS * 1e-13;
}

// A physical radius is E = exp(kappa tau) times the frame radius. The interior frame radii stay
// fixed, so the ends must be divided by E to remain physically at the meniscus and the bottom.
// Integrals that involve the end elements are valid only for the tau set here last.
void SetMovingFrameEnds(double tau) {
    TElementTables& et = ElementTables;
    const double e = std::exp(et.dFrameRate * tau);
    et.dFrameStretch = e;
    et.pdFrameRadius[1] = double(fMeniscus) / e;
    et.pdFrameRadius[F.n] = double(fBottom) / e;
}

// Laying the grid: frame rate from the speed at the start, interior nodes geometric between the cell ends.
void LayGrid() {
    TElementTables& et = ElementTables;
    const TLammSolverState& st = LammSolverState;
    const int n = F.n;
    const double m = fMeniscus, b = fBottom;
    const double w = st.dRotorSpeed * kTwoPiOver60;
    et.nFrameShifts = 0;
    et.dBottomOverMeniscus = b / m;
    et.dOmegaSquared = w * w * 1e-13;
    SpeciesRateFromSpeed();
    et.dFrameRate = w * w * dSGrid * 1e-13;
    et.dFrameTime = st.dSimTime;
    // The time in which the interior nodes move by one node ratio. With b/m = 1.2, N = 101 and a
    // rate of 1.37e-5 per second it is 0.1823 / (1.37e-5 x 100), about 133 s. A frame at rest has
    // no such time, and 1e10 s stands for an interval that is practically endless.
    et.dFrameShiftInterval = et.dFrameRate == 0 ? 1e10 : std::log(b / m) / (std::fabs(et.dFrameRate) * (n - 1));
    et.dFrameRatio = std::pow(b / m, 1.0 / (n - 1));
    et.dFrameStretch = 1;
    double* x = et.pdFrameRadius;
    x[1] = m;
    x[n] = b;
    // On a rising grid node 2 lies half a spacing from the meniscus and node N-1 one and a half
    // from the bottom, in logarithmic radius. After one interval node N-1 is half a spacing from
    // the bottom, so it does not cross the end. The falling grid is the mirror image.
    if (dSGrid >= 0) {
        for (int i = 2; i < n; ++i)
            x[i] = m * std::pow(b / m, (i - 1.5) / (n - 1));
    } else {
        if (n > 2) x[2] = m * std::pow(b / m, 1.5 / (n - 1));
        for (int i = 3; i < n; ++i)
            x[i] = x[i - 1] * et.dFrameRatio;
    }
    for (int i = 1; i <= n; ++i)
        pdSimRadius[i] = x[i];
}

void FillRow(int i, bool bCombined, bool bDiffusion) {
    for (int j = std::max(1, i - 1); j <= std::min(F.n, i + 1); ++j) {
        if (bDiffusion) Entry(F.diffusion, i, j) = FrameDiffusionIntegral(i, j);
        Entry(F.sedimentation, i, j) = F.dSpeciesRate * FrameSedimentationIntegral(i, j);
        Entry(F.motion, i, j) = MotionEntry(i, j, bCombined);
        Entry(F.mass, i, j) = FrameMassIntegral(i, j);
    }
}

// Lays the grid and forms every integral on it. The re-laying factors must be taken here, while
// the end nodes still have their starting positions; re-laying restores the same positions, so one
// set serves the whole run.
void SetUpElementArrays() {
    LayGrid();
    const int n = F.n;
    for (Diagonals* d : {&F.diffusion, &F.sedimentation, &F.motion, &F.mass})
        Resize(*d, n);
    const bool bCombined = CombinedMotion();
    for (int i = 1; i <= n; ++i)
        FillRow(i, bCombined, true);
    const double* x = ElementTables.pdFrameRadius;
    const double m = x[1], b = x[n], x2 = x[2], x3 = x[std::min(3, n)];
    const double xl = x[n - 1], xk = x[std::max(1, n - 2)];
    F.relay[0] = (-2 * m * m + m * x2 + x2 * x2) / 6;      // W(1) of the fresh grid
    F.relay[1] = (x2 + m + x3) * (x3 - m) / 6;             // W(2)
    F.relay[2] = x2 * x2 / 3 - x2 * m / 6 - m * m / 6;     // int x phi_2 over the first element
    F.relay[3] = x3 * x3 / 3 - x3 * x2 / 6 - x2 * x2 / 6;  // int x phi_3 over the second element
    F.relay[4] = b * b / 3 - b * xl / 6 - xl * xl / 6;     // MN: W(N)
    F.relay[5] = (b - xk) * (xl + xk + b) / 6;             // W': W(N-1)
    F.relay[6] = (xl * b - 2 * xl * xl + b * b) / 6;       // mB: int x phi_(N-1) over the last element
    F.relay[7] = (-2 * xk * xk + xk * xl + xl * xl) / 6;   // int x phi_(N-2) over element N-2
}

// After a change of the rotor speed or of the solvent factors: every row in the separate form.
void RotorSpeedRebuild();

// Assembles the step over one whole interval from tau = 0. Re-laying returns the grid to the same
// geometry, so the matrices and pivots stay valid from interval to interval until the rotor speed
// or the solvent factors change.
void PreparePeriodicMatrices() {
    const double interval = ElementTables.dFrameShiftInterval;
    AssembleStep(0.0, interval, F.periodicExplicit, F.periodicImplicit);
    F.periodicGamma.assign(size_t(F.n) + 2, 0.0);
    F.periodicBeta.assign(size_t(F.n) + 2, 0.0);
    // factorise only: solve a zero right-hand side
    std::vector<double> zero(size_t(F.n) + 2, 0.0), u(size_t(F.n) + 2, 0.0);
    FactorAndSolve(F.periodicImplicit, zero, u.data(), F.periodicGamma, F.periodicBeta);
}

void RotorSpeedRebuild() {
    SpeciesRateFromSpeed();
    // The rotor speed does not enter the diffusion integrals, so they are formed again only when a
    // sedimenting cosolute changes the solvent factors.
    const bool bDiffusion = InhomogeneousSolvent.bSedimentingCosolute != 0;
    for (int i = 1; i <= F.n; ++i)
        FillRow(i, false, bDiffusion);
    // The stored factorisation contains the old species rate and has to be renewed. It is skipped
    // where PeriodicSolveApplies would refuse to use it anyway.
    if (F.bFramePeriodic && !LammSolverState.bAccelerating && !InhomogeneousSolvent.bSedimentingCosolute)
        PreparePeriodicMatrices();
}

// The end entries at the current end positions. The motion entries carry -kappa Q, the change of the mass
// matrix as the ends move, so that a step solves the conservative form d(M c)/dt = (A + dM/dt) c.
void EvaluateEnds(double* mass, double* diffusion, double* sedimentation, double* motion) {
    const bool bCombined = CombinedEnds();
    const double kappa = ElementTables.dFrameRate;
    for (int k = 0; k < 8; ++k) {
        const int i = EndRow(k, F.n), j = EndColumn(k, F.n);
        mass[k] = FrameMassIntegral(i, j);
        diffusion[k] = FrameDiffusionIntegral(i, j);
        sedimentation[k] = F.dSpeciesRate * FrameSedimentationIntegral(i, j);
        motion[k] = MotionEntry(i, j, bCombined) - kappa * FrameMassChangeIntegral(i, j);
    }
}

// M(tau) + (dt/2) A(tau) and M(tau + dt) - (dt/2) A(tau + dt) of a step from tau to tau + dt, in the
// conservative form (A + dM/dt for A): A = -(D/E^2) K - motion, the end rows at the start of the step on the
// explicit side and at its end on the implicit side. The column sums of A + dM/dt are -2 kappa W, so the
// trapezoidal step scales the frame amount sum W c by (1 - kappa dt)/(1 + kappa dt), where the frame
// dilutes it by exp(-2 kappa dt): the explicit side carries the ratio of the two, so that the amount
// E^2 sum W c is kept exactly and a plateau the grid follows dilutes as exp(-2 kappa t).
void AssembleStep(double tau, double dt, std::vector<double>* explicitDiagonals,
                  std::vector<double>* implicitDiagonals) {
    const int n = F.n;
    const double kappa = ElementTables.dFrameRate, D = LammSolverState.dSolverD;
    const double e0 = std::exp(2 * kappa * tau), e1 = std::exp(2 * kappa * (tau + dt));
    double startMass[8], startDiffusion[8], startSedimentation[8], startMotion[8];
    // The later end positions are evaluated first, so that the frame is left at tau, the start of
    // the step, when the matrices are filled.
    SetMovingFrameEnds(tau + dt);
    EvaluateEnds(F.endMass, F.endDiffusion, F.endSedimentation, F.endMotion);
    SetMovingFrameEnds(tau);
    EvaluateEnds(startMass, startDiffusion, startSedimentation, startMotion);
    for (int k = 0; k < 8; ++k) {
        const int i = EndRow(k, n), j = EndColumn(k, n);
        Entry(F.mass, i, j) = startMass[k];
        Entry(F.diffusion, i, j) = startDiffusion[k];
        Entry(F.sedimentation, i, j) = startSedimentation[k];
        Entry(F.motion, i, j) = startMotion[k];
    }
    // kappa dt is at most ln(b/m)/(N - 1): below 1 on any grid of a real cell
    const double kdt = kappa * dt;
    // With kappa dt = 0.1 the factor is exp(-0.2) x 1.1 / 0.9 = 1.00067, a small correction. From
    // |kappa dt| = 1 the ratio would vanish, divide by zero or turn negative, so the correction is
    // left out.
    const double dilution = std::fabs(kdt) < 1 ? std::exp(-2 * kdt) * (1 + kdt) / (1 - kdt) : 1.0;
    for (int d = 0; d < 3; ++d) {
        explicitDiagonals[d].resize(size_t(n) + 2);
        implicitDiagonals[d].resize(size_t(n) + 2);
        for (int i = 1; i <= n; ++i) {
            const double b = F.mass[d][i], k = F.diffusion[d][i], mo = F.motion[d][i];
            explicitDiagonals[d][i] = dilution * (b + 0.5 * dt * (-(D / e0) * k - mo));
            implicitDiagonals[d][i] = b - 0.5 * dt * (-(D / e1) * k - mo);
        }
    }
    // The loop above gave the implicit side the end entries of the start of the step; here they
    // are replaced by those of its end. The other entries do not involve the moving ends and are
    // the same at both times, apart from the factor E^2 in the diffusion term.
    for (int k = 0; k < 8; ++k) {
        const int i = EndRow(k, n), j = EndColumn(k, n);
        implicitDiagonals[j - i + 1][i] = F.endMass[k] - 0.5 * dt * (-(D / e1) * F.endDiffusion[k] - F.endMotion[k]);
    }
    explicitDiagonals[0][1] = implicitDiagonals[0][1] = 0;
    explicitDiagonals[2][n] = implicitDiagonals[2][n] = 0;
}

// out must not be the vector that c points into, because row i still reads c[i - 1] after out[i -
// 1] has been written.
void Multiply(const std::vector<double>* m, const double* c, std::vector<double>& out) {
    const int n = F.n;
    out.resize(size_t(n) + 2);
    for (int i = 1; i <= n; ++i) {
        double v = m[1][i] * c[i];
        if (i > 1) v += m[0][i] * c[i - 1];
        if (i < n) v += m[2][i] * c[i + 1];
        out[i] = v;
    }
}

// tridag on rows 1..N: the pivots into beta, the elimination factors into gamma, the solution into u[1..N].
// A zero pivot in row 1 shows "Error 1 in tridag"; any zero pivot sets bTridagFailed and returns false.
bool FactorAndSolve(const std::vector<double>* m, const std::vector<double>& rhs, double* u, std::vector<double>& gamma,
                    std::vector<double>& beta) {
    const int n = F.n;
    ++Counts.nFactorisations;
    double bet = m[1][1];
    if (bet == 0) {
        ShowError("Error 1 in tridag", 0);
        LammSolverState.bTridagFailed = 1;
        return false;
    }
    beta[1] = bet;
    u[1] = rhs[1] / bet;
    for (int j = 2; j <= n; ++j) {
        gamma[j] = m[2][j - 1] / bet;
        bet = m[1][j] - m[0][j] * gamma[j];
        // At this point u already holds part of the new solution, so the caller has to restore the
        // profile after a failure.
        if (bet == 0) {
            LammSolverState.bTridagFailed = 1;
            return false;
        }
        beta[j] = bet;
        u[j] = (rhs[j] - m[0][j] * u[j - 1]) / bet;
    }
    for (int j = n - 1; j >= 1; --j)
        u[j] -= gamma[j + 1] * u[j + 1];
    return true;
}

// The substitution with a stored factorisation of m.
void Substitute(const std::vector<double>* m, const std::vector<double>& rhs, double* u, const std::vector<double>& gamma,
                const std::vector<double>& beta) {
    const int n = F.n;
    u[1] = rhs[1] / beta[1];
    for (int j = 2; j <= n; ++j)
        u[j] = (rhs[j] - m[0][j] * u[j - 1]) / beta[j];
    for (int j = n - 1; j >= 1; --j)
        u[j] -= gamma[j + 1] * u[j + 1];
}

// Nearly non-diffusing species: a numerical blow-up at the pile-up end is damped.
void DampBlowUp() {
    const TLammSolverState& st = LammSolverState;
    if (st.dSolverD > 2e-8) return;
    double* c = pdSimProfile;
    const int n = F.n;
    // The end value triggers the damping, but only nodes above the inner threshold are reduced, by
    // a factor of ten per call. With s > 0 an end value of 5e36 becomes 5e35, while 5e30 triggers
    // the branch and stays as it is.
    if (st.dSolverS > 0 && std::fabs(c[n]) >= 1e30) {
        for (int i = n; i >= std::max(1, n - 20); --i)
            if (std::fabs(c[i]) > 1e35) c[i] *= 0.1;
    } else if (st.dSolverS < 0 && std::fabs(c[1]) >= 1e15) {
        for (int i = 1; i <= std::min(n, 20); ++i)
            if (std::fabs(c[i]) > 1e15) c[i] *= 0.1;
    }
}

// The stored matrices fit only a step that begins on a freshly laid grid and lasts exactly one
// interval. Either the periodic flag vouches for this or the times are compared exactly. A
// changing speed or a sedimenting cosolute rules them out.
bool PeriodicSolveApplies(double dt) {
    const TLammSolverState& st = LammSolverState;
    if (!F.bFramePeriodic || st.bAccelerating || InhomogeneousSolvent.bSedimentingCosolute) return false;
    if (F.bFramePeriodicStep) return true;
    return dt == ElementTables.dFrameShiftInterval && st.dSimTime == ElementTables.dFrameTime;
}

// Solves one step from F.prev into the profile without advancing the time, so SavePrevious has to
// come first. During a ramp the speed is evaluated for this dt and the matrices are rebuilt, which
// also happens again when a step is repeated with a shorter dt.
void SolveStep(double dt) {
    TLammSolverState& st = LammSolverState;
    if (bRampRotorSpeed && st.bAccelerating) {
        st.dRotorSpeed = EffectiveRotorSpeed(st.dSimTime, dt);
        RotorSpeedRebuild();
    }
    double* c = pdSimProfile;
    ++Counts.nSteps;
    if (PeriodicSolveApplies(dt)) {
        if (!F.bFramePeriodicStep) SetMovingFrameEnds(0);
        ++Counts.nPeriodicSteps;
        Multiply(F.periodicExplicit, F.prev.data(), F.rhs);
        Substitute(F.periodicImplicit, F.rhs, c, F.periodicGamma, F.periodicBeta);
        DampBlowUp();
        return;
    }
    const double tau = st.dSimTime - ElementTables.dFrameTime;
    AssembleStep(tau, dt, F.explicitStep, F.implicitStep);
    Multiply(F.explicitStep, F.prev.data(), F.rhs);
    if (!FactorAndSolve(F.implicitStep, F.rhs, c, F.gamma, F.beta)) {
        // Puts back the profile from the start of the step, since the failed elimination has
        // overwritten part of it.
        for (int i = 1; i <= F.n; ++i)
            c[i] = F.prev[i];
        return;
    }
    DampBlowUp();
}

void SavePrevious() {
    for (int i = 1; i <= F.n; ++i)
        F.prev[i] = pdSimProfile[i];
}

// Limits the step during a rotor ramp and, with bEndCut, makes it finish at the end of the
// acceleration, so that no step spans both the ramp and constant speed.
double AccelerationLimit(double dt, bool bEndCut = true) {
    const TLammSolverState& st = LammSolverState;
    if (bRampRotorSpeed && st.bAccelerating) {
        dt = std::min(dt, st.dMaxStepDuringAcceleration);
        if (bEndCut && st.dSimTime + dt > st.dAccelerationEndTime) dt = st.dAccelerationEndTime - st.dSimTime;
    }
    return dt;
}

// Cutting the step also switches the limit off, and callers detect a cut by the change of the
// flag. At T = 990 with dt = 30 and a limit of 1000 the step becomes 10. If a step happened to end
// at 1000 the flag is still set, and the next call returns 0.
double ScanLimit(double dt) {
    TLammSolverState& st = LammSolverState;
    if (st.bStepLimitActive && st.dSimTime + dt > st.dStepLimitTime) {
        dt = st.dStepLimitTime - st.dSimTime;
        st.bStepLimitActive = 0;
    }
    return dt;
}

// The time advance; a step cut to end at a scan ends there exactly.
void AdvanceFrameTime(double scanEnd) {
    TLammSolverState& st = LammSolverState;
    if (AdvanceSolverTime()) RotorSpeedRebuild();
    // Removes the rounding error of T + dt so that later comparisons with the scan time are exact.
    // For a scan at 5000 s the tolerance is 5e-6 s; a negative scanEnd means that the step does
    // not end at a scan.
    if (scanEnd >= 0 && std::fabs(st.dSimTime - scanEnd) <= 1e-9 * std::max(1.0, scanEnd)) st.dSimTime = scanEnd;
    if (st.bShowTotalAmount) st.dTotalAmount = 1.2 * (2 * M_PI / 180) * MovingFrameAmount();
}
// Steps of fixed length, each with its own factorisation. The grid is re-laid before the step
// length is limited because re-laying moves dFrameTime. No step may pass the end of the interval,
// since the nodes coincide with the starting grid only there.
float FreeModeStep() {
    TLammSolverState& st = LammSolverState;
    const TElementTables& et = ElementTables;
    double dt = et.dFixedFrameStep;
    if (std::fabs(st.dSimTime - et.dFrameTime - et.dFrameShiftInterval) < 1e-10) RelayMovingFrameGrid();
    if (st.dSimTime + dt > et.dFrameTime + et.dFrameShiftInterval) dt = et.dFrameTime + et.dFrameShiftInterval - st.dSimTime;
    const int wasLimited = st.bStepLimitActive;
    dt = AccelerationLimit(dt);
    SavePrevious();
    dt = ScanLimit(dt);
    const double scanEnd = wasLimited && !st.bStepLimitActive ? st.dStepLimitTime : -1;
    // The solver already stands at the limit. Nothing is solved and the time stays; the limit has
    // been switched off, so the next call can take a normal step.
    if (dt == 0) {
        st.dTimeStep = 1;
        return 1;
    }
    st.dTimeStep = dt;
    const bool bFirst = st.nTimeSteps == 0;
    SolveStep(dt);
    AdvanceFrameTime(scanEnd);
    return bFirst ? float(dt) : 1.0f;
}

// A limit that shortened dt sends the stepping back to completing the interval.
float PeriodicModeStep() {
    TLammSolverState& st = LammSolverState;
    const TElementTables& et = ElementTables;
    const double T = st.dSimTime, I = et.dFrameShiftInterval, F0 = et.dFrameTime;
    double dt = st.dTimeStep;
    double scanEnd = -1;
    // A scan beyond the end of this interval does not count yet, because a step towards it would
    // cross the point where the grid is re-laid.
    if (st.bStepLimitActive && T + dt > st.dStepLimitTime && F0 + I >= st.dStepLimitTime) {
        dt = st.nTimeSteps <= 1 ? 1.0 : st.dStepLimitTime - T;
        dt = AccelerationLimit(dt);
        // Both forms are tested because rounding can make T + dt differ from the limit even when
        // dt was set to the difference.
        if (T + dt == st.dStepLimitTime || dt == st.dStepLimitTime - T) {
            st.bStepLimitActive = 0;
            scanEnd = st.dStepLimitTime;
        }
        F.bFrameStepComplete = 1;
        F.bFrameFirstStep = F.bFrameStartup = F.bFramePeriodicStep = 0;
    } else if (F.bFrameStartup) {
        F.bFramePeriodicStep = 0;
        if (F.bFrameFirstStep) {
            F.bFrameFirstStep = 0;
            F.bFrameStepComplete = 0;
            dt = std::min(1.0, I);
        } else {
            F.bFrameStartup = 0;
            F.bFrameStepComplete = 1;
            dt = 0.1 * I;
        }
        dt = AccelerationLimit(dt, st.dAccelerationEndTime > 0);
    } else if (F.bFrameStepComplete || F.bFrameStepFull) {
        const bool bComplete = F.bFrameStepComplete;
        dt = bComplete ? F0 + I - T : I;
        const int wasLimited = st.bStepLimitActive;
        const double full = dt;
        dt = AccelerationLimit(dt);
        dt = ScanLimit(dt);
        if (wasLimited && !st.bStepLimitActive) scanEnd = st.dStepLimitTime;
        // A step cut to 40 s out of 118.7 s leaves bFrameStepComplete set, so the next one takes
        // the remaining 78.7 s. Only an uncut completion leads to a whole interval, and only an
        // uncut whole interval to periodic steps.
        const bool bShortened = dt != full;
        F.bFrameStepComplete = bShortened ? 1 : 0;
        F.bFrameStepFull = bComplete && !bShortened ? 1 : 0;
        F.bFramePeriodicStep = !bComplete && !bShortened ? 1 : 0;
    }
    SavePrevious();
    if (dt == 0) {
        st.dTimeStep = 1;
        return 1;
    }
    st.dTimeStep = dt;
    SolveStep(dt);
    double* c = pdSimProfile;
    const int n = F.n;
    const bool bRising = et.dFrameRate >= 0;
    const int inflow = bRising ? 1 : n, inner = bRising ? 2 : n - 1;
    // A negative value at the end which the grid moves away from means that the step was too long.
    // It is repeated from F.prev with half the length, and the flags make the next step complete
    // the interval.
    while (!st.bTridagFailed && c[inflow] < -0.001) {
        F.bFramePeriodicStep = 0;
        F.bFrameStepComplete = 1;
        // Halving 133 s ten times gives 0.13 s, where it stops. The negative amount is then moved
        // to the neighbour in the ratio of the weights, which keeps the total: -0.002 at weight
        // 0.01 lowers a neighbour of weight 0.02 by 0.001.
        if (dt / 2 <= 0.1) {
            SetMovingFrameEnds(st.dSimTime + dt - F0); // the weights of the ends at the solution's time
            c[inner] += FrameLumpedWeight(inflow) * c[inflow] / FrameLumpedWeight(inner);
            F.prev[inner] = c[inner];
            c[inflow] = F.prev[inflow] = 0;
            break;
        }
        dt /= 2;
        st.dTimeStep = dt;
        scanEnd = -1;
        // The longer step may have switched the limit off because it ended at the scan. The
        // shortened one falls short of it, so the limit has to be active again.
        if (st.bStepLimitActive == 0 && st.dSimTime + dt < st.dStepLimitTime) st.bStepLimitActive = 1;
        for (int i = 1; i <= n; ++i)
            c[i] = F.prev[i];
        SolveStep(dt);
    }
    AdvanceFrameTime(scanEnd);
    if (F.bFramePeriodicStep || std::fabs(st.dSimTime - F0 - I) < 1e-10) RelayMovingFrameGrid();
    return 1;
}

} // namespace

float MovingFrameStep() {
    return F.bFramePeriodic ? PeriodicModeStep() : FreeModeStep();
}

const TMovingFrameCounts& MovingFrameCounts() {
    return Counts;
}

// Radial integrals grow with the square of the stretch, hence the factor E^2. The call also moves
// the end nodes of the frame to the current time.
double MovingFrameAmount() {
    const TElementTables& et = ElementTables;
    if (!et.pdFrameRadius || F.n < 2 || !pdSimProfile) return 0;
    const double tau = LammSolverState.dSimTime - et.dFrameTime;
    SetMovingFrameEnds(tau);
    double sum = 0;
    for (int i = 1; i <= F.n; ++i)
        sum += FrameLumpedWeight(i) * pdSimProfile[i];
    return std::exp(2 * et.dFrameRate * tau) * sum;
}

// Moves the profile by one node, back to the starting grid. It is meant for the end of an
// interval, when the interior nodes stand on their neighbours' starting positions; the end nodes
// are recomputed from the amount or by interpolation. c and F.prev are both updated.
void RelayMovingFrameGrid() {
    TElementTables& et = ElementTables;
    const TLammSolverState& st = LammSolverState;
    const int n = F.n;
    double* x = et.pdFrameRadius;
    double* c = pdSimProfile;
    double* p = F.prev.data();
    const double m = fMeniscus, b = fBottom, T = st.dSimTime;
    const double E = std::exp(et.dFrameRate * (T - et.dFrameTime)), E2 = E * E;
    const double s = st.dSolverS, D = st.dSolverD;
    SetMovingFrameEnds(T - et.dFrameTime);
    double W[4];
    const double* f = F.relay;
    double new1, new2, newN1, newN;
    if (et.dFrameRate >= 0) {
        const double wN = FrameLumpedWeight(n), wN1 = FrameLumpedWeight(n - 1);
        // The amount from old node N-2 to the bottom, in physical radii. That node becomes N-1,
        // and the new end value takes whatever amount remains, so three old values merge into two
        // without loss.
        const double amount = (wN * c[n] + wN1 * c[n - 1] + c[n - 2] * f[7]) * E2;
        newN1 = c[n - 2];
        newN = (amount - c[n - 2] * f[6]) / f[4];
        // A profile piling up at the bottom must not fall towards it. The weighted mean levels
        // both nodes and keeps their amount.
        if (s > 0 && newN < newN1) newN = newN1 = (f[4] * newN + f[5] * newN1) / (f[4] + f[5]);
        // Without diffusion the meniscus is emptied, and the amount between it and old node 2 goes
        // to the new node 2. Interpolation would smear the sharp boundary here.
        if (D == 0 && s > 1e-10) {
            W[0] = FrameLumpedWeight(1);
            const double first = x[2] * x[2] / 3 - x[2] * x[1] / 6 - x[1] * x[1] / 6;
            new1 = 0;
            new2 = (W[0] * E2 * c[1] + (first * E2 - f[3]) * c[2]) / f[1];
        } else {
            new1 = c[1];
            // Linear interpolation between the meniscus and old node 2, which now stands at x[2]
            // E. The new node lies about a third of the way, half a spacing out of one and a half.
            // x[1] still has to be the shrunken end radius, so it is reset only afterwards.
            new2 = c[1] + (x[2] - m) * (c[2] - c[1]) / ((x[2] - x[1]) * E);
        }
        // Runs downwards because each node takes the value of the one below it; upwards, c[2]
        // would be copied into all of them. The new end values are computed beforehand, since the
        // loop overwrites c[n - 2].
        for (int i = n - 2; i >= 3; --i)
            c[i] = p[i] = c[i - 1];
    } else {
        if (D == 0 && std::fabs(s) > 1e-10) {
            const double last = (-2 * x[n - 1] * x[n - 1] + x[n - 1] * x[n] + x[n] * x[n]) / 6;
            const double amount = (FrameLumpedWeight(n) * c[n] + c[n - 1] * last) * E2;
            newN = 0;
            newN1 = (amount - c[n - 1] * f[7]) / f[5];
        } else {
            newN = c[n];
            newN1 = c[n] + (x[n - 1] - b) * (c[n - 1] - c[n]) / ((x[n - 1] - x[n]) * E);
        }
        const double amount = (FrameLumpedWeight(1) * c[1] + FrameLumpedWeight(2) * c[2] + c[3] * f[3]) * E2;
        new2 = c[3];
        new1 = (amount - c[3] * f[2]) / f[0];
        if (new1 < new2) new1 = new2 = (f[0] * new1 + f[1] * new2) / (f[0] + f[1]);
        for (int i = 3; i <= n - 2; ++i)
            c[i] = p[i] = c[i + 1];
    }
    c[1] = p[1] = new1;
    c[2] = p[2] = new2;
    c[n - 1] = p[n - 1] = newN1;
    c[n] = p[n] = newN;
    x[1] = m;
    x[n] = b;
    et.dFrameStretch = 1;
    et.dFrameTime = T;
    ++et.nFrameShifts;
    ++Counts.nRelayings;
}

// Prepares a run and returns false when the arrays, the cell ends or the grid size do not allow
// one. F.n must be set before the grid is laid, and the solvent factors need the laid radii, so
// the grid is laid once for them and again with the element matrices.
bool SetUpMovingFrameRun() {
    TLammSolverState& st = LammSolverState;
    if (bSpeedProfileActive) return false;
    const int n = st.nGridSizeInUse;
    if (!SimulationArraysExist() || SimulationArraysSize() != n || n < 4 || !pdSimProfile || !pdSimRadius) return false;
    if (!(fMeniscus > 0) || !(fBottom > fMeniscus) || !AllocFrameRadius(n)) return false;
    bFixedTimeStep = 1;
    if (bAutoSGrid)
        dSGrid = InhomogeneousSolvent.bInhomogeneousSolvent ? ExperimentalFromStandard(st.dSolverS) : st.dSolverS;
    // A slow frame has a very long interval, so whole-interval steps are replaced by steps of a
    // tenth of it, which leads to the free mode.
    if (std::fabs(dSGrid) < 1 && st.dAdjustDtMaxIncrease >= 1) st.dAdjustDtMaxIncrease = 0.1;
    BeginSolverRun();
    Counts = TMovingFrameCounts{};
    F.n = n;
    F.prev.assign(size_t(n) + 2, 0.0);
    F.rhs.assign(size_t(n) + 2, 0.0);
    F.gamma.assign(size_t(n) + 2, 0.0);
    F.beta.assign(size_t(n) + 2, 0.0);
    if (InhomogeneousSolvent.bInhomogeneousSolvent) {
        LayGrid();
        if (!PrepareSolventFactors(ElementTables.pdFrameRadius)) return false;
    }
    SetUpElementArrays();
    st.dTimeStep = 1;
    if (InhomogeneousSolvent.bDynamicCosoluteGradient && !StartCosoluteGradient()) return false;
    TElementTables& et = ElementTables;
    // The setting is a fraction of the interval, except for a grid at rest, where it is the step
    // in seconds. A fraction of 0.1 with an interval of 133 s gives free steps of 13.3 s, and 1 or
    // more gives the periodic mode.
    et.dFixedFrameStep = dSGrid == 0 ? st.dAdjustDtMaxIncrease : st.dAdjustDtMaxIncrease * et.dFrameShiftInterval;
    F.bFrameStepComplete = F.bFrameStepFull = 0;
    if (et.dFixedFrameStep >= et.dFrameShiftInterval) {
        et.dFixedFrameStep = et.dFrameShiftInterval;
        PreparePeriodicMatrices();
        F.bFramePeriodic = 1;
        F.bFrameStartup = 1;
    } else {
        F.bFramePeriodic = 0;
        F.bFramePeriodicStep = 0;
    }
    F.bFrameFirstStep = 1;
    st.dMaxTimeStep = AdaptiveMaxTimeStep(st.dRotorSpeed, st.dSolverD, st.dSolverS);
    ChooseDepletionTestPoint();
    return !st.bTridagFailed;
}

// Solves a single step in a chosen way without advancing the time or re-laying the grid. Clearing
// bFramePeriodic forces a fresh assembly even for a whole interval; a periodic solve still needs a
// run set up in the periodic mode. Both flags are restored.
void SolveMovingFrameStep(double dt, bool bPeriodic) {
    SavePrevious();
    const char saved = F.bFramePeriodicStep;
    F.bFramePeriodicStep = bPeriodic ? 1 : 0;
    if (!bPeriodic) {
        const char periodic = F.bFramePeriodic;
        F.bFramePeriodic = 0;
        SolveStep(dt);
        F.bFramePeriodic = periodic;
    } else {
        SolveStep(dt);
    }
    F.bFramePeriodicStep = saved;
}

void MovingFrameLammRun() {
    TLammSolverState& st = LammSolverState;
    if (!SetUpMovingFrameRun()) return;
    TSolverRunHooks hooks;
    hooks.step = []() {
        TInhomogeneousSolvent& is = InhomogeneousSolvent;
        // The start time is recorded before the species step advances the clock, so that the
        // cosolute can follow over the same span. Its new profile then changes the solvent
        // factors, and the matrices are rebuilt for the next step.
        if (is.bDynamicCosoluteGradient) is.dCosoluteStepStart = LammSolverState.dSimTime;
        const float change = MovingFrameStep();
        if (is.bDynamicCosoluteGradient) {
            AdvanceCosoluteGradient();
            if (is.bSedimentingCosolute) {
                UpdateSolventFactorsFromCosolute(ElementTables.pdFrameRadius);
                RotorSpeedRebuild();
            }
        }
        return change;
    };
    hooks.depleted = []() { return DepletionReached() != 0; };
    if (st.bSimulationRunning && !st.bTridagFailed) RunSolverLoop(hooks);
}

// Converts the frame radii to physical radii at the current time. The ends are set directly,
// because in the frame table they may belong to a different time than the current one.
void MovingFrameLammOutput() {
    const TElementTables& et = ElementTables;
    const int n = std::min(LammSolverState.nGridSizeInUse, et.nFrameRadiusSize);
    if (!et.pdFrameRadius || !pdSimRadius || n < 2 || SimulationArraysSize() < n) return;
    const double e = std::exp(et.dFrameRate * (LammSolverState.dSimTime - et.dFrameTime));
    pdSimRadius[1] = fMeniscus;
    for (int i = 2; i < n; ++i)
        pdSimRadius[i] = e * et.pdFrameRadius[i];
    pdSimRadius[n] = fBottom;
}
