// Rapid self-association and concentration-dependent sedimentation: the node relations of s(c) and D(c),
// the mass-action table of the two-oligomer models, and the work shared by the fixed-grid
// (NonlinearLammRun, lamm_variants/nonlinear_lamm.h) and the moving-grid (RunSelfAssocMovingGridLamm,
// lamm_variants/self_assoc_moving_grid.h) solvers.
//
// Models (fitting/model_flags.h): monomer-dimer (optionally hydrodynamically nonideal, s/(1 + ks c)),
// monomer-trimer, the single nonideal species (s0/(1 + ks c) and D0 (1 + kd c), or tabulated s(c) and D(c):
// the CsCl relations or the polynomial files of lamm/cosolute.h), and the two-oligomer models 1-2-4 and
// 1-4-8. Concentrations in signal units, s in S, D in cm^2/s. The association constants act on weight
// concentrations: dimer c2 = Ka c1^2, trimer c3 = Ka c1^3, 1-2-4 K1 x^2 and K2 x^4, 1-4-8 K1 x^4 and K2 x^8.
//
// One program-wide instance; user-interface thread only.
#pragma once

#include <vector>

enum class TSelfAssocKind { kNone, kDimer, kTrimer, kNonideal, kDimerTetramer, kTetramerOctamer };
// The model the flags select (kNone when none of them is set).
TSelfAssocKind SelfAssociationKind();

constexpr int nMassActionRows = 1000;
constexpr double dMassActionMinMonomer = 1e-5; // signal units, row 1
constexpr double dMassActionMaxMonomer = 100;  // signal units, row n (raised for high loadings)

// The solver members of the self-association model: constants derived by the solver entries from the model
// parameters, the mass-action table, and the counters of the last run.
struct TSelfAssociationSolver {
    float fKa = 0;                  // 10^fLogKa
    float fKs = 0, fKd = 0;         // nonideality constants in 1/(signal units)
    double dKa2 = 0, dKa3 = 0;      // Ka^2, Ka^3 (trimer)
    char bNonidealTablesInUse = 0;  // nonideal species with tabulated s(c) and D(c)
    char bNonidealCsClInUse = 0;    // ... and those tables are the CsCl relations
    float fMultiK1 = 0, fMultiK2 = 0; // 10^fMultiLogK1, 10^fMultiLogK2
    // mass-action table: row r (1..n) holds monomer x, total c, weight-average s, gradient-average D
    char bMassActionTable = 0;
    std::vector<double> vMassActionTable; // [(r - 1) * 4 + column], columns 0..3
    double dMassActionTop = dMassActionMaxMonomer; // x(n) of the current table
    double dMassActionRatio = 1;                    // x(r + 1) / x(r)
    int nMassActionHint = 1;                        // row of the last successful search
    double dTableS = 0, dTableD = 0;                // result of the last look-up
    // run state
    int nNegativeRetries = 0;    // tolerance halvings after negative trial values in this run
    double dPredictorStep = 0;   // s, the step the predictor used and the corrector repeats
    double dOmegaSquared = 0;    // (2 pi rpm / 60)^2 1e-13 of the fixed-grid tables
    // counters of the last run (benchmarks and tests)
    long nSteps = 0, nStepShrinks = 0, nLookups = 0, nRowsSearched = 0, nRelayings = 0;
    // The recording after each step; null: RecordSimulatedScans (distributions/scan_recording.h).
    void (*pfnRecord)(double change) = nullptr;
};
extern TSelfAssociationSolver SelfAssociationSolver;

// ---- node relations ----
// Monomer concentration of the monomer-trimer equilibrium c = c1 + Ka c1^3 (Cardano's formula with
// Ka = fKa, refined by Newton steps); c for Ka <= 0, 0 for c <= 0.
double TrimerMonomerConcentration(double c);
// s (S) and D (cm^2/s) at total concentration c (taken as max(c, 0)) for the closed-form models (dimer,
// trimer, nonideal), with the dimer's nonideality factor; *sAssoc (may be null) the association-only s.
void NodeRelation(double c, double* s, double* D, double* sAssoc = nullptr);

// ---- association constants on the signal scale ----
// A model's constants from molar ones (1/M, each oligomer formed from monomers) and e, the monomer's signal
// per mol/l (extinction x path length): an n-mer at molar monomer m carries n e Ka m^n of signal, so on the
// signal monomer concentration x = e m its constant is n Ka / e^(n - 1). log10 of the first and (for the
// two-oligomer models) second constant; Ka2 is not read by the one-oligomer models.
struct TSignalAssociationConstants {
    double dLog10K1 = 0, dLog10K2 = 0;
};
TSignalAssociationConstants SignalAssociationConstants(TSelfAssocKind kind, double e, double Ka1, double Ka2);

// ---- two-oligomer models, x the monomer concentration; 0 when neither model is selected ----
double MassActionTotal(double x);
double MassActionWeightAverageS(double x);
double MassActionGradientAverageD(double x);
// Builds the table (bMassActionTable set, hint 1); x(n) is raised by factors of 10 from 100 until
// c(n) >= 100 loading, so that no node of the run falls above the table.
void BuildMassActionTable(double loading);
void FreeMassActionTable();
// dTableS, dTableD at total concentration c: row 1 at or below c(1), row n above c(n), the row itself at a
// tabulated total, else linear interpolation; the search starts ten rows below the last hit.
void LookupMassActionTable(double c);

