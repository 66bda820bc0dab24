/*
 * Advances a concentration profile in time on a fixed radial grid, solving one tridiagonal system
 * per trial step and choosing the step length from how much the profile changed. Set-up must come
 * first: it sizes the work arrays, builds the element matrices and places the window. Each step
 * then copies the old profile, solves from that copy, repeats with a shorter step while the change
 * is too large, and only then moves the time on. The window and the cosolute are updated between
 * steps. The work arrays, the window state and LammSolverState are shared by all these stages, so
 * their order matters.
 */
#include "lamm_variants/adaptive_lamm.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/cell_limits.h"
#include "data/scan_set.h"
#include "distributions/scan_recording.h"
#include "distributions/simulation_arrays.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/model_flags.h"
#include "lamm/lamm_settings.h"
#include "lamm/solver_state.h"
#include "lamm_variants/cosolute_gradient.h"
#include "lamm_variants/depletion_stop.h"
#include "lamm_variants/element_entries.h"
#include "lamm_variants/inhomogeneous_solvent.h"
#include "lamm_variants/solver_run.h"
#include "lamm_variants/solver_time.h"
#include "lamm_variants/var_integrals.h"
#include "numerics/error_box.h"

TAdaptiveLammState AdaptiveLamm;
char bAdaptiveSolverUsed = 0;

