// Frame window: menus and accelerators from tables, the command table, painting into the backing
// image, and the scripted message loop of the application.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>

#include <string>
#include <vector>

#include "platform/script_gtest.h"
#include "platform/window.h"

namespace {

// clang-format off
const TMenuItemDef kItems[] = {
    MenuPopup("&File"),
        MenuItem("load rotor speed profile \t^L", 929),
        MenuItem("load parameter file ", 940),
        MenuSeparator(),
        MenuPopup("More"),
            MenuItem("nested", 950, kMenuChecked),
        MenuEnd(),
    MenuEnd(),
    MenuItem("&Copy", 646),
    MenuItem("Exit", 230, kMenuGrayed),
};
// clang-format on
const TMenuDef kMenu{"MENU_TEST", kItems};

// Command 915 is in neither the menu nor kCommands, so this entry tests the translation of keys by
// itself.
const TAccelDef kAccel[] = {{'C', kModControl, 646}, {'L', kModControl, 929}, {'F', kModAlt, 915}};
const TAccelTableDef kAccelTable{939, kAccel};

// Writes each notification to log as a short text, so a test can compare the exact sequence of
// events with a list. Menu and accelerators come from the tables above, commands pass through Find
// to the Cm handlers.
class TTestWindow : public TFrameWindow {
  public:
    TTestWindow() : TFrameWindow(nullptr, "Sedimentation Analysis") {
        AssignMenu(kMenu);
        SetAccelerators(kAccelTable);
    }
    bool Find(int nCommandId) override;
    void CmLoad() { log.push_back("load"); }
    void CmCopy() { log.push_back("copy"); }
    void CmExit() {
        log.push_back("exit");
        // A code other than 0, so a test can see that Run returns the one posted here.
        PostQuitMessage(3);
    }
    // Fills just the corner of 10 by 10, so pixels elsewhere show what was drawn directly or
    // whether the background was erased.
    void Paint(TDC& dc, bool bErase, const TRect&) override {
        ++nPaints;
        bLastErase = bErase;
        dc.FillRect(TRect{0, 0, 10, 10}, TBrush(MakeColor(0, 255, 0)));
    }
    // Logs key and modifiers: a plain A gives "key 65/0".
    void EvKeyDown(unsigned key, unsigned, unsigned mods) override {
        log.push_back("key " + std::to_string(key) + "/" + std::to_string(mods));
    }
    void EvChar(unsigned ch, unsigned, unsigned) override { log.push_back("char " + std::to_string(ch)); }
    void EvTimer(unsigned id) override { log.push_back("timer " + std::to_string(id)); }
    // The result decides whether the highlighted menu item is carried out after F1.
    bool EvEnterIdle(unsigned nSource, bool bF1Down) override {
        log.push_back("idle " + std::to_string(nSource) + (bF1Down ? " F1" : ""));
        return bChooseOnF1;
    }
    // Static because the window is created inside Run, where a test cannot reach it beforehand.
    // The value outlives the window, so a test that changes it has to set it back.
    static inline bool bChooseOnF1 = true;
    void EvDropFiles(const std::vector<std::string>& paths) override {
        log.push_back("drop " + std::to_string(paths.size()));
    }
    // The L is added only if the modifiers report the left button as down.
    void EvLButtonDown(unsigned mods, const TPoint& p) override {
        log.push_back("lbutton " + std::to_string(p.x) + "," + std::to_string(p.y) +
                      ((mods & kModLButton) ? " L" : ""));
    }
    void EvMouseLeave() override { log.push_back("leave"); }
    void EvSize(const TSize& s) override {
        log.push_back("size " + std::to_string(s.cx) + "x" + std::to_string(s.cy));
    }
    // Sets timer 13, since a scripted tick is delivered only for a timer that is set. The long
    // interval keeps real ticks out of the log.
    void SetupWindow() override {
        log.push_back("setup");
        SetTimer(13, 60000);
    }

    std::vector<std::string> log;
    int nPaints = 0;
    bool bLastErase = false;
};
// Items 940 and 950 have no entry, which gives the tests commands that nobody handles.
const TCommandEntry<TTestWindow> kCommands[] = {
    {929, &TTestWindow::CmLoad},
    {646, &TTestWindow::CmCopy},
    {230, &TTestWindow::CmExit},
};
// The table comes first; ids without an entry go on to the base class, whose result tells whether
// the command was handled.
bool TTestWindow::Find(int nCommandId) {
    return RunCommand(*this, kCommands, nCommandId) || TFrameWindow::Find(nCommandId);
}

class TWindowTest : public TScriptedTest {};

} // namespace

