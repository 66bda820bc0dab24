// The polling point of computations: real Qt events in a bounded pass, and the scripted key presses.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <ctime>
#include <thread>

#include "platform/polling.h"
#include "platform/script.h"
#include "platform/window.h"

namespace {

class TCountingWidget : public QWidget {
  public:
    int nMousePresses = 0;
    int nKeyPresses = 0;

  protected:
    void mousePressEvent(QMouseEvent*) override { ++nMousePresses; }
    void keyPressEvent(QKeyEvent*) override { ++nKeyPresses; }
};

class TPaintCounter : public TFrameWindow {
  public:
    TPaintCounter() : TFrameWindow(nullptr, "poll") {}
    void Paint(TDC&, bool, const TRect&) override { ++nPaints; }
    void EvTimer(unsigned) override { ++nTicks; }
    int nPaints = 0;
    int nTicks = 0;
};

void PostKey(QObject* to, QEvent::Type type) {
    QCoreApplication::postEvent(to, new QKeyEvent(type, Qt::Key_Escape, Qt::NoModifier));
}

void PostClick(QObject* to) {
    QPointF p(5, 5);
    QCoreApplication::postEvent(to, new QMouseEvent(QEvent::MouseButtonPress, p, p, p, Qt::LeftButton,
                                                    Qt::LeftButton, Qt::NoModifier));
}

// The polling point looks at the events at most every few milliseconds; let that time pass.
bool Poll() {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return PollKeyPress();
}

class TPollingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TScript::End();
        window = std::make_unique<TPaintCounter>(); // brings up the Qt application
        pWidget = std::make_unique<TCountingWidget>();
        Poll(); // drain what start-up left
    }
    std::unique_ptr<TPaintCounter> window;
    std::unique_ptr<TCountingWidget> pWidget;
    TCountingWidget& widget() { return *pWidget; }
};

} // namespace

