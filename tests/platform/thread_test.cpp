// Worker threads: exit status, and boxes and drawing that reach the waiting user-interface thread.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

// The nice value of the calling thread.
int OwnNice() {
    return getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
}

// A worker that notes the priority it starts at, then sets its own.
class TNice : public TThread {
  public:
    explicit TNice(TThreadPriority p) : priority(p) {}
    int Run() override {
        nStartNice = OwnNice();
        SetPriority(priority);
        return 0;
    }
    TThreadPriority priority;
    std::atomic<int> nStartNice{-100};
};

// A worker that starts two workers of its own and waits for them.
class TStartsOthers : public TThread {
  public:
    int Run() override {
        TReturns a(2), b(3);
        a.Start();
        b.Start();
        return int(a.WaitForExit() + b.WaitForExit());
    }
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

// The threads stay after a Run and serve the next Start: each Run still begins at the priority of the
// process, whatever the Run before it on that thread set.
TEST_F(TThreadTest, EveryRunBeginsAtThePriorityOfTheProcess) {
    const int process = getpriority(PRIO_PROCESS, id_t(getpid()));
    for (TThreadPriority p : {TThreadPriority::Lowest, TThreadPriority::Highest, TThreadPriority::Normal}) {
        std::vector<std::unique_ptr<TNice>> workers;
        for (int k = 0; k < 4; ++k)
            workers.push_back(std::make_unique<TNice>(p));
        for (auto& w : workers)
            ASSERT_TRUE(w->Start());
        for (auto& w : workers)
            w->WaitForExit();
        for (auto& w : workers)
            EXPECT_EQ(w->nStartNice, process) << int(p);
    }
    EXPECT_EQ(OwnNice(), process) << "the waiting thread keeps its own";
}

// Runs that start and wait for workers of their own all get a thread at once, however many run.
TEST_F(TThreadTest, RunsThatStartWorkersOfTheirOwnAllFinish) {
    std::vector<std::unique_ptr<TStartsOthers>> outer;
    for (int k = 0; k < 8; ++k) {
        outer.push_back(std::make_unique<TStartsOthers>());
        ASSERT_TRUE(outer.back()->Start());
    }
    for (auto& t : outer)
        EXPECT_EQ(t->WaitForExit(), 5u);
}
