// bench-libs: tolvex_lamm tolvex_numerics
// Speed of the Lamm solver on the planning tool's work: the approach to sedimentation equilibrium of the
// default planning case (65 kDa, s = 4.31 S, 6.75-7.2 cm, 20 C) over 56 h with a profile every 1800 s on
// the static grid of 40 to 160 nodes, at constant speed and under three speed steps; and a list of eight
// species through the solver thread pool with 1, 2 and 4 workers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "numerics/scan_header.h"
#include "lamm/lamm_ideal.h"
#include "lamm/lamm_threads.h"
#include "numerics/nrutil.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kAccel = 280; // rpm/s

// D of 65 kDa at 4.31 S: s R T / (M (1 - vbar rho)), cm^2/s
const double kS = 4.31, kD = 4.31e-13 * 293.15 * 8.31451e7 / (65000 * (1 - 0.73));

// Time-point records: the rotor accelerated from rest at 280 rpm/s, then ran at rpm.
std::vector<ScanHeader> Records(int n, double interval, double rpm) {
    std::vector<ScanHeader> h(n + 1, ScanHeader{});
    for (int i = 1; i <= n; i++) {
        const double t = i * interval, ta = rpm / kAccel, w = rpm * 2 * kPi / 60;
        h[i].cType = 'R';
        h[i].fTemperature = 20.0f;
        h[i].fRotorSpeed = static_cast<float>(rpm);
        h[i].dTime = h[i].dRecordedTime = t;
        h[i].dAccelerationRate = kAccel;
        h[i].dAccelerationDuration = ta;
        h[i].dOmega2t = (t - ta) * w * w + ta * w * w / 3;
    }
    return h;
}

struct PlanningRun {
    std::vector<ScanHeader> headers;
    std::vector<float> radii;
    int nRadii = 0, nTimes = 0;

    PlanningRun(double rpm) {
        nTimes = static_cast<int>(56 * 3600 / 1800.0);
        headers = Records(nTimes, 1800, rpm);
        radii.push_back(0);
        for (float r = 6.75f; r < 7.2f; r += 0.002f)
            radii.push_back(r);
        nRadii = static_cast<int>(radii.size()) - 1;
    }

    // The planning tool's configuration of one species (loading 1, grid limits 40 and 160 around 80).
    void Configure(CLammIdeal& l, float** out, double s, double D) {
        l.CLSetModelLoaded();
        l.CLSetSpecies(s, D, 6.75, 7.2, 1.0, 6.76f, 7.15f);
        l.CLSetOutput(nullptr, nullptr, headers.data(), out, radii.data(), nRadii, nullptr, nullptr, 1,
                      nullptr, nTimes, 1, 0, 0, 0, 0.0f, 0, 0.0f, 0);
        l.CLSetDiscretization(40, 160, 5.0f, 0, 1e-8, 0, 0, 0, 1.0f, 1, 0, 0, 1e-8, 0, 0, 0, 0, 0, 0.1, 0.3,
                              1.0, 80, 80, 0, 1, 1e-4f, 1e-6, 1, 1.0, 2.0, 5.0, 60.0);
        l.CLSetTimeStepScale(100.0);
        l.CLSetSolvent(20.0, 0.73, 1.0, 1.0);
    }
};

void BM_ApproachToEquilibrium(benchmark::State& state) {
    const bool steps = state.range(0) != 0;
    PlanningRun run(15000);
    float** out = matrix(1, run.nTimes, 1, run.nRadii);
    for (auto _ : state) {
        CLammIdeal l;
        run.Configure(l, out, kS, kD);
        if (steps) {
            const float starts[4] = {0, 0, 4 * 3600, 12 * 3600}, rpm[4] = {0, 20000, 17000, 15000};
            const float acc[4] = {0, kAccel, kAccel, kAccel};
            l.CLCheckRotorSpeeds(3, starts, rpm, acc, 0);
        }
        if (l.CLSolve() != 0) state.SkipWithError("solve failed");
        benchmark::DoNotOptimize(out[run.nTimes][1]);
    }
    free_matrix(out, 1, run.nTimes, 1, run.nRadii);
}
BENCHMARK(BM_ApproachToEquilibrium)->Arg(0)->Arg(1)->ArgNames({"steps"})->Unit(benchmark::kMillisecond);

