// The parameter fixture with the state of the discrete model commands, the backup file and the report reset.
#pragma once

#include "app/model_reset.h"
#include "fitting/discrete_geometry.h"
#include "fitting/reaction_model.h"
#include "lamm/solver_state.h"
#include "fitting/fit_state.h"
#include "params_fixture.h"
#include "tests/app/model_command_switches.h"
#include "tests/support/store_access.h"

// Puts the shared model, solver and solution state back to one start both before and after each
// test; the base fixture runs first, so the values in ResetHere win, and a test can call ResetHere
// again between its own cases.
class TModelCommandsTest : public TParamsTest {
  protected:
    void SetUp() override {
        TParamsTest::SetUp();
        ResetHere();
    }
    void TearDown() override {
        TParamsTest::TearDown();
        ResetHere();
    }
    static void ResetHere() {
        ResetDiscreteGeometry();
        ResetReactionModel();
        ResetModelCommandSwitches();
        ResetLammSolverState();
        ResetLammSolverSettings();
        Writable(fVbarRho) = 0.73f;
        Writable(bFitStartTime) = 0;
        Writable(fStartTime) = 0.0f;
        fCurrentRmsd = fRmsdPoints = 0.0f;
        Writable(fBufferDensity) = 1.0f;
        fTemperatureK = 293.15f;
        // RT belongs to the temperature above: 8.31451e7 erg/(mol K) times 293.15 K is 2.4374e10
        // erg/mol.
        fRT = 8.31451e7f * 293.15f;
    }
};
