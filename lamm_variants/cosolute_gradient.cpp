/*
 * Simulates one sedimenting and diffusing cosolute on a uniform radial grid, in step with the main
 * Lamm solver. StartCosoluteGradient allocates, fills the starting profile and builds the
 * matrices; each AdvanceCosoluteGradient then carries the profile from dCosoluteStepStart to
 * dSimTime. With constant s and D the kernel does the step; with s and D depending on
 * concentration a prediction is followed by a correction. RecordCosoluteProfile draws and saves
 * the result. State is shared through one static run object and the global solver settings, so
 * only one cosolute can be simulated at a time.
 */
#include "lamm_variants/cosolute_gradient.h"

#include <cmath>
#include <cstdlib>

#include <string>
#include <vector>

#include "data/cell_limits.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_state.h"
#include "distributions/simulation_arrays.h"
#include "fitting/fit_state.h"
#include "lamm/lamm_services.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/lamm_error_report.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "lamm/coefficient_file.h"
#include "lamm/cosolute.h"
#include "lamm/lamm_ideal.h"
#include "lamm/lamm_settings.h"
#include "lamm/solver_state.h"
#include "lamm_variants/element_entries.h"
#include "lamm_variants/uniform_kernel.h"
#include "numerics/error_box.h"
#include "numerics/services/paths.h"

// Owns both coefficient arrays, which are released with std::free. A null pointer means that no
// polynomial is loaded.
TCosoluteCoefficients CosoluteCoefficients;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The owner's arrays in the kernel's block: the predicted profile, a spare array, the nodal s and D.
enum { kPredicted, kSpare, kNodalS, kNodalD, kExtraArrays };
// The seven (k, j) pairs of the nonideal tables of row i, as offsets from i.
constexpr int kPairs[7][2] = {{-1, -1}, {0, -1}, {-1, 0}, {0, 0}, {1, 0}, {0, 1}, {1, 1}};

struct TCosoluteRun {
    CUniformLammKernel kernel{&LammSolverState.bTridagFailed};
    double* pTables = nullptr; // the 14 nonideal tables in one block: K_D[0..6], then K_s[0..6]
    int nTableSize = 0;
    // The current and the previous step length; the ideal step needs the previous one to work out
    // the rotor speed during acceleration.
    double dStepLength = 0, dPreviousStepLength = 0;
};
TCosoluteRun Cosolute;

// Rows count from 1, so each table takes n + 1 places and its place 0 is unused. With n = 100,
// table 7, the first of K_s, begins at offset 707.
double* Table(int t) {
    return Cosolute.pTables + std::size_t(t) * (std::size_t(Cosolute.nTableSize) + 1);
}
double* KD(int pair) {
    return Table(pair);
}
double* Ks(int pair) {
    return Table(7 + pair);
}

// There are n - 1 intervals between n nodes, so n must be at least 2. From 6.0 to 7.2 with 121
// nodes the spacing is 0.01.
double Spacing() {
    const int n = Cosolute.kernel.Size();
    return (double(fBottom) - double(fMeniscus)) / (n - 1);
}

// Where CosoluteSD has no relation to use, it leaves the nodal values alone, so they keep the
// zeros that StartCosoluteGradient put there.
void EvaluateCosoluteSD(const double* c) {
    CUniformLammKernel& k = Cosolute.kernel;
    double* s = k.Extra(kNodalS);
    double* D = k.Extra(kNodalD);
    for (int i = 1; i <= k.Size(); ++i)
        CosoluteSD(c[i], &s[i], &D[i]);
}

// s and D at the predicted profile, averaged with the values at the start of the step.
void AverageCosoluteSD() {
    CUniformLammKernel& k = Cosolute.kernel;
    const double* cp = k.Extra(kPredicted);
    double* s = k.Extra(kNodalS);
    double* D = k.Extra(kNodalD);
    for (int i = 1; i <= k.Size(); ++i) {
        // Local copies receive the new values so that the ones from the start of the step are
        // still there to average. A start value of 2 and a predicted 4 give 3.
        double si = s[i], Di = D[i];
        if (CosoluteSD(cp[i], &si, &Di)) {
            s[i] = 0.5 * (si + s[i]);
            D[i] = 0.5 * (Di + D[i]);
        }
    }
}

