// The moving grid of the moving-frame and moving-grid solvers and the element integrals on it.
//
// The nodes are laid in frame coordinates x; a node at frame radius x lies at the laboratory radius
// x exp(dFrameRate (t - dFrameTime)), so the grid follows a boundary sedimenting with s_grid
// (dFrameRate = omega^2 s_grid). Interior nodes keep their frame radii between re-layings; node 1 and
// node N are the meniscus and the bottom mapped into the frame, m/E and b/E, E the stretch of the last
// end update. Each solver lays and re-lays the grid by its own routine.
//
// Element integrals: linear hat functions phi_i on x[1..N] = pdFrameRadius, N = nGridSizeInUse, every
// integral over [x1, xN] and exact (closed form per element). u(x) = -x1 phi_1 - xN phi_N is the rate,
// per unit of dFrameRate, at which the end nodes move in frame coordinates (0 on every inner element).
// Indices are 1-based; an index outside 1..N, or j not one of i - 1, i, i + 1, gives 0.
// With back-diffusion shut off for the species (bBackDiffusionShutOff) and a homogeneous solvent the bottom
// row carries the flux through the bottom. User-interface thread only.
#pragma once

struct TElementTables {
    double* pdFrameRadius = nullptr; // [1..N] frame radii of the nodes (owned; AllocFrameRadius)
    int nFrameRadiusSize = 0;        // the N pdFrameRadius was made for
    double dOmegaSquared = 0;        // (2 pi rpm / 60)^2 1e-13, 1/(s S)
    double dFrameRate = 0;           // 1/s, dOmegaSquared dSGrid: the rate of the grid's exponential motion
    double dBottomOverMeniscus = 1;  // fBottom / fMeniscus
    double dFrameRatio = 1;          // (b/m)^(1/(N-1)), ratio of neighbouring interior frame radii
    double dFrameShiftInterval = 0;  // s, the time the grid moves by one node ratio (1e10 with s_grid 0)
    double dFrameTime = 0;           // s, when the grid was last laid
    double dFrameStretch = 1;        // E of the last end-node update
    int nFrameShifts = 0;            // re-layings in the run
    double dFixedFrameStep = 0;      // s, the fixed step of the moving-grid solvers
};
extern TElementTables ElementTables;

// Makes pdFrameRadius hold [1..n] (zero-filled when made anew); false when it cannot be made.
bool AllocFrameRadius(int n);
void FreeFrameRadius();

// E = exp(dFrameRate (t - dFrameTime)): laboratory radius over frame radius at time t.
double FrameStretch(double t);
// Maps the cell ends into the frame at time t: x1 = m/E, xN = b/E (N = nGridSizeInUse), dFrameStretch = E.
void UpdateFrameEnds(double t, double meniscus, double bottom);

// K(i, j) = int x phi_i' phi_j' dx; with the inhomogeneous solvent VarDiffusionIntegral on the frame radii.
// Shut-off bottom: K(N, N-1) + xN/h(N-1), K(N, N) - xN/h(N-1).
double FrameDiffusionIntegral(int i, int j);
// S(i, j) = int x^2 phi_i' phi_j dx; with the inhomogeneous solvent VarSedimentationIntegral.
// Shut-off bottom: S(N, N) - xN^2.
double FrameSedimentationIntegral(int i, int j);
// G(i, j) = -int x (x + u) phi_i phi_j' dx, the grid motion (the callers multiply by dFrameRate).
double FrameMotionIntegral(int i, int j);
// R(i, j) = int (2 x phi_i + (x u phi_i)') phi_j dx, the rate of change of the mass matrix (twice the mass
// integral on inner rows). Shut-off bottom: R(N, N) + xN^2.
double FrameMassRateIntegral(int i, int j);
// M(i, j) = int x phi_i phi_j dx.
double FrameMassIntegral(int i, int j);
// Q(i, j) = int (x u)' phi_i phi_j dx, the rate of change of M(i, j) as the end nodes move (the callers
// multiply by dFrameRate): 0 but on the first and the last element.
double FrameMassChangeIntegral(int i, int j);
// W(i) = int x phi_i dx, the lumped weight of node i (the amount is sum W(i) c_i per radian and cm).
double FrameLumpedWeight(int i);
