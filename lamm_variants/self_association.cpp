/*
 * Turns the total concentration at each grid node into local sedimentation and diffusion
 * coefficients for the associating and nonideal models, and advances the solution by one
 * predictor-corrector Crank-Nicolson step. DeriveSelfAssociationConstants has to run first,
 * because the node relations read the constants and flags it leaves in SelfAssociationSolver; the
 * two-oligomer models also need BuildMassActionTable. In a step, the predictor takes coefficients
 * from prev and solves for trial, and the corrector averages in the coefficients at trial and
 * solves again from prev into pdSimProfile. The stages communicate through SelfAssocArrays, whose
 * node arrays run from 1 to n, and report failure through flags in LammSolverState.
 */
#include "lamm_variants/self_association.h"

#include <algorithm>
#include <cmath>

#include "data/scan_set.h"
#include "distributions/simulation_arrays.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/model_flags.h"
#include "fitting/model_options.h"
#include "fitting/model_settings.h"
#include "lamm/cosolute.h"
#include "lamm/lamm_settings.h"
#include "lamm/solver_state.h"
#include "lamm_variants/uniform_kernel.h"
#include "lamm_variants/cosolute_gradient.h"

TSelfAssociationSolver SelfAssociationSolver;
TSelfAssocArrays SelfAssocArrays;

// The order of the tests decides when several flags are set: a two-oligomer flag wins over the
// rest, and a nonideal flag wins over bModelMonomerDimer, so nonideal plus dimer gives kNonideal.
TSelfAssocKind SelfAssociationKind() {
    if (bModelMonomerDimerTetramer) return TSelfAssocKind::kDimerTetramer;
    if (bModelMonomerTetramerOctamer) return TSelfAssocKind::kTetramerOctamer;
    if (bModelNonidealSingle || bModelNonidealCofS) return TSelfAssocKind::kNonideal;
    if (bModelMonomerDimer) return TSelfAssocKind::kDimer;
    if (bModelMonomerTrimer) return TSelfAssocKind::kTrimer;
    return TSelfAssocKind::kNone;
}

// Solves c1 + Ka c1^3 = c for c1 in closed form, then polishes the root. With Ka = 1 and c = 2,
// half is 1, w is 1.0184 and the cube roots 1.2638 and 0.2638 differ by 1, which fits 1 + 1 = 2.
double TrimerMonomerConcentration(double c) {
    const double Ka = SelfAssociationSolver.fKa;
    // The negated comparison sends NaN here as well as zero and negative totals.
    if (!(c > 0)) return 0;
    if (!(Ka > 0)) return c;
    // c1^3 + p c1 + q = 0 with p = 1/Ka, q = -c/Ka: both cube roots are of positive numbers.
    const double half = c / (2 * Ka);
    const double w = std::sqrt(half * half + 1 / (27 * Ka * Ka * Ka));
    double c1 = std::cbrt(half + w) - std::cbrt(w - half);
    // The difference of the roots loses digits when Ka c^2 is small (c1 close to c): Newton on
    // f = c1 + Ka c1^3 - c, which is increasing and convex for c1 > 0, from a start at or above the root.
    c1 = std::min(std::max(c1, 0.0), c);
    // For a very small Ka the term 1 / (27 Ka^3) overflows and the roots become inf - inf. Both
    // replacements, c and cbrt(c / Ka), are upper bounds of the root, so Newton still descends to
    // it from above.
    if (!(c1 > 0) || !std::isfinite(c1)) c1 = std::min(c, std::cbrt(c / Ka));
    for (int it = 0; it < 3; ++it) {
        const double f = c1 + Ka * c1 * c1 * c1 - c;
        c1 -= f / (1 + 3 * Ka * c1 * c1);
    }
    return c1;
}

namespace {

// The monomer-dimer relations at total concentration c >= 0. With q = sqrt(1 + 4 Ka c) the dimer share
// x = Ka c1 = (q - 1)/2 has x + 1 = (q + 1)/2 and 2x + 1 = q, so that s = (x s2 + s1)/(x + 1) and
// D = (2x D2 + D1)/(2x + 1) take one division and no difference of nearly equal numbers.
struct DimerConstants {
    // Ka4 is four times the association constant, so that DimerNode forms 4 Ka c with one product
    // per node.
    double Ka4, s1, s2, D1, D2;
};
DimerConstants CurrentDimer() {
    const TSelfAssociationSpecies& sp = SelfAssociationSpecies;
    return {4.0 * SelfAssociationSolver.fKa, sp.fMonomerS, sp.fOligomerS, sp.fMonomerD, sp.fOligomerD};
}
// Uses x = t / (2p), which follows from (q - 1)(q + 1) = t, and puts both quotients over q p^2.
// With Ka = 2 and c = 1, t = 8, q = 3 and p = 4, giving s = (s1 + s2) / 2 and D = (D1 + 2 D2) / 3.
// c must not be negative; the callers clamp it.
inline void DimerNode(const DimerConstants& k, double c, double* sAssoc, double* D) {
    const double t = k.Ka4 * c;
    const double q = std::sqrt(1 + t), p = q + 1;
    const double inverse = 1 / (q * p * p);
    *sAssoc = (t * k.s2 + 2 * k.s1 * p) * q * inverse;
    *D = (t * k.D2 + k.D1 * p) * p * inverse;
}

} // namespace