void BM_SpeciesList(benchmark::State& state) {
    const int workers = static_cast<int>(state.range(0)), count = 8;
    PlanningRun run(15000);
    std::vector<double> s(count + 1), D(count + 1);
    std::vector<float**> outputs(count + 1, nullptr);
    for (int i = 1; i <= count; i++) {
        s[i] = 2.0 + 0.5 * i;
        D[i] = kD * (1.2 - 0.05 * i);
        outputs[i] = matrix(1, run.nTimes, 1, run.nRadii);
    }
    CLammIdeal tmpl;
    run.Configure(tmpl, outputs[1], s[1], D[1]);
    nLammThreads = workers;
    for (auto _ : state) {
        if (CLRunMTListUniformVbar(&tmpl, count, s.data(), D.data(), 0.73f, outputs.data(), run.radii.data(),
                                   run.nRadii, nullptr, nullptr) != 0)
            state.SkipWithError("list failed");
    }
    for (int i = 1; i <= count; i++)
        free_matrix(outputs[i], 1, run.nTimes, 1, run.nRadii);
}
BENCHMARK(BM_SpeciesList)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->ArgNames({"workers"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One species of 4 S (D = 6e-7 cm^2/s) at 50 000 rpm for 2 h, scans every 10 min, on the static grid of
// 500 nodes: ideal (0), and with concentration-dependent s and D, ks = 0.01 ml/mg and kd = 0.005 ml/mg (1).
void BM_NonidealVelocityRun(benchmark::State& state) {
    const bool nonideal = state.range(0) != 0;
    const int nScans = 12, nRadii = 241;
    std::vector<ScanHeader> h(nScans + 1, ScanHeader{});
    const double w2 = std::pow(50000 * 2 * kPi / 60, 2);
    for (int i = 1; i <= nScans; i++) {
        h[i].cType = 'R';
        h[i].fTemperature = 20.0f;
        h[i].fRotorSpeed = 50000.0f;
        h[i].dTime = h[i].dRecordedTime = 600.0 * i;
        h[i].dAccelerationRate = 1e6;
        h[i].dOmega2t = w2 * 600.0 * i;
    }
    std::vector<float> radii(nRadii + 1, 0.0f);
    for (int j = 1; j <= nRadii; j++)
        radii[j] = static_cast<float>(6.0 + 1.2 * (j - 1) / (nRadii - 1));
    float** out = matrix(1, nScans, 1, nRadii);
    for (auto _ : state) {
        CLammIdeal l;
        l.CLSetModelLoaded();
        l.CLSetSpecies(4.0, 6e-7, 6.0, 7.2, 1.0, 6.05f, 7.15f);
        l.CLSetOutput(nullptr, nullptr, h.data(), out, radii.data(), nRadii, nullptr, nullptr, 0, nullptr, nScans,
                      1, 1, 1, 0, 0.0f, 0, 0.0f, 0);
        l.CLSetDiscretization(50, 2000, 5.0f, 0, 1e-4, 0, 0, 0, 1.0f, 0, 0, 0, 1e-6, 1.0, 1, 0, 0, 1.0, 0.1, 0.3,
                              0.01, 500, 0, 0, 1, 1e-4f, 1e-6, 0, 1.0, 2.0, 5.0, 60.0);
        l.CLSetSolvent(20.0, 0.73, 1.0, 1.0);
        if (nonideal)
            l.CLSetNonideality(0, 1, 1, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, -2.0f, -2.30103f, 1, 1, 1.0,
                               4.0, 6e-7, 1.0);
        if (l.CLSolve() != 0) state.SkipWithError("solve failed");
        benchmark::DoNotOptimize(out[nScans][1]);
    }
    free_matrix(out, 1, nScans, 1, nRadii);
}
BENCHMARK(BM_NonidealVelocityRun)->Arg(0)->Arg(1)->ArgNames({"nonideal"})->Unit(benchmark::kMillisecond);

} // namespace