// The flags of the table must be in effect as soon as the window is constructed: 950 starts
// checked and 230 disabled. Lookup by id works in nested popups and for items directly in the bar.
TEST_F(TWindowTest, MenuFromTableWithInitialStates) {
    TTestWindow w;
    EXPECT_EQ(w.GetMenuName(), "MENU_TEST");
    EXPECT_EQ(w.GetAcceleratorTableId(), 939);
    // The text is returned as the table has it, with the tab and the ^L.
    EXPECT_EQ(w.GetMenuItemText(929), "load rotor speed profile \t^L");
    EXPECT_TRUE(w.HasMenuItem(950)); // nested popup
    EXPECT_TRUE(w.IsMenuItemChecked(950));
    EXPECT_FALSE(w.IsMenuItemChecked(929));
    EXPECT_FALSE(w.IsMenuItemEnabled(230));
    EXPECT_TRUE(w.IsMenuItemEnabled(646)); // top-level item
    EXPECT_FALSE(w.HasMenuItem(1234));
}

TEST_F(TWindowTest, MenuItemsByCommandIdAndMissingItemsIgnored) {
    TTestWindow w;
    EXPECT_TRUE(w.CheckMenuItem(929, true));
    EXPECT_TRUE(w.IsMenuItemChecked(929));
    EXPECT_TRUE(w.CheckMenuItem(929, false));
    EXPECT_FALSE(w.IsMenuItemChecked(929));
    EXPECT_TRUE(w.EnableMenuItem(230, true));
    EXPECT_TRUE(w.IsMenuItemEnabled(230));

    // The first id names the item to insert before, the second is the id of the new one. Here the
    // new item lands inside the File popup.
    EXPECT_TRUE(w.InsertMenuItemBefore(940, 915, "VodAdudu"));
    EXPECT_EQ(w.GetMenuItemText(915), "VodAdudu");
    EXPECT_TRUE(w.InsertMenuItemBefore(646, 918, "Copy Ln(c) Data")); // before a menu-bar item
    EXPECT_TRUE(w.DeleteMenuItem(915));
    EXPECT_FALSE(w.HasMenuItem(915));

    // Items that are not there: nothing changes, the caller learns it.
    EXPECT_FALSE(w.CheckMenuItem(915, true));
    EXPECT_FALSE(w.EnableMenuItem(915, false));
    EXPECT_FALSE(w.DeleteMenuItem(915));
    // There is no item 896 to insert before, so 919 is not added anywhere, not even at the end.
    EXPECT_FALSE(w.InsertMenuItemBefore(896, 919, "Copy M* Data"));
    EXPECT_FALSE(w.HasMenuItem(919));

    // Record 0 comes from AssignMenu in the constructor, record 1 from the first CheckMenuItem
    // above; later changes may follow, so only a minimum is asked for.
    std::vector<TScriptRecord> menu = TScript::Records("menu");
    ASSERT_GE(menu.size(), 2u);
    EXPECT_EQ(menu[0].sDetail, "assign");
    EXPECT_EQ(menu[0].sText, "MENU_TEST");
    EXPECT_EQ(menu[1].sDetail, "check");
    EXPECT_EQ(menu[1].nId, 929);
}