// Gives s and D at one total concentration, with negative c taken as 0. The two-oligomer kinds
// fall through to the monomer values here, so they must go through LookupMassActionTable instead.
// sAssoc may be null; it differs from s only for the dimer with bSelfAssociationVariant, where it
// omits the nonideality factor.
void NodeRelation(double c, double* s, double* D, double* sAssoc) {
    const TSelfAssociationSolver& sa = SelfAssociationSolver;
    c = std::max(c, 0.0);
    const TSelfAssociationSpecies& sp = SelfAssociationSpecies;
    const double s1 = sp.fMonomerS, D1 = sp.fMonomerD, s2 = sp.fOligomerS, D2 = sp.fOligomerD;
    double sv = s1, Dv = D1, sOnly = s1;
    switch (SelfAssociationKind()) {
    case TSelfAssocKind::kDimer:
        DimerNode(CurrentDimer(), c, &sOnly, &Dv);
        sv = bSelfAssociationVariant ? sOnly / (1 + sa.fKs * c) : sOnly;
        break;
    // y is the mass ratio of trimer to monomer. D weights the concentration gradients, and the
    // derivative of Ka c1^3 is 3 Ka c1^2, hence 3y. Ka = 1 and c = 2 give y = 1, s = (s1 + s2) / 2
    // and D = (D1 + 3 D2) / 4.
    case TSelfAssocKind::kTrimer: {
        const double c1 = TrimerMonomerConcentration(c);
        const double y = sa.fKa * c1 * c1;
        sOnly = sv = (y * s2 + s1) / (y + 1);
        Dv = (3 * y * D2 + D1) / (3 * y + 1);
        break;
    }
    case TSelfAssocKind::kNonideal:
        if (sa.bNonidealTablesInUse) {
            if (sa.bNonidealCsClInUse) {
                sv = CsClSedimentationCoefficient(c);
                Dv = CsClDiffusionCoefficient(c);
            } else {
                const TCosoluteCoefficients& k = CosoluteCoefficients;
                sv = EvaluatePolynomial(k.pdCosoluteSCoefficients, k.nCosoluteSCoefficients, c);
                Dv = EvaluatePolynomial(k.pdCosoluteDCoefficients, k.nCosoluteDCoefficients, c);
            }
        } else {
            sv = s1 / (1 + sa.fKs * c);
            Dv = D1 * (1 + sa.fKd * c);
        }
        sOnly = sv;
        break;
    default: break;
    }
    *s = sv;
    *D = Dv;
    if (sAssoc) *sAssoc = sOnly;
}

// ---- association constants on the signal scale ----
namespace {

// With c = e [M], an n-mer of molar constant Ka has the signal n e Ka (c1 / e)^n = (n Ka /
// e^(n-1)) c1^n, whose prefactor is returned as a logarithm. For n = 2 and Ka = e = 1e5 this is
// log10(2) = 0.301. Ka and e must be positive.
double Log10SignalConstant(int n, double Ka, double e) {
    return std::log10(n * Ka / std::pow(e, n - 1));
}

} // namespace

// The second value is a filler for the one-oligomer kinds. As a logarithm, 0 would mean a constant
// of 1, so it should be read only for the two-oligomer kinds.
TSignalAssociationConstants SignalAssociationConstants(TSelfAssocKind kind, double e, double Ka1, double Ka2) {
    switch (kind) {
    case TSelfAssocKind::kDimer: return {Log10SignalConstant(2, Ka1, e), 0};
    case TSelfAssocKind::kTrimer: return {Log10SignalConstant(3, Ka1, e), 0};
    case TSelfAssocKind::kDimerTetramer: return {Log10SignalConstant(2, Ka1, e), Log10SignalConstant(4, Ka2, e)};
    case TSelfAssocKind::kTetramerOctamer:
        return {Log10SignalConstant(4, Ka1, e), Log10SignalConstant(8, Ka2, e)};
    default: return {};
    }
}

