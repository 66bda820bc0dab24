// The simulation arrays of the special Lamm solvers (adaptive single species, moving frame, self-association,
// hetero-association), the radial grids built on them, the recording's position among the scans (the solver
// state itself is LammSolverState, lamm/solver_state.h), and the analytical pieces that model evaluations use
// instead of a solver: the Faxen boundary, the complementary error function, the back-diffusion test and
// the radial corrections of a recorded profile (fluorescence convolution, bottom shadow, absorbance
// convolution).
//
// The arrays are 1-based doubles [1..N], N = LammSolverState.nGridSizeInUse, each a zero-filled block of
// N + 1 doubles. They stay allocated between evaluations; a resize frees them and loses every
// content (the grid is rebuilt by the allocation). User-interface thread only.
#pragma once

#include "fitting/fluorescence_corrections.h"
#include "fitting/parameter_store.h" // bSolveAmplitudes
#include "lamm/solver_state.h"

#include <cstdint>

class TXLAWindow; // the main window: only handed on, never dereferenced here
class CCurve;
class CVector;

// ---- the recording's position ----
extern int iNextScan;         // position in time order of the next scan to record
extern double dNextScanTime;  // s, time of that scan
extern int iCurrentSpecies;   // 1..4, the species whose signal is recorded
extern int iCurrentGridPoint; // the grid point whose kernel column the recording fills (continuous models)
extern float fCurrentM;       // its molar mass, g/mol

// ---- switches of the evaluations read by the recording ----
extern char bShowSimulationProgress; // live display during a simulation (Run, Generate)
// Sets bShowSimulationProgress for the life of the object and puts the previous value back (Run and the
// Generate commands; the fit drivers clear it for theirs).
class TShowSimulationProgress {
  public:
    TShowSimulationProgress() : saved(bShowSimulationProgress) { bShowSimulationProgress = 1; }
    ~TShowSimulationProgress() { bShowSimulationProgress = saved; }
    TShowSimulationProgress(const TShowSimulationProgress&) = delete;
    TShowSimulationProgress& operator=(const TShowSimulationProgress&) = delete;

  private:
    char saved;
};
// bSolveAmplitudes, the amplitudes are solved linearly after each simulation: fitting/parameter_store.h.
extern char bBackDiffusionShutOff;   // the running solver has shut off back-diffusion

// ---- corrections of fluorescence optics ----

// ---- SimulationSpecies: the arrays, [1..nGridSizeInUse] ----
extern double* pdRecordedProfile; // the profile as recorded at a scan time
extern double* pdSimProfile;      // the solver's current profile
extern double* pdSimRadius;       // the radial grid, cm
constexpr int kSimWorkArrays = 13;
extern double* ppdSimWork[kSimWorkArrays]; // solver work arrays
extern double* ppdSimWorkBlock[4];         // four more, laid end to end in one block
extern double* ppdMovingFrameWork[17];     // only with the moving hat
extern double* pdMovingFrameAlias[3];      // three moving-frame pointers into ppdSimWork
extern double* ppdHeteroWork[34];          // only with the hetero-association model ([0..2] free A, B, AB)
extern double* ppdSelfAssociationWork[17]; // only with the self-association and nonideal models
extern CCurve* pMovingFrameCurve;          // display curve of the moving frame with the M read-out
extern CVector* pMovingFrameX;
extern CVector* pMovingFrameY;

bool SimulationArraysExist();
int SimulationArraysSize(); // the grid size they were allocated with (0 when none)
bool SimulationGridNonuniform();

// 1 when every block the current model needs exists (allocating what is missing), else 0 after freeing all.
int AllocSimulationArrays();
// Not allocated: 0 and nothing done. Otherwise frees, sets nGridSizeInUse = n and allocates again.
int ResizeSimulationArrays(int n);
// Releases every block and the moving-frame display curve; safe when nothing is allocated.
void FreeSimulationArrays();

// Fills the grid radii from fMeniscus, fBottom and the algorithm switches (nothing when not allocated or
// for light-scattering data).
void BuildSimulationGrid();
// A grid uniform up to rCut with steps growing beyond it; returns the grid size chosen (never above
// nGridUpperLimit or the current size).
int BuildOptimizedClaverieGrid(float rCut);
// Stretches the last (nonuniform) grid and grades it geometrically to end exactly at the bottom; 1 when
// rebuilt, 0 when not applicable.
int BuildBottomGradedGrid(double sigma);

// Back-diffusion may be ignored: the ratio of the mean equilibrium concentration to that at the right fit
// limit is below dBackDiffusionLevel (or M_b k > 100). False unless bShutOffBackDiffusion, s > 0, D > 0.
char CanShutOffBackDiffusion(double s, double D);

// erfc(x) by the Chebyshev fit of Numerical Recipes (|error| < 1.2e-7).
long double ComplementaryErrorFunction(float x);
// Faxen's approximate boundary at time t into out[1..n] at r[1..n]; w2s = omega^2 s (1/s), D in cm^2/s.
void FaxenBoundary(float amplitude, double t, const float* r, float* out, int n, float w2s, float D,
                   float meniscus);

// In-place corrections of a 1-based profile y[1..n] at radii r[1..n].
void ConvolveSignalRadially(int n, const float* r, float* y);
void ApplyBottomShadow(int n, const float* r, float* y);
void ConvolveAbsorbanceRadially(int n, float width, const float* r, float* a);
