// Exit and About, the help offer, printing the window, the diagnostics log and the export switch; the
// progress of a Lamm solve drawn on the main window.
#include <algorithm>
#include <filesystem>

#include "../lamm/lamm_test_support.h"
#include "display/commands/computation_display.h"
#include "app/diagnostics.h"
#include "app/help.h"
#include "app/preferences.h"
#include "app/printing.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "app_fixture.h"
#include "fitting/fit_info.h"
#include "lamm/lamm_services.h"
#include "lamm/lamm_threads.h"
#include "numerics/services/paths.h"
#include "numerics/services/services.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "plot/winplot.h"
#include "resources/resources.h"

namespace {

const TMenuItemDef kTestItems[] = {
    MenuPopup("Help"),
        MenuItem("Diagnostics Output to Files", CM_DIAGNOSTICS_OUTPUT),
        MenuItem("About", CM_ABOUT),
        MenuItem("Exit", CM_EXIT),
    MenuEnd(),
};
const TMenuDef kTestMenu{"TEST", kTestItems};

// A main window whose painting is known: a filled rectangle over the whole client area.
class TPaintedWindow : public TXLAWindow {
public:
    using TXLAWindow::TXLAWindow;
    void Paint(TDC& dc, bool, const TRect& rcPaint) override
    {
        bPrintingSeen = bPrinting;
        rcPainted = rcPaint;
        const TRect rc = GetClientRect();
        dc.FillRect(rc, TBrush(MakeColor(0, 128, 0)));
    }
    uint8_t bPrintingSeen = 0;
    TRect rcPainted;
};

} // namespace

class ShellCommandsTest : public TProgramFolderTest {
protected:
    void SetUp() override
    {
        TProgramFolderTest::SetUp();
        InstallUserInterfaceServices();
        bDisclaimerAccepted = true;  // no disclaimer at construction
        SetupProgramPaths();
        pWindow = std::make_unique<TPaintedWindow>(nullptr, kMainWindowTitle);
        pWindow->AssignMenu(kTestMenu);
    }
    void TearDown() override
    {
        pWindow.reset();
        bDiagnosticsOutput = bLogMTList = bLogThreads = 0;
        bExportMatrices = 0;
        TProgramFolderTest::TearDown();
    }
    std::string LogPath() const { return szTempFolder + "Tolvexdebug_t0.txt"; }
    std::string LogText() const { return ReadText("temp/Tolvexdebug_t0.txt"); }

    std::unique_ptr<TPaintedWindow> pWindow;
};

// An F1 request turns the next Exit into the help offer in the analysis builds; the planning tool never
// takes help requests, so there Exit quits at once.
TEST_F(ShellCommandsTest, ExitWithHelpRequestOffersHelpAndASecondExitQuits)
{
    pWindow->bHelpMode = true;
    if (!iUserInterfaceMode) {
        TScript::AnswerBox("HELP", "", kIdNo);
        pWindow->SendCommand(CM_EXIT);
        EXPECT_FALSE(pWindow->bHelpMode);
        EXPECT_TRUE(TScript::Records("quit").empty());
        EXPECT_EQ(TScript::Records("box").at(0).sText,
                  "On-line help is available at " + szOnlineHelpAddress + "\nConnect?");
    }
    pWindow->SendCommand(CM_EXIT);
    EXPECT_EQ(TScript::Records("quit").size(), 1u);
    EXPECT_EQ(TScript::Records("quit").at(0).nId, 0);
}

TEST_F(ShellCommandsTest, AboutRefusedWithdrawsTheAcceptanceAndQuits)
{
    pWindow->bHelpMode = true;  // a pending F1 request does not keep the refused program running
    TScript::AnswerDialog(302, {}, kIdCancel);
    pWindow->SendCommand(CM_ABOUT);
    EXPECT_EQ(ReadText("tolvexparams.ini").substr(0, 2), "0\n");
    EXPECT_EQ(TScript::Records("quit").size(), 1u);
    EXPECT_EQ(TScript::Records("dialog").at(0).sOwner, "main");

    // "agree" changes nothing.
    TScript::ClearTranscript();
    WriteText("tolvexparams.ini", "untouched");
    bDisclaimerAccepted = true;
    TScript::AnswerDialog(302, {}, kIdOk);
    pWindow->SendCommand(CM_ABOUT);
    EXPECT_EQ(ReadText("tolvexparams.ini"), "untouched");
    EXPECT_TRUE(TScript::Records("quit").empty());
    EXPECT_TRUE(bDisclaimerAccepted);
}

