// Worker threads and the queue through which they reach the user-interface thread.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>

#include <pthread.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <thread>
#include <tuple>

#include "platform/internal.h"
#include "platform/thread.h"

namespace {

struct CRequest {
    enum Kind { Draw, Text, Box } kind = Draw;
    TFrameWindow* pWindow = nullptr;
    unsigned long long nDcId = 0;
    std::vector<TDrawOp> ops; // in order
    bool bRelease = false;    // the context ended after ops
    TWindow* pOwner = nullptr;
    std::string sText, sCaption;
    int x = 0, y = 0;                // a text's position
    TWorkerTextDraw pfnDraw = nullptr; // and what writes it
    TBoxButtons buttons = TBoxButtons::Ok;
    TBoxIcon icon = TBoxIcon::None;
    std::promise<int>* pAnswer = nullptr;
};

// Drawing is served at most this often while workers compute (no screen shows more), the rest at once.
constexpr std::chrono::milliseconds kDrawInterval{250};

std::mutex gQueueMutex;
std::condition_variable gQueueCv; // signalled on a new box and on a thread's end
std::deque<CRequest> gQueue;      // (its elements stay where they are while others come and go at the ends)
int gnQueuedBoxes = 0;
// The queued texts not drawn yet by window, position and writer.
using TTextKey = std::tuple<TWindow*, int, int, TWorkerTextDraw>;
std::map<TTextKey, CRequest*> gQueuedTexts;
std::chrono::steady_clock::time_point gLastDrawn; // when the queued drawing was last served
// Contexts on the user-interface thread that draw the operations of the workers' client DCs.
std::map<unsigned long long, std::pair<TFrameWindow*, std::unique_ptr<CDeviceDC>>> gWorkerDCs;

// Set while a call of ServeWorkerRequests waits in the event loop's queue: requests that come meanwhile are
// served by that call, so that the user-interface thread is woken once for all of them.
std::atomic<bool> gServePosted{false};

void ServeFromEventLoop() {
    gServePosted = false;
    ServeWorkerRequests();
    bool left = false;
    {
        std::lock_guard<std::mutex> lock(gQueueMutex);
        left = !gQueue.empty();
    }
    // drawing not due yet: served again when it is
    if (left && !gServePosted.exchange(true))
        QTimer::singleShot(kDrawInterval, QCoreApplication::instance(), &ServeFromEventLoop);
}

// A user-interface thread in its event loop serves the queue from there.
void PostServe() {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &ServeFromEventLoop, Qt::QueuedConnection);
    else
        gServePosted = false;
}

void Push(CRequest&& r) {
    const bool box = r.kind == CRequest::Box;
    {
        std::lock_guard<std::mutex> lock(gQueueMutex);
        if (r.kind == CRequest::Text) {
            const TTextKey key{r.pOwner, r.x, r.y, r.pfnDraw};
            auto queued = gQueuedTexts.find(key);
            if (queued != gQueuedTexts.end()) { // replaces the text not drawn yet
                queued->second->sText = std::move(r.sText);
                return;
            }
            gQueue.push_back(std::move(r));
            gQueuedTexts[key] = &gQueue.back();
        } else {
            gQueue.push_back(std::move(r));
            if (box) ++gnQueuedBoxes;
        }
    }
    if (box) gQueueCv.notify_all();
    if (!gServePosted.exchange(true)) PostServe();
}

} // namespace

void PostWorkerText(TWindow& window, int x, int y, const char* text, TWorkerTextDraw draw) {
    CRequest r;
    r.kind = CRequest::Text;
    r.pOwner = &window;
    r.x = x;
    r.y = y;
    r.sText = text ? text : "";
    r.pfnDraw = draw;
    Push(std::move(r));
}

void DropWorkerDrawing(TFrameWindow* window) {
    std::lock_guard<std::mutex> lock(gQueueMutex);
    std::deque<CRequest> kept;
    for (CRequest& r : gQueue) {
        const bool forWindow = (r.kind == CRequest::Draw && r.pWindow == window) ||
                               (r.kind == CRequest::Text && r.pOwner == static_cast<TWindow*>(window));
        if (!forWindow) kept.push_back(std::move(r));
    }
    gQueue = std::move(kept);
    gQueuedTexts.clear(); // the texts' places moved
    for (CRequest& r : gQueue)
        if (r.kind == CRequest::Text) gQueuedTexts[TTextKey{r.pOwner, r.x, r.y, r.pfnDraw}] = &r;
    for (auto it = gWorkerDCs.begin(); it != gWorkerDCs.end();)
        it = it->second.first == window ? gWorkerDCs.erase(it) : std::next(it);
}