namespace {

// The private steps, in the order of one step: the step length (limits, shrink and grow rules), the
// element matrices (sector or special geometry) and their window, the Crank-Nicolson solve on the window
// with the stored factorisation, the repair of the window edge, the plateau beyond the window, the largest
// relative change, the time advance, and the window updates.
double ShrinkStep(double dt, double e, bool* pbEndCutDone);
double GrowStep(double dt, double e);
void BuildMatrices(int n);
void SolveStep(double dt);
double RelativeChange();
void AdvanceTime();

constexpr double kTwoPiOver60 = 2.0 * M_PI / 60.0;

// The vectors are 1-based with N + 2 elements. Band d of row i holds the entry for column i + d -
// 1, so row 5 has columns 4, 5 and 6. beta and gamma keep the last factorisation, so a solve with
// an unchanged matrix needs only the substitution.
struct TAdaptiveArrays {
    int N = 0;
    std::vector<double> mass[3], stiff[3], expl[3], impl[3]; // [0] sub, [1] diagonal, [2] super
    std::vector<double> prev, rhs, beta, gamma;
    int nSavedFrom = 1, nSavedTo = 0; // the range of prev saved for this step
    bool bGeometry = false;
    TElementGeometry geometry;
    double lastChange = 0;
};
TAdaptiveArrays A;
TAdaptiveCounts Counts;

// Read once at set-up into A.bGeometry, which then selects the matrix build for the whole run.
bool GeometryFlagSet() {
    return bLinearGeometry || bElectrophoresisGeometry || bExternalLoadingCell || bAlternativeGeometry;
}

// The speed goes from revolutions per minute to radians per second, and 1e-13 turns Svedberg units
// into seconds. At 50000 rpm and s = 5, w is about 5236 and the result about 1.37e-5 per second.
// It must be renewed whenever the speed changes, so both matrix builds begin with it.
void OmegaSquaredS() {
    const double w = LammSolverState.dRotorSpeed * kTwoPiOver60;
    AdaptiveLamm.dOmega2S = w * w * LammSolverState.dSolverS * 1e-13;
}

// Special geometries over all N points: A(i, j) = factor x sedimentation(j, i) - D x diffusion(j, i).
void BuildGeometryMatrices() {
    TAdaptiveLammState& al = AdaptiveLamm;
    const TLammSolverState& st = LammSolverState;
    OmegaSquaredS();
    al.dSedimentationFactor = bElectrophoresisGeometry ? st.dSolverS * 1e-4 : al.dOmega2S;
    TElementGeometry& g = A.geometry;
    g.r = pdSimRadius;
    g.N = A.N;
    g.dMeniscus = fMeniscus;
    g.dBottom = fBottom;
    SelectGeometryWidth(g);
    for (int i = 1; i <= A.N; ++i)
        for (int d = 0; d < 3; ++d) {
            const int j = i + d - 1;
            A.mass[d][i] = GeometryMassEntry(g, i, j);
            A.stiff[d][i] = al.dSedimentationFactor * GeometrySedimentationEntry(g, j, i) - st.dSolverD * GeometryDiffusionEntry(g, j, i);
        }
    // This build ignores the window end. Set-up keeps nActiveEnd at N for these geometries, so the
    // comparison in SolveStep finds no difference and does not rebuild at every solve.
    al.nMatrixEnd = al.nMatrixEndMax = A.N;
    al.bElementMatricesNew = 1;
}

// The sector build for the window end n: closed forms on the uniform grid, the actual radii on a nonuniform
// one, the solvent factors in the inhomogeneous solvent, and the outflow of row n with an open bottom.
void BuildSectorMatrices(int n) {
    // n is passed to the entry functions as the last row, and the bottom terms go into that row. A
    // matrix for a shorter window is therefore not simply the upper part of a longer one, and
    // moving the window end needs a new build.
    TAdaptiveLammState& al = AdaptiveLamm;
    const TLammSolverState& st = LammSolverState;
    OmegaSquaredS();
    n = std::min(n, A.N);
    const double* r = pdSimRadius;
    const bool bUniform = !SimulationGridNonuniform();
    const bool bInhomogeneous = InhomogeneousSolvent.bInhomogeneousSolvent != 0;
    // The spacing belongs to the full grid of A.N points, not to the window: from 6.0 to 7.2 with
    // 121 points it is 0.01 whatever n is.
    const double h = (double(fBottom) - double(fMeniscus)) / (A.N - 1);
    const double s = al.dOmega2S, D = st.dSolverD;
    for (int i = 1; i <= n; ++i) {
        double m[3], sed[3], dif[3];
        if (bUniform) {
            const TTridiagonalRow mr = UniformSectorMassRow(r[i], h, i, n);
            m[0] = mr.sub, m[1] = mr.diag, m[2] = mr.super;
        } else {
            for (int d = 0; d < 3; ++d)
                m[d] = SectorMassEntry(r, i, i + d - 1, n);
        }
        // The solvent factors enter only the sedimentation and diffusion integrals; the mass row
        // above is the same in either solvent.
        if (bInhomogeneous) {
            for (int d = 0; d < 3; ++d) {
                sed[d] = VarSedimentationIntegral(i, i + d - 1, r, n);
                dif[d] = VarDiffusionIntegral(i, i + d - 1, r, n);
            }
        } else if (bUniform) {
            const TTridiagonalRow sr = UniformSectorSedimentationRow(r[i], h, i, n);
            const TTridiagonalRow dr = UniformSectorDiffusionRow(r[i], h, i, n);
            sed[0] = sr.sub, sed[1] = sr.diag, sed[2] = sr.super;
            dif[0] = dr.sub, dif[1] = dr.diag, dif[2] = dr.super;
        } else {
            for (int d = 0; d < 3; ++d) {
                sed[d] = SectorSedimentationEntry(r, i, i + d - 1, n);
                dif[d] = SectorDiffusionEntry(r, i, i + d - 1, n);
            }
        }
        for (int d = 0; d < 3; ++d) {
            A.mass[d][i] = m[d];
            A.stiff[d][i] = s * sed[d] - D * dif[d];
        }
    }
    // Row 1 has no left neighbour and row n no right one, so these two entries lie outside the
    // matrix.
    A.mass[0][1] = A.stiff[0][1] = 0;
    A.mass[2][n] = A.stiff[2][n] = 0;
    if (bBackDiffusionShutOff && n >= 2) {
        const double diffusive = bInhomogeneous ? VarDiffusionBottomTerm(r, n) : r[n] / (r[n] - r[n - 1]);
        const double sedimenting = bInhomogeneous ? VarSedimentationBottomTerm(r, n) : r[n] * r[n];
        A.stiff[0][n] += D * diffusive;
        A.stiff[1][n] -= D * diffusive + s * sedimenting;
    }
    al.nMatrixEnd = al.nMatrixEndMax = n;
    // Makes the next SolveStep form the two Crank-Nicolson matrices again and factor, even if the
    // step length stays the same.
    al.bElementMatricesNew = 1;
}

void BuildMatrices(int n) {
    if (A.bGeometry)
        BuildGeometryMatrices();
    else
        BuildSectorMatrices(n);
}

// tridag over rows 1..n with the window start m: rows below m - 1 are 0, the substitution runs from
// row m - 1. With bFactor the pivots and factors are formed first (a zero pivot: "Error 1 in tridag" for
// row 1, "Error 2 in tridag" later, bTridagFailed).
bool Tridag(bool bFactor, int m, int n, double* u) {
    // A call without bFactor is valid only if the last factorisation succeeded and covered the
    // same n rows of the same matrix.
    const std::vector<double>* M = A.impl;
    if (bFactor) {
        ++Counts.nFactorisations;
        double bet = M[1][1];
        if (bet == 0) {
            ShowError("Error 1 in tridag", 0);
            LammSolverState.bTridagFailed = 1;
            return false;
        }
        A.beta[1] = bet;
        // The elimination always covers rows 1..n, even when the substitution starts later. The
        // window start can therefore move between steps without a new factorisation.
        for (int j = 2; j <= n; ++j) {
            A.gamma[j] = M[2][j - 1] / bet;
            bet = M[1][j] - M[0][j] * A.gamma[j];
            if (bet == 0) {
                ShowError("Error 2 in tridag", 0);
                LammSolverState.bTridagFailed = 1;
                return false;
            }
            A.beta[j] = bet;
        }
    }
    // With m = 10 rows 1 to 8 become 0 and the substitution starts at row 9. Its sub-diagonal term
    // would multiply u[8] = 0, so leaving it out changes nothing.
    const int first = m > 3 ? m - 1 : 1;
    for (int j = 1; j < first; ++j)
        u[j] = 0;
    u[first] = A.rhs[first] / A.beta[first];
    for (int j = first + 1; j <= n; ++j)
        u[j] = (A.rhs[j] - M[0][j] * u[j - 1]) / A.beta[j];
    for (int j = n - 1; j >= first; --j)
        u[j] -= A.gamma[j + 1] * u[j + 1];
    return true;
}

// Computes the profile after dt from A.prev, not from the current pdSimProfile. The step control
// can thus call it repeatedly with different dt, as long as SavePrevious ran once at the start of
// the step.
void SolveStep(double dt) {
    TLammSolverState& st = LammSolverState;
    TAdaptiveLammState& al = AdaptiveLamm;
    double* c = pdSimProfile;
    ++Counts.nSolves;
    // During the ramp the speed used depends on both the time and dt, so a repeated solve with a
    // shorter step needs its own speed and matrices.
    if (bRampRotorSpeed && st.bAccelerating) {
        st.dRotorSpeed = EffectiveRotorSpeed(st.dSimTime, dt);
        BuildMatrices(al.nActiveEnd);
    }
    if (al.nActiveEnd != al.nMatrixEnd) BuildMatrices(al.nActiveEnd);
    const int n = std::min(A.N, al.nActiveEnd), m = al.nActiveStart;
    bool bFactor = false;
    // Any change in dt, however small, costs a new factorisation; an identical dt with unchanged
    // matrices reuses beta and gamma.
    if (dt != st.dMatrixTimeStep || st.bMatricesChanged || st.bAccelerating || al.bElementMatricesNew) {
        st.bMatricesChanged = 0;
        st.dMatrixTimeStep = dt;
        for (int d = 0; d < 3; ++d)
            for (int i = 1; i <= n; ++i) {
                // Averaging the old and new profiles in B (cNew - cOld) / dt = A (cNew + cOld) / 2
                // gives the explicit side B + dt/2 A and the implicit side B - dt/2 A.
                A.expl[d][i] = A.mass[d][i] + 0.5 * dt * A.stiff[d][i];
                A.impl[d][i] = A.mass[d][i] - 0.5 * dt * A.stiff[d][i];
            }
        A.expl[2][n] = A.impl[2][n] = 0;
        al.bElementMatricesNew = 0;
        bFactor = true;
    }
    const double* p = A.prev.data();
    for (int i = 1; i <= n; ++i) {
        // Rows up to m - 2 are held at 0 and must not read p, which is not saved below m - 2. With
        // m = 10 the first computed row is 9, and it reads p[8], p[9] and p[10].
        if (m > 3 && i <= m - 2) {
            A.rhs[i] = 0;
            continue;
        }
        double v = A.expl[1][i] * p[i];
        if (i > 1) v += A.expl[0][i] * p[i - 1];
        if (i < n) v += A.expl[2][i] * p[i + 1];
        A.rhs[i] = v;
    }
    const bool bSolved = Tridag(bFactor, m, n, c);
    if (bSolved) RepairWindowEdge(c);
    // Tests the flag rather than bSolved, because RepairWindowEdge can also report a failure after
    // a successful solve. The saved range is then put back, which undoes the step inside the
    // window.
    if (st.bTridagFailed) {
        for (int i = A.nSavedFrom; i <= A.nSavedTo; ++i)
            c[i] = p[i];
        return;
    }
    if (al.nActiveEnd < A.N) {
        // dPlateauConcentration belongs to the end of the previous step, so the dilution covers dt
        // only. With dOmega2S = 1e-5 and dt = 1000 the factor is exp(-0.02), about 0.98.
        const double plateau = std::exp(-2 * al.dOmega2S * dt) * al.dPlateauConcentration;
        for (int k = al.nActiveEnd + 1; k <= A.N; ++k)
            c[k] = plateau;
    }
}

// Returns the largest |c - p| / p in the window, so a point going from 0.50 to 0.49 counts as
// 0.02. Points too small to matter are left out: with an initial concentration of 1 and a largest
// value of 2 the level is 2e-4.
double RelativeChange() {
    const TAdaptiveLammState& al = AdaptiveLamm;
    TLammSolverState& st = LammSolverState;
    const double* c = pdSimProfile;
    const double* p = A.prev.data();
    const int m = std::max(1, al.nActiveStart), n = std::min(A.N, al.nActiveEnd);
    double largest = 0;
    for (int k = m; k <= n; ++k)
        largest = std::max(largest, c[k]);
    const double level = 1e-4 * std::max(al.dInitialConcentration, largest);
    double e = (c[n] > level && p[n] >= level) ? std::fabs((c[n] - p[n]) / p[n]) : 0;
    for (int k = n - 1; k >= m; --k) {
        // Early in a run a clearly negative value rejects the step. Twice the allowed change is
        // returned, so the caller's loop shortens dt, and the failure count ends the run if this
        // keeps happening.
        if (c[k] < -al.dTruncationThreshold && !bModelZoneCentrifugation && st.dSimTime < 10) {
            ++AdaptiveLamm.nStepFailures;
            return 2 * st.dAdjustDtMaxIncrease;
        }
        const double d = c[k] - p[k];
        double candidate = 0;
        if (p[k] > level)
            candidate = std::fabs(d / p[k]);
        else if (d > level) {
            // A point that rises from almost nothing has no usable old value of its own, so its
            // rise is measured against a neighbour, the outer one first. Without a neighbour above
            // the level it does not count. k + 1 stays within the window because the loop starts
            // at n - 1.
            if (p[k + 1] > level)
                candidate = std::fabs(d / p[k + 1]);
            else if (k >= 2 && p[k - 1] > level)
                candidate = std::fabs(d / p[k - 1]);
        }
        e = std::max(e, candidate);
    }
    return e;
}

// The acceleration cap and end; the end cut at most once per step when pbEndCutDone is given.
double AccelerationLimit(double dt, bool* pbEndCutDone = nullptr) {
    const TLammSolverState& st = LammSolverState;
    if (bRampRotorSpeed && st.bAccelerating) {
        dt = std::min(dt, st.dMaxStepDuringAcceleration);
        if (st.dSimTime + dt > st.dAccelerationEndTime && !(pbEndCutDone && *pbEndCutDone)) {
            dt = st.dAccelerationEndTime - st.dSimTime;
            if (pbEndCutDone) *pbEndCutDone = true;
        }
    }
    return dt;
}

// The bounds apply in order and the last one wins: the result never falls below a tenth of the old
// step. Hits of the 1e-15 floor count as failures only while shrinking.
double CapStep(double dt, double old, bool bCount) {
    dt = std::min(dt, 10 * old);
    dt = std::min(dt, LammSolverState.dMaxTimeStep);
    if (dt < 1e-15) {
        dt = 1e-15;
        if (bCount) ++AdaptiveLamm.nStepFailures;
    }
    return std::max(dt, 0.1 * old);
}

// Blends the shortened step with the one that would meet the target if the change were
// proportional to dt. With dt = 10, e = 0.4, a target of 0.1, divisor 2 and weight 0.5, the two
// are 5 and 2.5 and the result is 3.75.
double ShrinkStep(double dt, double e, bool* pbEndCutDone) {
    const TLammSolverState& st = LammSolverState;
    const double old = dt;
    const double target = e == 0 ? 0 : st.dTargetDcOverC / e * dt;
    const double half = dt / st.dStepShrinkDivisor;
    dt = half + (target - half) * st.dStepTargetWeight;
    // A blend close to the old length would hardly alter the outcome of the repeat, so it is
    // halved: 9 after 10 becomes 4.5.
    if (dt >= 0.8 * old && dt <= 1.2 * old) dt *= 0.5;
    dt = CapStep(dt, old, true);
    return AccelerationLimit(dt, pbEndCutDone);
}

double GrowStep(double dt, double e) {
    const TLammSolverState& st = LammSolverState;
    const double old = dt;
    const double target = e == 0 ? 0 : st.dTargetDcOverC / e * dt;
    const double twice = dt * st.dStepShrinkDivisor;
    dt = twice + (target - twice) * st.dStepTargetWeight;
    if (dt >= 0.9 * old && dt <= 1.1 * old) dt *= 2;
    return CapStep(dt, old, false);
}

double TotalAmount() {
    const double* c = pdSimProfile;
    double sum = 0;
    // Covers all N points, not just the window, because SolveStep has filled the rest with zeros
    // or the plateau.
    for (int k = 1; k <= A.N; ++k)
        sum += c[k] * (A.bGeometry ? GeometryLumpedWeight(A.geometry, k) : SectorLoadWeight(pdSimRadius, k, A.N));
    return A.bGeometry ? 1.2 * sum : 1.2 * (2 * M_PI / 180) * sum;
}

// Called once per accepted step, after the last solve, so rejected trials never move the time.
void AdvanceTime() {
    TLammSolverState& st = LammSolverState;
    TAdaptiveLammState& al = AdaptiveLamm;
    double* c = pdSimProfile;
    const double before = st.dSimTime;
    ++Counts.nSteps;
    if (AdvanceSolverTime()) {
        if (A.bGeometry) {
            BuildGeometryMatrices();
        } else {
            BuildSectorMatrices(al.nActiveEnd);
        }
    }
    // a step cut to end at the scan ends there exactly
    const double L = st.dStepLimitTime;
    // Adding dt = L - time to the time can miss L by rounding. The tolerance is relative: for a
    // limit of 5000 s it is 5e-6 s.
    if (before < L && std::fabs(st.dSimTime - L) <= 1e-9 * std::max(1.0, L)) st.dSimTime = L;
    if (al.bFixNegativeMeniscus && -al.dTruncationThreshold < c[1] && c[1] < 0) {
        // Turning c[1] from -a to +a adds 2a w1 to the weighted sum, and c[2] gives up the same
        // amount. With a = 0.001, w1 = 1 and w2 = 2, c[2] drops by 0.001.
        const double w1 = SectorLoadWeight(pdSimRadius, 1, A.N), w2 = SectorLoadWeight(pdSimRadius, 2, A.N);
        const double moved = std::fabs(c[1]);
        c[1] = moved;
        c[2] -= 2 * moved * w1 / w2;
    }
    if (st.bShowTotalAmount) st.dTotalAmount = TotalAmount();
}

void SavePrevious() {
    const TAdaptiveLammState& al = AdaptiveLamm;
    // Starts two points before the window because row nActiveStart - 1 of the next right-hand side
    // reads its left neighbour.
    A.nSavedFrom = al.nActiveStart > 3 ? al.nActiveStart - 2 : 1;
    A.nSavedTo = std::min(A.N, al.nActiveEnd);
    for (int k = A.nSavedFrom; k <= A.nSavedTo; ++k)
        A.prev[k] = pdSimProfile[k];
}

bool Overflow() {
    const double* c = pdSimProfile;
    // The second test is written as a negation so that NaN, for which every comparison is false,
    // also counts as overflow.
    for (int k = 1; k <= A.N; ++k)
        if (c[k] > 1e100 || !(c[k] >= -1e100)) return true;
    return false;
}

} // namespace