// ---- two-oligomer models ----
namespace {

// Both constants refer to free monomer x, not to stepwise association: the species concentrations
// are x, K1 x^a and K2 x^b.
struct TwoOligomer {
    double K1, K2, s1, s2, s3, D1, D2, D3;
    int a, b; // the oligomer sizes: 2, 4 or 4, 8
};
// Returns false and leaves *m untouched unless a two-oligomer model is selected; the mass-action
// functions then return 0.
bool CurrentTwoOligomer(TwoOligomer* m) {
    const TSelfAssocKind kind = SelfAssociationKind();
    if (kind != TSelfAssocKind::kDimerTetramer && kind != TSelfAssocKind::kTetramerOctamer) return false;
    const TSelfAssociationSolver& sa = SelfAssociationSolver;
    const TSelfAssociationSpecies& sp = SelfAssociationSpecies;
    *m = {sa.fMultiK1, sa.fMultiK2, sp.fMultiS1, sp.fMultiS2, sp.fMultiS3, sp.fMultiD1, sp.fMultiD2, sp.fMultiD3, 2, 4};
    if (kind == TSelfAssocKind::kTetramerOctamer) m->a = 4, m->b = 8;
    return true;
}

} // namespace

// Total concentration at free monomer x. It increases with x for nonnegative constants, which
// keeps the table rows in order for the lookup. K1 = 2, K2 = 1 and x = 1 with sizes 2 and 4 give 1
// + 2 + 1 = 4.
double MassActionTotal(double x) {
    TwoOligomer m;
    if (!CurrentTwoOligomer(&m)) return 0;
    return x + m.K1 * std::pow(x, m.a) + m.K2 * std::pow(x, m.b);
}

// The weights are species concentrations already divided by x, hence the powers a - 1 and b - 1,
// so x = 0 gives s1 rather than 0/0. The example K1 = 2, K2 = 1, x = 1 gives (s1 + 2 s2 + s3) / 4.
double MassActionWeightAverageS(double x) {
    TwoOligomer m;
    if (!CurrentTwoOligomer(&m)) return 0;
    const double w1 = m.K1 * std::pow(x, m.a - 1), w2 = m.K2 * std::pow(x, m.b - 1);
    return (m.s1 + w1 * m.s2 + w2 * m.s3) / (1 + w1 + w2);
}

// Weights each D by the derivative of its species concentration with respect to x, which brings in
// the factors a and b. The same example gives (D1 + 4 D2 + 4 D3) / 9.
double MassActionGradientAverageD(double x) {
    TwoOligomer m;
    if (!CurrentTwoOligomer(&m)) return 0;
    const double w1 = m.a * m.K1 * std::pow(x, m.a - 1), w2 = m.b * m.K2 * std::pow(x, m.b - 1);
    return (m.D1 + w1 * m.D2 + w2 * m.D3) / (1 + w1 + w2);
}

// Tabulates total, s and D over a geometric series of free monomer, because the total cannot be
// inverted for x by a simple formula. A two-oligomer model must be selected and its constants
// derived beforehand, and the table has to be built again whenever these or the species values
// change.
void BuildMassActionTable(double loading) {
    TSelfAssociationSolver& sa = SelfAssociationSolver;
    const int n = nMassActionRows;
    double top = dMassActionMaxMonomer;
    // Raises the top tenfold, at most 30 times, until its total reaches 100 times the loading,
    // leaving room for concentration building up above the loading value.
    for (int k = 0; k < 30 && MassActionTotal(top) < 100 * loading; ++k)
        top *= 10;
    sa.dMassActionTop = top;
    // n rows span n - 1 steps: five rows from 0.01 to 100 would have the ratio 10000^(1/4) = 10.
    sa.dMassActionRatio = std::pow(top / dMassActionMinMonomer, 1.0 / (n - 1));
    sa.vMassActionTable.assign(std::size_t(n) * 4, 0.0);
    double x = dMassActionMinMonomer;
    for (int r = 1; r <= n; ++r) {
        if (r > 1) x *= sa.dMassActionRatio;
        double* row = &sa.vMassActionTable[std::size_t(r - 1) * 4];
        row[0] = x;
        row[1] = MassActionTotal(x);
        row[2] = MassActionWeightAverageS(x);
        row[3] = MassActionGradientAverageD(x);
    }
    // A hint from an earlier table would point at unrelated totals, so the search starts afresh.
    sa.nMassActionHint = 1;
    sa.bMassActionTable = 1;
}

