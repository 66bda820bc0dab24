// Worker threads: exit status, and boxes and drawing that reach the waiting user-interface thread.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/dialogs.h"
#include "platform/polling.h"
#include "platform/script_gtest.h"
#include "platform/thread.h"
#include "platform/window.h"

namespace {

class TReturns : public TThread {
  public:
    explicit TReturns(int v) : nValue(v) {}
    int Run() override {
        SetPriority(TThreadPriority::Highest); // best effort; must not fail the thread
        bPolled = PollKeyPress();
        return nValue;
    }
    int nValue;
    std::atomic<bool> bPolled{true};
};

// A solver worker that reports an error through a box and waits for the answer.
class TAsks : public TThread {
  public:
    TAsks(int n, TBoxButtons b) : nWorker(n), buttons(b) {}
    int Run() override {
        nAnswer = MessageBox(nullptr, "error #2 in simulation #" + std::to_string(nWorker),
                             "ERROR in simulation", buttons);
        return nWorker;
    }
    int nWorker;
    TBoxButtons buttons;
    std::atomic<int> nAnswer{0};
};

// A worker that writes progress onto the window.
class TDraws : public TThread {
  public:
    explicit TDraws(TFrameWindow& w) : window(w) {}
    int Run() override {
        TClientDC dc(window);
        for (int i = 1; i <= 3; ++i)
            dc.TextOut(5, 5 + 20 * i, "step " + std::to_string(i));
        dc.FillRect(TRect{200, 200, 220, 220}, TBrush(MakeColor(0, 0, 255)));
        return 0;
    }
    TFrameWindow& window;
};

class TThreadTest : public TScriptedTest {};

} // namespace

TEST_F(TThreadTest, ExitStatusAndOneStartOnly) {
    TReturns t(7);
    EXPECT_FALSE(t.IsRunning());
    ASSERT_TRUE(t.Start());
    EXPECT_FALSE(t.Start());
    EXPECT_EQ(t.WaitForExit(), 7u);
    EXPECT_EQ(t.GetExitStatus(), 7u);
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(t.WaitForExit(), 7u); // waiting again is harmless
    EXPECT_FALSE(t.bPolled);        // the polling point sees no keys on a worker thread
}

TEST_F(TThreadTest, WorkerBoxesAreAnsweredInArrivalOrder) {
    TScript::AnswerBox("ERROR in simulation", "error #2 in simulation #", kIdOk);
    TScript::AnswerBox("ERROR in simulation", "error #2 in simulation #", kIdOk);
    TAsks a(1, TBoxButtons::Ok), b(2, TBoxButtons::Ok);
    a.Start();
    b.Start();
    EXPECT_EQ(a.WaitForExit(), 1u);
    EXPECT_EQ(b.WaitForExit(), 2u);
    EXPECT_EQ(a.nAnswer, kIdOk);
    EXPECT_EQ(b.nAnswer, kIdOk);
    std::vector<TScriptRecord> boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].sText, boxes[1].sText);
}

TEST_F(TThreadTest, WorkerGetsTheButtonOfItsBox) {
    TScript::AnswerBox("ERROR in simulation", "#3", kIdNo);
    TAsks t(3, TBoxButtons::YesNo);
    t.Start();
    t.WaitForExit();
    EXPECT_EQ(t.nAnswer, kIdNo);
}

TEST_F(TThreadTest, WorkerDrawingReachesTheWindowInOrder) {
    TFrameWindow w(nullptr, "main");
    TDraws t(w);
    t.Start();
    t.WaitForExit();
    std::vector<TScriptRecord> texts = TScript::Records("text");
    ASSERT_EQ(texts.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(texts[std::size_t(i)].sText, "step " + std::to_string(i + 1));
        EXPECT_EQ(texts[std::size_t(i)].x, 5);
        EXPECT_EQ(texts[std::size_t(i)].y, 25 + 20 * i);
    }
    EXPECT_EQ(w.GrabImage().PixelColor(210, 210), MakeColor(0, 0, 255));
    EXPECT_EQ(ServeWorkerRequests(), 0); // nothing left over
}

TEST_F(TThreadTest, AFinishedThreadNeedNotBeWaitedFor) {
    auto* t = new TReturns(1);
    t->Start();
    while (t->IsRunning())
        std::this_thread::yield();
    delete t; // the destructor joins the finished thread
    SUCCEED();
}