const TAdaptiveCounts& AdaptiveLammCounts() {
    return Counts;
}

// Only steps that pass through the error control store this value; fixed steps, steps cut at a
// scan and an accepted first step leave the earlier one in place.
double AdaptiveRelativeChange() {
    return A.lastChange;
}

void RepairWindowEdge(double* c) {
    const TAdaptiveLammState& al = AdaptiveLamm;
    const int m = al.nActiveStart;
    if (m <= 3 || m + 3 > A.N) return;
    const double a = (c[m - 1] + c[m] + c[m + 1] + c[m + 2] + c[m + 3]) / 5;
    if (10 * al.dTruncationThreshold <= a) {
        LammSolverState.bTridagFailed = 1; // the window assumption failed
        return;
    }
    // Acts when the first two points lie on opposite sides of the mean and neither the second nor
    // the third equals it. The weights add up to 135 = 5 x 27, so the ramp keeps the sum of the
    // five points: a mean of 0.027 gives 0.005, 0.01, 0.02, 0.04 and 0.06.
    if ((c[m - 1] - a) * (c[m] - a) < 0 && (c[m] - a) * (c[m + 1] - a) != 0) {
        static const double weights[5] = {5, 10, 20, 40, 60};
        for (int k = 0; k < 5; ++k)
            c[m - 1 + k] = weights[k] * a / 27;
    }
}