void FreeMassActionTable() {
    TSelfAssociationSolver& sa = SelfAssociationSolver;
    // Swapping with an empty vector releases the storage, which clear() need not do.
    std::vector<double>().swap(sa.vMassActionTable);
    sa.bMassActionTable = 0;
}

// Finds s and D at total concentration c by linear interpolation and leaves them in dTableS and
// dTableD, so the caller must copy them before the next lookup. An empty table leaves the previous
// values in place. c must not be NaN.
void LookupMassActionTable(double c) {
    TSelfAssociationSolver& sa = SelfAssociationSolver;
    const int n = int(sa.vMassActionTable.size() / 4);
    if (n < 1) return;
    auto at = [&](int r, int col) { return sa.vMassActionTable[std::size_t(r - 1) * 4 + std::size_t(col)]; };
    ++sa.nLookups;
    // At or below the first total the first row is used without extrapolation, which also covers c
    // = 0.
    if (c <= at(1, 1)) {
        sa.dTableS = at(1, 2);
        sa.dTableD = at(1, 3);
        return;
    }
    int r = 1;
    // Neighbouring nodes usually have similar concentrations, so the search begins ten rows before
    // the last hit. With a hint of 50 it begins at row 40 if c exceeds that row's total, otherwise
    // at row 1.
    if (sa.nMassActionHint > 10 && sa.nMassActionHint - 10 <= n && c > at(sa.nMassActionHint - 10, 1))
        r = sa.nMassActionHint - 10;
    while (r <= n && c > at(r, 1)) {
        ++r;
        ++sa.nRowsSearched;
    }
    // Values are held constant above the table. The last interval is included: c between rows n -
    // 1 and n also takes row n without interpolation.
    if (r > n || r == n) { // above the table, or its last row
        sa.nMassActionHint = n;
        sa.dTableS = at(n, 2);
        sa.dTableD = at(n, 3);
        return;
    }
    sa.nMassActionHint = r;
    if (c == at(r, 1)) {
        sa.dTableS = at(r, 2);
        sa.dTableD = at(r, 3);
        return;
    }
    // c lies above row 1 here, so r is at least 2 and row r - 1 exists. Totals of 2 and 4 with c =
    // 2.5 give f = 0.25.
    const double f = (c - at(r - 1, 1)) / (at(r, 1) - at(r - 1, 1));
    sa.dTableS = at(r - 1, 2) + f * (at(r, 2) - at(r - 1, 2));
    sa.dTableD = at(r - 1, 3) + f * (at(r, 3) - at(r - 1, 3));
}

// ---- linear algebra ----
bool TridiagonalSolve(const double* sub, const double* diag, const double* super, const double* r, double* u,
                      int n, double* gamma) {
    // Forward elimination and back substitution without row exchanges, on arrays indexed from 1;
    // sub[1] and super[n] are not read. gamma is scratch space. A zero pivot sets bTridagFailed
    // and leaves u only partly filled.
    double pivot = diag[1];
    if (pivot == 0) {
        LammSolverState.bTridagFailed = 1;
        return false;
    }
    double inverse = 1 / pivot; // one division per row
    u[1] = r[1] * inverse;
    for (int j = 2; j <= n; ++j) {
        gamma[j] = super[j - 1] * inverse;
        pivot = diag[j] - sub[j] * gamma[j];
        if (pivot == 0) {
            LammSolverState.bTridagFailed = 1;
            return false;
        }
        inverse = 1 / pivot;
        u[j] = (r[j] - sub[j] * u[j - 1]) * inverse;
    }
    for (int j = n - 1; j >= 1; --j)
        u[j] -= gamma[j + 1] * u[j + 1];
    return true;
}

