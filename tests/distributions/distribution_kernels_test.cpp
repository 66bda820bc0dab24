// The kernels of a distribution: the boundary without diffusion against its closed forms, the list of Lamm
// kernels against single solutions and against an independent finite-volume Crank-Nicolson solution, and the
// resampling of a profile into a kernel column.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "data/cell_limits.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_kernels.h"
#include "distributions/distribution_state.h"
#include "distributions/lamm_template.h"
#include "distributions/normal_equations.h"
#include "distributions/simulation_arrays.h"
#include "fitting/fit_state.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "lamm/lamm_ideal.h"
#include "lamm/lamm_settings.h"
#include "lamm/lamm_threads.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/hydro/solvent.h"
#include "numerics/nrutil.h"
#include "tests/distributions/kernel_fixture.h"
#include "tests/distributions/scan_set_fixture.h"
#include "tests/support/store_access.h"

namespace {

const double kOmega = 50000 * 2 * M_PI / 60;

struct StepCase {
    const char* name;
    double s, t, velocity, probe;
    double boundary, plateau, valueAtProbe;
};

// The boundary of a step profile: the last radius with the meniscus-side value and the first with the other.
double FindBoundary(const std::vector<float>& r, const std::vector<float>& y) {
    for (size_t j = 2; j < r.size(); ++j)
        if ((y[j - 1] == 0) != (y[j] == 0)) return 0.5 * (r[j - 1] + r[j]);
    return 0;
}

TEST_F(KernelTest, StepFunctionBoundaryClosedForms) {
    Writable(fMeniscus) = 6.0f;
    Writable(fBottom) = 7.2f;
    const int n = 12001; // radii 6.0 .. 7.2 every 1e-4 cm
    std::vector<float> r(n + 2), y(n + 2);
    for (int j = 1; j <= n; ++j)
        r[size_t(j)] = float(6.0 + 1e-4 * (j - 1));
    const StepCase cases[] = {
        {"sedimentation", 4, 3000, 0, 6.9, 6.200675, 0.936321, 0.936321},
        {"finite scan velocity", 4, 3000, 6, 6.9, 6.200811, 0.936279, 0.936095},
        {"flotation", -2, 3000, 0, 6.5, 7.082534, 1.033446, 1.033446},
    };
    for (const StepCase& c : cases) {
        dStepRate = kOmega * kOmega * c.s * 1e-13;
        fScanVelocity = float(c.velocity);
        bSimulateTimeResolution = c.velocity > 0;
        StepFunctionBoundary(1.0f, c.t, r.data(), y.data(), n);
        std::vector<float> rr(r.begin(), r.begin() + n + 1), yy(y.begin(), y.begin() + n + 1);
        EXPECT_NEAR(FindBoundary(rr, yy), c.boundary, 1e-4) << c.name;
        const int probe = int(std::lround((c.probe - 6.0) / 1e-4)) + 1;
        EXPECT_NEAR(y[size_t(probe)], c.valueAtProbe, 2e-6) << c.name;
        if (c.s > 0) {
            EXPECT_EQ(y[1], 0.0f) << c.name;
            EXPECT_NEAR(y[size_t(n)] * (c.velocity > 0 ? std::exp(2 * dStepRate * 1.2 / 0.1) : 1.0),
                        c.plateau, 2e-6)
                << c.name;
        } else {
            EXPECT_NEAR(y[1], c.plateau, 2e-6) << c.name; // flotation: the plateau on the meniscus side
            EXPECT_EQ(y[size_t(n)], 0.0f) << c.name;
        }
    }
    EXPECT_NEAR(kOmega * kOmega * 4e-13, 1.096623e-5, 1e-11);
    bSimulateTimeResolution = 0;
    fScanVelocity = 0;

    dStepRate = 0; // taken as flotation: full amplitude up to the bottom
    StepFunctionBoundary(0.7f, 3000, r.data(), y.data(), n);
    for (int j = 1; j <= n; j += 500)
        EXPECT_EQ(y[size_t(j)], 0.7f) << j;

    bModelZoneCentrifugation = 1; // a zone: plateau between the front and the rear edge
    Writable(fLamellaWidth) = 0.05f;
    dStepRate = kOmega * kOmega * 4e-13;
    StepFunctionBoundary(1.0f, 3000, r.data(), y.data(), n);
    const double front = 6.0 * std::exp(dStepRate * 3000), rear = 6.05 * std::exp(dStepRate * 3000);
    for (int j = 1; j <= n; ++j) {
        const double rj = r[size_t(j)];
        if (std::fabs(rj - front) < 2e-6 || std::fabs(rj - rear) < 2e-6) continue;
        EXPECT_EQ(y[size_t(j)] > 0, rj >= front && rj < rear) << rj;
    }
    bModelZoneCentrifugation = 0;

    // The compressible solvent tends to the incompressible boundary as the compressibility goes to 0.
    ScanSetFixture set({3000.0}, 10);
    std::vector<float> incompressible(y.size());
    StepFunctionBoundary(1.0f, 3000, r.data(), incompressible.data(), n);
    TInhomogeneousSolvent& is = InhomogeneousSolvent;
    is.bInhomogeneousSolvent = is.bCompressibleSolvent = 1;
    is.dSolventCompressibility = 1e-9;
    is.fSolventDensity = fWaterDensity20;
    is.fSolventRelViscosity = 1.0f;
    LammSolverState.dSolverS = 4;
    StepFunctionBoundary(1.0f, 3000, r.data(), y.data(), n);
    for (int j = 1; j <= n; j += 7)
        if (std::fabs(r[size_t(j)] - front) > 2e-4) {
            EXPECT_NEAR(y[size_t(j)], incompressible[size_t(j)], 1e-4) << r[size_t(j)];
        }
    is.dSolventCompressibility = 4.591e-4; // water: the plateau is lower at depth, the boundary a little behind
    StepFunctionBoundary(1.0f, 3000, r.data(), y.data(), n);
    EXPECT_EQ(y[size_t(int((6.19 - 6.0) / 1e-4) + 1)], 0.0f);
    EXPECT_GT(y[size_t(int((6.9 - 6.0) / 1e-4) + 1)], 0.5f);
    ResetInhomogeneousSolvent();
}

// An independent solution of the Lamm equation: cell-centred finite volumes (the sector's r dr as volume,
// fluxes r (s w^2 r c - D dc/dr) at the faces, none through the ends) and Crank-Nicolson steps of dt.
std::vector<double> FiniteVolumeLamm(double s, double D, double m, double b, double t, int cells, double dt,
                                     std::vector<double>& centres) {
    const double h = (b - m) / cells, sw2 = s * 1e-13 * kOmega * kOmega;
    centres.assign(size_t(cells), 0);
    std::vector<double> c(size_t(cells), 1.0), vol(size_t(cells), 0.0);
    for (int i = 0; i < cells; ++i) {
        centres[size_t(i)] = m + (i + 0.5) * h;
        vol[size_t(i)] = centres[size_t(i)] * h;
    }
    // Face f between cell f-1 and f: flux = a_f c_{f-1} + b_f c_f.
    std::vector<double> fa(size_t(cells + 1), 0), fb(size_t(cells + 1), 0);
    for (int f = 1; f < cells; ++f) {
        const double rf = m + f * h;
        fa[size_t(f)] = sw2 * rf * rf * 0.5 + D * rf / h;
        fb[size_t(f)] = sw2 * rf * rf * 0.5 - D * rf / h;
    }
    // dc_i/dt vol_i = flux_i - flux_{i+1}: L c with sub, diag, sup.
    std::vector<double> sub(size_t(cells), 0.0), dia(size_t(cells), 0.0), sup(size_t(cells), 0.0);
    for (int i = 0; i < cells; ++i) {
        sub[size_t(i)] = fa[size_t(i)] / vol[size_t(i)];
        dia[size_t(i)] = (fb[size_t(i)] - fa[size_t(i + 1)]) / vol[size_t(i)];
        sup[size_t(i)] = -fb[size_t(i + 1)] / vol[size_t(i)];
    }
    const int steps = int(std::lround(t / dt));
    std::vector<double> rhs(size_t(cells), 0.0), cp(size_t(cells), 0.0), dp(size_t(cells), 0.0);
    for (int k = 0; k < steps; ++k) {
        for (int i = 0; i < cells; ++i) {
            double v = c[size_t(i)] + 0.5 * dt * dia[size_t(i)] * c[size_t(i)];
            if (i > 0) v += 0.5 * dt * sub[size_t(i)] * c[size_t(i - 1)];
            if (i < cells - 1) v += 0.5 * dt * sup[size_t(i)] * c[size_t(i + 1)];
            rhs[size_t(i)] = v;
        }
        for (int i = 0; i < cells; ++i) { // Thomas algorithm on (I - dt/2 L)
            const double a = i > 0 ? -0.5 * dt * sub[size_t(i)] : 0, bb = 1 - 0.5 * dt * dia[size_t(i)];
            const double cc = i < cells - 1 ? -0.5 * dt * sup[size_t(i)] : 0;
            const double denom = bb - (i > 0 ? a * cp[size_t(i - 1)] : 0);
            cp[size_t(i)] = cc / denom;
            dp[size_t(i)] = (rhs[size_t(i)] - (i > 0 ? a * dp[size_t(i - 1)] : 0)) / denom;
        }
        for (int i = cells - 1; i >= 0; --i)
            c[size_t(i)] = dp[size_t(i)] - (i < cells - 1 ? cp[size_t(i)] * c[size_t(i + 1)] : 0);
    }
    return c;
}

double At(const std::vector<double>& x, const std::vector<double>& y, double r) {
    size_t j = 1;
    while (j + 1 < x.size() && x[j] < r)
        ++j;
    return y[j - 1] + (y[j] - y[j - 1]) * (r - x[j - 1]) / (x[j] - x[j - 1]);
}

TEST_F(KernelTest, KernelListAgainstSingleSolutionsAndAnIndependentSolver) {
    ScanSetFixture set({1000.0, 2000.0, 3000.0}, 241); // radii 6.0 .. 7.2 every 0.005 cm
    for (int i = 1; i <= 3; ++i)
        pScanHeaders[i].dAccelerationRate = 1e6; // no ramp
    bRampRotorSpeed = 0;
    bTimesFromW2t = 1;
    const int n = 3;
    const double s[] = {0, 4, 4, 2.5}, D[] = {0, 6e-7, 0, 8e-7}, vbar[] = {0, 0.73, 0.73, 0.73};
    ASSERT_TRUE(AllocKernelMatrix(n, 3, 241));
    nDistributionPoints = n;
    LammSolverState.dSolverS = 4;
    LammSolverState.dSolverD = 6e-7;

    float** single = matrix(1, 3, 1, 241);
    for (int workers : {1, 4}) {
        nLammThreads = workers;
        RunSVContiSedList(nullptr, n, s, D, vbar);
        for (int j = 1; j <= n; ++j) {
            CLammIdeal lamm;
            ConfigureKernelTemplate(lamm, nullptr, s[j], D[j]);
            lamm.CLSetSD(s[j], D[j], single, pfGridRadius, nGridPoints, nullptr, nullptr);
            ASSERT_EQ(lamm.CLSolve(), 0) << j;
            for (int i = 1; i <= 3; ++i)
                for (int k = 1; k <= 241; ++k)
                    ASSERT_EQ(pppfKernel[j][i][k], single[i][k]) << workers << " workers, kernel " << j;
        }
    }
    free_matrix(single, 1, 3, 1, 241);

    // Scan 3 (3000 s) of the unit kernel of 4 S, 6e-7 cm^2/s against finite volumes (2400 cells).
    std::vector<double> centres;
    const std::vector<double> ref = FiniteVolumeLamm(4, 6e-7, 6.0, 7.2, 3000, 2400, 0.5, centres);
    const struct {
        double r, expected;
    } points[] = {{6.15, 0.1875}, {6.20, 0.4681}, {6.25, 0.7467}, {6.6, 0.93632}, {6.9, 0.93632}};
    for (const auto& p : points) {
        const int k = int(std::lround((p.r - 6.0) / 0.005)) + 1;
        EXPECT_NEAR(At(centres, ref, p.r), p.expected, 1e-3) << "reference at " << p.r;
        EXPECT_NEAR(pppfKernel[1][3][k], At(centres, ref, p.r), 2e-3) << p.r;
        EXPECT_NEAR(pppfKernel[1][3][k], p.expected, 2e-3) << p.r;
    }
    // D = 0: a step at m e^(kt) = 6.2007 cm with the plateau of radial dilution.
    for (int k = 1; k <= 241; ++k) {
        const double r = pfGridRadius[k];
        if (std::fabs(r - 6.2007) < 0.006) continue;
        EXPECT_NEAR(pppfKernel[2][3][k], r < 6.2007 ? 0.0 : 0.93632, 2e-3) << r;
    }
    FreeKernelMatrix(n);
}

TEST_F(KernelTest, ResampleIntoKernelColumns) {
    ScanSetFixture set({100.0, 200.0}, 21, 6.0, 7.2, 50000, 20, 6.1, 7.1); // common grid 6.1 .. 7.1
    ASSERT_TRUE(AllocKernelMatrix(2, 2, 21));
    iCurrentGridPoint = 2;
    std::vector<double> x(102), y(102);
    for (int i = 1; i <= 101; ++i) {
        x[size_t(i)] = 6.0 + 0.012 * (i - 1);
        y[size_t(i)] = 2 * x[size_t(i)] - 12; // linear: resampled exactly
    }
    ResampleIntoKernel(2, x.data(), y.data(), 101);
    for (int k = 1; k <= 21; ++k)
        EXPECT_NEAR(pppfKernel[2][2][k], 2 * pfGridRadius[k] - 12, 1e-5) << k;
    EXPECT_EQ(pppfKernel[2][1][5], 0.0f);
    EXPECT_EQ(pppfKernel[1][2][5], 0.0f);
    AddResampledIntoKernel(2, x.data(), y.data(), 101);
    for (int k = 1; k <= 21; ++k)
        EXPECT_NEAR(pppfKernel[2][2][k], 2 * (2 * pfGridRadius[k] - 12), 2e-5) << k;

    // Fixed distribution: onto the first scan's radii (and never beyond the column).
    for (int k = 1; k <= 21; ++k)
        ppfRadius[1][k] = float(6.0 + 0.05 * (k - 1));
    bFixedDistribution = 1;
    ResampleIntoKernel(1, x.data(), y.data(), 101);
    for (int k = 1; k <= 21; ++k)
        EXPECT_NEAR(pppfKernel[2][1][k], 2 * ppfRadius[1][k] - 12, 1e-5) << k;
    bFixedDistribution = 0;

    // Radial resolution: only absorbance data are convolved.
    for (int i = 1; i <= 101; ++i)
        y[size_t(i)] = x[size_t(i)] < 6.6 ? 0.0 : 1.0;
    bSimulateRadialResolution = 1;
    fConvolutionRange = 0.2f;
    bAbsorbanceData = 1;
    ResampleIntoKernel(1, x.data(), y.data(), 101);
    const float convolved = pppfKernel[2][1][11]; // r = 6.6 on the common grid, mid-step
    bAbsorbanceData = 0;
    bIntensityData = 1;
    ResampleIntoKernel(1, x.data(), y.data(), 101);
    EXPECT_NEAR(pppfKernel[2][1][11], 1.0f, 1e-4); // not convolved
    EXPECT_GT(convolved, 0.05f);
    EXPECT_LT(convolved, 0.9f);
    bIntensityData = 0;
    bSimulateRadialResolution = 0;
    FreeKernelMatrix(2);
}

} // namespace
