// Constant-coefficient Lamm equation on a uniform radial grid, stepped by Crank-Nicolson: the kernel of
// the small solutes simulated beside a macromolecule (the buffer salts, the sedimenting cosolute).
//
//   dc/dt = (1/r) d/dr [ r D dc/dr - sigma r^2 c ],  sigma = omega^2 s 1e-13, omega = 2 pi rpm / 60,
// no flux through meniscus and bottom. Linear finite elements on r_i = r_start + (i - 1) h give
// B dc/dt = A c (B the mass matrix, A the transport matrix, both tridiagonal); a step of length dt solves
// (B - dt/2 A) c = (B + dt/2 A) c_old. The factorisation of B - dt/2 A is kept and only substituted
// while dt and the rotor speed stay the same.
//
// Each owner has its own instance (its arrays, 1-based [1..n] in one zero-filled block, and its failure
// flag). User-interface thread only.
#pragma once

// y = T x for the tridiagonal T of sub-diagonal l, diagonal d and super-diagonal u, all [1..n].
void TridiagonalProduct(const double* l, const double* d, const double* u, const double* x, double* y, int n);

class CUniformLammKernel {
  public:
    // failureFlag (not owned) is set on a zero pivot; the owner's run ends on it.
    explicit CUniformLammKernel(int* failureFlag);
    ~CUniformLammKernel();
    CUniformLammKernel(const CUniformLammKernel&) = delete;
    CUniformLammKernel& operator=(const CUniformLammKernel&) = delete;

    // Makes the arrays for n points (n >= 3) and nExtra more arrays of the owner in the same block; keeps
    // them when they exist with that size. False when the allocation fails (nothing is left allocated).
    bool Allocate(int n, int nExtra = 0);
    void Free();
    bool Allocated() const { return pBlock != nullptr; }
    int Size() const { return n; }
    double* Extra(int k) const; // the owner's array k (0-based), [1..n]

    // The uniform radii from rStart to rEnd (cm).
    void SetGrid(double rStart, double rEnd);
    // B and A for s (S), D (cm^2/s) and the rotor speed (rpm); the next step forms its matrices again.
    void BuildUniformLammMatrices(double s, double D, double rpm);
    // E = B + dt/2 A and I = B - dt/2 A.
    void FormUniformCrankNicolson(double dt);
    // Solves the tridiagonal system (sub, diag, super)[1..n] x = rhs, keeping the pivots and elimination
    // factors. A zero pivot shows "Error 1 in tridag" (the first) or "Error 2 in tridag" (not fatal), sets
    // the failure flag and returns false; x is then incomplete.
    bool tridag(const double* sub, const double* diag, const double* super, const double* rhs, double* x);
    // The same solve with the kept factors of the last tridag (no pivot test).
    void TridagResolve(const double* sub, const double* rhs, double* x);
    // One step of length dt from cOld to c: forms and factorises when dt differs from the step last formed,
    // after a build, or while the rotor accelerates, else substitutes. On failure c = cOld.
    void Step(double dt, bool bAccelerating);
    // The next step forms its matrices afresh (dt_formed = 0).
    void Restart();

    // [1..n]; valid while allocated.
    double *r = nullptr, *c = nullptr, *cOld = nullptr, *rhs = nullptr;
    double *massSub = nullptr, *massDiag = nullptr, *massSuper = nullptr;
    double *stiffSub = nullptr, *stiffDiag = nullptr, *stiffSuper = nullptr;
    double *explicitSub = nullptr, *explicitDiag = nullptr, *explicitSuper = nullptr;
    double *implicitSub = nullptr, *implicitDiag = nullptr, *implicitSuper = nullptr;
    double *beta = nullptr, *gamma = nullptr;
    double dFormedTimeStep = 0; // s, the step E and I were formed for
    bool bFormAgain = true;
    int nFactorisations = 0; // tridag calls since the last build (a measure for the owners' tests)

  private:
    int* pnFailureFlag;
    double* pBlock = nullptr;
    int n = 0, nExtraArrays = 0;
};