bool TridiagonalSolveTwoEnded(const double* sub, const double* diag, const double* super, const double* r,
                              double* u, int n, double* gamma) {
    // Eliminates from both ends towards the middle, where two coupled unknowns remain, then
    // substitutes outwards. Systems below four rows take the one-ended solver.
    if (n < 4) return TridiagonalSolve(sub, diag, super, r, u, n, gamma);
    auto fail = [] {
        LammSolverState.bTridagFailed = 1;
        return false;
    };
    // For n = 7, m is 3: rows 1 to 3 are eliminated from above and rows 7 to 4 from below. The
    // downward sweep fills gamma[2..m] and the upward one gamma[m+1..n-1], so one scratch array
    // serves both.
    const int m = n / 2; // rows 1..m eliminated downwards, n..m+1 upwards
    double top = diag[1], bottom = diag[n];
    if (top == 0 || bottom == 0) return fail();
    double topInverse = 1 / top, bottomInverse = 1 / bottom;
    // The last values of both sweeps stay in registers (no reload of a value just stored), and the pivot
    // recurrences take the products of the off-diagonals, so that one product and one difference follow
    // each division.
    double above = u[1] = r[1] * topInverse, below = u[n] = r[n] * bottomInverse;
    auto upward = [&](int j) { // row j after the rows below it: gamma[j] = sub[j+1] / pivot[j+1]
        gamma[j] = sub[j + 1] * bottomInverse;
        bottom = diag[j] - (super[j] * sub[j + 1]) * bottomInverse;
        if (bottom == 0) return false;
        bottomInverse = 1 / bottom;
        below = u[j] = (r[j] - super[j] * below) * bottomInverse;
        return true;
    };
    for (int j = 2; j <= m; ++j) {
        gamma[j] = super[j - 1] * topInverse;
        top = diag[j] - (sub[j] * super[j - 1]) * topInverse;
        if (top == 0 || !upward(n + 1 - j)) return fail();
        topInverse = 1 / top;
        above = u[j] = (r[j] - sub[j] * above) * topInverse;
    }
    if (n - m > m && !upward(m + 1)) return fail(); // odd n: one row more from below
    // rows m and m+1: u[m] + g u[m+1] = y, u[m+1] + h u[m] = z
    const double g = super[m] * topInverse, h = sub[m + 1] * bottomInverse;
    // above and below still hold y and z. With g = h = 0.5, y = 2 and z = 2.5, det is 0.75, u[m] =
    // (2 - 1.25) / 0.75 = 1 and u[m+1] = 2.5 - 0.5 = 2. u[m] has to come first because the next
    // line uses it.
    const double det = 1 - g * h;
    if (det == 0) return fail();
    above = u[m] = (above - g * below) / det;
    below = u[m + 1] = below - h * above;
    for (int k = 1; k < m; ++k) { // rows m-1..1 and m+2..2m
        above = u[m - k] -= gamma[m - k + 1] * above;
        below = u[m + 1 + k] -= gamma[m + k] * below;
    }
    if (n > 2 * m) u[n] -= gamma[n - 1] * below; // odd n: the last row from below
    return true;
}

// ---- arrays and node parameters ----
void TSelfAssocArrays::Resize(int size) {
    // An unchanged size keeps all contents; a new size sets every array to zero, including prev,
    // so the solution must be filled in again afterwards.
    if (size == n) return;
    n = size;
    const std::size_t m = std::size_t(size) + 2; // [0..n+1]: the band formulas may read node n + 1 as 0
    for (std::vector<double>* v :
         {&prev, &trial, &nodeS, &nodeD, &massSub, &massDiag, &massSuper, &stiffSub, &stiffDiag, &stiffSuper,
          &stiffNextSub, &stiffNextDiag, &stiffNextSuper, &motionSub, &motionDiag, &motionSuper, &explicitSub,
          &explicitDiag, &explicitSuper, &implicitSub, &implicitDiag, &implicitSuper, &rhs, &gamma})
        v->assign(m, 0.0);
    // Seven bands per row: 0 and 1 belong to the subdiagonal, 2 to 4 to the diagonal, 5 and 6 to
    // the superdiagonal.
    for (int b = 0; b < 7; ++b) {
        Ts[b].assign(m, 0.0);
        Td[b].assign(m, 0.0);
    }
}

// Checks nodes 1 to n only; the padding entries 0 and n + 1 are not looked at.
bool AllFinite(const std::vector<double>& v, int n) {
    for (int i = 1; i <= n; ++i)
        if (!std::isfinite(v[std::size_t(i)])) return false;
    return true;
}

namespace {

bool TwoOligomerModel() {
    const TSelfAssocKind k = SelfAssociationKind();
    return k == TSelfAssocKind::kDimerTetramer || k == TSelfAssocKind::kTetramerOctamer;
}

// Guards the assembly: a non-finite coefficient sets bDiscretizationFailed, which also makes the
// corrector keep the old solution.
bool NodeValuesFinite() {
    TSelfAssocArrays& a = SelfAssocArrays;
    if (AllFinite(a.nodeS, a.n) && AllFinite(a.nodeD, a.n)) return true;
    LammSolverState.bDiscretizationFailed = 1;
    return false;
}

} // namespace

