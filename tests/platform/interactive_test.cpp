// The interactive forms (a person at the screen), driven by timers that press the buttons of the
// modal windows on Qt's offscreen platform: boxes, dialogs, accelerators, menus and the event loop.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QCheckBox>
#include <QFontMetrics>
#include <QMenu>

#include <functional>
#include <map>

#include "platform/dialogs.h"
#include "platform/script.h"
#include "platform/window.h"

namespace {

// Runs act on the modal window that the next call opens, once it is shown.
void WhenModal(std::function<void(QWidget*)> act) {
    QTimer::singleShot(0, [act] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) { // not shown yet: look again
            WhenModal(act);
            return;
        }
        act(w);
    });
}

class TInteractiveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TScript::End();
        frame = std::make_unique<TFrameWindow>(nullptr, "main"); // brings up the Qt application
        // Should a modal window never close, end it rather than hang the test.
        QTimer* guard = new QTimer(qApp);
        guard->setSingleShot(true);
        QObject::connect(guard, &QTimer::timeout, [] {
            if (QWidget* w = QApplication::activeModalWidget()) w->close();
        });
        guard->start(20000);
    }
    std::unique_ptr<TFrameWindow> frame;
};

const TControlDef kControls[] = {
    {TControlKind::Edit, 401, "", 5, 5, 50, 12},
    {TControlKind::CheckBox, 402, "on", 5, 20, 50, 10},
    {TControlKind::DefPushButton, kIdOk, "OK", 5, 35, 40, 14},
    {TControlKind::PushButton, kIdCancel, "Cancel", 50, 35, 40, 14},
};
const TDialogDef kDialog{700, "values", 100, 55, kControls};

class TValues : public TDialog {
  public:
    TValues(TWindow* parent, std::string& text, bool& on) : TDialog(parent, kDialog) {
        BindEdit(401, text);
        BindCheck(402, on);
    }
    bool CanClose() override { return ++nChecks > 1; } // the first OK is refused
    int nChecks = 0;
};

} // namespace

TEST_F(TInteractiveTest, BoxButtonsMapToTheirIds) {
    WhenModal([](QWidget* w) {
        QMessageBox* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "SET PREFERENCE");
        EXPECT_EQ(box->text(), "\nsave as default?"); // the bell is not shown
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(MessageBox(frame.get(), "\n\asave as default?", "SET PREFERENCE", TBoxButtons::YesNo,
                         TBoxIcon::Question),
              kIdNo);
    WhenModal([](QWidget* w) { w->close(); }); // the close box of a yes/no box means No
    EXPECT_EQ(MessageBox(nullptr, "erase?", "LOAD FILES", TBoxButtons::YesNo), kIdNo);
    WhenModal([](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Cancel)->click(); });
    EXPECT_EQ(MessageBox(nullptr, "go on?", "EQ TEST", TBoxButtons::OkCancel), kIdCancel);
}

TEST_F(TInteractiveTest, DialogTransfersOnlyAfterTheCloseCheckAgrees) {
    std::string text = "12";
    bool on = false;
    TValues dlg(frame.get(), text, on);
    auto pressOk = [](QWidget* w) { w->findChild<QAbstractButton*>(QString::number(kIdOk))->click(); };
    WhenModal([pressOk](QWidget* w) {
        QLineEdit* edit = w->findChild<QLineEdit*>("401");
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), "12");
        edit->setText("34");
        w->findChild<QCheckBox*>("402")->click();
        pressOk(w);                                          // refused: stays open
        QTimer::singleShot(0, [w, pressOk] { pressOk(w); }); // accepted
    });
    EXPECT_EQ(dlg.Execute(), kIdOk);
    EXPECT_EQ(dlg.nChecks, 2);
    EXPECT_EQ(text, "34");
    EXPECT_TRUE(on);

    WhenModal([](QWidget* w) {
        w->findChild<QLineEdit*>("401")->setText("99");
        w->close(); // the close box is Cancel
    });
    EXPECT_EQ(dlg.Execute(), kIdCancel);
    EXPECT_EQ(text, "34");
}

TEST_F(TInteractiveTest, InputDialogReturnsTheEditedText) {
    WhenModal([](QWidget* w) {
        QLineEdit* e = w->findChild<QLineEdit*>();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->maxLength(), 15);
        e->setText("0.75");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(e, &enter);
    });
    TInputDialog in(nullptr, "enter float", "", "0.500000", 15);
    EXPECT_EQ(in.Execute(), kIdOk);
    EXPECT_EQ(in.GetText(), "0.75");
}

