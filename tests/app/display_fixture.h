// Three real velocity scans loaded into a scripted main window with the data, residual and histogram plots
// built over them, the display switches and the zoom history at their start values, and the ok sound
// available: the fixture of the Display, Copy and noise-subtraction command tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "display/commands/display_plots.h"
#include "display/display_state.h"
#include "display/commands/paint.h"
#include "app/ui_mode.h"
#include "data/zoom_history.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/sounds.h"
#include "plot/winplot.h"
#include "tests/data/loaded_scans_fixture.h"

class TDisplayCommandsTest : public TLoadedScansTest {
  protected:
    void SetUp() override {
        TLoadedScansTest::SetUp();
        if (iUserInterfaceMode != 0) GTEST_SKIP() << "the analysis screen";
        ResetDisplayState();
        std::filesystem::create_directories(PathOf("sounds"));
        WriteText("sounds/ok.wav", "RIFF");
        bSoundOn = true;
        CountSoundVariants();
    }
    void TearDown() override {
        FreePlotArrays(pWindow.get());
        ResetDisplayState();
        ForgetSoundVariants();
        TLoadedScansTest::TearDown();
    }
    static void ResetDisplayState() {
        ClearZoomHistory();
        bShowData = bShowResiduals = bShowResidualsBitmap = 1;
        bShowResidualsHistogram = 0;
        fBitmapFullScale = 0.05f;
        bBitmapBlackWhite = bBitmapHighlightExtremes = bBitmapContinuousShading = 1;
        bDataMarksAsLines = 0;
        bOption210 = 1;
        bFitTINoise = bFitRINoise = 0;
        bFluorescenceData = bInterferenceData = 0;
        bModelComputed = 0; // no Run yet: no band of the fit information above the panels
        ClearRunFailure();
    }

    // Loads scans first..last, gives every scan a fit just below its signal (residuals 0.001 with a small
    // wave), as a computed model's (bFitAvailable), and builds the three plots.
    void LoadWithPlots(int first = 1, int last = 3) {
        LoadRealScans(first, last);
        ASSERT_EQ(nScans, last - first + 1);
        for (int i = 1; i <= nScans; ++i)
            for (int k = 1; k <= pnScanPoints[i]; ++k) {
                ppfResiduals[i][k] = 0.001f * float(((k * 7 + i * 3) % 11) - 5);
                ppfFit[i][k] = ppfSignal[i][k] - ppfResiduals[i][k];
            }
        bFitAvailable = 1;
        BuildDataAndResidualPlots();
        ASSERT_NE(pDataPlot, nullptr);
        pDataPlot->Render();
        TScript::ClearTranscript();
    }
    // The three real scans with their plots on a 1000 x 700 client, the window the mouse tests click on.
    void LoadWithPlotsOnMouseClient() {
        LoadWithPlots();
        pWindow->Resize(1000, 700);
        pWindow->fClientWidth = 1000.f;
        pWindow->fClientHeight = 700.f;
    }

    int OkSounds() const {
        int n = 0;
        for (const TScriptRecord& r : TScript::Records("sound"))
            n += r.sText == PathOf("sounds/ok.wav");
        return n;
    }
};
