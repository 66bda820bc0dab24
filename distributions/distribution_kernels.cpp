/*
 * Fills the kernel columns pppfKernel[j][scan] with the signal that one grid point's species gives
 * in each scan. RunSVContiSedList either moves a sharp boundary at constant velocity or hands all
 * grid points to the threaded Lamm solver, and then lets the buffer signal take over grid point 1.
 * StepFunctionBoundary reads its rate from dStepRate, and the resampling functions find their
 * column through iCurrentGridPoint, so callers must set these globals first.
 */
#include "distributions/distribution_kernels.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "data/cell_limits.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_state.h"
#include "distributions/lamm_template.h"
#include "distributions/normal_equations.h"
#include "distributions/simulation_arrays.h"
#include "fitting/fit_state.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/lamm_error_report.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "lamm/lamm_ideal.h"
#include "lamm/lamm_settings.h"
#include "lamm/lamm_threads.h"
#include "lamm/solver_state.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/hydro/solvent.h"
#include "numerics/interpolation.h"

char bFixedDistribution = 0;
double dStepRate = 0;
void (*pfnSetupBufferSedimentation)() = nullptr;

void RunSVContiSedList(TXLAWindow* window, int n, const double* s, const double* D, const double* vbar) {
    LammSolverState.pSolverWindow = window;
    // Cleared for each list, so a failure in an earlier run is not taken for one in this run.
    LammSolverState.bDiscretizationFailed = 0;
    LammSolverState.bTridagFailed = 0;
    if (bModelElectrophoresisLsg) {
        // Linear migration without diffusion: the boundary leaves the meniscus at the grid point's velocity
        // (um/s), which the sector's closed form of the solver cannot give (electrophoresis scans carry no
        // rotor speed).
        const double t0 = SedimentationStartTime();
        for (int j = 1; j <= n; ++j) {
            // s[j] is a velocity in um/s here, and 1e-4 turns it into cm/s: 2.5 um/s gives 2.5e-4.
            // It must be set before the scan loop, since StepFunctionBoundary takes the rate from
            // this global.
            dStepRate = s[j] * 1e-4;
            for (int scan = 1; scan <= nScans; ++scan)
                StepFunctionBoundary(1.0f, t0 + pScanHeaders[scan].dTime, pfGridRadius, pppfKernel[j][scan], nGridPoints);
        }
    } else {
        auto lamm = std::make_unique<CLammIdeal>();
        ConfigureKernelTemplate(*lamm, window, LammSolverState.dSolverS, LammSolverState.dSolverD);
        const int code =
            CLRunMTList(lamm.get(), n, s, D, vbar, pppfKernel, pfGridRadius, nGridPoints, nullptr, nullptr);
        // The error code outlives the template, which is freed before the failure is reported.
        lamm.reset();
        ReportLammSolverError(window, code);
    }
    // This has to follow the list: the list writes grid points 1 to n, and would overwrite a
    // buffer signal put into column 1 earlier.
    if (bBufferMismatch) {
        iCurrentGridPoint = 1;
        if (pfnSetupBufferSedimentation) pfnSetupBufferSedimentation();
    }
}

