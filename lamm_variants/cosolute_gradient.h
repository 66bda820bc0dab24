// The sedimenting cosolute of the inhomogeneous solvent (case 2): a salt or sugar at high concentration
// that sediments and diffuses beside the macromolecule and builds the gradient of density and viscosity the
// macromolecule sees. It is simulated on its own uniform grid between meniscus and bottom (usually much
// coarser than the macromolecule's), stepped in lock-step with the host solver:
//   ideal (constant s and D): the Crank-Nicolson kernel (lamm_variants/uniform_kernel.h);
//   nonideal (s(c) and D(c) from coefficient files or the CsCl relations of lamm/cosolute.h): a
//   predictor-corrector step whose element matrices use the nodal s and D expanded in hat functions.
// Concentrations in mol/l, s in S, D in cm^2/s. One program-wide instance; user-interface thread only.
#pragma once

// The s(c) and D(c) coefficients of a nonideal cosolute, a[1..n] (owned), from the files szSNonidPath and
// szDNonidPath; null when none are loaded.
struct TCosoluteCoefficients {
    double* pdCosoluteSCoefficients = nullptr;
    int nCosoluteSCoefficients = 0;
    double* pdCosoluteDCoefficients = nullptr;
    int nCosoluteDCoefficients = 0;
};
extern TCosoluteCoefficients CosoluteCoefficients;

// Releases the coefficients; with bCosoluteCsCl nothing more, otherwise reads the D(c) and the s(c) file as
// number lists, each checked over the concentrations 0 to loading (lamm/coefficient_file.h). A file that
// cannot be read or taken is named in the error box with what is wrong, no coefficients are kept and the run
// is a failed run (the solver's refusal): false.
bool LoadCosoluteCoefficientFiles(double loading);

// Makes the arrays for nCosoluteGridSize points (again when the size or the nonideal tables change) and
// computes the grid; false when an allocation fails (nothing is left allocated).
bool AllocCosoluteSolverArrays();
void FreeCosoluteSolverArrays();
// The host's entry (with bDynamicCosoluteGradient): the loading profile (none within the lamella of a
// zone-centrifugation run), the matrices, the clock at 0. False when the arrays cannot be made, or when the
// s(c) or D(c) file of a nonideal cosolute cannot be taken (LoadCosoluteCoefficientFiles).
bool StartCosoluteGradient();
// After each host step (the host set dCosoluteStepStart = dSimTime before it and advanced the time):
// advances the cosolute over dSimTime - dCosoluteStepStart. A zero pivot sets bTridagFailed and leaves the
// profile at the start of the step.
void AdvanceCosoluteGradient();

// The recording's service at each recorded scan (by scan index): while the cosolute is simulated, no
// optimiser runs, the run is not a quiet continuous-distribution run, the cosolute is to be plotted and, with
// a continuous model, the first kernel column is being filled, the profile is drawn in blue over the data
// plot of the solver's window; with bSaveCosoluteData it is also written as a scan file into the temp folder
// under the scan's own file name, description "component 2", with the scan's header and tag. A failed write
// shows the writer's message.
void RecordCosoluteProfile(int scan);

// The profile: grid radii and concentrations [1..CosoluteGridSize()]; null while no arrays exist.
int CosoluteGridSize();
const double* CosoluteRadius();
const double* CosoluteConcentration();

// s (S) and D (cm^2/s) of the cosolute at concentration c: CsCl relations with bCosoluteCsCl, else the
// coefficient polynomials; false when neither applies (the values are then left as they are).
bool CosoluteSD(double c, double* s, double* D);
// The nonideal element tables for tests: K_D(i, j, k) = int r phi_k phi_i' phi_j' dr and
// K_s(i, j, k) = int r^2 phi_k phi_j phi_i' dr on the cosolute grid (without the factor omega^2 1e-13).
double CosoluteDiffusionTable(int i, int j, int k);
double CosoluteSedimentationTable(int i, int j, int k);