// ---- linear algebra ----
// Solves the tridiagonal system (sub, diag, super)[1..n] u = r by elimination without pivoting, keeping
// the elimination factors in gamma[1..n]. A zero pivot sets LammSolverState.bTridagFailed and returns
// false at once (u incomplete); nothing is shown.
bool TridiagonalSolve(const double* sub, const double* diag, const double* super, const double* r, double* u,
                      int n, double* gamma);

// The same system eliminated from both ends at once (rows 1..n/2 downwards, the rest upwards, joined by a
// 2 x 2 solve), two independent recurrences that the processor overlaps; gamma[2..n-1] keeps the factors.
// A zero pivot of either elimination or a singular junction sets LammSolverState.bTridagFailed and returns
// false (u incomplete). n < 4: TridiagonalSolve.
bool TridiagonalSolveTwoEnded(const double* sub, const double* diag, const double* super, const double* r,
                              double* u, int n, double* gamma);

// ---- the arrays of a run, [1..n] ----
// Band order of the three-index tables of row i, (j, k) = (i-1, i-1), (i-1, i), (i, i-1), (i, i), (i, i+1),
// (i+1, i), (i+1, i+1): Ts(i, j, k) = int phi_i' phi_j phi_k r^2 (times omega^2 where stated),
// Td(i, j, k) = int phi_i' phi_j' phi_k r.
constexpr int kBandJ[7] = {-1, -1, 0, 0, 0, 1, 1};
constexpr int kBandK[7] = {-1, 0, -1, 0, 1, 0, 1};
struct TSelfAssocArrays {
    int n = 0;
    std::vector<double> prev, trial, nodeS, nodeD;
    std::vector<double> massSub, massDiag, massSuper;
    std::vector<double> stiffSub, stiffDiag, stiffSuper;
    std::vector<double> stiffNextSub, stiffNextDiag, stiffNextSuper;
    std::vector<double> motionSub, motionDiag, motionSuper;
    std::vector<double> explicitSub, explicitDiag, explicitSuper;
    std::vector<double> implicitSub, implicitDiag, implicitSuper;
    std::vector<double> rhs, gamma;
    std::vector<double> Ts[7], Td[7];
    void Resize(int size); // keeps the storage when the size is the same
};
extern TSelfAssocArrays SelfAssocArrays;
// out = implicit^-1 (explicit prev) with the step matrices already formed in a (TridiagonalSolveTwoEnded);
// after a zero pivot (now or earlier in the step) out = prev.
void SolveCrankNicolsonStep(TSelfAssocArrays& a, double* out);

// The predictor-corrector Crank-Nicolson step of both grids: assemble(dt) forms the explicit and implicit
// matrices of a from nodeS and nodeD and *omegaSquared, the omega^2 1e-13 it reads (set from the
// effective rotor speed of the step while the rotor accelerates). The predictor solves from prev into
// trial with the node parameters of prev; the corrector repeats the predictor's step with the parameters
// averaged over prev and trial into pdSimProfile. A non-finite value sets bDiscretizationFailed; the
// corrector then, or after a zero pivot, leaves pdSimProfile = prev.
struct TSelfAssocStepHooks {
    void (*assemble)(double dt) = nullptr;
    double* omegaSquared = nullptr;
};
double SelfAssocOmegaSquared(double rpm); // (2 pi rpm / 60)^2 1e-13
void SelfAssocPredictor(double dt, const TSelfAssocStepHooks& hooks);
void SelfAssocCorrector(const TSelfAssocStepHooks& hooks);

// Node parameters of the predictor (from prev) and of the corrector (the trial values averaged with the
// predictor's), into nodeS and nodeD; false (bDiscretizationFailed set) when a value is not finite.
bool SelfAssocNodeParamsPredict();
bool SelfAssocNodeParamsCorrect();
// The transport matrix from the bands and the node parameters: sedimentation bands times omega2,
// diffusion bands divided by e, minus frameRate G when G (sub, diag, super) is given.
void BuildSelfAssocTransport(double* sub, double* diag, double* super, const std::vector<double>* Ts,
                             const std::vector<double>* Td, double omega2, double e, const double* gSub,
                             const double* gDiag, const double* gSuper);
// The two parts of the transport of rows first..last, A = P - Q/e: P = omega2 x sedimentation bands - G
// (G null: none), Q = diffusion bands, both weighted by the node parameters.
void BuildSelfAssocTransportParts(double* pSub, double* pDiag, double* pSuper, double* qSub, double* qDiag,
                                  double* qSuper, const std::vector<double>* Ts, const std::vector<double>* Td,
                                  double omega2, const double* gSub, const double* gDiag, const double* gSuper,
                                  int first, int last);
// The constants of the entry: fKa (and Ka^2, Ka^3), or for the nonideal species ks and kd (with the sign
// of "repulsive" and the signal conversion) or the tables; fKs of the nonideal dimer; fMultiK1, fMultiK2.
// False when the s(c) or D(c) file of the tables cannot be taken (shown; the run is a failed run).
bool DeriveSelfAssociationConstants();
// All values finite.
bool AllFinite(const std::vector<double>& v, int n);