TEST_F(TPollingTest, KeyPressAndReleaseMakeOneKeyAndUserInputIsSwallowed) {
    EXPECT_FALSE(Poll());
    PostKey(&widget(), QEvent::KeyPress);
    PostKey(&widget(), QEvent::KeyRelease);
    PostClick(&widget());
    EXPECT_TRUE(Poll());
    EXPECT_EQ(LastPolledKey(), unsigned(kKeyEscape));
    EXPECT_EQ(LastPolledChar(), 0u); // a posted event without text
    EXPECT_FALSE(Poll());
    EXPECT_EQ(widget().nKeyPresses, 0);
    EXPECT_EQ(widget().nMousePresses, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(widget().nMousePresses, 0); // gone, not postponed
}

// The modifiers of the shortcut that started a computation (Ctrl+F: Ctrl released after the computation began,
// or pressed again for the next shortcut), a pointer move and the release of a key are no key press; the next
// real key is.
TEST_F(TPollingTest, ModifiersAloneReleasesAndPointerMovesAreNoKeyPress) {
    for (Qt::Key key : {Qt::Key_Control, Qt::Key_Shift, Qt::Key_Alt, Qt::Key_Meta}) {
        QCoreApplication::postEvent(&widget(), new QKeyEvent(QEvent::KeyPress, key, Qt::ControlModifier));
        QCoreApplication::postEvent(&widget(), new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
    }
    QCoreApplication::postEvent(&widget(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_F, Qt::ControlModifier));
    const QPointF p(7, 7);
    QCoreApplication::postEvent(&widget(), new QMouseEvent(QEvent::MouseMove, p, p, p, Qt::NoButton, Qt::NoButton,
                                                           Qt::NoModifier));
    EXPECT_FALSE(Poll());
    EXPECT_EQ(widget().nKeyPresses, 0);
    PostKey(&widget(), QEvent::KeyPress);
    PostKey(&widget(), QEvent::KeyRelease);
    EXPECT_TRUE(Poll());
}

TEST_F(TPollingTest, AKeyStillDownIsReportedOnceReleased) {
    PostKey(&widget(), QEvent::KeyPress);
    bool bReleased = false;
    QTimer::singleShot(30, [&] {
        bReleased = true;
        PostKey(&widget(), QEvent::KeyRelease);
    });
    EXPECT_TRUE(Poll());
    EXPECT_TRUE(bReleased);
    EXPECT_FALSE(Poll());
}

TEST_F(TPollingTest, PaintIsNotRunInsideAComputationAndTimersDoNotTick) {
    window->Invalidate();
    window->SetTimer(1, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Poll();
    Poll();
    EXPECT_EQ(window->nPaints, 0);
    EXPECT_EQ(window->nTicks, 0);
    EXPECT_TRUE(window->IsInvalid()); // painted later, once the computation is over
    window->KillTimer(1);
    window->UpdateWindow();
    EXPECT_EQ(window->nPaints, 1);
}

TEST_F(TPollingTest, PostedQuitSurvivesThePass) {
    PostQuitMessage(5);
    Poll();
    EXPECT_TRUE(IsQuitPosted());
}

TEST_F(TPollingTest, KeyboardOnlyPassKeepsOtherInputForLater) {
    PostClick(&widget());
    PostKey(&widget(), QEvent::KeyPress);
    PostKey(&widget(), QEvent::KeyRelease);
    EXPECT_TRUE(PollKeyboardOnly());
    EXPECT_EQ(widget().nMousePresses, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(widget().nMousePresses, 1); // delivered after the pass
    EXPECT_EQ(widget().nKeyPresses, 0);
}

TEST_F(TPollingTest, WorkerThreadsNeverSeeKeys) {
    PostKey(&widget(), QEvent::KeyPress);
    PostKey(&widget(), QEvent::KeyRelease);
    bool bWorker = true;
    std::thread([&] { bWorker = PollKeyPress(); }).join();
    EXPECT_FALSE(bWorker);
    EXPECT_TRUE(Poll()); // the key is still there for the user-interface thread
}

TEST(ScriptedPollingTest, KeyPressAfterNPolls) {
    TScript::Begin();
    const long nPollsBefore = PollCount(); // the count runs on over the whole process
    TScript::PressKeyAfterPolls(3);
    std::vector<bool> seen;
    for (int i = 0; i < 5; ++i)
        seen.push_back(PollKeyPress());
    EXPECT_EQ(seen, (std::vector<bool>{false, false, true, false, false}));
    EXPECT_EQ(LastPolledKey(), unsigned(kKeyEscape));
    EXPECT_EQ(LastPolledChar(), 27u);
    TScript::PressKeyAfterPolls(1, 'Q');
    EXPECT_TRUE(PollKeyPress());
    EXPECT_EQ(LastPolledChar(), unsigned('q'));
    std::vector<TScriptRecord> keys = TScript::Records("key");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].nId, int(kKeyEscape));
    EXPECT_EQ(keys[0].x, nPollsBefore + 3);
    TScript::End();
}

// A scripted key press reaches the polling point as a person's key does: as the press and release events of a
// keyboard, taken by the pass, which swallows the other input pending with them.
TEST_F(TPollingTest, ScriptedKeyPressIsTakenAsQtKeyEventsByThePass) {
    TScript::Begin();
    for (unsigned key : {unsigned(kKeySpace), unsigned('X'), unsigned(kKeyEscape)}) {
        PostClick(&widget());
        TScript::PressKeyAfterPolls(1, key);
        EXPECT_TRUE(PollKeyPress()) << key;
        EXPECT_EQ(LastPolledKey(), key);
        EXPECT_EQ(LastPolledChar(), key == 'X' ? unsigned('x') : key);
        QCoreApplication::processEvents();
        EXPECT_EQ(widget().nMousePresses, 0) << "the click went with the key's pass";
        EXPECT_EQ(widget().nKeyPresses, 0);
    }
    EXPECT_EQ(TScript::Records("key").size(), 3u);
    TScript::End();
}

// Waiting for a key sleeps until the key comes: the thread uses a small part of the time it waits.
TEST_F(TPollingTest, WaitForAKeySleepsUntilItComes) {
    QTimer::singleShot(300, [&] {
        PostKey(&widget(), QEvent::KeyPress);
        PostKey(&widget(), QEvent::KeyRelease);
    });
    auto seconds = [](clockid_t clock) {
        timespec t{};
        clock_gettime(clock, &t);
        return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
    };
    const double wall = seconds(CLOCK_MONOTONIC), cpu = seconds(CLOCK_THREAD_CPUTIME_ID);
    EXPECT_TRUE(WaitForKeyPress());
    const double waited = seconds(CLOCK_MONOTONIC) - wall, used = seconds(CLOCK_THREAD_CPUTIME_ID) - cpu;
    EXPECT_EQ(LastPolledKey(), unsigned(kKeyEscape));
    EXPECT_GE(waited, 0.25);
    EXPECT_LT(used, 0.25 * waited) << "a wait that spins uses the whole of it";
    EXPECT_EQ(widget().nKeyPresses, 0);
}

// In the scripted mode the wait takes the next key press of the script at once, whatever its poll; with none
// queued it fails instead of waiting for ever.
TEST(ScriptedPollingTest, WaitForAKeyTakesTheNextScriptedKey) {
    TScript::Begin();
    TScript::PressKeyAfterPolls(1000, 'S');
    EXPECT_TRUE(WaitForKeyPress());
    EXPECT_EQ(LastPolledChar(), unsigned('s'));
    EXPECT_TRUE(TScript::Failures().empty());
    EXPECT_FALSE(WaitForKeyPress());
    EXPECT_EQ(TScript::Failures().size(), 1u);
    TScript::End();
}