void UpdateAdaptiveWindow() {
    TAdaptiveLammState& al = AdaptiveLamm;
    const TLammSolverState& st = LammSolverState;
    if (!al.bGridCutActive) return;
    const int N = A.N;
    if (al.bFreezeGridCut) {
        al.nActiveStart = 1;
        al.nActiveEnd = N;
        return;
    }
    const double* c = pdSimProfile;
    if (al.bNoMeniscusCut) {
        al.nActiveStart = 1;
    } else {
        // The start only moves outwards. From 5, with three-point means at or below the threshold
        // at 5, 6 and 7 but not at 8, it becomes 7. The scan stops ten points before the window
        // end.
        int last = al.nActiveStart;
        for (int k = al.nActiveStart; k <= al.nActiveEnd - 10 && k + 2 <= N; ++k) {
            if ((c[k] + c[k + 1] + c[k + 2]) / 3 > al.dTruncationThreshold) break;
            last = k;
        }
        al.nActiveStart = std::min(last, al.nMaxActiveStart);
    }
    if (al.bNoBottomCut) {
        al.nActiveEnd = N;
        return;
    }
    if (al.nActiveEnd >= N) return;
    // While the speed may vary, the dilution is accumulated step by step from the last plateau
    // time; at constant speed it is computed from time 0, so no rounding builds up.
    if (bRampRotorSpeed)
        al.dPlateauConcentration *= std::exp(-2 * al.dOmega2S * (st.dSimTime - al.dPlateauTime));
    else
        al.dPlateauConcentration = al.dInitialConcentration * std::exp(-2 * al.dOmega2S * st.dSimTime);
    al.dPlateauTime = st.dSimTime;
    al.dPlateauLevel = (1 - al.dTruncationThreshold) * al.dPlateauConcentration;
    for (int k = al.nActiveEnd; k >= al.nActiveEnd - al.nCutExtension && k >= 3; --k) {
        if ((c[k] + c[k - 1] + c[k - 2]) / 3 < al.dPlateauLevel) {
            // The added points already hold the plateau written by SolveStep, so the next step
            // starts from valid old values. With N = 500 and an extension of 50 the end goes from
            // 50 to 100, and from 450 straight to 500.
            int end = al.nActiveEnd + al.nCutExtension;
            if (end > N - 10) end = N;
            al.nActiveEnd = end;
            BuildMatrices(end);
            break;
        }
    }
}