// The K_s tables contain the square of the rotor speed and the grid's geometry, so they hold for
// one speed only and have to be rebuilt whenever it changes.
void BuildNonidealCosoluteTables() {
    CUniformLammKernel& k = Cosolute.kernel;
    const int n = k.Size();
    const double h = Spacing(), r1 = double(fMeniscus);
    // Revolutions per minute become radians per second: 60000 gives about 6283, and the factor
    // below is then about 3.95e-6.
    const double omega = 2 * kPi * LammSolverState.dRotorSpeed / 60;
    const double factor = omega * omega * 1e-13;
    for (int i = 1; i <= n; ++i) {
        const TTridiagonalRow B = UniformSectorMassRow(r1 + (i - 1) * h, h, i, n);
        k.massSub[i] = B.sub;
        k.massDiag[i] = B.diag;
        k.massSuper[i] = B.super;
        for (int p = 0; p < 7; ++p) {
            // In the first and last rows some of these nodes lie outside the grid; the assembly
            // leaves those entries out.
            const int kk = i + kPairs[p][0], j = i + kPairs[p][1];
            KD(p)[i] = UniformVarDiffusionEntry(r1, h, n, i, j, kk);
            Ks(p)[i] = factor * UniformVarSedimentationEntry(r1, h, n, i, j, kk);
        }
    }
}

// A(i, j) = sum over the nodes k of the shared elements of s_k K_s(i, j, k) - D_k K_D(i, j, k).
void AssembleNonidealCosoluteMatrix() {
    CUniformLammKernel& k = Cosolute.kernel;
    const int n = k.Size();
    const double* s = k.Extra(kNodalS);
    const double* D = k.Extra(kNodalD);
    auto term = [&](int p, int i) {
        const int node = i + kPairs[p][0];
        // Guards the nodal arrays as well as the sum: in row 1 the pairs with offset -1 would read
        // node 0, and in row n the one with +1 would read n + 1.
        if (node < 1 || node > n) return 0.0;
        return s[node] * Ks(p)[i] - D[node] * KD(p)[i];
    };
    for (int i = 1; i <= n; ++i) {
        // The pairs are grouped by their column j: 0 and 1 belong to i - 1, 2 to 4 to the
        // diagonal, 5 and 6 to i + 1. Changing the order of kPairs would put terms in the wrong
        // band.
        k.stiffSub[i] = i > 1 ? term(0, i) + term(1, i) : 0;
        k.stiffDiag[i] = term(2, i) + term(3, i) + term(4, i);
        k.stiffSuper[i] = i < n ? term(5, i) + term(6, i) : 0;
    }
}

// Forms E and I for dt, and solves I x = E c_old; on failure x = c_old.
void SolveNonidealStep(double dt, double* x) {
    CUniformLammKernel& k = Cosolute.kernel;
    // Recorded here because the corrector takes its time step from this field.
    k.dFormedTimeStep = dt;
    k.bFormAgain = false;
    k.FormUniformCrankNicolson(dt);
    // The right side always starts from cOld, so prediction and correction are two solutions of
    // the same step, not two steps in a row.
    TridiagonalProduct(k.explicitSub, k.explicitDiag, k.explicitSuper, k.cOld, k.rhs, k.Size());
    if (!k.tridag(k.implicitSub, k.implicitDiag, k.implicitSuper, k.rhs, x))
        for (int i = 1; i <= k.Size(); ++i)
            x[i] = k.cOld[i];
}

bool RampAccelerating() {
    return bRampRotorSpeed && LammSolverState.bAccelerating;
}