TEST_F(TWindowTest, AcceleratorsAndCommandTable) {
    TTestWindow w;
    // The case of the letter does not matter, but the modifiers must match exactly: Ctrl+C gives
    // 646, while C alone and Ctrl+Shift+C give 0, which stands for no accelerator.
    struct Case {
        unsigned key, mods;
        int command;
    } cases[] = {
        {'C', kModControl, 646},
        {'c', kModControl, 646},
        {'L', kModControl, 929},
        {'F', kModAlt, 915},
        {'C', 0, 0},
        {'C', kModControl | kModShift, 0},
        {'X', kModControl, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(w.TranslateAccelerator(c.key, c.mods), c.command) << "key " << c.key << " mods " << c.mods;
    EXPECT_TRUE(w.SendCommand(929));
    // The item is in the menu, but false is returned because neither the table nor the base class
    // handles it.
    EXPECT_FALSE(w.SendCommand(940)); // an item without handler does nothing
    EXPECT_EQ(w.log, std::vector<std::string>{"load"});
}

// A menu closed with one Escape leaves the keyboard with the menu bar: an accelerator typed then still runs its
// command (and gives the keyboard back to the client area); other keys stay the bar's.
TEST_F(TWindowTest, AcceleratorsWorkWhileTheMenuBarHasTheKeyboard) {
    TTestWindow w;
    // The caption is made unique because it is how the loop below finds the Qt window that belongs
    // to w.
    w.SetCaption("menu bar keyboard");
    QMainWindow* main = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMainWindow*>(top); m && m->windowTitle().toStdString() == w.GetCaption())
            main = m;
    ASSERT_NE(main, nullptr);
    QMenuBar* bar = main->menuBar(); // the keyboard's receiver, as after one Escape
    for (const Qt::Key key : {Qt::Key_X, Qt::Key_L}) { // Ctrl+X is no accelerator, Ctrl+L loads
        const Qt::KeyboardModifiers mods = Qt::ControlModifier;
        // Qt offers a key first as ShortcutOverride and then as KeyPress, so the test sends both,
        // straight to the bar and without depending on the real focus.
        QKeyEvent override(QEvent::ShortcutOverride, key, mods);
        QApplication::sendEvent(bar, &override);
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(bar, &press);
    }
    // One entry only: Ctrl+X did nothing, and the two events for Ctrl+L ran the command once.
    EXPECT_EQ(w.log, std::vector<std::string>{"load"});
}

TEST_F(TWindowTest, PaintTargetsTheBackingImageAndClientDrawingShowsInIt) {
    TTestWindow w;
    // A new window needs painting; UpdateWindow calls Paint only while that is so.
    EXPECT_TRUE(w.IsInvalid());
    w.UpdateWindow();
    EXPECT_EQ(w.nPaints, 1);
    EXPECT_TRUE(w.bLastErase);
    EXPECT_FALSE(w.IsInvalid());
    w.UpdateWindow(); // nothing to do while valid
    EXPECT_EQ(w.nPaints, 1);

    {
        // Draws outside Paint. The inner block ends the life of the context before the image is
        // taken.
        TClientDC dc(w);
        dc.SetTextColor(MakeColor(0, 0, 0));
        dc.TextOut(5, 5, "iteration 12");
        dc.FillRect(TRect{100, 100, 110, 110}, TBrush(MakeColor(255, 0, 0)));
    }
    TBitmap img = w.GrabImage();
    TRect rc = w.GetClientRect();
    EXPECT_EQ(img.Width(), rc.Width());
    // The point lies in the green corner from Paint, the next one in the red square drawn through
    // the client context.
    EXPECT_EQ(img.PixelColor(2, 2), MakeColor(0, 255, 0));     // painted
    EXPECT_EQ(img.PixelColor(105, 105), MakeColor(255, 0, 0)); // drawn directly
    std::vector<TScriptRecord> texts = TScript::Records("text");
    // Paint writes no text, so the single record is the one from the client context.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].sText, "iteration 12");
    EXPECT_EQ(texts[0].x, 5);
    EXPECT_EQ(texts[0].y, 5);

    // Invalidate without erase keeps what is there.
    w.Invalidate(false);
    w.UpdateWindow();
    // Paint touches only the corner, so the red square would have vanished if the background had
    // been erased.
    EXPECT_FALSE(w.bLastErase);
    EXPECT_EQ(w.GrabImage().PixelColor(105, 105), MakeColor(255, 0, 0));
}

TEST_F(TWindowTest, FrameImageShowsTheMenuBarAboveTheClientArea) {
    TTestWindow w;
    w.UpdateWindow();
    TBitmap frame = w.GrabFrameImage();
    TRect rc = w.GetClientRect();
    ASSERT_EQ(frame.Width(), rc.Width());
    // Both images have the same width, so the difference in height is the part above the client
    // area, the menu bar.
    int menuHeight = frame.Height() - rc.Height();
    ASSERT_GT(menuHeight, 5);
    // The painted green corner sits below the menu bar; the bar holds text (dark pixels).
    EXPECT_EQ(frame.PixelColor(2, menuHeight + 2), MakeColor(0, 255, 0));
    // Counts pixels whose lowest byte is below 100 in the left 200 columns of the bar. More than
    // 10 is enough to prove that text is there, whatever the font.
    int dark = 0;
    for (int y = 0; y < menuHeight; ++y)
        for (int x = 0; x < 200; ++x)
            dark += (frame.Pixel(x, y) & 0xFF) < 100;
    EXPECT_GT(dark, 10);
}

// A new size must be reported through EvSize, mark the window for painting, and carry over to the
// image.
TEST_F(TWindowTest, ResizeNotifiesAndKeepsTheImageSize) {
    TTestWindow w;
    ASSERT_TRUE(w.Resize(640, 480));
    EXPECT_EQ(w.GetClientRect(), (TRect{0, 0, 640, 480}));
    EXPECT_EQ(w.log.back(), "size 640x480");
    EXPECT_TRUE(w.IsInvalid());
    w.UpdateWindow();
    EXPECT_EQ(w.GrabImage().Width(), 640);
    // A width of 0 is refused.
    EXPECT_FALSE(w.Resize(0, 10));
}

TEST_F(TWindowTest, CaptionAndTimersAreRecorded) {
    TTestWindow w;
    // Sets timer 13 through the override; it is killed and the transcript cleared, so the counts
    // below cover only what follows.
    w.SetupWindow();
    w.KillTimer(13);
    TScript::ClearTranscript();
    w.SetCaption("KIVA: tool");
    EXPECT_EQ(w.GetCaption(), "KIVA: tool");
    EXPECT_TRUE(w.SetTimer(13, 60000));
    EXPECT_TRUE(w.IsTimerSet(13));
    EXPECT_TRUE(w.KillTimer(13));
    // The timer is already gone, so the call returns false and adds no record: one set and one
    // kill make the two records expected below.
    EXPECT_FALSE(w.KillTimer(13));
    ASSERT_EQ(TScript::Records("caption").size(), 1u);
    std::vector<TScriptRecord> timers = TScript::Records("timer");
    ASSERT_EQ(timers.size(), 2u);
    EXPECT_EQ(timers[0].sDetail, "set");
    // The record of a set timer carries the interval in x.
    EXPECT_EQ(timers[0].x, 60000);
    EXPECT_EQ(timers[1].sDetail, "kill");
}

// ----- the application's message loop -----

namespace {

// Keeps a pointer to the window that Run creates, so the tests can read its log afterwards.
class TTestApp : public TApplication {
  public:
    using TApplication::TApplication;
    // To be set between constructing the application and calling Run, as InitMainWindow reads it.
    bool bQuitInConstruction = false;
    TTestWindow* pWindow = nullptr;
    std::vector<std::string> finalLog;
    void InitMainWindow() override {
        pWindow = new TTestWindow;
        // Quits before the loop exists and even before the main window is set; the window is still
        // handed over.
        if (bQuitInConstruction) PostQuitMessage(0);
        SetMainWindow(pWindow);
    }
};

// A writable array, because argv is made of pointers to non-const char; the list ends in a null
// pointer as main's does.
char gArg0[] = "tolvex";
char* gArgv[] = {gArg0, nullptr};

} // namespace

// The events are queued before the application exists. Run first sets up the window, then delivers
// them in order, and ends with 0 when none is left.
TEST_F(TWindowTest, ScriptedLoopDeliversEventsInOrderThenEnds) {
    TScript::QueueCommand(929);
    TScript::QueueKey('C', kModControl); // accelerator: command 646
    // No shift is given, so the character that follows key 65 is the small a, 97.
    TScript::QueueKey('A');              // no accelerator: key down and character
    TScript::QueueTimer(13);
    TScript::QueueDrop({"a.ip1", "b.ip1"});
    TScript::QueueMouse(TMouseEvent::LButtonDown, 30, 40);
    TScript::QueueMouse(TMouseEvent::Leave, 0, 0);
    // Reaches the loop but no handler, so it shows in the records and not in the log.
    TScript::QueueCommand(940);
    TTestApp app("RIVOrazezuv", 1, gArgv);
    EXPECT_EQ(app.Run(), 0);
    ASSERT_NE(app.pWindow, nullptr);
    std::vector<std::string> expected = {"setup",   "load",     "copy",   "key 65/0",
                                         "char 97", "timer 13", "drop 2", "lbutton 30,40 L", "leave"};
    EXPECT_EQ(app.pWindow->log, expected);
    std::vector<TScriptRecord> commands = TScript::Records("command");
    // The records are 929, 646 from Ctrl+C, and 940: an accelerator counts as a command like any
    // other.
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[2].nId, 940);
    EXPECT_EQ(commands[2].sDetail, "unhandled");
    EXPECT_GE(app.pWindow->nPaints, 1); // shown once
}