// A box whose caption is longer than its text and field is made wide enough for the caption in a bold face
// beside the frame's icon and buttons, so that the title bar does not cut it.
TEST_F(TInteractiveTest, SmallBoxesAreWideEnoughForTheirCaption) {
    const std::string caption = "SET RADIAL RESOLUTION OF THE LOADED SCANS";
    auto wideEnough = [caption](QWidget* w) {
        QFont bold = w->font();
        bold.setBold(true);
        EXPECT_GT(w->width(), QFontMetrics(bold).horizontalAdvance(QString::fromStdString(caption)));
        w->close();
    };
    WhenModal(wideEnough);
    TInputDialog in(nullptr, caption, "r:", "0.001", 15);
    in.Execute();
    WhenModal(wideEnough);
    MessageBox(nullptr, "ok?", caption, TBoxButtons::Ok);
}

// A short caption over a short text ("Input Error" of a refused "s max"): the box keeps room for the caption
// in the title bar's bold face, a quarter larger, beside the frame's icon and three buttons (eight lines high
// in all), where the window manager cut it to "Inp...rror" before.
TEST_F(TInteractiveTest, RefusedEntryBoxIsWideEnoughForItsShortCaption) {
    for (TBoxButtons buttons : {TBoxButtons::Ok, TBoxButtons::YesNo}) {
        int nWidth = 0, nNeeded = 0;
        WhenModal([&](QWidget* w) {
            QFont bold = w->font();
            bold.setBold(true);
            const QFontMetrics fm(bold);
            nNeeded = fm.horizontalAdvance(QString(kInputErrorCaption)) * 5 / 4 + 8 * fm.height();
            nWidth = w->width();
            w->close();
        });
        MessageBox(nullptr, "Invalid Entry: s max", kInputErrorCaption, buttons, TBoxIcon::None);
        EXPECT_GE(nWidth, nNeeded);
        EXPECT_GT(nNeeded, 0);
    }
}

namespace {

const TMenuItemDef kItems[] = {MenuPopup("&File"), MenuItem("load \t^L", 929), MenuEnd(),
                               MenuItem("Exit", 230)};
const TMenuDef kMenu{"MENU_I", kItems};
const TAccelDef kAccel[] = {{'L', kModControl, 929}};
const TAccelTableDef kAccelTable{939, kAccel};

class TLoopWindow : public TFrameWindow {
  public:
    TLoopWindow() : TFrameWindow(nullptr, "loop") {
        AssignMenu(kMenu);
        SetAccelerators(kAccelTable);
    }
    bool Find(int id) override {
        commands.push_back(id);
        if (id == 230) PostQuitMessage(4);
        return true;
    }
    void EvKeyDown(unsigned key, unsigned, unsigned) override { keys.push_back(key); }
    void EvMouseLeave() override { ++nLeaves; }
    std::vector<int> commands;
    std::vector<unsigned> keys;
    int nLeaves = 0;
};

class TLoopApp : public TApplication {
  public:
    using TApplication::TApplication;
    bool bQuitAtOnce = false;
    TLoopWindow* pWindow = nullptr;
    void InitMainWindow() override {
        pWindow = new TLoopWindow;
        SetMainWindow(pWindow);
        if (bQuitAtOnce) PostQuitMessage(2);
    }
};

char gArg0[] = "tolvex";
char* gArgv[] = {gArg0, nullptr};

QWidget* ClientOf(TFrameWindow& w) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (QMainWindow* m = qobject_cast<QMainWindow*>(top);
            m && m->windowTitle() == QString::fromStdString(w.GetCaption()))
            return m->centralWidget();
    return nullptr;
}

} // namespace

