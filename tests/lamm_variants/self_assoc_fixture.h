// Fixture of the self-association solver tests: a cell from 6.95 to 7.2 cm at 12000 rpm and 20 C with
// loading 1 (signal units) on the simulation arrays (N = 200 unless set), and a recording that ends the run
// at a given time and keeps the step lengths. Every program-wide value the solvers read is reset.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "data/cell_limits.h"
#include "data/scan_set.h"
#include "distributions/simulation_arrays.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/model_flags.h"
#include "fitting/model_options.h"
#include "fitting/model_settings.h"
#include "lamm/lamm_settings.h"
#include "lamm/solver_state.h"
#include "lamm_variants/hat_integrals.h"
#include "lamm_variants/self_association.h"
#include "tests/support/store_access.h"

namespace self_assoc_test {

inline double dEndTime = 0;
inline std::vector<double> vStepLengths; // dTimeStep of each completed step, as the recording sees it
inline std::vector<double> vTimes;

inline void RecordUntilEnd(double) {
    TLammSolverState& st = LammSolverState;
    vTimes.push_back(st.dSimTime);
    vStepLengths.push_back(st.dTimeStep);
    if (st.dSimTime >= dEndTime - 1e-9) st.bSimulationRunning = 0;
    else if (!st.bStepLimitActive) {
        st.bStepLimitActive = 1;
        st.dStepLimitTime = dEndTime;
    }
}

class SelfAssocTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetLammSolverSettings();
        ResetLammSolverState();
        ResetModelFlagState();
        ResetModelSettings();
        ResetModelOptions();
        InhomogeneousSolvent = TInhomogeneousSolvent{};
        FreeSimulationArrays();
        SelfAssociationSolver = TSelfAssociationSolver{};
        SelfAssociationSolver.pfnRecord = &RecordUntilEnd;
        bClaverieAlgorithm = 1;
        bMovingHatAlgorithm = 0;
        bRampRotorSpeed = 0;
        bFixedTimeStep = 0;
        dSignalPerMgMl = 1.0;
        Writable(fMeniscus) = 6.95f;
        Writable(fBottom) = 7.2f;
        Writable(fLoadingConcentration) = 1;
        vStepLengths.clear();
        vTimes.clear();
    }
    void TearDown() override {
        FreeSimulationArrays();
        FreeMassActionTable();
        ResetModelFlagState();
    }

    // Arrays of n points with the loading everywhere and the solver state of a run to tEnd from 0.
    void Prepare(int n, double tEnd, double rpm = 12000) {
        TLammSolverState& st = LammSolverState;
        st.nGridSizeInUse = n;
        ASSERT_EQ(AllocSimulationArrays(), 1);
        for (int i = 1; i <= n; ++i)
            pdSimProfile[i] = fLoadingConcentration;
        dEndTime = tEnd;
        st.dSimTime = 0;
        st.nTimeSteps = 0;
        st.bSimulationRunning = 1;
        st.bStepLimitActive = 1;
        st.dStepLimitTime = tEnd;
        st.dTimeStep = 1;
        st.dAdjustDtMaxIncrease = 1;
        st.dMinDcOverC = 0.05;
        st.dTargetDcOverC = 0.2;
        st.dMaxTimeStep = 500;
        st.dRotorSpeed = st.dFinalRotorSpeed = rpm;
        st.bAccelerating = 0;
    }

    // The profile at radius r by linear interpolation on pdSimRadius.
    static double At(double r) {
        const int n = SimulationArraysSize();
        if (r <= pdSimRadius[1]) return pdSimProfile[1];
        for (int i = 2; i <= n; ++i)
            if (r <= pdSimRadius[i]) {
                const double f = (r - pdSimRadius[i - 1]) / (pdSimRadius[i] - pdSimRadius[i - 1]);
                return pdSimProfile[i - 1] + f * (pdSimProfile[i] - pdSimProfile[i - 1]);
            }
        return pdSimProfile[n];
    }
    // int c r dr over the grid, relative to the loading's amount (b^2 - m^2)/2.
    static double RelativeAmount(const double* r, const double* c) {
        const int n = SimulationArraysSize();
        double sum = 0;
        for (int i = 1; i <= n; ++i)
            sum += HatWeight(r, n, i) * c[i];
        return sum / (fLoadingConcentration * (r[n] * r[n] - r[1] * r[1]) / 2);
    }

    // Monomer-dimer by D: D1 = 6e-7 cm^2/s, s1 = 4 S, s2 = 6 S, D2 = D1 s2 / (2 s1).
    static void MonomerDimer(float logKa) {
        bModelMonomerDimer = 1;
        SelfAssociationSpecies.fMonomerS = 4;
        SelfAssociationSpecies.fOligomerS = 6;
        SelfAssociationSpecies.fMonomerD = 6.0e-7f;
        SelfAssociationSpecies.fOligomerD = 4.5e-7f;
        Writable(fLogKa) = logKa;
    }
    // 1-2-4 with M1 = 30000 g/mol and s = 4, 6, 9 S.
    static void DimerTetramer(float logK1, float logK2) {
        bModelMonomerDimerTetramer = 1;
        SelfAssociationSpecies.fMultiS1 = 4;
        SelfAssociationSpecies.fMultiS2 = 6;
        SelfAssociationSpecies.fMultiS3 = 9;
        SelfAssociationSpecies.fMultiD1 = 1.2037e-6f;
        SelfAssociationSpecies.fMultiD2 = 9.0274e-7f;
        SelfAssociationSpecies.fMultiD3 = 6.7706e-7f;
        Writable(fMultiLogK1) = logK1;
        Writable(fMultiLogK2) = logK2;
    }
};

// The radii and equilibrium values of the checks.
constexpr double kRadii[4] = {6.95, 7.0, 7.1, 7.2};
constexpr double kDimerEquilibrium[4] = {0.236469, 0.366343, 0.957387, 2.886934};
constexpr double kTetramerEquilibrium[4] = {0.454831, 0.583507, 1.022531, 2.046450};

} // namespace self_assoc_test
