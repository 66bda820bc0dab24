// The main window of the full analysis with the answers of the calculators queued by short helpers.
#pragma once

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/ui_mode.h"
#include "fitting/fit_state.h"
#include "numerics/hydro/solvent.h"
#include "run_fit_fixture.h"
#include "tests/support/store_access.h"

class TCalculatorTest : public TRunFitTest {
  protected:
    void SetUp() override {
        TRunFitTest::SetUp();
        if (iUserInterfaceMode) GTEST_SKIP() << "the calculators of the analysis";
        Writable(fVbar) = fVbar20 = 0.73f;
        Writable(fBufferDensity) = 1.0f;
        Writable(fBufferViscosity) = 1.0f;
        Writable(fVbarRho) = 0.73f;
        fTemperatureK = 293.15f;
        fCurrentRmsd = 0.0f;
    }
    void TearDown() override {
        Writable(fVbar) = fVbar20 = 0.73f;
        Writable(fBufferDensity) = 1.0f;
        Writable(fVbarRho) = 0.73f;
        TRunFitTest::TearDown();
    }

    static void Inputs(std::initializer_list<const char*> answers) {
        for (const char* a : answers)
            TScript::AnswerInput(a);
    }
    // Runs the command and returns the texts of the boxes it showed; fails on any unexpected interaction.
    std::vector<std::string> Run(int nCommand) {
        pWindow->Find(nCommand);
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
        EXPECT_EQ(TScript::PendingAnswers(), 0) << TScript::PendingAnswersText();
        return Kinds("box");
    }
    std::vector<std::string> Captions() const {
        std::vector<std::string> captions;
        for (const TScriptRecord& r : TScript::Records("box"))
            captions.push_back(r.sCaption);
        return captions;
    }

    // Scan headers of the loaded fixture scans: rotor speed rpm and w^2t of scan i from w2t[i - 1].
    void SetScanRun(float rpm, std::initializer_list<double> w2t) {
        int i = 1;
        for (double v : w2t) {
            pScanHeaders[i].fRotorSpeed = rpm;
            pScanHeaders[i].dOmega2t = v;
            const double w = rpm * 0.10471975511965977;
            pScanHeaders[i].dTime = v / (w * w);
            ++i;
        }
    }
};

// The number after key in text (NaN when absent).
inline double NumberAfter(const std::string& text, const std::string& key) {
    const std::size_t at = text.find(key);
    if (at == std::string::npos) return std::nan("");
    return std::strtod(text.c_str() + at + key.size(), nullptr);
}
