// The A + B <-> AB solver: two components that form a 1:1 complex in instantaneous local equilibrium
// (ab = Ka a b) sediment and diffuse on a fixed radial grid (linear finite elements, the integrals of
// lamm_variants/hat_integrals.h). The unknowns are the free molar concentrations a and b; each time step
// advances the constituents A (a + Ka a b) and B (b + Ka a b) by Crank-Nicolson, each linearised around its
// partner: a predictor with the partner extrapolated from the last step, then corrector passes that solve
// each constituent with the latest values of its partner until the reaction fluxes of A and B (what the
// transport of each free species leaves unexplained) agree. The complex change then is the same seen from
// both sides, and both constituents are conserved as the elements carry them (int (a + Ka a b) r dr).
// After every pass a table of concentrations and fluxes is drawn on the main window, where the user can step
// through the passes, run on ("r") or stop ("s").
//
// Parameters: fitting/reaction_model.h (fHeteroMorDA, fHeteroMorDB, fHeteroMorDAB already D in cm^2/s).
// State: LammSolverState, the simulation arrays (pdSimProfile the signal, pdSimRadius the radii,
// ppdHeteroWork the node arrays) and ElementTables (the grid). User-interface thread only.
#pragma once

class TXLAWindow;
class TFrameWindow;

// ---- ReactionFluxTables ----
extern char bFluxTablePause;          // wait for a key after each table (1); cleared by "r" and "s"
extern char bHeteroAssociationActive; // set by the first run, never cleared: the recording leaves the keys
                                      // to the table
// ---- further members of ReactionModel ----
extern char bStoreComplex;           // keep Ka a b in pdComplex (1)
extern double dReactionOmegaSquared; // omega^2 1e-13 of the run's rotor speed
extern double dFluxAsymmetry;        // mean |F_A - F_B| after the last pass

// The node arrays, views into ppdHeteroWork ([1..N]; null while the arrays of the model do not exist).
double* HeteroFreeA();
double* HeteroFreeB();
double* HeteroComplex();

// Corrector passes end at this count; reaching it fails the step (bDiscretizationFailed).
constexpr int kMaxCorrectorPasses = 200;

// The run (installed as the A + B <-> AB solver of the discrete-model evaluation).
void RunHeteroAssociationLamm();
// pdSimProfile = eA a + eB b + (eA + eB) Ka a b at every node; pdComplex = Ka a b when bStoreComplex.
void HeteroAssociationSignal();
// The uniform composition at loading on every node (free values now, at the start of this and of the last
// step) and its signal; nothing without the arrays. Called by HeteroAssociationEquilibrium.
void HeteroAssociationInitialCondition();
// Sets bFluxTablePause.
void EnableFluxTablePause();
// The amount of a node array in a sector of 2 degrees and 1.2 cm height: sum HatWeight(i) c_i 1.2 * 2 deg.
double SectorAmount(const double* c);

// Installs the solver, the signal and the flux-table switch into the discrete-model evaluation and the
// recording, and the initial condition into HeteroAssociationEquilibrium. windowOf gives the window the
// table is drawn on and whose keys it reads (the main window that LammSolverState.pSolverWindow names).
void InstallHeteroAssociationSolver(TFrameWindow* (*windowOf)(TXLAWindow*));

// ---- parts of a run, for tests and benchmarks ----
// The entry up to the stepping (grid, matrices, initial condition, the fixed step); false when the run
// would not start (no arrays, extinction coefficients not positive: then the box was shown).
bool SetUpHeteroAssociationRun();
// One step of the fixed length (cut at the next scan); returns what the run loop hands to the recording.
double HeteroAssociationTimeStep();
// The coupled step alone (from the Old and Prev arrays with dTimeStep and dPrevTimeStep).
void HeteroAssociationCoupledStep();
// Solves the tridiagonal system (sub, diag, super) out = rhs, [1..n], testing every pivot. A zero pivot
// shows "Error 1 in tridag" (first row) or "Error 2 in tridag" (a later row) through ShowError, sets
// LammSolverState.bTridagFailed and leaves out unchanged; returns false then.
bool tridag(const double* sub, const double* diag, const double* super, const double* rhs, double* out, int n);

// Counts of the last run (benchmarks, tests).
struct THeteroAssociationCounts {
    long nSteps = 0;          // coupled steps
    long nCorrectorPasses = 0; // corrector passes over all steps
    int nMaxPasses = 0;        // most corrector passes of one step
    long nTablesDrawn = 0;     // tables drawn (predictor and corrector)
    long nTablesShown = 0;     // tables written (drawn or not)
};
const THeteroAssociationCounts& HeteroAssociationCounts();
