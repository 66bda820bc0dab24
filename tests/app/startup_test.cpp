// Start-up in a program folder: the files it creates, the disclaimer, and the main window of the build's mode.
#include <set>

#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "app_fixture.h"
#include "fitting/parameter_store.h"
#include "numerics/services/services.h"
#include "resources/resources.h"
#include "tests/support/store_access.h"

namespace {

std::set<std::string> FolderEntries(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// What the window of each build shows.
struct ModeLook {
    const char* pszMenu;
    int nAccelerators;
    int nLargeIcon;
    int nSmallIcon;
    const char* pszCaption;
};
constexpr ModeLook kLook = iUserInterfaceMode ? ModeLook{"MENU_KIVA", 939, 930, 931, kKivaCaption}
                           : iLsgRampMenu     ? ModeLook{"MENU_LSGRAMP", 303, 304, 305, kMainWindowTitle}
                           : iMStarMenu       ? ModeLook{"MENU_MSTAR", 303, 304, 305, kMainWindowTitle}
                                              : ModeLook{"MENU_1", 303, 304, 305, kMainWindowTitle};

} // namespace

class StartupTest : public TProgramFolderTest {};

TEST_F(StartupTest, FirstStartCreatesItsFilesAndAcceptanceIsRemembered)
{
    TScript::AnswerDialog(302, {}, kIdOk);
    EXPECT_EQ(StartProgram(), 0);

    EXPECT_TRUE(std::filesystem::is_directory(PathOf("temp")));
    EXPECT_EQ(ReadText("tolvex.ini"), sFolder);  // one line, no line break
    const std::string params = ReadText("tolvexparams.ini");
    EXPECT_EQ(params.substr(0, 2), "1\n");
    EXPECT_EQ(std::count(params.begin(), params.end(), '\n'), 20);
    const auto dialogs = TScript::Records("dialog");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].sOwner, "none");  // asked before the window is shown
    EXPECT_EQ(dialogs[0].x, kIdOk);
    EXPECT_TRUE(TScript::Records("quit").empty());

    // The second start asks nothing (an unexpected dialog would fail the test) and changes no file.
    TScript::ClearTranscript();
    EXPECT_EQ(StartProgram(), 0);
    EXPECT_TRUE(TScript::Records("dialog").empty());
    EXPECT_EQ(ReadText("tolvexparams.ini"), params);
    EXPECT_EQ(ReadText("tolvex.ini"), sFolder);
}

TEST_F(StartupTest, StartUpPacksTheFreshParameterStore)
{
    Writable(pfFitVector)[1] = 0;  // leftovers of an earlier run in this process
    Writable(pnFitVectorFlags)[2] = 1;
    TScript::AnswerDialog(302, {}, kIdOk);
    EXPECT_EQ(StartProgram(), 0);
    EXPECT_EQ(nSpecies, 4);
    EXPECT_EQ(nFitVectorSize, 34);
    EXPECT_FLOAT_EQ(pfFitVector[1], 50000.f);  // species given by molar mass at start
    EXPECT_FLOAT_EQ(pfFitVector[5], 4.f);
    EXPECT_FLOAT_EQ(pfFitVector[9], 0.5f);
    for (int k = 1; k <= 34; ++k) EXPECT_EQ(pnFitVectorFlags[k], (k == 1 || k == 5 || k == 9) ? 1 : 0) << k;
}

TEST_F(StartupTest, RefusedDisclaimerEndsTheRunAndWritesNothingElse)
{
    TScript::AnswerDialog(302, {}, kIdCancel);  // "don't agree"; the close box gives the same answer
    EXPECT_EQ(StartProgram(), 0);
    EXPECT_EQ(TScript::Records("quit").size(), 1u);
    EXPECT_EQ(FolderEntries(sFolder), (std::set<std::string>{"temp", "tolvex.ini"}));
    EXPECT_TRUE(FolderEntries(PathOf("temp")).empty());
    EXPECT_FALSE(bDisclaimerAccepted);
}

TEST_F(StartupTest, TempFolderThatCannotBeCreatedIsReportedAndStartUpGoesOn)
{
    WriteText("temp", "a file where the folder belongs");
    WriteText("tolvexparams.ini", "1\n");  // accepted before; the short file asks its two questions
    TScript::AnswerBox("ERROR", "could not create", kIdOk);
    TScript::AnswerBox("SET PREFERENCE", "bitmap", kIdNo);
    TScript::AnswerBox("SET PREFERENCE", "plot", kIdNo);
    EXPECT_EQ(StartProgram(), 0);
    const auto boxes = TScript::Records("box");
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sText, "could not create " + sFolder + "temp");
    EXPECT_EQ(boxes[0].sCaption, "ERROR");
    EXPECT_EQ(boxes[0].sOwner, "none");
    EXPECT_EQ(ReadText("tolvex.ini"), sFolder);
    const auto finals = TScript::Records("final");  // the window as the run left it
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].sCaption, kLook.pszCaption);
}

TEST_F(StartupTest, ShortLammSettingsFileIsReportedAtStartUp)
{
    WriteText("tolvexparams.ini", "1\n0.001\n0\n0\n0\n0\n0\n1\n1\n1\n0\n2\n1\n1\n2\n1.0\n0\n99\n99\n0\n");
    WriteText("tolvexlammparams.ini", "5\n1\n");
    TScript::AnswerBox("LAMM EQUATION PARAMETERS", "using defaults now", kIdOk);
    EXPECT_EQ(StartProgram(), 0);
}

