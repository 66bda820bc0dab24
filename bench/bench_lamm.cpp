// bench-libs: tolvex_lamm tolvex_numerics
// Speed of the Lamm solver on the planning tool's work: the approach to sedimentation equilibrium of the
// default planning case (65 kDa, s = 4.31 S, 6.75-7.2 cm, 20 C) over 56 h with a profile every 1800 s on
// the static grid of 40 to 160 nodes, at constant speed and under three speed steps; and a list of eight
// species through the solver thread pool with 1, 2 and 4 workers. On velocity runs: the moderate case
// (4.31 S at 50 000 rpm, 6.0-7.2 cm, 2 h) on the static grid of 200 and 1131 nodes, at speed from the start
// and along a 400 rpm/s ramp; and a c(s)-like list of 50 kernels from 1 to 20 S with the default settings
// through the pool with 1 and 2 workers. And a sharp boundary (10 S, D = 1e-8 cm^2/s, 50 000 rpm, 6.0-7.2 cm,
// 2 h, 25 scans) with the Lamm settings' defaults. And the checks of one step's rows beside the plain pass
// of its step error.
//
// Counters: nodes and accepted steps of the last solve (of the last attempt when a solve was retried),
// attempts (1: no retry; for the lists the sum over their equations solved one by one, so a retry shows
// as more attempts than equations), and the time per node and accepted step (s_per_node_step).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "numerics/scan_header.h"
#include "lamm/lamm_ideal.h"
#include "lamm/lamm_threads.h"
#include "lamm/static_step_checks.h"
#include "bench/floor_kernel.h"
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

// Scans every interval s at rpm reached at once (no acceleration phase), 1-based.
std::vector<ScanHeader> AtSpeedRecords(int n, double interval, double rpm) {
    std::vector<ScanHeader> h(n + 1, ScanHeader{});
    const double w2 = std::pow(rpm * 2 * kPi / 60, 2);
    for (int i = 1; i <= n; i++) {
        h[i].cType = 'R';
        h[i].fTemperature = 20.0f;
        h[i].fRotorSpeed = static_cast<float>(rpm);
        h[i].dTime = h[i].dRecordedTime = interval * i;
        h[i].dAccelerationRate = 1e6;
        h[i].dOmega2t = w2 * interval * i;
    }
    return h;
}

// n output radii evenly from 6.0 to 7.2 cm, 1-based.
std::vector<float> EvenRadii(int n) {
    std::vector<float> radii(n + 1, 0.0f);
    for (int j = 1; j <= n; j++)
        radii[j] = static_cast<float>(6.0 + 1.2 * (j - 1) / (n - 1));
    return radii;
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
    double nodeSteps = 0;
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
        state.counters["nodes"] = l.nNodes;
        state.counters["steps"] = l.nSteps;
        state.counters["attempts"] = l.nAttempts;
        nodeSteps = double(l.nNodes) * l.nSteps;
    }
    state.counters["s_per_node_step"] =
        benchmark::Counter(nodeSteps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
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
    int attempts = 0; // of the equations solved one by one
    for (int i = 1; i <= count; i++) {
        CLammIdeal one;
        run.Configure(one, outputs[i], s[i], D[i]);
        one.CLSolve();
        attempts += one.nAttempts;
    }
    CLammIdeal tmpl;
    run.Configure(tmpl, outputs[1], s[1], D[1]);
    nLammThreads = workers;
    for (auto _ : state) {
        if (CLRunMTListUniformVbar(&tmpl, count, s.data(), D.data(), 0.73f, outputs.data(), run.radii.data(),
                                   run.nRadii, nullptr, nullptr) != 0)
            state.SkipWithError("list failed");
    }
    state.counters["attempts"] = attempts;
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

// The list runner's own cost, as at every evaluation of a fit: its workers started and waited for, on a
// list without equations. Argument: workers.
void BM_ListRunnerOverhead(benchmark::State& state) {
    PlanningRun run(15000);
    float** output = matrix(1, run.nTimes, 1, run.nRadii);
    CLammIdeal tmpl;
    run.Configure(tmpl, output, 4.0, kD);
    nLammThreads = static_cast<int>(state.range(0));
    double s = 0, D = 0;
    float** outputs[1] = {output};
    for (auto _ : state)
        benchmark::DoNotOptimize(
            CLRunMTList(&tmpl, 0, &s, &D, nullptr, outputs, run.radii.data(), run.nRadii, nullptr, nullptr));
    free_matrix(output, 1, run.nTimes, 1, run.nRadii);
}
BENCHMARK(BM_ListRunnerOverhead)->Arg(1)->Arg(2)->Arg(4)->ArgNames({"workers"})->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// One species of 4 S (D = 6e-7 cm^2/s) at 50 000 rpm for 2 h, scans every 10 min, on the static grid of
// 500 nodes: ideal (0), and with concentration-dependent s and D, ks = 0.01 ml/mg and kd = 0.005 ml/mg (1).
void BM_NonidealVelocityRun(benchmark::State& state) {
    const bool nonideal = state.range(0) != 0;
    const int nScans = 12, nRadii = 241;
    std::vector<ScanHeader> h = AtSpeedRecords(nScans, 600.0, 50000);
    std::vector<float> radii = EvenRadii(nRadii);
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
        state.counters["attempts"] = l.nAttempts;
    }
    free_matrix(out, 1, nScans, 1, nRadii);
}
BENCHMARK(BM_NonidealVelocityRun)->Arg(0)->Arg(1)->ArgNames({"nonideal"})->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- velocity runs