// Fills nodeS and nodeD from the solution at the start of the step, prev.
// SelfAssocNodeParamsCorrect averages with these values, so it has to follow this call.
bool SelfAssocNodeParamsPredict() {
    TSelfAssocArrays& a = SelfAssocArrays;
    const TSelfAssocKind kind = SelfAssociationKind();
    double* nodeS = a.nodeS.data();
    double* nodeD = a.nodeD.data();
    const double* c = a.prev.data();
    if (TwoOligomerModel()) {
        for (int i = 1; i <= a.n; ++i) {
            LookupMassActionTable(std::max(c[i], 0.0));
            nodeS[i] = SelfAssociationSolver.dTableS;
            nodeD[i] = SelfAssociationSolver.dTableD;
        }
    } else if (kind == TSelfAssocKind::kDimer) {
        const DimerConstants k = CurrentDimer();
        const double ks = SelfAssociationSolver.fKs;
        const bool nonideal = bSelfAssociationVariant != 0;
        for (int i = 1; i <= a.n; ++i) {
            const double ci = std::max(c[i], 0.0);
            DimerNode(k, ci, &nodeS[i], &nodeD[i]);
            // The nonideality factor acts on s alone; D keeps its association value.
            if (nonideal) nodeS[i] /= 1 + ks * ci;
        }
    } else {
        for (int i = 1; i <= a.n; ++i)
            NodeRelation(c[i], &nodeS[i], &nodeD[i]);
    }
    return NodeValuesFinite();
}

// Replaces the node values by the mean of those at prev and at trial. It averages in place, so a
// second call in the same step would weight trial again.
bool SelfAssocNodeParamsCorrect() {
    TSelfAssocArrays& a = SelfAssocArrays;
    const TSelfAssociationSolver& sa = SelfAssociationSolver;
    const TSelfAssocKind kind = SelfAssociationKind();
    double* nodeS = a.nodeS.data();
    double* nodeD = a.nodeD.data();
    const double* prev = a.prev.data();
    const double* trial = a.trial.data();
    if (kind == TSelfAssocKind::kDimer) {
        const DimerConstants k = CurrentDimer();
        if (bSelfAssociationVariant) {
            // association s averaged over old and trial, divided by the factor at the mean concentration
            for (int i = 1; i <= a.n; ++i) {
                // The old association s is computed anew because nodeS already contains the factor
                // at the old concentration. With fKs = 0.5, concentrations 1 and 3 and s values 4
                // and 6, the result is 5 / (1 + 0.5 * 2) = 2.5, whereas averaging the two
                // quotients would give 2.53.
                const double cOld = std::max(prev[i], 0.0), cNew = std::max(trial[i], 0.0);
                double sOld, sNew, DOld, DNew;
                DimerNode(k, cOld, &sOld, &DOld);
                DimerNode(k, cNew, &sNew, &DNew);
                nodeS[i] = 0.5 * (sOld + sNew) / (1 + sa.fKs * (0.5 * (cOld + cNew)));
                nodeD[i] = 0.5 * (DNew + nodeD[i]);
            }
        } else {
            for (int i = 1; i <= a.n; ++i) {
                double s, D;
                DimerNode(k, std::max(trial[i], 0.0), &s, &D);
                nodeS[i] = 0.5 * (s + nodeS[i]);
                nodeD[i] = 0.5 * (D + nodeD[i]);
            }
        }
        return NodeValuesFinite();
    }
    const bool table = TwoOligomerModel();
    for (int i = 1; i <= a.n; ++i) {
        double s, D;
        if (table) {
            LookupMassActionTable(std::max(trial[i], 0.0));
            s = sa.dTableS;
            D = sa.dTableD;
        } else {
            NodeRelation(trial[i], &s, &D);
        }
        nodeS[i] = 0.5 * (s + nodeS[i]);
        nodeD[i] = 0.5 * (D + nodeD[i]);
    }
    return NodeValuesFinite();
}

// Assembles the rows of A from the node coefficients, with the diffusion part divided by e. An
// off-diagonal entry comes from the one element shared by two nodes and so needs two coefficients;
// the diagonal touches both neighbouring elements and needs three. gDiag alone decides whether the
// grid motion is subtracted, so gSub and gSuper must be given with it.
void BuildSelfAssocTransport(double* sub, double* diag, double* super, const std::vector<double>* Ts,
                             const std::vector<double>* Td, double omega2, double e, const double* gSub,
                             const double* gDiag, const double* gSuper) {
    const TSelfAssocArrays& a = SelfAssocArrays;
    const int n = a.n;
    const double* s = a.nodeS.data();
    const double* D = a.nodeD.data();
    const double invE = 1 / e;
    for (int i = 1; i <= n; ++i) {
        const double sm = i > 1 ? s[i - 1] : 0, Dm = i > 1 ? D[i - 1] : 0;
        const double sp = i < n ? s[i + 1] : 0, Dp = i < n ? D[i + 1] : 0;
        double lo = 0, up = 0;
        if (i > 1)
            lo = omega2 * (sm * Ts[0][i] + s[i] * Ts[1][i]) - invE * (Dm * Td[0][i] + D[i] * Td[1][i]);
        double di = omega2 * (sm * Ts[2][i] + s[i] * Ts[3][i] + sp * Ts[4][i]) -
                    invE * (Dm * Td[2][i] + D[i] * Td[3][i] + Dp * Td[4][i]);
        if (i < n)
            up = omega2 * (s[i] * Ts[5][i] + sp * Ts[6][i]) - invE * (D[i] * Td[5][i] + Dp * Td[6][i]);
        if (gDiag) {
            if (i > 1) lo -= gSub[i];
            di -= gDiag[i];
            if (i < n) up -= gSuper[i];
        }
        sub[i] = lo;
        diag[i] = di;
        super[i] = up;
    }
}