// F1 over the open menu: the window decides whether the highlighted item is chosen; an item the menu does not
// have is a failure of the script.
TEST_F(TWindowTest, ScriptedF1OverAMenuAsksTheWindowAndChoosesTheItem) {
    TScript::QueueMenuHelpKey(929);
    TTestApp app("RIVOrazezuv", 1, gArgv);
    EXPECT_EQ(app.Run(), 0);
    // The window is asked first, with source 2 and F1 down; its answer true then runs the
    // highlighted item.
    EXPECT_EQ(app.pWindow->log, (std::vector<std::string>{"setup", "idle 2 F1", "load"}));
    ASSERT_EQ(TScript::Records("command").size(), 1u);
    EXPECT_EQ(TScript::Records("command")[0].nId, 929);

    // Empties the records of the first run, so the check for no command below concerns the second
    // alone.
    TScript::ClearTranscript();
    TTestWindow::bChooseOnF1 = false;
    TScript::QueueMenuHelpKey(929);
    TTestApp declined("RIVOrazezuv", 1, gArgv);
    EXPECT_EQ(declined.Run(), 0);
    // Set back at once, because later tests share this static.
    TTestWindow::bChooseOnF1 = true;
    EXPECT_EQ(declined.pWindow->log, (std::vector<std::string>{"setup", "idle 2 F1"}));
    EXPECT_TRUE(TScript::Records("command").empty());

    TScript::QueueMenuHelpKey(4711);
    // Without a handler the expected failure is only kept in Failures, where it can be counted;
    // the previous handler is put back after the run.
    TScript::TFailureHandler handler = TScript::SetFailureHandler(nullptr);
    TTestApp missing("RIVOrazezuv", 1, gArgv);
    EXPECT_EQ(missing.Run(), 0);
    TScript::SetFailureHandler(handler);
    EXPECT_EQ(TScript::Failures().size(), 1u);
    // For an id the menu does not have, the window is not even asked: no idle entry follows.
    EXPECT_EQ(missing.pWindow->log, std::vector<std::string>{"setup"});
}