// The moderate velocity run: 6.0-7.2 cm, 50 000 rpm, 25 scans over 2 h at 500 output radii, reached at
// once or along a ramp of accel rpm/s from rest; s = 4.31 S, D = 5.96e-7 cm^2/s unless a list sets them.
struct VelocityRun {
    static constexpr int kScans = 25, kPoints = 500;
    static constexpr double kRpm = 50000, kM = 6.0, kB = 7.2;
    std::vector<ScanHeader> headers;
    std::vector<float> radii;

    explicit VelocityRun(double accel) : headers(kScans + 1, ScanHeader{}), radii(kPoints + 1, 0.0f) {
        const double w2 = std::pow(kRpm * 2 * kPi / 60, 2), ta = accel > 0 ? kRpm / accel : 0;
        for (int k = 1; k <= kScans; k++) {
            const double t = 7200.0 * k / kScans;
            ScanHeader& h = headers[k];
            h.cType = 'R';
            h.fTemperature = 20.0f;
            h.fRotorSpeed = float(kRpm);
            h.dTime = h.dRecordedTime = t;
            h.dOmega2t = w2 * (t - ta + ta / 3);
            h.dAccelerationRate = accel > 0 ? accel : 1e6;
            h.dAccelerationDuration = ta;
        }
        for (int j = 1; j <= kPoints; j++)
            radii[j] = float(kM + (kB - kM) * (j - 1) / (kPoints - 1));
    }

    // The program's default Lamm settings ("dynamically truncate grid", back-diffusion shut-off at 1e-4,
    // 5 points per sigma within 75..2000 nodes, automatic scheme and grid size, optimized grid); nodes > 0
    // fixes the static grid at that size instead.
    void Configure(CLammIdeal& l, float** out, bool ramp, int nodes) {
        const bool fixed = nodes > 0;
        l.CLSetModelLoaded();
        l.CLSetSpecies(4.31, 5.96e-7, kM, kB, 1.0, 6.1f, 7.1f);
        l.CLSetOutput(nullptr, nullptr, headers.data(), out, radii.data(), kPoints, nullptr, nullptr, 0, nullptr,
                      kScans, 1, 1, 1, 0, 0.0f, 0, 0.0f, 0);
        l.CLSetDiscretization(75, 2000, 5.0f, 0, 1e-4, 1, fixed ? 0 : 1, fixed ? 0 : 1, 1.0f, ramp ? 1 : 0, 0,
                              0, 1e-6, 0.0, 1, 0, fixed ? 0 : 1, 0.01, 0.0005, 0.002, 1.0, fixed ? nodes : 1000,
                              0, fixed ? 0 : 1, fixed ? 1 : 0, 1e-4f, 1e-6, 1, 1.0, 2.0, 5.0, 60.0);
        l.CLSetSolvent(20.0, 0.73, 0.9982, 1.0);
    }
};

