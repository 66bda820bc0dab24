// bench-libs: tolvex_lamm tolvex_numerics
// One Lamm solve by the moving frame: s = 4.31 S, D = 5.96e-7 cm^2/s, cell 6.0-7.2 cm, 25 scans over 2 h,
// at 50 000 and 15 000 rpm (ramp of 280 rpm/s), with the solver's default discretisation settings except
// that the moving frame is chosen by hand (the automatic choice takes the static grid here). Each run
// checks the plateau against c0 exp(-2 s int w^2 dt) and reports the grid size, step count and attempts.
#include "numerics/scan_header.h"
#include "lamm/lamm_ideal.h"
#include "numerics/nrutil.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

void BM_MovingFrameSolve(benchmark::State& state) {
    const double rpm = double(state.range(0)), accel = 280.0, s = 4.31, D = 5.96e-7, m = 6.0, b = 7.2;
    const int scans = 25, points = 500;
    const double w2 = std::pow(rpm * 2 * kPi / 60, 2), ta = rpm / accel;
    std::vector<ScanHeader> headers(scans + 1);
    for (int k = 1; k <= scans; ++k) {
        const double t = 7200.0 * k / scans;
        ScanHeader& h = headers[k];
        h.fTemperature = 20.0f;
        h.fRotorSpeed = float(rpm);
        h.dTime = h.dRecordedTime = t;
        h.dOmega2t = w2 * (ta / 3 + t - ta);
        h.dAccelerationRate = accel;
        h.dAccelerationDuration = ta;
    }
    std::vector<float> radii(points + 1);
    for (int j = 1; j <= points; ++j)
        radii[j] = float(m + (b - m) * (j - 1) / (points - 1));
    float** out = matrix(1, scans, 1, points);
    // the plateau: past the boundary m exp(s w^2 t) by 55 % of the way to the bottom, clear of the boundary
    // and of the back-diffusion region above the bottom
    const double boundary = m * std::exp(s * 1e-13 * headers[scans].dOmega2t);
    const double rPlateau = boundary + 0.55 * (b - boundary);
    const int jPlateau = 1 + int(std::lround((rPlateau - m) / (b - m) * (points - 1)));
    int nodes = 0, steps = 0, attempts = 0;
    double plateauError = 0;
    for (auto _ : state) {
        CLammIdeal lamm;
        lamm.CLSetModelLoaded();
        lamm.CLSetSpecies(s, D, m, b, 1.0, 6.1f, 7.1f);
        lamm.CLSetOutput(nullptr, nullptr, headers.data(), out, radii.data(), points, nullptr, nullptr, 0,
                         nullptr, scans, 1, 1, 1, 0, 0.0f, 0, 0.0f, 0);
        lamm.CLSetDiscretization(100, 2000, 5.0f, 0, 1e-4, 1, 1, 1, 1.0f, 1, 0, 0, 1e-6, 1.0, 1, 0,
                                 /*autoScheme*/ 0, 1.0, 0.1, 0.3, 1.0, 1000, 0, /*movingHat*/ 1,
                                 /*claverie*/ 0, 1e-4f, 1e-6, 1, 1.0, 2.0, 5.0, 60.0);
        lamm.CLSetSolvent(20.0, 0.73, 1.0, 1.0);
        if (lamm.CLSolve() != kLammSolved) {
            state.SkipWithError("solve failed");
            break;
        }
        nodes = lamm.nNodes;
        steps = lamm.nSteps;
        attempts = lamm.nAttempts;
        plateauError =
            std::fabs(out[scans][jPlateau] / std::exp(-2 * s * 1e-13 * headers[scans].dOmega2t) - 1);
    }
    free_matrix(out, 1, scans, 1, points);
    state.counters["nodes"] = nodes;
    state.counters["steps"] = steps;
    state.counters["attempts"] = attempts;
    state.counters["plateau_rel_error"] = plateauError;
    if (plateauError > 1e-3) state.SkipWithError("plateau off c0 exp(-2 s w^2 t) by more than 1e-3");
}

} // namespace

BENCHMARK(BM_MovingFrameSolve)->Arg(50000)->Arg(15000)->Unit(benchmark::kMillisecond);