TEST_F(TInteractiveTest, EventLoopRunsAcceleratorsMenusAndKeysUntilQuit) {
    TLoopApp app("RIVOrazezuv", 1, gArgv);
    QTimer::singleShot(0, [&app] {
        QWidget* client = ClientOf(*app.pWindow);
        ASSERT_NE(client, nullptr);
        QKeyEvent ctrlL(QEvent::KeyPress, Qt::Key_L, Qt::ControlModifier, "\x0c");
        QApplication::sendEvent(client, &ctrlL); // accelerator
        QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
        QApplication::sendEvent(client, &left); // plain key
        QMainWindow* main = qobject_cast<QMainWindow*>(client->window());
        for (QAction* a : main->menuBar()->actions())
            if (a->text() == "Exit") a->trigger(); // menu item: posts quit
    });
    EXPECT_EQ(app.Run(), 4);
    EXPECT_EQ(app.pWindow->commands, (std::vector<int>{929, 230}));
    EXPECT_EQ(app.pWindow->keys, std::vector<unsigned>{kKeyLeft});
    EXPECT_FALSE(app.pWindow->IsMenuItemChecked(230)); // triggering does not toggle a check mark
}

// The pointer leaving the client area (Qt's leave event of the client widget) reaches the window's handler, which
// clears what follows the pointer; leaving the menu bar is no leave of the client.
TEST_F(TInteractiveTest, ThePointerLeavingTheClientReachesTheWindow) {
    TLoopApp app("RIVOrazezuv", 1, gArgv);
    QTimer::singleShot(0, [&app] {
        QWidget* client = ClientOf(*app.pWindow);
        ASSERT_NE(client, nullptr);
        QMainWindow* main = qobject_cast<QMainWindow*>(client->window());
        QEvent leaveBar(QEvent::Leave);
        QApplication::sendEvent(main->menuBar(), &leaveBar);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(client, &leave);
        PostQuitMessage(0);
    });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.pWindow->nLeaves, 1);
}

TEST_F(TInteractiveTest, QuitPostedBeforeTheLoopEndsItAtOnce) {
    TLoopApp app("RIVOrazezuv", 1, gArgv);
    app.bQuitAtOnce = true;
    EXPECT_EQ(app.Run(), 2);
    EXPECT_TRUE(app.pWindow->commands.empty());
}

namespace {

// clang-format off
const TMenuItemDef kCheckItems[] = {
    MenuPopup("Options"),
        MenuItem("Simplex Algorithm", 501, kMenuChecked),
        MenuItem("Simulated Annealing", 502),
        MenuPopup("More"),
            MenuItem("nested", 503),
        MenuEnd(),
    MenuEnd(),
    MenuItem("Optimize", 504),
};
// clang-format on
const TMenuDef kCheckMenu{"MENU_CHECKS", kCheckItems};

// The menu actions of the frame window titled caption, by command id, nested popups included.
std::map<int, QAction*> MenuActions(const std::string& caption) {
    std::map<int, QAction*> out;
    std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) {
        for (QAction* a : actions) {
            if (a->menu()) walk(a->menu()->actions());
            else if (a->data().isValid()) out[a->data().toInt()] = a;
        }
    };
    for (QWidget* top : QApplication::topLevelWidgets())
        if (QMainWindow* m = qobject_cast<QMainWindow*>(top);
            m && m->windowTitle() == QString::fromStdString(caption))
            walk(m->menuBar()->actions());
    return out;
}

} // namespace

// An unchecked item shows no check box: only a checked item is checkable, so that Qt draws its mark and
// nothing beside the others.
TEST_F(TInteractiveTest, OnlyCheckedMenuItemsCarryACheckMark) {
    frame->SetCaption("checks");
    frame->AssignMenu(kCheckMenu);
    std::map<int, QAction*> actions = MenuActions("checks");
    ASSERT_EQ(actions.size(), 4u);
    auto expectMarks = [&](std::map<int, bool> marked) {
        for (const auto& [id, on] : marked) {
            SCOPED_TRACE(id);
            EXPECT_EQ(actions[id]->isCheckable(), on);
            EXPECT_EQ(actions[id]->isChecked(), on);
            EXPECT_EQ(frame->IsMenuItemChecked(id), on);
        }
    };
    expectMarks({{501, true}, {502, false}, {503, false}, {504, false}});

    frame->CheckMenuItem(501, false);
    frame->CheckMenuItem(502, true);
    expectMarks({{501, false}, {502, true}});

    actions[502]->trigger(); // choosing a checked item keeps its mark; the program decides
    actions[503]->trigger(); // an unchecked one gets none
    expectMarks({{502, true}, {503, false}});

    EXPECT_TRUE(frame->InsertMenuItemBefore(504, 505, "inserted"));
    actions = MenuActions("checks");
    expectMarks({{505, false}});
}
