// Helpers of the Lamm solver tests: a thread-safe recorder of the error box, scan headers of a run at
// constant speed or along a ramp, and one configured solve with its output matrix.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "numerics/scan_header.h"
#include "lamm/lamm_ideal.h"
#include "numerics/error_box.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"

namespace lamm_test {

constexpr double kPi = 3.14159265358979323846;

inline double Omega2(double rpm) {
    return std::pow(rpm * 2 * kPi / 60, 2);
}

// int w^2 dt from rest along a linear ramp of accel rpm/s to rpm (accel 0: at speed from t = 0).
inline double Omega2t(double rpm, double accel, double t) {
    if (accel <= 0) return Omega2(rpm) * t;
    const double ta = rpm / accel;
    if (t <= ta) return Omega2(rpm) * t * t * t / (3 * ta * ta);
    return Omega2(rpm) * (t - ta + ta / 3);
}

// Records every box, from any thread.
class BoxRecorder {
  public:
    BoxRecorder() {
        std::lock_guard<std::mutex> lock(Mutex());
        Texts().clear();
        previous_ = SetErrorBoxHandler(&Record);
    }
    ~BoxRecorder() { SetErrorBoxHandler(previous_); }
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    std::vector<std::string> Boxes() const {
        std::lock_guard<std::mutex> lock(Mutex());
        return Texts();
    }
    size_t Count(const std::string& text) const {
        size_t n = 0;
        for (const std::string& t : Boxes())
            n += t == text;
        return n;
    }

  private:
    static std::mutex& Mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& Texts() {
        static std::vector<std::string> t;
        return t;
    }
    static void Record(const char* text, int) {
        std::lock_guard<std::mutex> lock(Mutex());
        Texts().push_back(text);
    }
    ErrorBoxHandler previous_;
};

// Clears bAbort and installs a key hook for the lifetime of the object.
class KeyHook {
  public:
    explicit KeyHook(KeyPollHook h = nullptr) : previous_(SetKeyPollHook(h)) { bAbort = false; }
    ~KeyHook() {
        SetKeyPollHook(previous_);
        bAbort = false;
    }

  private:
    KeyPollHook previous_;
};

// One velocity (or equilibrium) run: species, cell, speed history, scans and the discretisation.
struct LammRun {
    double s = 4.0, D = 6e-7; // S, cm^2/s
    double m = 6.0, b = 7.2, c0 = 1.0;
    double rpm = 50000, accel = 0; // accel 0: at speed from t = 0 ("times from wwt" style, no ramp)
    std::vector<double> times = {1200, 2400, 3600};
    int points = 241;                       // common output radii, uniform from m to b
    int nodes = 400;                        // grid size (dynamic grid size off unless asked)
    float limitInner = -1, limitOuter = -1; // fitting limits; -1: m + 0.05 and b - 0.05
    uint8_t claverie = 1, movingHat = 0, autoScheme = 0, dynamicGrid = 0, optimizeGrid = 0;
    uint8_t truncate = 1, shutOff = 0, massCheck = 0, continueAfterLast = 0;
    double maxDcOverC = 1.0, equilibriumLevel = 1e-6, dtScale = 0;
    int gridMin = 50, gridMax = 2000;
    bool perScanRadii = false;
};

inline std::vector<ScanHeader> Headers(const LammRun& run) {
    std::vector<ScanHeader> h(run.times.size() + 1, ScanHeader{});
    for (size_t k = 1; k < h.size(); k++) {
        ScanHeader& x = h[k];
        x.cType = 'R';
        x.fTemperature = 20.0f;
        x.fRotorSpeed = static_cast<float>(run.rpm);
        x.dTime = x.dRecordedTime = x.dTimeAsRead = run.times[k - 1];
        x.dOmega2t = Omega2t(run.rpm, run.accel, run.times[k - 1]);
        x.dAccelerationRate = run.accel > 0 ? run.accel : 1e6;
        x.dAccelerationDuration = run.accel > 0 ? run.rpm / run.accel : 0;
    }
    return h;
}

// A configured solver with its headers, radii and output matrix (rows 1..scans, filled with a sentinel).
struct Solution {
    static constexpr float kSentinel = -7.0f;
    std::unique_ptr<CLammIdeal> lamm;
    std::vector<ScanHeader> headers;
    std::vector<float> radii;      // [0..points]
    std::vector<float*> scanRadii; // per-scan radii [0..scans]
    std::vector<int> scanCounts;
    float** out = nullptr;
    int rows = 0, points = 0;