// Yes opens the page with the desktop's opener, the address as one argument; when that fails the browser
// is tried once. No starts nothing.
TEST_F(ShellCommandsTest, OnlineHelpOpensThePageOnlyWhenAsked)
{
    TScript::AnswerBox("HELP", "Connect?", kIdNo);
    EXPECT_EQ(OfferOnlineHelp(pWindow.get()), kIdNo);
    EXPECT_TRUE(TScript::Records("start").empty());

    TScript::AnswerBox("HELP", "Connect?", kIdYes);
    pWindow->SendCommand(CM_ONLINE_HELP);
    auto starts = TScript::Records("start");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].sDetail, "desktop");
    EXPECT_EQ(starts[0].sText, "xdg-open\n" + szOnlineHelpAddress);

    TScript::ClearTranscript();
    TScript::FailProgramStart("xdg-open");
    TScript::AnswerBox("HELP", "Connect?", kIdYes);
    pWindow->SendCommand(CM_HOW_TO_GET_HELP);
    starts = TScript::Records("start");
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1].sText, "firefox\n" + szOnlineHelpAddress);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(ShellCommandsTest, KeyboardShortcutsListEveryKeyInOneBox)
{
    TScript::AnswerBox("KEYBOARD SHORTCUTS", "", kIdOk);
    pWindow->SendCommand(CM_KEYBOARD_SHORTCUTS);
    const auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sCaption, "KEYBOARD SHORTCUTS");
    EXPECT_EQ(boxes[0].sText.rfind("current keyboard shortcuts (with control key unless otherwise mentioned):\n\n"
                                   "\nL - Data->Load New Files\nA - Data->Add More Files",
                                   0),
              0u);
    EXPECT_NE(boxes[0].sText.find("\nalt-G - Options->Fitting Options->Lamm Equation Parameters\n"), std::string::npos);
    EXPECT_EQ(std::count(boxes[0].sText.begin(), boxes[0].sText.end(), '\n'), 29);
    const std::string ending = "\n\n(M - toggle mouse sliding)";
    EXPECT_EQ(boxes[0].sText.substr(boxes[0].sText.size() - ending.size()), ending);
}

// The page holds the client area scaled into the paper with one common scale, and the window paints
// it knowing that it paints for paper.
TEST_F(ShellCommandsTest, PrintDrawsTheClientAreaScaledToOnePage)
{
    ASSERT_TRUE(pWindow->Resize(700, 500));
    pWindow->SendCommand(CM_PRINTER_SETUP);  // no printer before the first Print: nothing happens
    EXPECT_TRUE(TScript::Records("print-setup").empty());
    EXPECT_FALSE(pWindow->bPrinterCreated);

    TScript::AnswerPrint(true);
    pWindow->SendCommand(CM_PRINT);
    ASSERT_TRUE(pWindow->bPrinterCreated);
    const auto prints = TScript::Records("print");
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].sCaption, "Tolvex Printout");
    EXPECT_EQ(pWindow->bPrintingSeen, 1);
    EXPECT_EQ(bPrinting, 0);

    // Isotropic 700 x 500 onto the 2480 x 3508 page: scale 2480 / 700 = 3.543 in both directions.
    const TPicture page = TScript::LastPrintedPage();
    bool bIsotropic = false, bExtents = false, bFilled = false;
    for (const TDrawOp& op : page.Ops()) {
        if (op.kind == TDrawOpKind::SetMapMode && op.a == static_cast<int>(TMapMode::Isotropic)) bIsotropic = true;
        if (op.kind == TDrawOpKind::SetWindowExt && op.a == 700 && op.b == 500) bExtents = true;
        if (op.kind == TDrawOpKind::FillRect && op.rect == TRect{0, 0, 700, 500}) bFilled = true;
    }
    EXPECT_TRUE(bIsotropic && bExtents && bFilled) << "ops: " << page.Ops().size();
    EXPECT_EQ(pWindow->rcPainted.left, 0);
    EXPECT_EQ(pWindow->rcPainted.top, 0);
    EXPECT_NEAR(pWindow->rcPainted.right, 700, 1);  // the page's width in logical units

    // A cancelled print dialog prints nothing; the set-up dialog now opens.
    TScript::AnswerPrint(false);
    pWindow->bPrintingSeen = 0;
    pWindow->SendCommand(CM_PRINT);
    EXPECT_EQ(pWindow->bPrintingSeen, 0);
    TScript::AnswerPrint(true);
    pWindow->SendCommand(CM_PRINTER_SETUP);
    EXPECT_EQ(TScript::Records("print-setup").size(), 1u);
}