// Takes s and D from the current profile and writes its result to the spare prediction array,
// leaving k.c as it was. The nodal values it leaves behind are the start values that the corrector
// averages with.
void PredictNonidealCosolute(double dt) {
    CUniformLammKernel& k = Cosolute.kernel;
    EvaluateCosoluteSD(k.c);
    if (RampAccelerating()) {
        // The speed has to be set before the tables are built, and the tables before the matrix is
        // assembled, or the step would use the former speed.
        LammSolverState.dRotorSpeed = EffectiveRotorSpeed(LammSolverState.dSimTime, dt);
        BuildNonidealCosoluteTables();
    }
    AssembleNonidealCosoluteMatrix();
    SolveNonidealStep(dt, k.Extra(kPredicted));
}

// To be run once after each prediction. A second run would average values already averaged: with 2
// and 4 it would give 3.5 instead of 3.
void CorrectNonidealCosolute() {
    CUniformLammKernel& k = Cosolute.kernel;
    AverageCosoluteSD();
    AssembleNonidealCosoluteMatrix();
    SolveNonidealStep(k.dFormedTimeStep, k.c);
}

void StepIdealCosolute(double dt) {
    CUniformLammKernel& k = Cosolute.kernel;
    const TInhomogeneousSolvent& is = InhomogeneousSolvent;
    const bool accelerating = RampAccelerating();
    // s and D are constant here, so the matrices from the start of the run stay valid until the
    // rotor speed changes; only then are they rebuilt.
    if (accelerating) {
        LammSolverState.dRotorSpeed =
            EffectiveRotorSpeed(is.dCosoluteStepStart, Cosolute.dPreviousStepLength);
        k.BuildUniformLammMatrices(is.dCosoluteS, is.dCosoluteD, LammSolverState.dRotorSpeed);
    }
    k.Step(dt, accelerating);
}

} // namespace

// The caesium chloride relations take precedence over loaded polynomials. On false neither output
// is written, which the callers rely on to keep earlier values.
bool CosoluteSD(double c, double* s, double* D) {
    const TCosoluteCoefficients& cc = CosoluteCoefficients;
    if (InhomogeneousSolvent.bCosoluteCsCl) {
        *s = CsClSedimentationCoefficient(c);
        *D = CsClDiffusionCoefficient(c);
        return true;
    }
    // Both polynomials are required; one alone counts as none.
    if (!cc.pdCosoluteSCoefficients || !cc.pdCosoluteDCoefficients) return false;
    *s = EvaluatePolynomial(cc.pdCosoluteSCoefficients, cc.nCosoluteSCoefficients, c);
    *D = EvaluatePolynomial(cc.pdCosoluteDCoefficients, cc.nCosoluteDCoefficients, c);
    return true;
}

bool LoadCosoluteCoefficientFiles(double loading) {
    TCosoluteCoefficients& cc = CosoluteCoefficients;
    // Old arrays are released before anything else, so a repeated start doesn't leak them and the
    // caesium chloride case ends with none loaded. Freeing a null pointer does nothing.
    std::free(cc.pdCosoluteSCoefficients);
    std::free(cc.pdCosoluteDCoefficients);
    cc = TCosoluteCoefficients{};
    if (InhomogeneousSolvent.bCosoluteCsCl) return true;
    std::string fault;
    cc.pdCosoluteDCoefficients = ReadCoefficientFileChecked(kCosoluteDCoefficients, szDNonidPath, loading,
                                                            &cc.nCosoluteDCoefficients, fault);
    if (cc.pdCosoluteDCoefficients)
        cc.pdCosoluteSCoefficients = ReadCoefficientFileChecked(kCosoluteSCoefficients, szSNonidPath, loading,
                                                                &cc.nCosoluteSCoefficients, fault);
    // Success is judged by the fault text and not by the pointers. The second file is not read if
    // the first gave no array, so the first fault is the one reported.
    if (fault.empty()) return true;
    // If the D file was read but the s file failed, D is dropped too, so no half pair remains.
    std::free(cc.pdCosoluteDCoefficients);
    cc = TCosoluteCoefficients{};
    ShowError(fault.c_str(), 0);
    ReportLammSolverError(LammSolverState.pSolverWindow, kLammInvalidSettings); // the run fails, shown above
    return false;
}

