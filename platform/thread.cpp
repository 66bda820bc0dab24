// Worker threads and the queue through which they reach the user-interface thread.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCoreApplication>

#include <condition_variable>
#include <future>
#include <thread>

#include "platform/internal.h"
#include "platform/thread.h"

namespace {

struct CRequest {
    enum Kind { Draw, ReleaseDC, Box } kind = Draw;
    TFrameWindow* pWindow = nullptr;
    unsigned long long nDcId = 0;
    TDrawOp op;
    TWindow* pOwner = nullptr;
    std::string sText, sCaption;
    TBoxButtons buttons = TBoxButtons::Ok;
    TBoxIcon icon = TBoxIcon::None;
    std::promise<int>* pAnswer = nullptr;
};

std::mutex gQueueMutex;
std::condition_variable gQueueCv; // signalled on a new request and on a thread's end
std::deque<CRequest> gQueue;
// Contexts on the user-interface thread that draw the operations of the workers' client DCs.
std::map<unsigned long long, std::unique_ptr<CDeviceDC>> gWorkerDCs;

void Push(CRequest&& r) {
    {
        std::lock_guard<std::mutex> lock(gQueueMutex);
        gQueue.push_back(std::move(r));
    }
    gQueueCv.notify_all();
    // A user-interface thread in its event loop serves the queue from there.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { ServeWorkerRequests(); }, Qt::QueuedConnection);
}

} // namespace

void PostWorkerDraw(TFrameWindow* window, unsigned long long nDcId, const TDrawOp& op, bool bRelease) {
    CRequest r;
    r.kind = bRelease ? CRequest::ReleaseDC : CRequest::Draw;
    r.pWindow = window;
    r.nDcId = nDcId;
    r.op = op;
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

int ServeWorkerRequests() {
    if (!IsUserInterfaceThread()) return 0;
    static bool bServing = false; // a box served here may poll again; serve each request once
    if (bServing) return 0;
    bServing = true;
    int n = 0;
    for (;;) {
        CRequest r;
        {
            std::lock_guard<std::mutex> lock(gQueueMutex);
            if (gQueue.empty()) break;
            r = std::move(gQueue.front());
            gQueue.pop_front();
        }
        ++n;
        switch (r.kind) {
        case CRequest::Draw: {
            std::unique_ptr<CDeviceDC>& dc = gWorkerDCs[r.nDcId];
            if (!dc) {
                QImage* img = BackingImageOf(*r.pWindow);
                dc = std::make_unique<CDeviceDC>(std::make_unique<CRasterDevice>(img, img, r.pWindow));
            }
            dc->Apply(r.op);
            break;
        }
        case CRequest::ReleaseDC:
            gWorkerDCs.erase(r.nDcId);
            ScheduleRepaint(*r.pWindow);
            break;
        case CRequest::Box:
            r.pAnswer->set_value(MessageBox(r.pOwner, r.sText, r.sCaption, r.buttons, r.icon));
            break;
        }
    }
    bServing = false;
    return n;
}

// ----- TThread -----

struct TThread::CImpl {
    std::thread thread;
    std::atomic<bool> bRunning{false};
    std::atomic<bool> bStarted{false};
    unsigned long nExitStatus = 0;
};

TThread::TThread() : pImpl(std::make_unique<CImpl>()) {}

TThread::~TThread() {
    if (pImpl->thread.joinable()) WaitForExit();
}

bool TThread::Start() {
    if (pImpl->bStarted) return false;
    pImpl->bStarted = true;
    pImpl->bRunning = true;
    pImpl->thread = std::thread([this] {
        int status = Run();
        pImpl->nExitStatus = static_cast<unsigned long>(status);
        {
            std::lock_guard<std::mutex> lock(gQueueMutex);
            pImpl->bRunning = false;
        }
        gQueueCv.notify_all();
    });
    return true;
}

unsigned long TThread::WaitForExit() {
    if (!pImpl->thread.joinable()) return pImpl->nExitStatus;
    if (IsUserInterfaceThread()) {
        for (;;) {
            ServeWorkerRequests();
            std::unique_lock<std::mutex> lock(gQueueMutex);
            gQueueCv.wait(lock, [this] { return !pImpl->bRunning || !gQueue.empty(); });
            if (!pImpl->bRunning && gQueue.empty()) break;
        }
        ServeWorkerRequests();
    }
    pImpl->thread.join();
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