// Returns 0 on overflow, dt for an accepted first step, 1 for a fixed step, a step ending at the
// scan or one of zero length, and otherwise the relative change reached.
float AdaptiveLammStep() {
    TLammSolverState& st = LammSolverState;
    TAdaptiveLammState& al = AdaptiveLamm;
    double dt = bFixedTimeStep ? st.dAdjustDtMaxIncrease : st.dTimeStep;
    SavePrevious();
    bool bEndCutDone = false;
    dt = AccelerationLimit(dt, &bEndCutDone);
    const int wasLimited = st.bStepLimitActive;
    if (st.bStepLimitActive && st.dSimTime + dt > st.dStepLimitTime) {
        // Cutting the step clears the flag, and wasLimited keeps its earlier value; the two
        // together tell further down that this step ends at the limit.
        dt = st.dStepLimitTime - st.dSimTime;
        st.bStepLimitActive = 0;
    }
    if (dt == 0) {
        st.dTimeStep = 1;
        return 1;
    }
    st.dTimeStep = dt;
    SolveStep(dt);
    if (Overflow()) {
        st.bDiscretizationFailed = 1;
        return 0;
    }
    double* c = pdSimProfile;
    if (bModelZoneCentrifugation && st.dSimTime < 10) {
        const double* r = pdSimRadius;
        for (int k = 2; k < A.N; ++k)
            if (c[k] < 1e-10) {
                // Each neighbour receives half of c[k] r[k], divided by its own radius, so the sum
                // of c times r is unchanged when the point is set to 0.
                c[k - 1] += 0.5 * c[k] * r[k] / r[k - 1];
                c[k + 1] += 0.5 * c[k] * r[k] / r[k + 1];
                c[k] = 0;
            }
    }
    const bool bAtScan = (wasLimited && !st.bStepLimitActive) || st.dSimTime + dt == st.dStepLimitTime;
    if (bAtScan && st.nTimeSteps > 0) {
        AdvanceTime();
        return 1;
    }
    if (st.nTimeSteps == 0 && c[1] > 0) {
        AdvanceTime();
        return float(dt);
    }
    if (bFixedTimeStep) {
        AdvanceTime();
        return 1;
    }
    double e = RelativeChange();
    // Each repeat starts again from the saved profile with a shorter dt, until the change is small
    // enough, the solve fails or the failures exceed five.
    while (e > st.dAdjustDtMaxIncrease) {
        if (al.nStepFailures > 5) {
            st.bDiscretizationFailed = 1;
            break;
        }
        if (st.bTridagFailed) break;
        dt = ShrinkStep(dt, e, &bEndCutDone);
        st.dTimeStep = dt;
        SolveStep(dt);
        e = RelativeChange();
    }
    A.lastChange = e;
    // Failures are counted per step: the count starts again here instead of adding up over the
    // run.
    al.nStepFailures = 1;
    AdvanceTime();
    // The tenfold rise comes before GrowStep, whose own limits are then relative to the raised
    // value.
    if (e == 0) dt *= 10;
    if (e < st.dMinDcOverC) dt = GrowStep(dt, e);
    if (st.bStepLimitActive && st.dSimTime + dt > st.dStepLimitTime) dt = st.dStepLimitTime - st.dSimTime;
    dt = AccelerationLimit(dt);
    st.dTimeStep = dt;
    return float(e);
}