// The boundary starts at the meniscus, or at the bottom for floating species, and moves as start *
// exp(k t), or linearly for migration. Radii on its cleared side get 0, those on the other side
// the diluted plateau.
void StepFunctionBoundary(float amplitude, double time, const float* radii, float* out, int n) {
    if (n < 1) return;
    const double k = dStepRate, t = time, m = fMeniscus, b = fBottom;
    const bool bScanTime = fScanVelocity > 0 && bSimulateTimeResolution;
    const double cv = bScanTime ? double(fScanVelocity) / 60.0 : 0; // cm/s of the scanner
    // A rate of 0 counts as floating: the boundary then stays at the bottom and the whole column
    // keeps the full amplitude, as it should for a species that does not move.
    const bool bFloat = !bModelElectrophoresisLsg && k <= 0;
    auto position = [&](double tt, double start) {
        if (bModelElectrophoresisLsg) return start + k * tt;
        return start * std::exp(k * tt);
    };
    const double start = bFloat ? b : m;
    if (CompressibleSolventInForce()) {
        // s is at standard conditions; the buffer's density grows with the pressure of the liquid column
        const TInhomogeneousSolvent& is = InhomogeneousSolvent;
        const double rho0 = double(is.fSolventDensity);
        double dt = 0;
        // The scanner starts at the meniscus and needs this time to reach the boundary: 0.5 cm at
        // 0.02 cm/s delays the reading by 25 s.
        if (bScanTime) dt = (position(t, start) - m) / cv;
        const double T = t + dt;
        const double rpm = nScans > 0 ? double(pScanHeaders[nScans].fRotorSpeed) : 0;
        const double omega = rpm * 2 * M_PI / 60;
        // From here to the profile the formulas use SI units: 1 g/ml becomes 1000 kg/m^3, 0.73
        // ml/g becomes 0.00073 m^3/kg and the radii are in metres.
        const double rho = 1000.0 * rho0, nu = 0.001 * fVbar;
        const double sPrime = LammSolverState.dSolverS * 1e-13 / double(is.fSolventRelViscosity) *
                              (1 - fVbar * rho0) / (1 - fVbar * fWaterDensity20);
        // Buoyancy term at the meniscus, where the liquid column exerts no pressure yet; 0.73 ml/g
        // in a solvent of 1 g/ml gives 0.27.
        const double c = 1 - nu * rho;
        const double q = omega * omega * sPrime / c;
        // The density grows with the pressure, so the buoyancy at radius x is B - a x^2, which
        // equals c at the meniscus. The motion dx/dt = q x (B - a x^2) has a closed solution, and
        // E is its growth factor. With a = 0 it reduces to the plain exponential.
        const double a = nu * rho * rho * omega * omega * (1e-6 * is.dSolventCompressibility) / 2;
        const double xm = m / 100;
        const double B = a * xm * xm + c;
        const double E = std::exp(2 * q * T * B);
        const double rb = 100 * xm * std::sqrt(B) / std::sqrt(a * xm * xm + c / E);
        std::vector<float> R(1, 0.0f), H(1, 0.0f);
        // Follows the layer that started at radii[j] to its position R at time T and gives it the
        // diluted concentration H. Layers past the last radius are not needed, so the loop stops
        // after the first one beyond it, which still lets the resampling reach that radius.
        for (int j = 1; j <= n; ++j) {
            const double x = radii[j] / 100.0;
            const double inner = a * x * x * (E - 1) + B;
            R.push_back(float(100 * x * std::sqrt(B) / std::sqrt(inner / E)));
            H.push_back(float(amplitude * inner * inner / (B * B) / E));
            if (R.back() > radii[n] + 0.001f) break;
        }
        const int nR = int(R.size()) - 1;
        std::vector<float> Y(std::size_t(n) + 2, 0.0f);
        ResampleCurve(n, radii, Y.data(), nR, R.data(), H.data());
        // rb is where the material from the meniscus has arrived; everything below it is solvent,
        // whatever the resampling returned there.
        for (int j = 1; j <= n; ++j)
            out[j] = radii[j] < rb ? 0.0f : Y[std::size_t(j)];
    } else {
        double rb = position(t, start);
        double T = t;
        if (bScanTime) {
            // One correction step, not an iteration: the delay is taken from the boundary's
            // position at t and the position is then computed once more.
            T = t + (rb - m) / cv;
            rb = position(T, start);
        }
        const float h = bModelElectrophoresisLsg ? amplitude : float(amplitude * std::exp(float(-2 * k * T)));
        double r2 = 0;
        if (bModelZoneCentrifugation) {
            const double w = fLamellaWidth;
            double T2 = t;
            if (bScanTime) T2 = t + ((m + w) * std::exp(k * t) - m) / cv;
            r2 = (m + w) * std::exp(k * T2);
        }
        for (int j = 1; j <= n; ++j) {
            const double r = radii[j];
            bool plateau;
            if (bModelZoneCentrifugation)
                plateau = r >= rb && r < r2;
            else if (bFloat)
                plateau = r <= rb;
            else
                plateau = r >= rb;
            if (!plateau)
                out[j] = 0.0f;
            else if (bScanTime)
                out[j] = float(h * std::exp(-2 * k * (r - m) / cv));
            else
                out[j] = h;
        }
    }
    if (bAbsorbanceData && !bIntensityData && bSimulateRadialResolution)
        ConvolveAbsorbanceRadially(n, fConvolutionRange, radii, out);
}

namespace {

// The radii a kernel column lives on, and their count.
bool KernelTarget(int scan, float*& column, const float*& radii, int& count) {
    if (!pppfKernel || iCurrentGridPoint < 1 || scan < 1 || scan > nScans) return false;
    column = pppfKernel[iCurrentGridPoint][scan];
    if (bFixedDistribution) {
        const int first = pnScanOrder ? pnScanOrder[1] : 1;
        radii = ppfRadius[first];
        // A column holds nGridPoints values, so a scan with more points is cut to that length.
        count = std::min(int(pScanHeaders[first].nPoints), nGridPoints);
    } else {
        radii = pfGridRadius;
        count = nGridPoints;
    }
    return column && radii && count > 0;
}

} // namespace

void ResampleIntoKernel(int scan, const double* x, const double* y, int m) {
    float* column;
    const float* radii;
    int count;
    if (!KernelTarget(scan, column, radii, count)) return;
    ResampleCurveFromDouble(count, radii, column, m, x, y);
    if (bAbsorbanceData && !bIntensityData && bSimulateRadialResolution)
        ConvolveAbsorbanceRadially(count, fConvolutionRange, radii, column);
}

// Adds to what the column already holds, so the column must have been filled or cleared for this
// scan beforehand.
void AddResampledIntoKernel(int scan, const double* x, const double* y, int m) {
    float* column;
    const float* radii;
    int count;
    if (!KernelTarget(scan, column, radii, count)) return;
    AddResampledCurveFromDouble(count, radii, column, m, x, y);
}
