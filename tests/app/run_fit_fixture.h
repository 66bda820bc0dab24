// A main window with the analysis menu and a small loaded scan set, for the model reset and Run and Fit.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "distributions/distribution_state.h"
#include "app/program_paths.h"
#include "app/run_fit.h"
#include "app/txla_app.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "app_fixture.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "fitting/fit_info.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "numerics/nrutil.h"
#include "numerics/serial_fit_state.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/sounds.h"
#include "plot/winplot.h"
#include "resources/resources.h"
#include "tests/support/store_access.h"

class TRunFitTest : public TProgramFolderTest {
  protected:
    void SetUp() override {
        TProgramFolderTest::SetUp();
        bDisclaimerAccepted = true;
        SetupProgramPaths();
        std::filesystem::create_directories(PathOf("sounds"));
        for (const char* name : {"error.wav", "info.wav", "fitdone.wav"})
            WriteText(std::string("sounds/") + name, "RIFF");
        szWizardSuffix = "\n\n\n(to switch off wizard messages, use menu Help->Info and Wizard Messages)";
        ResetModelFlagState();
        ResetRunState();
        ResetFitState();
        // The fit information is not drawn unless a test installs its drawing (a test before may have left the
        // program's drawing installed, whose band moves the panels).
        FitInfoServices fitInfo = GetFitInfoServices();
        fitInfo.pfnDrawFitInfo = nullptr;
        SetFitInfoServices(fitInfo);
        Writable(fMeniscus) = Writable(fBottom) = 0.0f;
        Writable(bFitMeniscus) = Writable(bFitBottom) = 0;
        Writable(pnFitVectorFlags)[13] = Writable(pnFitVectorFlags)[14] = 0;
        // Nothing floats: Fit of the discrete model then leaves the fit as a test sets it.
        for (int k = 1; k <= kFitVectorSlots; ++k)
            Writable(pnFitVectorFlags)[k] = 0;
        for (int j = 1; j <= kSpeciesCount; ++j)
            Writable(pnFitMorD)[j] = Writable(pnFitS)[j] = Writable(pnFitConcentration)[j] = Writable(pnFitExtra)[j] = 0;
        bFlagTooStrongGradients = 0;
        fMaxGradient = 500.0f;
        szNotesPath.clear();
        pWindow = std::make_unique<TXLAWindow>(nullptr, kMainWindowTitle);
        pWindow->AssignMenu(MENU_1);
        bSoundOn = true;
        CountSoundVariants();
        TScript::ClearTranscript();
    }
    void TearDown() override {
        pWindow.reset();
        FreeScanSet();
        bFluorescenceData = bDlsData = bEquilibriumData = 0;
        bQuietBatch = 0;
        fFitLeftLim = fFitRightLim = 0.0f;
        ForgetSoundVariants();
        bSoundOn = false;
        ResetModelFlagState();
        ResetRunState();
        ResetFitState();
        Writable(fMeniscus) = Writable(fBottom) = 0.0f;
        Writable(bFitMeniscus) = Writable(bFitBottom) = 0;
        Writable(pnFitVectorFlags)[13] = Writable(pnFitVectorFlags)[14] = 0;
        TProgramFolderTest::TearDown();
    }

    // n scans of nPoints points, radius 6.0 + 0.01 k, signal 0.5, fit equal to the signal, fit window over
    // the whole scan; meniscus 5.9, bottom 7.2, fit limits at the first and last radius.
    void LoadScans(int n, int nPoints) {
        nScans = n;
        ppszScanFileNames = new char*[n + 1]();
        pScanHeaders = new ScanHeader[n + 1]();
        pnScanPoints = ivector(1, n);
        pnScanOrder = ivector(1, n);
        pnFitLeftIndex = ivector(1, n);
        pnFitRightIndex = ivector(1, n);
        for (float*** a : {&ppfRadius, &ppfSignal, &ppfFit, &ppfModelWork})
            *a = new float*[n + 1]();
        for (int i = 1; i <= n; ++i) {
            ppszScanFileNames[i] = new char[260];
            std::snprintf(ppszScanFileNames[i], 260, "%05d.RA1", i);
            pnScanPoints[i] = nPoints;
            pnScanOrder[i] = i;
            pnFitLeftIndex[i] = 1;
            pnFitRightIndex[i] = nPoints;
            for (float** a : {ppfRadius, ppfSignal, ppfFit, ppfModelWork})
                a[i] = vector(1, nPoints);
            for (int k = 1; k <= nPoints; ++k) {
                ppfRadius[i][k] = 6.0f + 0.01f * float(k);
                ppfSignal[i][k] = ppfFit[i][k] = 0.5f;
            }
        }
        Writable(fMeniscus) = 5.9f;
        Writable(fBottom) = 7.2f;
        fFitLeftLim = ppfRadius[1][1];
        fFitRightLim = ppfRadius[1][nPoints];
        if (!pDataPlot) pDataPlot = new CWINPlot; // the data are shown (freed with the scan set)
    }

    std::vector<std::string> Kinds(const char* pszKind) const {
        std::vector<std::string> texts;
        for (const TScriptRecord& r : TScript::Records(pszKind))
            texts.push_back(r.sText);
        return texts;
    }
    int SoundsOf(const char* pszFile) const {
        int n = 0;
        for (const TScriptRecord& r : TScript::Records("sound"))
            n += r.sText == PathOf(std::string("sounds/") + pszFile);
        return n;
    }
    std::vector<std::string> CursorChanges() const {
        std::vector<std::string> changes;
        for (const TScriptRecord& r : TScript::Records("cursor"))
            changes.push_back(r.sDetail);
        return changes;
    }

    std::unique_ptr<TXLAWindow> pWindow;
};
