// A main window with the analysis menu, the parameter store at its start and the model options reset, for
// the Parameters, fit-limit, Generate and calibration commands.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/params_box.h"
#include "fitting/fit_limits.h"
#include "fitting/model_options.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "numerics/error_box.h"
#include "numerics/hydro/solvent.h"
#include "run_fit_fixture.h"
#include "tests/support/store_access.h"

class TParamsTest : public TRunFitTest {
  protected:
    void SetUp() override {
        TRunFitTest::SetUp();
        ResetAll();
        vErrors.clear();
        pOldErrorHandler = SetErrorBoxHandler([](const char* text, int) { vErrors.emplace_back(text); });
        TScript::ClearTranscript();
        if (iUserInterfaceMode) GTEST_SKIP() << "the parameters of the analysis";
    }
    void TearDown() override {
        SetErrorBoxHandler(pOldErrorHandler);
        TRunFitTest::TearDown();
        ResetAll();
    }
    static void ResetAll() {
        ResetModelFlagState();
        ResetModelSettings();
        ResetModelOptions();
        bSpeciesByMolarMass = 1;
        bDlsData = bEquilibriumData = bIntensityData = bFluorescenceData = 0;
        bFitTINoise = bFitRINoise = 0;
        bLinearConcentrations = 0;
        bMeniscusFitWarned = 0;
        bUserFitLimits = 0;
        Writable(fMeniscus) = Writable(fBottom) = 0;
        Writable(bFitMeniscus) = Writable(bFitBottom) = 0;
        Writable(fVbar) = fVbar20 = 0.73f;
        for (TNonidealParameter& p : Writable(NonidealMultipleParameters))
            p = {0, 0};
        AllocParameterStore();
    }
    // The decision list's model: the discrete family off and the given flags on.
    static void Select(std::initializer_list<char*> flags) {
        bModelDiscreteSpecies = 0;
        for (char* p : flags)
            *p = 1;
    }
    // A continuous model's grid range in slots 1 and 5, its resolution in slot 9 and the buffer viscosity
    // (poise) in slot 12, as its model command leaves them (Select sets the flags alone, and the store's
    // defaults are those of the discrete species).
    static void SeedGridRange(float fMin = 0.1f, float fMax = 15.0f) {
        SetSlot(1, fMin);
        SetSlot(5, fMax);
        SetSlot(9, 50.0f);
        SetSlot(12, 0.01002f);
    }
    // The text of control nId in the last dialog record.
    static std::string Shown(int nId) {
        const std::string text = TScript::Records("dialog").back().sText;
        const std::string key = std::to_string(nId) + "=";
        const std::size_t at = text.find(key);
        if (at == std::string::npos) return "<none>";
        const std::size_t end = text.find('\n', at);
        return text.substr(at + key.size(), end - at - key.size());
    }
    static std::vector<std::string> vErrors;
    ErrorBoxHandler pOldErrorHandler = nullptr;
};
inline std::vector<std::string> TParamsTest::vErrors;