// Switching on empties the log and checks the item; the first entry of the run brings the session line;
// entries are written unchanged; switching off and on again empties the log.
TEST_F(ShellCommandsTest, DiagnosticsLogStartsWithTheSessionLineAndKeepsEntriesUnchanged)
{
    WriteText("temp/Tolvexdebug_t0.txt", "old run");
    WriteDebugInfo(pWindow.get(), "\nEnter Nothing");  // off: nothing is written
    EXPECT_EQ(LogText(), "old run");

    pWindow->SendCommand(CM_DIAGNOSTICS_OUTPUT);
    EXPECT_TRUE(bDiagnosticsOutput && bLogMTList && bLogThreads);
    EXPECT_TRUE(pWindow->IsMenuItemChecked(CM_DIAGNOSTICS_OUTPUT));
    EXPECT_EQ(LogText(), "");

    WriteDebugInfo(pWindow.get(), "\nEnter LoadAllData");
    WriteDebugInfo(pWindow.get(), " --> 100% of %s %d done.");
    EXPECT_EQ(LogText(),
              "\nstarting new tolvex debugging session for thread #0\nEnter LoadAllData --> 100% of %s %d done.");

    pWindow->SendCommand(CM_DIAGNOSTICS_OUTPUT);
    EXPECT_FALSE(bDiagnosticsOutput || bLogMTList || bLogThreads);
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_DIAGNOSTICS_OUTPUT));
    pWindow->SendCommand(CM_DIAGNOSTICS_OUTPUT);
    EXPECT_EQ(LogText(), "");
    WriteDebugInfo(pWindow.get(), "\nEnter Run");
    EXPECT_EQ(LogText(), "\nEnter Run");
}

TEST_F(ShellCommandsTest, DiagnosticsWithoutTheirFolderAreRefusedAndEntriesReportTheirLoss)
{
    std::filesystem::remove_all(PathOf("temp"));
    TScript::AnswerBox("Error", "", kIdOk);
    pWindow->SendCommand(CM_DIAGNOSTICS_OUTPUT);
    EXPECT_EQ(TScript::Records("box").at(0).sText,
              "\n\aAttention: could not open " + LogPath() + " to write debugging info: Create Directory");
    EXPECT_FALSE(bDiagnosticsOutput || bLogMTList || bLogThreads);
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_DIAGNOSTICS_OUTPUT));

    // Switched on while the folder existed, then the folder went: each entry shows its own message.
    bDiagnosticsOutput = 1;
    TScript::ClearTranscript();
    TScript::AnswerBox("Error", "", kIdOk);
    TScript::AnswerBox("Error", "", kIdOk);
    WriteDebugInfo(pWindow.get(), "\nEnter Fit");
    const auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 2u);  // the session line and the entry
    EXPECT_EQ(boxes[1].sText, "\n\aAttention: could not open " + LogPath() + " to write debugging info");
}

TEST_F(ShellCommandsTest, ExportMatricesReportsEachNewState)
{
    TScript::AnswerBox("", "Export Matrices is ON", kIdOk);
    pWindow->SendCommand(CM_EXPORT_MATRICES);
    EXPECT_EQ(bExportMatrices, 1);
    TScript::AnswerBox("", "Export Matrices is OFF", kIdOk);
    pWindow->SendCommand(CM_EXPORT_MATRICES);
    EXPECT_EQ(bExportMatrices, 0);
    EXPECT_EQ(TScript::Records("box").at(1).sOwner, "main");
}

// A solve with progress on the main window: the progress lines appear in the transcript at their
// positions, and the live curve is drawn over the plot's axes into the window's image.
TEST_F(ShellCommandsTest, SolverProgressAndLiveCurveAppearOnTheMainWindow)
{
    InstallComputationDisplay();
    ASSERT_TRUE(pWindow->Resize(700, 500));
    pWindow->UpdateWindow();
    // The live plot's axes: x 5.9 to 7.3 cm, y 0 to 2, over the whole window.
    float afFrameX[2] = {5.9f, 7.3f}, afFrameY[2] = {0.0f, 2.0f};
    CVector frameX, frameY;
    frameX.Attach(afFrameX, 2);
    frameY.Attach(afFrameY, 2);
    CCurve frame(&frameX, &frameY);
    CWINPlot plot;
    plot.SetRect(0, 0, 1000, 1000);
    plot.AddCurve(&frame);
    plot.SetRange(5.9f, 7.3f, 0.0f, 2.0f);

    lamm_test::LammRun run;
    run.times = {300, 600};
    auto st = lamm_test::Configure(run);
    st->lamm->CLSetOutput(pWindow.get(), &plot, st->headers.data(), st->out, st->radii.data(), run.points, nullptr,
                          nullptr, 1, nullptr, 2, 3, 0, 0, 0, 0.0f, 0, 0.0f, 0);
    ASSERT_EQ(st->lamm->CLSolve(), 0);

    const auto texts = TScript::Records("text");
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[0].sText.rfind("dt = ", 0), 0u);
    EXPECT_EQ(texts[0].x, 10);
    EXPECT_EQ(texts[0].y, 70);
    EXPECT_EQ(texts[1].sText, "#it = 1   ");

    // Equation 3 draws in blue (0x00FF0000). The plateau c0 exp(-2 s w^2 t) = 0.99 (4 S, 50000 rpm,
    // 300 s) lies near half the height, so blue pixels appear in the middle of the window's columns.
    const TBitmap image = pWindow->GrabImage();
    int nBlue = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 250; x < 450; ++x) nBlue += image.PixelColor(x, y) == 0x00FF0000u;
    EXPECT_GT(nBlue, 0);
    SetLammServices(LammServices{});
    SetFitInfoServices(FitInfoServices{});
}
