// The tests of the fits' packings: the model state the packings read and write goes back to the program's
// start before and after each test, and the solvent values the rows write are restored.
#pragma once

#include "fitting/buffer_mismatch_model.h"
#include "fitting/fit_state.h"
#include "fitting/fluorescence_corrections.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "platform/script_gtest.h"
#include "tests/fitting/solvent_values.h"
#include "tests/support/store_access.h"

class TPackingTest : public TScriptedTest {
  protected:
    void SetUp() override {
        TScriptedTest::SetUp();
        ResetPackingState();
    }
    void TearDown() override {
        ResetPackingState();
        solvent.Restore();
        TScriptedTest::TearDown();
    }
    static void ResetPackingState() {
        ResetModelFlagState();
        ResetModelSettings();
        ResetFitState();
        ResetInhomogeneousSolvent();
        FluorescenceCorrections = TFluorescenceCorrections{};
        BufferMismatchModel = TBufferMismatchRecord{};
        bSolveAmplitudes = 0;
        bApparentVbar = 0;
        bSpeciesByMolarMass = 1;
        Writable(fMeniscus) = Writable(fBottom) = 0.0f;
        ClearFloating();
    }
    static void ClearFloating() {
        for (int k = 1; k <= kFitVectorSlots; ++k)
            Writable(pnFitVectorFlags)[k] = 0;
    }

  private:
    TSolventValues solvent;
};