bool SetUpAdaptiveLammRun() {
    TLammSolverState& st = LammSolverState;
    TAdaptiveLammState& al = AdaptiveLamm;
    if (bSpeedProfileActive) return false;
    const int N = st.nGridSizeInUse;
    if (!SimulationArraysExist() || SimulationArraysSize() != N || N < 3 || !pdSimProfile || !pdSimRadius) return false;
    BeginSolverRun();
    al.nStepFailures = 0;
    Counts = TAdaptiveCounts{};
    A.N = N;
    for (int d = 0; d < 3; ++d)
        for (auto* v : {&A.mass[d], &A.stiff[d], &A.expl[d], &A.impl[d]})
            v->assign(size_t(N) + 2, 0.0);
    for (auto* v : {&A.prev, &A.rhs, &A.beta, &A.gamma})
        v->assign(size_t(N) + 2, 0.0);
    A.lastChange = 0;
    double* c = pdSimProfile;
    bool bAnyPositive = false;
    for (int k = 1; k <= N; ++k)
        bAnyPositive = bAnyPositive || c[k] > 0;
    // An empty cell needs no solve: time runs on in 10 s steps and the scans are recorded until
    // the run stops, then false tells the caller that no solver loop is needed.
    if (!bAnyPositive) {
        st.dTimeStep = 10;
        while (st.bSimulationRunning) {
            st.dSimTime += st.dTimeStep;
            RecordSimulatedScans(st.fStepChange);
        }
        al.bFreezeGridCut = 0;
        return false;
    }
    al.dInitialConcentration = c[1];
    if (InhomogeneousSolvent.bInhomogeneousSolvent && !PrepareSolventFactors(pdSimRadius)) return false;
    if (InhomogeneousSolvent.bDynamicCosoluteGradient && !StartCosoluteGradient()) return false;
    A.bGeometry = GeometryFlagSet();
    BuildMatrices(N);
    al.nMaxActiveStart = int(std::floor(0.95 * N));
    al.dTruncationThreshold = dTruncationLevel * c[1];
    al.nActiveStart = 1;
    if (bTruncateGrid && st.dSolverS > 0 && !bModelZoneCentrifugation) {
        al.bGridCutActive = 1;
        OmegaSquaredS();
        al.dPlateauConcentration = c[1];
        al.dPlateauTime = 0;
        al.nCutExtension = int(std::floor(0.1 * N));
        al.bNoMeniscusCut = 0;
        // The plateau can replace the outer grid only with an open bottom, a uniform solvent and
        // the sector geometry. For N = 500 the first window then ends at point 50, and the
        // matrices are rebuilt for that end.
        if (bBackDiffusionShutOff && !InhomogeneousSolvent.bInhomogeneousSolvent && !A.bGeometry) {
            al.bNoBottomCut = 0;
            al.nActiveEnd = al.nCutExtension;
            BuildMatrices(al.nActiveEnd);
        } else {
            al.bNoBottomCut = 1;
            al.nActiveEnd = N;
        }
    } else {
        al.bGridCutActive = 0;
        al.bNoMeniscusCut = al.bNoBottomCut = 1;
        al.nActiveEnd = N;
    }
    st.dMaxTimeStep = AdaptiveMaxTimeStep(st.dRotorSpeed, st.dSolverD, st.dSolverS);
    ChooseDepletionTestPoint();
    if (bModelZoneCentrifugation) st.dTimeStep = 0.1;
    return true;
}

