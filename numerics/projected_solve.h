// The step of a Newton or Marquardt iteration whose unknowns of a candidate set may not decrease, as the
// positivity projection of the maximum-entropy steps needs: d minimising d'C d / 2 - g'd under d_i >= 0 for
// every candidate i, C symmetric positive definite.
//
// An active-set method that solves each passive system once: the candidates held at d_i = 0 (the removed
// ones) start as the last call left them, a candidate new to the set starts removed when its gradient g_i is
// negative; the system of the other unknowns (the passive set) is factored and solved. Then every unknown on
// the wrong side changes sides at once (block pivoting): passive candidates with d_i < 0 are removed, and
// removed ones whose multiplier g_i - (C d)_i is positive (the step would raise them) are let back; and the
// passive system is solved again, until none is on the wrong side. From one Marquardt step to the next the
// removed set changes little, so that one solve is the rule. When the count on the wrong side has not fallen
// for kProjectedSwapRounds rounds, only the last of them changes sides (Murty's rule, which ends on a positive
// definite C); past ProjectedSolveRoundLimit rounds, a limit never met in practice, candidates are only
// removed, so that no candidate decreases.
//
// Where the coupling of a candidate to the others is small against its own diagonal (as the entropy term
// makes it for a component near zero), the removed set is the one that removing the lowest negative
// candidate, solving again, and so on would reach. One-based arrays (nrutil.h).
#pragma once

constexpr int kProjectedSwapRounds = 3;
// The rounds a call makes at most for n unknowns.
constexpr int ProjectedSolveRoundLimit(int n) {
    return 4 * n + kProjectedSwapRounds + 1;
}

struct TProjectedSolveWork {
    int n = 0;
    double** ppdFactor = nullptr; // the passive system, packed, and its Cholesky factor (lower triangle)
    double* pdPassive = nullptr;  // its right-hand side and solution
    int* pnPassive = nullptr;     // [1..nPassive]: the passive unknowns, increasing
    int* pnRemoved = nullptr;     // [1..n]: held at zero by the last call, the guess of the next
    int* pnCandidate = nullptr;   // [1..n]: the candidates of the last call
    int* pnChanged = nullptr;     // [1..n]: the unknowns that change sides after a round
    int* pnFactorSizes = nullptr; // [1..nFactorisations]: the sizes of the passive systems of the last call
    int nPassive = 0;             // the size of the last passive system
    int nRemoved = 0;             // candidates held at zero by the last call
    int nFactorisations = 0;      // passive systems factored by the last call
};

// Work space for systems of n unknowns, with nothing removed; false when it cannot be had (ProjectedSolveFree
// then releases what was had). ProjectedSolveFree does nothing for work that holds nothing.
bool ProjectedSolveAlloc(TProjectedSolveWork& w, int n);
void ProjectedSolveFree(TProjectedSolveWork& w);
// The next call starts as if nothing had been removed before.
void ProjectedSolveForget(TProjectedSolveWork& w);

// Solves the problem above into d[1..n] (0 for the removed candidates). C is given as the part below the
// diagonal of h (rows and columns 1..n; only h[i][j] with j < i is read) with the diagonal diag[1..n];
// candidate[i] != 0 marks the candidates. False when a passive system is not positive definite (d is then
// unchanged, and the next call starts from nothing removed).
bool ProjectedSolve(TProjectedSolveWork& w, const double* const* h, const double* diag, const double* g,
                    const int* candidate, double* d);
