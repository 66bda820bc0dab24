// The start of a run of one of the global-state single-species solvers, as the discrete-species evaluation
// prepares it: the simulation arrays for N points with the uniform loading c0 and LammSolverState filled for
// s, D and the rotor speed, the recording waiting for the first scan of the scan set. Shared by the tests'
// fixture (variant_run_fixture.h) and the benchmarks.
#pragma once

#include <vector>

#include "data/scan_set.h"
#include "distributions/scan_recording.h"
#include "distributions/simulation_arrays.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "lamm/lamm_settings.h"
#include "lamm/solver_state.h"

struct VariantCase {
    double s = 5, D = 6e-7, rpm = 50000, m = 6.0, b = 7.2, c0 = 1.0;
    int N = 1000;
    double interval = 300, end = 18000; // scans every interval up to end
    int points = 241;                   // scan radii
    bool movingHat = false;
};

inline std::vector<double> VariantScanTimes(const VariantCase& v) {
    std::vector<double> t;
    for (double x = v.interval; x <= v.end + 1e-9; x += v.interval)
        t.push_back(x);
    return t;
}

// The scan set must be laid (its first scan is the first recording); false when the arrays cannot be made.
inline bool StartVariantRun(const VariantCase& v) {
    bMovingHatAlgorithm = v.movingHat ? 1 : 0;
    bClaverieAlgorithm = v.movingHat ? 0 : 1;
    TLammSolverState& st = LammSolverState;
    st.nGridSizeInUse = v.N;
    if (AllocSimulationArrays() != 1) return false;
    for (int i = 1; i <= v.N; ++i)
        pdSimProfile[i] = v.c0;
    st.dSolverS = v.s;
    st.dSolverD = v.D;
    st.dRotorSpeed = st.dFinalRotorSpeed = v.rpm;
    st.bAccelerating = 0;
    st.dAccelerationEndTime = 0;
    st.dSimTime = 0;
    st.nTimeSteps = 0;
    st.bSimulationRunning = 1;
    st.dTimeStep = st.dInitialTimeStep;
    st.dAdjustDtMaxIncrease = dMaxDcOverC;
    st.dMinDcOverC = 0.05 * dMaxDcOverC;
    st.dTargetDcOverC = 0.2 * dMaxDcOverC;
    iNextScan = 1;
    iCurrentSpecies = 1;
    dNextScanTime = pScanHeaders[1].dTime;
    st.dStepLimitTime = dNextScanTime;
    st.bStepLimitActive = 1;
    return true;
}