// The moderate case on the static grid of range(0) nodes; range(1): the 400 rpm/s ramp.
void BM_ModerateVelocityRun(benchmark::State& state) {
    const int nodes = int(state.range(0));
    const bool ramp = state.range(1) != 0;
    VelocityRun run(ramp ? 400 : 0);
    float** out = matrix(1, VelocityRun::kScans, 1, VelocityRun::kPoints);
    double nodeSteps = 0;
    for (auto _ : state) {
        CLammIdeal l;
        run.Configure(l, out, ramp, nodes);
        if (l.CLSolve() != kLammSolved) {
            state.SkipWithError("solve failed");
            break;
        }
        benchmark::DoNotOptimize(out[VelocityRun::kScans][1]);
        state.counters["nodes"] = l.nNodes;
        state.counters["steps"] = l.nSteps;
        state.counters["attempts"] = l.nAttempts;
        nodeSteps = double(l.nNodes) * l.nSteps;
    }
    state.counters["s_per_node_step"] =
        benchmark::Counter(nodeSteps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    free_matrix(out, 1, VelocityRun::kScans, 1, VelocityRun::kPoints);
}
BENCHMARK(BM_ModerateVelocityRun)
    ->Args({200, 0})
    ->Args({200, 1})
    ->Args({1131, 0})
    ->Args({1131, 1})
    ->ArgNames({"nodes", "ramp"})
    ->Unit(benchmark::kMillisecond);

// D of a compact particle of s (S) with f/f0 1.2 and vbar 0.73 in water at 20 C, cm^2/s:
// s = 2 r0^2 (1 - vbar rho) / (9 vbar (f/f0) eta), D = k T / ((f/f0) 6 pi eta r0).
double KernelD(double s) {
    const double vbar = 0.73, rho = 0.9982, eta = 0.01002, ff0 = 1.2, kT = 1.380649e-16 * 293.15;
    const double r0 = std::sqrt(9 * s * 1e-13 * vbar * ff0 * eta / (2 * (1 - vbar * rho)));
    return kT / (ff0 * 6 * kPi * eta * r0);
}

// A c(s)-like list: 50 kernels, s from 1 to 20 S (f/f0 1.2), of the moderate run with the 400 rpm/s ramp
// and the default settings, through the pool with range(0) workers.
void BM_SedimentationCoefficientList(benchmark::State& state) {
    const int workers = int(state.range(0)), count = 50;
    VelocityRun run(400);
    std::vector<double> s(count + 1), D(count + 1);
    std::vector<float**> outputs(count + 1, nullptr);
    double nodeSteps = 0;
    int attempts = 0;
    for (int i = 1; i <= count; i++) {
        s[i] = 1.0 + 19.0 * (i - 1) / (count - 1);
        D[i] = KernelD(s[i]);
        outputs[i] = matrix(1, VelocityRun::kScans, 1, VelocityRun::kPoints);
        // the same equation solved alone: its grid, steps and attempts
        CLammIdeal one;
        run.Configure(one, outputs[i], true, 0);
        one.CLSetSD(s[i], D[i], outputs[i], run.radii.data(), VelocityRun::kPoints, nullptr, nullptr);
        one.CLSolve();
        nodeSteps += double(one.nNodes) * one.nSteps;
        attempts += one.nAttempts;
    }
    CLammIdeal tmpl;
    run.Configure(tmpl, outputs[1], true, 0);
    nLammThreads = workers;
    for (auto _ : state) {
        if (CLRunMTListUniformVbar(&tmpl, count, s.data(), D.data(), 0.73f, outputs.data(), run.radii.data(),
                                   VelocityRun::kPoints, nullptr, nullptr) != 0) {
            state.SkipWithError("list failed");
            break;
        }
    }
    state.counters["node_steps"] = nodeSteps;
    state.counters["attempts"] = attempts;
    state.counters["s_per_node_step"] =
        benchmark::Counter(nodeSteps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    for (int i = 1; i <= count; i++)
        free_matrix(outputs[i], 1, VelocityRun::kScans, 1, VelocityRun::kPoints);
}
BENCHMARK(BM_SedimentationCoefficientList)
    ->Arg(1)
    ->Arg(2)
    ->ArgNames({"workers"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A sharp boundary: 10 S with D = 1e-8 cm^2/s at 50 000 rpm for 2 h, 25 scans on 481 radii, with the Lamm
// settings' defaults (automatic scheme, dynamically sized optimized grid of 75 to 2000 points, back-diffusion
// shut-off, truncation); the counters give the attempts of the time stepping (a retry shows as more than one)
// and the nodes of the last. Argument: 0 the default grid (the dynamic size, 2000 points here), otherwise a grid
// of that many points fixed by hand (4000 agrees with a converged run within 1e-3 c0).
void BM_SharpBoundary(benchmark::State& state) {
    const int nodes = static_cast<int>(state.range(0));
    const int nScans = 25, nRadii = 481;
    std::vector<ScanHeader> h = AtSpeedRecords(nScans, 288.0, 50000);
    std::vector<float> radii = EvenRadii(nRadii);
    float** out = matrix(1, nScans, 1, nRadii);
    int attempts = 0, nodesUsed = 0;
    for (auto _ : state) {
        CLammIdeal l;
        l.CLSetModelLoaded();
        l.CLSetSpecies(10.0, 1e-8, 6.0, 7.2, 1.0, 6.05f, 7.15f);
        l.CLSetOutput(nullptr, nullptr, h.data(), out, radii.data(), nRadii, nullptr, nullptr, 0, nullptr,
                      nScans, 1, 1, 1, 0, 0.0f, 0, 0.0f, 0);
        l.CLSetDiscretization(nodes > 0 ? nodes : 75, nodes > 0 ? nodes : 2000, 5.0f, 0, 1e-4, 1, 1,
                              nodes == 0, 1.0f, 0, 0, 0, 1e-6, 0.0, 1, 0, 1, 1.0, 0.05, 0.2, 1.0,
                              nodes > 0 ? nodes : 1000, 0, 1, 0, 1e-4f, 1e-6, 1, 1.0, 2.0, 5.0, 60.0);
        l.CLSetSolvent(20.0, 0.73, 1.0, 1.0);
        if (l.CLSolve() != 0) state.SkipWithError("solve failed");
        benchmark::DoNotOptimize(out[nScans][1]);
        attempts = l.nAttempts, nodesUsed = l.nNodes;
    }
    // a retry of the time stepping shows as attempts above 1
    state.counters["attempts"] = attempts;
    state.counters["nodes"] = nodesUsed;
    free_matrix(out, 1, nScans, 1, nRadii);
}
BENCHMARK(BM_SharpBoundary)->Arg(0)->Arg(200)->Arg(4000)->ArgNames({"nodes"})->Unit(benchmark::kMillisecond);

// The checks of one static-grid step over its rows (StaticStepCheckRows) beside the plain pass of the step
// error that the fit's floor counts (FloorStepError: the largest value and the largest relative change, every
// row divided): 64 steps of a moving boundary, each a sigmoid moved by a small step, the active rows from 2 to
// n with the level 1e-4 of the plateau, as a c(s) fit's kernels check them after every sweep. Arguments: rows,
// and 1 for the plain pass.
void BM_StaticStepChecks(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0)), kSteps = 64;
    const bool plain = state.range(1) != 0;
    std::vector<std::vector<double>> c(kSteps, std::vector<double>(std::size_t(n) + 2)), old = c;
    for (int s = 0; s < kSteps; ++s)
        for (int i = 1; i <= n + 1; ++i) {
            const double x = (i - 0.3 * n - 0.005 * s * n) / (0.05 * n);
            old[s][std::size_t(i)] = 1.0 / (1.0 + std::exp(-x));
            c[s][std::size_t(i)] = 1.0 / (1.0 + std::exp(-(x - 0.02)));
        }
    TStaticStepRules rules;
    rules.nFirst = 2;
    rules.nLast = n;
    rules.dLevel = 1e-4;
    rules.dNegativeLevel = 1e-3;
    double sum = 0;
    for (auto _ : state)
        for (int s = 0; s < kSteps; ++s) {
            if (plain) {
                sum += FloorStepError(c[s].data(), old[s].data(), 1, n);
                continue;
            }
            TStaticStepChecks checks;
            StaticStepCheckRows(c[s].data(), old[s].data(), 1, n, rules, checks);
            sum += checks.Change();
        }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_StaticStepChecks)
    ->ArgsProduct({{96, 400}, {0, 1}})
    ->ArgNames({"rows", "plain"});

} // namespace