// Stores the same operator in two pieces, A = P - Q / e, with the grid motion in P. When only e
// changes, the pieces can be combined again without a new assembly. Rows outside first..last keep
// their contents, so a few changed rows can be refreshed alone.
void BuildSelfAssocTransportParts(double* pSub, double* pDiag, double* pSuper, double* qSub, double* qDiag,
                                  double* qSuper, const std::vector<double>* Ts, const std::vector<double>* Td,
                                  double omega2, const double* gSub, const double* gDiag, const double* gSuper,
                                  int first, int last) {
    const TSelfAssocArrays& a = SelfAssocArrays;
    const int n = a.n;
    const double* s = a.nodeS.data();
    const double* D = a.nodeD.data();
    for (int i = std::max(first, 1); i <= std::min(last, n); ++i) {
        const double sm = i > 1 ? s[i - 1] : 0, Dm = i > 1 ? D[i - 1] : 0;
        const double sp = i < n ? s[i + 1] : 0, Dp = i < n ? D[i + 1] : 0;
        pSub[i] = i > 1 ? omega2 * (sm * Ts[0][i] + s[i] * Ts[1][i]) - (gSub ? gSub[i] : 0) : 0;
        qSub[i] = i > 1 ? Dm * Td[0][i] + D[i] * Td[1][i] : 0;
        pDiag[i] = omega2 * (sm * Ts[2][i] + s[i] * Ts[3][i] + sp * Ts[4][i]) - (gDiag ? gDiag[i] : 0);
        qDiag[i] = Dm * Td[2][i] + D[i] * Td[3][i] + Dp * Td[4][i];
        pSuper[i] = i < n ? omega2 * (s[i] * Ts[5][i] + sp * Ts[6][i]) - (gSuper ? gSuper[i] : 0) : 0;
        qSuper[i] = i < n ? D[i] * Td[5][i] + Dp * Td[6][i] : 0;
    }
}

// Converts the logarithmic model parameters into the constants used by the node relations. Returns
// false when the polynomial coefficient files of the case without CsCl cannot be taken.
bool DeriveSelfAssociationConstants() {
    TSelfAssociationSolver& sa = SelfAssociationSolver;
    // Cleared on every call, since NodeRelation would otherwise go on using the tables of an
    // earlier nonideal run.
    sa.bNonidealTablesInUse = 0;
    sa.bNonidealCsClInUse = 0;
    switch (SelfAssociationKind()) {
    case TSelfAssocKind::kNonideal:
        if (bNonidealPolynomial) {
            sa.bNonidealTablesInUse = 1;
            sa.bNonidealCsClInUse = bNonidealCsCl ? 1 : 0;
            if (bNonidealCsCl) {
                InhomogeneousSolvent.bCosoluteCsCl = 1;
                LoadCosoluteCoefficientFiles(fLoadingConcentration);
            } else {
                // the polynomial files are read whatever an earlier run left in the CsCl switch
                const int saved = InhomogeneousSolvent.bCosoluteCsCl;
                InhomogeneousSolvent.bCosoluteCsCl = 0;
                // The result is kept until the CsCl switch has been restored, so that a failed
                // load restores it too.
                const bool taken = LoadCosoluteCoefficientFiles(fLoadingConcentration);
                InhomogeneousSolvent.bCosoluteCsCl = saved;
                if (!taken) return false;
            }
        } else {
            // Scales the constants to signal units, with 0 signal per mg/ml counted as 1 to avoid
            // a division by zero. fLog10Ks = -2 and 2 signal units per mg/ml give 0.01 / 2 =
            // 0.005. A positive sign makes s fall and D rise with concentration; the attractive
            // case reverses both.
            const double perSignal = dSignalPerMgMl != 0 ? dSignalPerMgMl : 1.0;
            const double sign = bNonidealRepulsive ? 1.0 : -1.0;
            sa.fKs = float(sign * std::pow(10.0, double(fLog10Ks)) / perSignal);
            sa.fKd = float(sign * std::pow(10.0, double(fLog10Kd)) / perSignal);
        }
        break;
    case TSelfAssocKind::kDimerTetramer:
    case TSelfAssocKind::kTetramerOctamer:
        sa.fMultiK1 = float(std::pow(10.0, double(fMultiLogK1)));
        sa.fMultiK2 = float(std::pow(10.0, double(fMultiLogK2)));
        break;
    default:
        sa.fKa = float(std::pow(10.0, double(fLogKa)));
        sa.dKa2 = double(sa.fKa) * sa.fKa;
        sa.dKa3 = sa.dKa2 * sa.fKa;
        // For the dimer, fKs is taken directly from its logarithm, without the signal scaling or
        // the sign of the nonideal species.
        if (SelfAssociationKind() == TSelfAssocKind::kDimer && bSelfAssociationVariant)
            sa.fKs = float(std::pow(10.0, double(fLog10Ks)));
        break;
    }
    return true;
}