// Can be called before every run: arrays that still fit are kept. Any failure frees everything, so
// the caller finds either a complete set or none.
bool AllocCosoluteSolverArrays() {
    const TInhomogeneousSolvent& is = InhomogeneousSolvent;
    const int n = is.nCosoluteGridSize;
    CUniformLammKernel& k = Cosolute.kernel;
    const bool tablesNeeded = is.bNonidealCosolute != 0;
    // A change of grid size, or tables needed now but not before, discards the whole set so that
    // kernel and tables have the same n.
    if (k.Allocated() && (k.Size() != n || (tablesNeeded && !Cosolute.pTables))) FreeCosoluteSolverArrays();
    if (!k.Allocate(n, kExtraArrays)) {
        FreeCosoluteSolverArrays();
        return false;
    }
    if (tablesNeeded && !Cosolute.pTables) {
        // Seven tables each for diffusion and sedimentation. For n = 500 this is 14 x 501 = 7014
        // doubles.
        Cosolute.pTables = static_cast<double*>(std::calloc(14 * (std::size_t(n) + 1), sizeof(double)));
        if (!Cosolute.pTables) {
            FreeCosoluteSolverArrays();
            return false;
        }
        Cosolute.nTableSize = n;
    }
    // Done even when the arrays are reused, since meniscus and bottom can move while the number of
    // nodes stays the same.
    k.SetGrid(double(fMeniscus), double(fBottom));
    return true;
}

// Works in any state, also after a partly failed allocation. The pointer is reset because the
// allocation and the choice of step method both test it.
void FreeCosoluteSolverArrays() {
    Cosolute.kernel.Free();
    std::free(Cosolute.pTables);
    Cosolute.pTables = nullptr;
    Cosolute.nTableSize = 0;
}

bool StartCosoluteGradient() {
    TInhomogeneousSolvent& is = InhomogeneousSolvent;
    if (!AllocCosoluteSolverArrays()) return false;
    CUniformLammKernel& k = Cosolute.kernel;
    const int n = k.Size();
    for (int i = 1; i <= n; ++i) {
        // The sample layer at the meniscus starts without cosolute. With r[1] = 6.0, spacing 0.01
        // and width 0.025, nodes 1 to 3 get 0 and node 4 the loading concentration.
        const bool inLamella = bModelZoneCentrifugation && k.r[i] < k.r[1] + double(fLamellaWidth);
        k.c[i] = k.cOld[i] = inLamella ? 0.0 : is.dCosoluteLoading;
    }
    if (is.bNonidealCosolute) {
        for (int i = 1; i <= n; ++i) // s = D = 0 unless the relations give them: without them nothing moves
            k.Extra(kNodalS)[i] = k.Extra(kNodalD)[i] = 0;
        if (!LoadCosoluteCoefficientFiles(is.dCosoluteLoading)) return false;
        // Assembly multiplies nodal s and D with the tables, so both have to be ready before it.
        EvaluateCosoluteSD(k.c);
        BuildNonidealCosoluteTables();
        AssembleNonidealCosoluteMatrix();
    } else {
        k.BuildUniformLammMatrices(is.dCosoluteS, is.dCosoluteD, LammSolverState.dRotorSpeed);
    }
    is.dCosoluteStepStart = 0;
    // Lengths from an earlier run must not enter the speed calculation of the first step.
    Cosolute.dStepLength = Cosolute.dPreviousStepLength = 0;
    k.Restart();
    return true;
}