void RunAdaptiveLammSolver() {
    if (bSpeedProfileActive || !SimulationArraysExist()) return;
    if (!SetUpAdaptiveLammRun()) {
        AdaptiveLamm.bFreezeGridCut = 0;
        return;
    }
    TSolverRunHooks hooks;
    hooks.step = []() {
        TInhomogeneousSolvent& is = InhomogeneousSolvent;
        // Taken before the step because AdaptiveLammStep moves dSimTime.
        if (is.bDynamicCosoluteGradient) is.dCosoluteStepStart = LammSolverState.dSimTime;
        const float change = AdaptiveLammStep();
        if (AdaptiveLamm.bGridCutActive) UpdateAdaptiveWindow();
        if (is.bDynamicCosoluteGradient) AdvanceCosoluteGradient();
        if (is.bSedimentingCosolute) {
            UpdateSolventFactorsFromCosolute(pdSimRadius);
            // New solvent factors change the sedimentation and diffusion entries. The rebuild
            // follows the window update so that it uses the end the next solve will need.
            BuildSectorMatrices(AdaptiveLamm.nActiveEnd);
            LammSolverState.bMatricesChanged = 1;
        }
        return change;
    };
    hooks.depleted = []() { return DepletionReached(AdaptiveLamm.nActiveStart) != 0; };
    hooks.bZeroStepCountsAsOne = true;
    RunSolverLoop(hooks);
    AdaptiveLamm.bFreezeGridCut = 0;
}