TEST_F(TWindowTest, QuitPostedBeforeTheLoopEndsItAtOnce) {
    TScript::QueueCommand(929);
    TTestApp app("RIVOrazezuv", 1, gArgv);
    app.bQuitInConstruction = true;
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.pWindow->log, std::vector<std::string>{"setup"}); // set up, then nothing more
    // The queued command is still waiting, which shows that the loop delivered nothing.
    EXPECT_EQ(TScript::PendingEvents(), 1);
    EXPECT_TRUE(IsQuitPosted());
}

// CmExit posts 3, so Run returns 3 and the second command stays in the queue.
TEST_F(TWindowTest, QuitFromACommandStopsTheLoopWithItsCode) {
    TScript::QueueCommand(230);
    TScript::QueueCommand(929);
    TTestApp app("RIVOrazezuv", 1, gArgv);
    EXPECT_EQ(app.Run(), 3);
    EXPECT_EQ(app.pWindow->log, (std::vector<std::string>{"setup", "exit"}));
    // One final record is made as the loop ends. It holds the exit code, the caption and the state
    // of the menu items.
    std::vector<TScriptRecord> fin = TScript::Records("final");
    ASSERT_EQ(fin.size(), 1u);
    EXPECT_EQ(fin[0].nId, 3);
    EXPECT_EQ(fin[0].sCaption, "Sedimentation Analysis");
    // Both states come straight from the flags in kItems, as this run changed neither item.
    EXPECT_NE(fin[0].sText.find("950 checked enabled"), std::string::npos);
    EXPECT_NE(fin[0].sText.find("230 unchecked disabled"), std::string::npos);
    EXPECT_EQ(TScript::PendingEvents(), 1);
}

TEST_F(TWindowTest, TickOfATimerThatIsNotSetIsReported) {
    // SetupWindow sets only timer 13, so a tick of 14 has nowhere to go.
    TScript::QueueTimer(14);
    TScript::TFailureHandler handler = TScript::SetFailureHandler(nullptr);
    TTestApp app("RIVOrazezuv", 1, gArgv);
    app.Run();
    TScript::SetFailureHandler(handler);
    ASSERT_EQ(TScript::Failures().size(), 1u);
    EXPECT_NE(TScript::Failures()[0].find("timer tick 14"), std::string::npos);
    // Nothing was logged after the setup, so EvTimer was not called.
    EXPECT_EQ(app.pWindow->log.back(), "setup");
}