void AdvanceCosoluteGradient() {
    CUniformLammKernel& k = Cosolute.kernel;
    if (!k.Allocated()) return;
    // The old length is moved on before it is replaced: after steps of 2 and 5, the second step
    // sees 2 as previous and 5 as current.
    Cosolute.dPreviousStepLength = Cosolute.dStepLength;
    // dSimTime must already be the end of the step, and dCosoluteStepStart its beginning; with 130
    // and 120 the step is 10.
    const double dt = LammSolverState.dSimTime - InhomogeneousSolvent.dCosoluteStepStart;
    Cosolute.dStepLength = dt;
    for (int i = 1; i <= k.Size(); ++i)
        k.cOld[i] = k.c[i];
    // A step of no length leaves the profile alone, but cOld has been made equal to c and the
    // length 0 has been recorded.
    if (dt == 0) return;
    if (InhomogeneousSolvent.bNonidealCosolute && Cosolute.pTables) {
        PredictNonidealCosolute(dt);
        CorrectNonidealCosolute();
    } else {
        StepIdealCosolute(dt);
    }
}

int CosoluteGridSize() {
    return Cosolute.kernel.Size();
}
// Values run from index 1 to CosoluteGridSize(). The kernel owns the array, so the pointer must
// not be kept beyond a free or a new allocation; the same holds for the concentrations.
const double* CosoluteRadius() {
    return Cosolute.kernel.r;
}
const double* CosoluteConcentration() {
    return Cosolute.kernel.c;
}

double CosoluteDiffusionTable(int i, int j, int k) {
    const int n = Cosolute.kernel.Size();
    return UniformVarDiffusionEntry(double(fMeniscus), Spacing(), n, i, j, k);
}
// Returns the bare geometric entry, without the rotor speed factor that is multiplied into the K_s
// tables.
double CosoluteSedimentationTable(int i, int j, int k) {
    const int n = Cosolute.kernel.Size();
    return UniformVarSedimentationEntry(double(fMeniscus), Spacing(), n, i, j, k);
}

void RecordCosoluteProfile(int scan) {
    const TInhomogeneousSolvent& is = InhomogeneousSolvent;
    const bool bSimulated = is.bInhomogeneousSolvent && is.bSedimentingCosolute && is.bDynamicCosoluteGradient;
    // a distribution's kernels record the cosolute once, with their first column; a species run at every scan
    const bool bOtherKernelColumn = bModelContinuous && iCurrentGridPoint != 1;
    // Leaves quietly when the gradient is not being simulated, during fits and quiet runs, when
    // plotting is off, and for later columns of a distribution.
    if (!bSimulated || bFitRunning || bQuietContiRun || !is.bPlotCosoluteData || bOtherKernelColumn) return;
    const int n = CosoluteGridSize();
    const double* r = CosoluteRadius();
    const double* c = CosoluteConcentration();
    if (n < 1 || !r || !c || scan < 1 || scan > nScans) return;
    const LammServices& services = GetLammServices();
    // Without a window, plot or drawing service the curve is skipped, but saving below can still
    // go ahead.
    if (LammSolverState.pSolverWindow && pDataPlot && services.pfnDrawCurveDouble)
        services.pfnDrawCurveDouble(LammSolverState.pSolverWindow, pDataPlot, r, c, n, 0xFF0000UL, -1, 1);
    if (!is.bSaveCosoluteData || !pScanHeaders || !ppszScanFileNames || !ppszScanFileNames[scan]) return;
    // One place more than n keeps the numbering from 1; the scan file takes floats, so the doubles
    // are narrowed here.
    std::vector<float> radii(std::size_t(n) + 1), values(std::size_t(n) + 1);
    for (int i = 1; i <= n; ++i) {
        radii[std::size_t(i)] = float(r[i]);
        values[std::size_t(i)] = float(c[i]);
    }
    const ScanHeader& header = pScanHeaders[scan];
    // The file takes the name and header of the measured scan but goes to the temporary folder.
    // The two parts are simply joined, so the folder text must end with a separator.
    const std::string path = szTempFolder + ppszScanFileNames[scan];
    WriteScanFile(path.c_str(), n, radii.data(), values.data(), nullptr, "component 2",
                  header.bTimeStampTagged != 0, header);
}