    Solution() = default;
    Solution(const Solution&) = delete;
    Solution& operator=(const Solution&) = delete;
    ~Solution() {
        if (out) free_matrix(out, 1, rows, 1, points);
    }
    void Fill(float v) {
        for (int k = 1; k <= rows; k++)
            for (int j = 1; j <= points; j++)
                out[k][j] = v;
    }
    // value of scan k at the output radius nearest r
    double At(int k, double r) const {
        int best = 1;
        for (int j = 1; j <= points; j++)
            if (std::fabs(radii[j] - r) < std::fabs(radii[best] - r)) best = j;
        return out[k][best];
    }
};

// Builds a Solution and configures its solver in the callers' setter order (without solving).
inline std::unique_ptr<Solution> Configure(const LammRun& run, CLammIdeal* solver = nullptr) {
    auto st = std::make_unique<Solution>();
    st->rows = static_cast<int>(run.times.size());
    st->points = run.points;
    st->radii.assign(run.points + 1, 0.0f);
    for (int j = 1; j <= run.points; j++)
        st->radii[j] = static_cast<float>(run.m + (run.b - run.m) * (j - 1) / (run.points - 1));
    st->out = matrix(1, st->rows, 1, st->points);
    st->Fill(Solution::kSentinel);
    st->headers = Headers(run);
    st->scanRadii.assign(st->rows + 1, st->radii.data());
    st->scanCounts.assign(st->rows + 1, run.points);
    st->lamm.reset(solver ? solver : new CLammIdeal);
    CLammIdeal& l = *st->lamm;
    const float inner = run.limitInner >= 0 ? run.limitInner : static_cast<float>(run.m + 0.05);
    const float outer = run.limitOuter >= 0 ? run.limitOuter : static_cast<float>(run.b - 0.05);
    l.CLSetModelLoaded();
    l.CLSetSpecies(run.s, run.D, run.m, run.b, run.c0, inner, outer);
    if (run.perScanRadii) {
        st->Fill(0.0f); // the caller clears its rows before the first species
        l.CLSetOutput(nullptr, nullptr, st->headers.data(), st->out, nullptr, 0, st->scanRadii.data(),
                      st->scanCounts.data(), 0, nullptr, st->rows, 1, 1, 1, 0, 0.0f, 0, 0.0f, 0);
    } else {
        l.CLSetOutput(nullptr, nullptr, st->headers.data(), st->out, st->radii.data(), run.points, nullptr,
                      nullptr, 0, nullptr, st->rows, 1, 1, 1, 0, 0.0f, 0, 0.0f, 0);
    }
    l.CLSetDiscretization(run.gridMin, run.gridMax, 5.0f, 0, 1e-4, run.shutOff, run.optimizeGrid,
                          run.dynamicGrid, 1.0f, run.accel > 0 ? 1 : 0, 0, run.massCheck,
                          run.equilibriumLevel, 1.0, 1, run.continueAfterLast, run.autoScheme, 1.0, 0.1, 0.3,
                          run.maxDcOverC, run.nodes, 0, run.movingHat, run.claverie, 1e-4f, 1e-6,
                          run.truncate, 1.0, 2.0, 5.0, 60.0);
    if (run.dtScale > 0) l.CLSetTimeStepScale(run.dtScale);
    l.CLSetSolvent(20.0, 0.73, 1.0, 1.0);
    return st;
}

// A solver that counts its attempts (1: the chosen scheme solved it without a retry).
struct CountingSolver : CLammIdeal {
    int attempts = 0;
    void CLStartTimeStepping() override {
        attempts++;
        CLammIdeal::CLStartTimeStepping();
    }
};

// Amount in the cell per radian and cm of path, int c r dr, of the solver's node profile (static grid).
inline double NodeAmount(const CLammIdeal& l) {
    const int N = l.nNodes;
    const double* r = l.pdRadius;
    const double* c = l.pdConcentration;
    double sum = 0;
    for (int i = 1; i < N; i++) {
        // exact for the piecewise-linear profile: int (c_i phi_L + c_i+1 phi_R) r dr over [r_i, r_i+1]
        const double p = r[i], q = r[i + 1], h = q - p;
        sum += c[i] * h * (2 * p + q) / 6 + c[i + 1] * h * (p + 2 * q) / 6;
    }
    return sum;
}

} // namespace lamm_test