// Closing the main window ends the loop the way an Exit command does, through a posted quit, here
// with code 0.
TEST_F(TWindowTest, CloseBoxOfTheMainWindowPostsQuit) {
    TScript::QueueClose();
    TTestApp app("RIVOrazezuv", 1, gArgv);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(TScript::Records("quit").size(), 1u);
}

TEST_F(TWindowTest, ProgramFolderComesFromTheScriptOrTheExecutable) {
    // Ends the scripted mode that the fixture began, so the real folder of the executable is
    // returned.
    TScript::End();
    std::string real = GetProgramFolder();
    ASSERT_FALSE(real.empty());
    EXPECT_EQ(real.back(), '/');
    EXPECT_EQ(real.front(), '/'); // absolute, whatever argv[0] was
    TScript::Begin("/tmp/some folder");
    // The closing slash is added, though Begin was given none.
    EXPECT_EQ(GetProgramFolder(), "/tmp/some folder/");
}

// The first window opens wide enough for its whole menu bar: a bar of ten items wider than the window's start
// shows every item inside the bar (none behind its extension); a bar wider than the screen stops the window
// within the screen.
TEST_F(TWindowTest, FirstSizeShowsTheWholeMenuBarWithinTheScreen) {
    // clang-format off
    static const TMenuItemDef kTen[] = {
        MenuItem("&Data Files", 1), MenuItem("&Model", 2), MenuItem("&Parameters", 3), MenuItem("&Run", 4),
        MenuItem("&Fit", 5), MenuItem("&Statistics", 6), MenuItem("&Options", 7), MenuItem("&Copy", 8),
        MenuItem("&Help", 9), MenuItem("E&xit", 10),
    };
    // clang-format on
    static const TMenuDef kTenMenu{"MENU_TEN", kTen};
    // The menu definitions hold pointers into these two vectors, so the vectors are static like
    // the definitions and live as long.
    static std::vector<std::string> wideTexts;
    static std::vector<TMenuItemDef> wide;
    // Filled once only; a repeated run in the same process would otherwise append the items again.
    if (wide.empty()) {
        // All texts are stored before the first c_str() is taken, because a growing vector may
        // move its strings and leave earlier pointers dangling.
        for (int i = 0; i < 60; ++i) wideTexts.push_back("a long menu title " + std::to_string(i));
        for (int i = 0; i < 60; ++i) wide.push_back(MenuItem(wideTexts[size_t(i)].c_str(), 100 + i));
    }
    static const TMenuDef kWideMenu{"MENU_WIDE", wide};
    for (const TMenuDef* menu : {&kTenMenu, &kWideMenu}) {
        SCOPED_TRACE(menu->pszName);
        TTestWindow w;
        // The menu's name makes the caption different in each round, so the search below finds the
        // window of this round.
        w.SetCaption(std::string("first size ") + menu->pszName);
        // Replaces the menu that the constructor assigned.
        w.AssignMenu(*menu);
        QMainWindow* main = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMainWindow*>(top); m && m->windowTitle().toStdString() == w.GetCaption())
                main = m;
        ASSERT_NE(main, nullptr);
        // Deliberately too narrow for the ten items, so the width has to come from
        // OpenAtFirstSize.
        main->resize(300, 200);
        OpenAtFirstSize(w);
        main->show();
        // Lets Qt finish showing and laying out the window; the geometry read below is settled
        // only after that.
        QApplication::processEvents();
        const QRect screen = main->screen()->availableGeometry();
        EXPECT_LE(main->width(), screen.width()) << "within the screen";
        QMenuBar* bar = main->menuBar();
        int whole = 0;
        // Counts items that have an area and whose right edge lies inside the bar; one pushed into
        // the extension fails this.
        for (QAction* a : bar->actions())
            whole += !bar->actionGeometry(a).isEmpty() && bar->actionGeometry(a).right() < bar->width();
        // Comparing addresses tells which menu this round uses. The ten items must all fit, while
        // the sixty long titles must push the window to its greatest width.
        if (menu == &kTenMenu)
            EXPECT_EQ(whole, 10) << "every item in the bar at width " << main->width();
        else
            EXPECT_EQ(main->width(), screen.width() - 16) << "as wide as the screen allows";
        main->hide();
    }
}