void PostWorkerDraw(TFrameWindow* window, unsigned long long nDcId, std::vector<TDrawOp>&& ops, bool bRelease) {
    CRequest r;
    r.kind = CRequest::Draw;
    r.pWindow = window;
    r.nDcId = nDcId;
    r.ops = std::move(ops);
    r.bRelease = bRelease;
    Push(std::move(r));
}

int PostWorkerBox(TWindow* owner, const std::string& text, const std::string& caption, TBoxButtons buttons,
                  TBoxIcon icon) {
    std::promise<int> answer;
    std::future<int> result = answer.get_future();
    CRequest r;
    r.kind = CRequest::Box;
    r.pOwner = owner;
    r.sText = text;
    r.sCaption = caption;
    r.buttons = buttons;
    r.icon = icon;
    r.pAnswer = &answer;
    Push(std::move(r));
    return result.get();
}

namespace {

int Serve(bool bForce) {
    if (!IsUserInterfaceThread()) return 0;
    static bool bServing = false; // a box served here may poll again; serve each request once
    if (bServing) return 0;
    bServing = true;
    int n = 0;
    {
        // Drawing waits for its interval unless a box (which a worker waits for) comes after it.
        std::lock_guard<std::mutex> lock(gQueueMutex);
        const auto now = std::chrono::steady_clock::now();
        if (!bForce && gnQueuedBoxes == 0 && now - gLastDrawn < kDrawInterval) {
            bServing = false;
            return 0;
        }
        if (!gQueue.empty()) gLastDrawn = now;
    }
    for (;;) {
        CRequest r;
        {
            std::lock_guard<std::mutex> lock(gQueueMutex);
            if (gQueue.empty()) break;
            if (gQueue.front().kind == CRequest::Text)
                gQueuedTexts.erase(TTextKey{gQueue.front().pOwner, gQueue.front().x, gQueue.front().y,
                                            gQueue.front().pfnDraw});
            if (gQueue.front().kind == CRequest::Box) --gnQueuedBoxes;
            r = std::move(gQueue.front());
            gQueue.pop_front();
        }
        ++n;
        switch (r.kind) {
        case CRequest::Draw: {
            if (!r.ops.empty()) {
                auto& [window, dc] = gWorkerDCs[r.nDcId];
                if (!dc) {
                    QImage* img = BackingImageOf(*r.pWindow);
                    window = r.pWindow;
                    dc = std::make_unique<CDeviceDC>(std::make_unique<CRasterDevice>(img, img, r.pWindow));
                }
                for (const TDrawOp& op : r.ops)
                    dc->Apply(op);
            }
            if (r.bRelease) {
                gWorkerDCs.erase(r.nDcId);
                ScheduleRepaint(*r.pWindow);
            }
            break;
        }
        case CRequest::Text:
            r.pfnDraw(r.pOwner, r.x, r.y, r.sText.c_str());
            break;
        case CRequest::Box:
            r.pAnswer->set_value(MessageBox(r.pOwner, r.sText, r.sCaption, r.buttons, r.icon));
            break;
        }
    }
    bServing = false;
    return n;
}

} // namespace

int ServeWorkerRequests() {
    return Serve(false);
}

int FlushWorkerDrawing() {
    return Serve(true);
}

// ----- the threads of TThread -----

namespace {

// Threads that run the bodies of started TThreads. A thread stays after a Run and waits for the next Start,
// so the workers of a fit's evaluations start no threads after the first evaluation; a Start that finds no
// idle thread makes one, so every Run has a thread of its own at once (a Run may start and wait for
// others). A job is its work and then its signal of the end, given once the thread counts as idle again, so
// that the owner's next Start finds it. Every Run begins at the priority of the process: a thread takes it
// when it is made and goes back to it after each Run, or leaves the pool when the system does not let it. The pool is never destroyed: idle threads wait until
// the process ends.
class TThreadPool {
  public:
    void Submit(std::function<void()> work, std::function<void()> finished) {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back({std::move(work), std::move(finished)});
        if (std::size_t(nIdle_ + nStarting_) >= jobs_.size()) {
            wake_.notify_one();
            return;
        }
        ++nStarting_;
        std::thread([this] { Serve(); }).detach();
    }