// Multiplies prev by the explicit matrix and solves the implicit one for out. If bTridagFailed is
// set, even from an earlier step, out receives prev instead, which also overwrites anything a
// broken-off solve left there.
void SolveCrankNicolsonStep(TSelfAssocArrays& a, double* out) {
    TridiagonalProduct(a.explicitSub.data(), a.explicitDiag.data(), a.explicitSuper.data(), a.prev.data(),
                       a.rhs.data(), a.n);
    if (LammSolverState.bTridagFailed ||
        !TridiagonalSolveTwoEnded(a.implicitSub.data(), a.implicitDiag.data(), a.implicitSuper.data(),
                                  a.rhs.data(), out, a.n, a.gamma.data()))
        std::copy(a.prev.begin() + 1, a.prev.begin() + 1 + a.n, out + 1);
}

// Angular velocity squared with the factor 1e-13 included, so s enters the assembly without
// further scaling. 60000 rpm is 6283 rad/s and gives 3.948e-6.
double SelfAssocOmegaSquared(double rpm) {
    constexpr double kPi = 3.14159265358979323846;
    const double w = 2 * kPi * rpm / 60;
    return w * w * 1e-13;
}

// First stage of a step: expects the starting solution in prev and leaves the provisional one in
// trial. If the coefficients are not finite it returns before touching trial, and the flag then
// tells the corrector to keep prev.
void SelfAssocPredictor(double dt, const TSelfAssocStepHooks& hooks) {
    TSelfAssocArrays& a = SelfAssocArrays;
    TLammSolverState& st = LammSolverState;
    // The corrector takes no step argument and reads this value, so both stages span the same
    // time.
    SelfAssociationSolver.dPredictorStep = dt;
    if (!SelfAssocNodeParamsPredict()) return;
    // During acceleration the speed is renewed before hooks.assemble, so that the matrices can use
    // it. The corrector does not renew it and works with the same omega squared.
    if (bRampRotorSpeed && st.bAccelerating) {
        st.dRotorSpeed = EffectiveRotorSpeed(st.dSimTime, dt);
        *hooks.omegaSquared = SelfAssocOmegaSquared(st.dRotorSpeed);
    }
    hooks.assemble(dt);
    SolveCrankNicolsonStep(a, a.trial.data());
    if (!AllFinite(a.trial, a.n)) st.bDiscretizationFailed = 1;
}

// Second stage: solves the whole step again from prev with the averaged coefficients. trial
// influences the result only through those coefficients.
void SelfAssocCorrector(const TSelfAssocStepHooks& hooks) {
    TSelfAssocArrays& a = SelfAssocArrays;
    double* c = pdSimProfile;
    auto keepStart = [&] { std::copy(a.prev.begin() + 1, a.prev.begin() + 1 + a.n, c + 1); };
    // A failure already flagged skips the averaging, which would read an unusable trial. The flag
    // is not cleared here, so later steps also keep their starting solution until it is reset.
    if (LammSolverState.bDiscretizationFailed || !SelfAssocNodeParamsCorrect()) {
        keepStart();
        return;
    }
    hooks.assemble(SelfAssociationSolver.dPredictorStep);
    SolveCrankNicolsonStep(a, c);
    for (int i = 1; i <= a.n; ++i)
        if (!std::isfinite(c[i])) {
            // One non-finite node discards the whole result, so pdSimProfile never keeps a mixture
            // of new and old values.
            LammSolverState.bDiscretizationFailed = 1;
            keepStart();
            break;
        }
}