// The window as the user sees it after start-up: menu, keys, icons and caption of the build's mode,
// every command of the menu reachable, and a painted client area.
TEST_F(StartupTest, MainWindowShowsTheModesMenuCaptionAndKeys)
{
    WriteText("tolvexparams.ini", "1\n");
    TScript::AnswerBox("SET PREFERENCE", "bitmap", kIdNo);
    TScript::AnswerBox("SET PREFERENCE", "plot", kIdNo);
    InstallUserInterfaceServices();
    SetProgramFolder(GetProgramFolder());
    static char szArg0[] = "tolvex";
    char* argv[] = {szArg0, nullptr};
    TXLAApp app(1, argv);
    EXPECT_EQ(app.GetName(), "RIVOrazezuv");
    ASSERT_EQ(app.Run(), 0);
    TFrameWindow* pWindow = app.GetMainWindow();
    ASSERT_NE(pWindow, nullptr);

    EXPECT_EQ(pWindow->GetCaption(), kLook.pszCaption);
    EXPECT_EQ(pWindow->GetMenuName(), kLook.pszMenu);
    EXPECT_EQ(pWindow->GetAcceleratorTableId(), kLook.nAccelerators);
    std::set<std::pair<int, std::string>> icons;
    for (const TScriptRecord& r : TScript::Records("icon")) icons.insert({r.nId, r.sDetail});
    EXPECT_EQ(icons, (std::set<std::pair<int, std::string>>{{kLook.nLargeIcon, "large"}, {kLook.nSmallIcon, "small"}}));

    if constexpr (iUserInterfaceMode != 0) {
        for (const TMenuItemDef& item : MENU_KIVA.items) {
            if (item.kind != TMenuItemKind::Item) continue;
            EXPECT_TRUE(pWindow->HasMenuItem(item.nCommandId)) << item.nCommandId;
            EXPECT_EQ(pWindow->GetMenuItemText(item.nCommandId), item.pszText) << item.nCommandId;
        }
        for (const TAccelDef& a : ACCEL_939.entries)
            EXPECT_EQ(pWindow->TranslateAccelerator(a.nKey, kModControl), a.nCommandId) << char(a.nKey);
        EXPECT_EQ(pWindow->TranslateAccelerator('F', kModControl), 0);  // analysis keys are not bound
    }

    // The window as drawn: the menu bar above a client area that nothing has painted on yet.
    const TBitmap frame = pWindow->GrabFrameImage();
    frame.SavePng("main_window.png");  // kept beside the test for a look
    const TRect client = pWindow->GetClientRect();
    ASSERT_GT(client.Width(), 0);
    ASSERT_GT(client.Height(), 0);
    EXPECT_EQ(frame.Width(), client.Width());
    const int nMenuHeight = frame.Height() - client.Height();
    ASSERT_GT(nMenuHeight, 5);
    int nDark = 0;  // the menu texts
    for (int y = 0; y < nMenuHeight; ++y)
        for (int x = 0; x < frame.Width(); ++x) nDark += (frame.Pixel(x, y) & 0xFF) < 100;
    EXPECT_GT(nDark, 50);
    for (const TPoint p : {TPoint{0, 0}, TPoint{client.Width() / 2, client.Height() / 2},
                           TPoint{client.Width() - 1, client.Height() - 1}})
        EXPECT_EQ(frame.Pixel(p.x, nMenuHeight + p.y), 0x00FFFFFFu) << p.x << "," << p.y;
}

// Every command of the build's menu and accelerator table reaches a handler, and a stray F1 help
// request never turns Exit into a help offer in the planning tool.
TEST_F(StartupTest, EveryMenuCommandIsRoutedAndExitQuitsDespiteAHelpRequest)
{
    const TMenuDef& menu = iUserInterfaceMode ? MENU_KIVA : iLsgRampMenu ? MENU_LSGRAMP : iMStarMenu ? MENU_MSTAR : MENU_1;
    for (const TMenuItemDef& item : menu.items) {
        if (item.kind == TMenuItemKind::Item) {
            EXPECT_TRUE(TXLAWindow::HasHandler(item.nCommandId)) << item.nCommandId;
        }
    }
    if constexpr (iUserInterfaceMode != 0) {
        for (const TAccelDef& a : ACCEL_939.entries) EXPECT_TRUE(TXLAWindow::HasHandler(a.nCommandId)) << a.nCommandId;
    }
    EXPECT_FALSE(TXLAWindow::HasHandler(12345));

    bDisclaimerAccepted = true;
    TXLAWindow window(nullptr, kMainWindowTitle);
    EXPECT_FALSE(window.Find(12345));
    window.bHelpMode = true;
    if constexpr (iUserInterfaceMode == 0)
        TScript::AnswerBox("HELP", "On-line help is available", kIdNo);
    EXPECT_TRUE(window.Find(CM_EXIT));
    if constexpr (iUserInterfaceMode != 0) {
        EXPECT_TRUE(IsQuitPosted());
        EXPECT_TRUE(TScript::Records("box").empty());
    } else {  // the analysis modes answer the help request instead of quitting
        EXPECT_FALSE(IsQuitPosted());
        EXPECT_FALSE(window.bHelpMode);
    }
}

TEST_F(StartupTest, AboutWithDontAgreeWithdrawsTheAcceptanceAndQuits)
{
    bDisclaimerAccepted = true;
    SetupProgramPaths();
    TXLAWindow window(nullptr, kMainWindowTitle);
    TScript::AnswerDialog(302, {}, kIdOk);
    window.CmAbout();
    EXPECT_FALSE(IsQuitPosted());
    EXPECT_FALSE(std::filesystem::exists(PathOf("tolvexparams.ini")));  // "agree" changes nothing

    TScript::AnswerDialog(302, {}, kIdCancel);
    window.CmAbout();
    EXPECT_TRUE(IsQuitPosted());
    EXPECT_EQ(ReadText("tolvexparams.ini").substr(0, 2), "0\n");
}