  private:
    struct TJob {
        std::function<void()> work, finished;
    };
    void Serve() {
        AtProcessPriority(); // not the priority of the thread that made it
        std::unique_lock<std::mutex> lock(mutex_);
        --nStarting_;
        ++nIdle_;
        for (;;) {
            wake_.wait(lock, [this] { return !jobs_.empty(); });
            --nIdle_;
            TJob job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job.work();
            const bool bStays = AtProcessPriority();
            lock.lock();
            if (bStays) ++nIdle_;
            lock.unlock();
            job.finished();
            if (!bStays) return;
            lock.lock();
        }
    }
    // Sets the calling thread to the nice value of the process; false when it stays elsewhere.
    static bool AtProcessPriority() {
        errno = 0;
        const int process = getpriority(PRIO_PROCESS, id_t(getpid()));
        if (errno != 0) return false;
        const id_t tid = id_t(syscall(SYS_gettid));
        if (getpriority(PRIO_PROCESS, tid) == process) return true;
        return setpriority(PRIO_PROCESS, tid, process) == 0;
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<TJob> jobs_;
    int nIdle_ = 0;     // threads waiting for a job, or about to
    int nStarting_ = 0; // threads made that have not yet begun to wait
};

// The pool of this process: a child made by fork has none of its parent's threads and starts a pool of its own.
std::atomic<TThreadPool*> gPool{nullptr};

TThreadPool& Pool() {
    static const bool bForkHandler = [] {
        pthread_atfork(nullptr, nullptr, [] { gPool.store(nullptr); });
        return true;
    }();
    (void)bForkHandler;
    TThreadPool* pool = gPool.load();
    if (pool) return *pool;
    auto* made = new TThreadPool;
    if (gPool.compare_exchange_strong(pool, made)) return *made;
    delete made;
    return *pool;
}

} // namespace

// ----- TThread -----

struct TThread::CImpl {
    std::atomic<bool> bRunning{false};
    std::atomic<bool> bStarted{false};
    unsigned long nExitStatus = 0;
};

TThread::TThread() : pImpl(std::make_unique<CImpl>()) {}

TThread::~TThread() {
    if (pImpl->bRunning) WaitForExit();
}

bool TThread::Start() {
    if (pImpl->bStarted) return false;
    pImpl->bStarted = true;
    pImpl->bRunning = true;
    Pool().Submit([this] { pImpl->nExitStatus = static_cast<unsigned long>(Run()); },
                  [this] {
                      // the last touch of this object: a waiter may destroy it once it sees the end (and,
                      // at the end of the program, the queue's condition: notified under its lock)
                      std::lock_guard<std::mutex> lock(gQueueMutex);
                      pImpl->bRunning = false;
                      gQueueCv.notify_all();
                  });
    return true;
}

unsigned long TThread::WaitForExit() {
    if (!pImpl->bStarted) return pImpl->nExitStatus;
    if (IsUserInterfaceThread()) {
        for (;;) {
            ServeWorkerRequests();
            std::unique_lock<std::mutex> lock(gQueueMutex);
            if (!pImpl->bRunning) break;
            gQueueCv.wait_for(lock, kDrawInterval, [this] { return !pImpl->bRunning || gnQueuedBoxes > 0; });
        }
        FlushWorkerDrawing(); // what the thread drew, before its owner goes on
    } else {
        std::unique_lock<std::mutex> lock(gQueueMutex);
        gQueueCv.wait(lock, [this] { return !pImpl->bRunning; });
    }
    return pImpl->nExitStatus;
}

bool TThread::IsRunning() const {
    return pImpl->bRunning;
}

unsigned long TThread::GetExitStatus() const {
    return pImpl->nExitStatus;
}

void TThread::SetPriority(TThreadPriority priority) {
    // Linux threads carry their own nice value; raising it needs privileges, so this is best effort.
    pid_t tid = pid_t(syscall(SYS_gettid));
    int nice = priority == TThreadPriority::Highest ? -5 : priority == TThreadPriority::Lowest ? 10 : 0;
    setpriority(PRIO_PROCESS, id_t(tid), nice);
}
