// The solver thread pool: workers over std::thread taking the equations of a list from a shared counter,
// the most costly first, each on a fresh copy of the template per equation.
#include "lamm/lamm_threads.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "lamm/lamm_ideal.h"
#include "lamm/lamm_services.h"
#include "lamm/sweep_lanes.h"
#include "numerics/error_box.h"
#include "numerics/held_run.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"

int nLammThreads = 2;
uint8_t bLogMTList = 0;
uint8_t bLogThreads = 0;

namespace {

std::atomic<NonIdealCopyFactory> gNonIdealFactory{nullptr};
std::atomic<NonIdealCopyFactory> gIdealFactory{nullptr};

// A worker that finishes wakes the threads waiting for workers.
std::mutex gFinishedMutex;
std::condition_variable gFinished;

// Threads that stay for the life of the program and run the solver workers (the list runner's and those of
// CLSolveEach), so that the evaluations of a fit start no threads after the first. A job is its work and then
// its signal of the end, given once the thread counts as idle again, so that the owner's next jobs find it.
// A job that finds no idle thread gets a new one, so every worker runs at once (a list may be solved from
// inside a worker). The pool is never destroyed: idle threads wait until the process ends.
class TSolverPool {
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
            lock.lock();
            ++nIdle_;
            lock.unlock();
            job.finished();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<TJob> jobs_;
    int nIdle_ = 0;     // threads waiting for a job, or about to
    int nStarting_ = 0; // threads made that have not yet begun to wait
};

// The pool of this process: a child made by fork has none of its parent's threads and starts a pool of its own.
std::atomic<TSolverPool*> gSolverPool{nullptr};

TSolverPool& SolverPool() {
    static const bool bForkHandler = [] {
        pthread_atfork(nullptr, nullptr, [] { gSolverPool.store(nullptr); });
        return true;
    }();
    (void)bForkHandler;
    TSolverPool* pool = gSolverPool.load();
    if (pool) return *pool;
    auto* made = new TSolverPool;
    if (gSolverPool.compare_exchange_strong(pool, made)) return *made;
    delete made;
    return *pool;
}

// The work arrays of the last copy of each lane of a list run on this thread, taken over by the first copy
// of the lane in the next list: the threads of a fit's lists start every list with arrays that are already
// mapped, and grow them only for a larger grid.
thread_local std::unique_ptr<CLammIdeal> tLaneWorkArrays[2];

// Puts the calling thread at the priority of the process (the nice value of its main thread; Linux keeps
// one per thread), never above it, whoever runs the program: a thread that inherited a higher priority
// gives it up, one that inherited a lower priority raises itself as far as the system allows. A refusal
// is ignored.
void MatchProcessPriority() {
    errno = 0;
    const int processNice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    if (errno != 0) return;
    const id_t tid = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int ownNice = getpriority(PRIO_PROCESS, tid);
    if (errno == 0 && ownNice != processNice) setpriority(PRIO_PROCESS, tid, processNice);
}

} // namespace

void SetNonIdealCopyFactory(NonIdealCopyFactory f) {
    gNonIdealFactory.store(f);
}

void SetIdealCopyFactory(NonIdealCopyFactory f) {
    gIdealFactory.store(f);
}

// ---------------------------------------------------------------- the worker

MultiThreadCLammIdeal::MultiThreadCLammIdeal()
    : nWorker(0), pnError(nullptr), pnErrorEquation(nullptr), nWorkers(1), pTemplate(nullptr), nCount(0),
      pdS(nullptr), pdD(nullptr), pdVbar(nullptr), pppfOutput(nullptr), pfRadii(nullptr), nRadii(0),
      ppfScanRadii(nullptr), pnScanRadii(nullptr), nInitial(0), pfInitialRadii(nullptr),
      ppfInitialValues(nullptr), pnOrder(nullptr), pnNextEquation(nullptr), bNonidealWorker(0),
      bLogStarted(false), nExitStatus_(0), bStarted_(false), bFinished_(false) {}

MultiThreadCLammIdeal::~MultiThreadCLammIdeal() {
    WriteLog("\ndeleting MultiThreadCLammIdeal");
    if (bStarted_) {
        std::unique_lock<std::mutex> lock(gFinishedMutex);
        gFinished.wait(lock, [this] { return bFinished_.load(); });
    }
}

void MultiThreadCLammIdeal::WriteLog(const char* text) {
    if (!bLogThreads) return;
    if (!bLogStarted) {
        char name[64];
        std::snprintf(name, sizeof name, "MTdebug_t%d.txt", nWorker);
        sLogFileName = LammLogPath(name);
        char session[96];
        if (nWorker == 0)
            std::snprintf(session, sizeof session, "deleting threads (thread #%d)", nWorker);
        else
            std::snprintf(session, sizeof session, "\nstarting new debugging session for thread #%d",
                          nWorker);
        bLogStarted = true;
        AppendLammLog(sLogFileName, session, true);
    }
    if (text) AppendLammLog(sLogFileName, text, false);
}

void MultiThreadCLammIdeal::SetNumber(int k) {
    nWorker = k;
    WriteLog(nullptr);
}

void MultiThreadCLammIdeal::Start() {
    if (bStarted_) return;
    bStarted_ = true;
    SolverPool().Submit([this] { nExitStatus_ = Run(); },
                        [this] {
                            // the last touch of this worker: its owner may destroy it once it is finished
                            std::lock_guard<std::mutex> lock(gFinishedMutex);
                            bFinished_.store(true);
                            gFinished.notify_all();
                        });
}

void MultiThreadCLammIdeal::RunHere() {
    if (bStarted_) return;
    bOnCaller_ = true;
    nExitStatus_ = Run();
    bOnCaller_ = false;
}

void MultiThreadCLammIdeal::Wait(bool bPollKeys) {
    if (!bStarted_) return;
    const LammServices& hooks = GetLammServices();
    // serve what the workers queued (boxes, progress) until this one has finished; woken at once when it
    // does; a key press while a long equation runs asks the workers to stop (they read bAbort as they step)
    while (!bFinished_.load()) {
        if (hooks.pfnServeWhileWaiting) hooks.pfnServeWhileWaiting();
        if (bPollKeys && !bAbort && KeyPressed()) bAbort = true;
        std::unique_lock<std::mutex> lock(gFinishedMutex);
        if (hooks.pfnServeWhileWaiting)
            gFinished.wait_for(lock, std::chrono::milliseconds(1), [this] { return bFinished_.load(); });
        else if (bPollKeys)
            gFinished.wait_for(lock, std::chrono::milliseconds(10), [this] { return bFinished_.load(); });
        else
            gFinished.wait(lock, [this] { return bFinished_.load(); });
    }
    if (hooks.pfnServeWhileWaiting) hooks.pfnServeWhileWaiting();
}

bool MultiThreadCLammIdeal::IsFinished() const {
    return !bStarted_ || bFinished_.load();
}

int MultiThreadCLammIdeal::ExitStatus() const {
    return nExitStatus_;
}

int MultiThreadCLammIdeal::Run() {
    const int k = nWorker, n = std::max(nWorkers, 1);
    WriteLog(bNonidealWorker ? "\nstart MultiThreadCLammNonIdeal::Run()"
                             : "\nstart MultiThreadCLammIdeal::Run()");
    if (pnError) pnError[k] = 0;
    if (pnErrorEquation) pnErrorEquation[k] = 0;
    const CLammIdeal* t = pTemplate;
    std::unique_ptr<THeldRun> held(bHeld ? new THeldRun : nullptr);
    std::atomic<int> solved{0};
    if (t && pdS && pdD && pppfOutput) {
        if (!bOnCaller_) MatchProcessPriority();
        bool failed = false;
        // the next equation of this worker, 0 when none is left
        int position = 0;
        auto next = [&]() {
            if (nFirstEquation > 0) {
                const int first = nFirstEquation;
                nFirstEquation = 0;
                return first;
            }
            if (pnOrder && pnNextEquation) {
                const int p = pnNextEquation->fetch_add(1, std::memory_order_relaxed);
                return p <= nCount ? pnOrder[p] : 0;
            }
            do
                ++position;
            while (position <= nCount && (position % n) + 1 != k);
            return position <= nCount ? position : 0;
        };
        // a lane: the next equations in turn, each on a fresh copy of the template
        auto solveEach = [&](TSweepLanes* lanes, int lane) {
            // the last equation's copy, whose work arrays serve the next; the first takes those this lane left
            // on this thread at the end of its last list
            std::unique_ptr<CLammIdeal> spent = std::move(tLaneWorkArrays[lane]);
            for (int i; !failed && !bAbort && (i = next()) != 0;) {
                char text[160];
                std::snprintf(
                    text, sizeof text,
                    "\nstarting new debugging session for Lamm equation #%d (s = %.4f S, D = %.3f F)", i,
                    pdS[i], pdD[i] * 1e7);
                WriteLog(text);

                std::unique_ptr<CLammIdeal> copy;
                if (bNonidealWorker) {
                    NonIdealCopyFactory factory = gNonIdealFactory.load();
                    copy.reset(factory ? factory(t) : nullptr);
                    if (!copy) {
                        if (pnError) pnError[k] = kLammInvalidSettings;
                        if (pnErrorEquation) pnErrorEquation[k] = i;
                        RequestAbort();
                        failed = true;
                        continue;
                    }
                } else if (NonIdealCopyFactory factory = gIdealFactory.load()) {
                    copy.reset(factory(t));
                } else {
                    copy = std::make_unique<CLammIdeal>();
                    copy->CLCopySettings(t);
                }
                copy->CLTakeWorkArrays(spent.get());
                spent.reset();
                copy->bInWorker = bOnCaller_ ? t->bInWorker : 1;
                if (bHeld) copy->bQuiet = 1; // no progress on the window
                if (bOnCaller_) copy->CLPollSparingly();
                copy->pSweepLanes = lanes;
                copy->nSweepLane = lane;
                copy->nEquation = i;
                copy->nThread = k;
                copy->CLSetSD(pdS[i], pdD[i], pppfOutput[i], pfRadii, nRadii, ppfScanRadii, pnScanRadii);
                copy->CLSetSolvent(t->fTemperature, pdVbar ? pdVbar[i] : static_cast<double>(t->fSpeciesVbar),
                                   t->fDensity, t->fViscosity);
                if (nInitial > 0 && pfInitialRadii && ppfInitialValues)
                    copy->CLLoadInitialDistribution(nInitial, pfInitialRadii, ppfInitialValues[i]);

                const int r = copy->CLSolve();
                if (r > 0) {
                    if (pnError) pnError[k] = r;
                    if (pnErrorEquation) pnErrorEquation[k] = i;
                    RequestAbort();
                    failed = true;
                }
                if (copy->bInterrupted) RequestAbort();
                if (r <= 0 && !copy->bInterrupted) ++solved;
                spent = std::move(copy); // virtual: destroyed as the class it was created as
                WriteLog(" -> OK");
            }
            if (spent) {
                auto kept = std::make_unique<CLammIdeal>();
                kept->CLTakeWorkArrays(spent.get());
                tLaneWorkArrays[lane] = std::move(kept);
            }
        };
        if (bPairSweeps && nCount > 1)
            TSweepLanes::Run(solveEach);
        else
            solveEach(nullptr, 0);
    }
    bHeldWhole_ = held && !held->Disturbed() && solved.load() == nCount;
    if (bHeldWhole_ && fnAfterWhole) {
        fnAfterWhole();
        bHeldWhole_ = !held->Disturbed();
    }
    WriteLog(bNonidealWorker ? "\nexit from MultiThreadCLammNonIdeal::Run()"
                             : "\nexit from MultiThreadCLammIdeal::Run()");
    return 0;
}

// ---------------------------------------------------------------- the list runner

namespace {

// One list's run: its workers set up (no more than equations), started or run here, waited for, and their
// errors reported.
class TListRun {
  public:
    // held: the list is a held run (numerics/held_run.h) that draws nothing, polls no key and shows no box.
    // afterWhole: run by each worker of a held list that solved its equations undisturbed.
    explicit TListRun(const TLammList& list, bool held = false, const std::function<void()>& afterWhole = {})
        : l_(list), t_(const_cast<CLammIdeal*>(list.pTemplate)), bHeld_(held) {
        // 1. no more workers than equations: a worker without one would only be woken and waited for
        n_ = std::clamp(std::min(nLammThreads, l_.count), 1, 64);
        pnError_ = ivector(1, n_);
        pnEquation_ = ivector(1, n_);
        Mark("\nStarting CLRunMTList");
        // 2.
        const LammServices& hooks = GetLammServices();
        if (!bHeld_ && t_->pWindow && !t_->bQuiet && !t_->bQuietFit && hooks.pfnDrawText)
            hooks.pfnDrawText(t_->pWindow, 10, 30, "solving Lamm equations...       ");
        // the order in which the equations are taken: the most costly first, equal ones by number. A
        // sedimenting one costs more the larger s / D (the finer grid and the more steps); one that only
        // diffuses takes the whole static grid (1000 nodes by default, 3 ms where the largest s of a c(s)
        // grid takes 3-4 ms) and goes first with them; one without diffusion is solved in closed form and
        // comes last
        const double* s = l_.s;
        const double* D = l_.D;
        order_.assign(static_cast<std::size_t>(std::max(l_.count, 0)) + 1, 0);
        for (int i = 1; i <= l_.count; i++)
            order_[i] = i;
        auto cost = [&](int i) {
            if (!(D[i] > 0)) return 0.0;
            return s[i] == 0 ? std::numeric_limits<double>::infinity() : std::fabs(s[i]) / D[i];
        };
        std::stable_sort(order_.begin() + 1, order_.end(), [&](int a, int b) { return cost(a) > cost(b); });
        // 3. workers 0..n; element 0 is never started
        for (int k = 0; k <= n_; k++) {
            if (t_->bNonideal)
                workers_.push_back(std::make_unique<MultiThreadCLammNonIdeal>());
            else
                workers_.push_back(std::make_unique<MultiThreadCLammIdeal>());
        }
        Mark(" ... pLammThreads allocated");
        // 4.
        for (int k = 1; k <= n_; k++) {
            MultiThreadCLammIdeal& w = *workers_[k];
            w.SetNumber(k);
            w.nWorkers = n_;
            w.pTemplate = t_;
            w.nCount = l_.count;
            w.pdS = l_.s;
            w.pdD = l_.D;
            w.pdVbar = l_.vbar;
            w.pppfOutput = l_.pppfOutput;
            w.pfRadii = l_.radii;
            w.nRadii = l_.nRadii;
            w.ppfScanRadii = l_.scanRadii;
            w.pnScanRadii = l_.scanRadiiCounts;
            w.nInitial = l_.nInitial;
            w.pfInitialRadii = l_.initialRadii;
            w.ppfInitialValues = l_.initialValues;
            w.pnOrder = order_.data();
            w.pnNextEquation = &nextEquation_;
            w.pnError = pnError_;
            w.pnErrorEquation = pnEquation_;
            w.bHeld = bHeld_;
            if (bHeld_) w.fnAfterWhole = afterWhole;
        }
        Mark(", loaded");
    }
    ~TListRun() {
        workers_.clear();
        free_ivector(pnError_, 1, n_);
        free_ivector(pnEquation_, 1, n_);
    }
    TListRun(const TListRun&) = delete;
    TListRun& operator=(const TListRun&) = delete;

    // Worker 1 on this thread, which would only wait, beside workers 2..n on the pool: its solvers poll the
    // keys (and so serve the workers' requests) as a lone equation's do. The threads that run are never more
    // than the workers, so the system need not place a woken worker behind a running one. This thread claims
    // the costliest equation before the others start, so that a worker the system runs late holds up only
    // cheaper ones.
    void RunHereBeside() {
        if (n_ > 1) workers_[1]->nFirstEquation = order_[std::size_t(nextEquation_.fetch_add(1))];
        for (int k = 2; k <= n_; k++)
            workers_[k]->Start();
        KeyTest();
        Mark(", started ");
        workers_[1]->RunHere();
        KeyTest();
        Wait();
    }
    void Start() {
        for (int k = 1; k <= n_; k++) {
            workers_[k]->Start();
            KeyTest();
        }
        Mark(", started ");
    }
    // 5.-6. wait for each in turn; a key press on the calling thread stops the list
    void Wait() {
        for (int k = 1; k <= n_; k++) {
            workers_[k]->Wait(!bHeld_ && !t_->bInWorker);
            KeyTest();
        }
    }
    // The result: 0, or the code of the failure found last in worker order, after a box per failed worker.
    // Whole: every worker of a held list solved its equations undisturbed.
    int Finish(bool* whole = nullptr) {
        Mark(", exited ");
        // 7.
        int result = 0;
        for (int k = 1; k <= n_; k++) {
            if (pnError_[k] > 0 && !bHeld_) {
                char msg[96];
                std::snprintf(msg, sizeof msg, "error #%d in simulation #%d", pnError_[k], pnEquation_[k]);
                ShowError(msg, 0);
                result = pnError_[k];
            }
        }
        Mark(", checked ");
        // 8.
        bool allDone = true;
        for (int k = 1; k <= n_; k++)
            if (!workers_[k]->IsFinished()) allDone = false;
        Mark(allDone ? ", all done " : ", not all done yet ");
        if (whole) {
            *whole = bHeld_;
            for (int k = 1; k <= n_; k++)
                *whole = *whole && workers_[k]->HeldRunWhole();
        }
        // 9.
        workers_.clear();
        Mark(", and deleted. ");
        return result;
    }

  private:
    TLammList l_;
    CLammIdeal* t_; // only its log is written here
    bool bHeld_ = false;
    int n_ = 1;
    int* pnError_ = nullptr;
    int* pnEquation_ = nullptr;
    std::vector<int> order_;
    std::atomic<int> nextEquation_{1};
    std::vector<std::unique_ptr<MultiThreadCLammIdeal>> workers_;

    void Mark(const char* text) const {
        if (bLogMTList) t_->CLWriteDebugLog(text, true);
    }
    void KeyTest() const {
        if (!bHeld_ && !bAbort && !t_->bInWorker && KeyPressed()) bAbort = true;
    }
};

int RunList(const TLammList& list) {
    if (!list.pTemplate) return kLammInvalidSettings;
    TListRun run(list);
    run.RunHereBeside();
    return run.Finish();
}

int RunList(const CLammIdeal* pTemplate, int count, const double* s, const double* D, const double* vbar,
            float*** pppfOutput, const float* radii, int nRadii, const float* const* scanRadii,
            const int* scanRadiiCounts, int nInitial, const float* initialRadii,
            const float* const* initialValues) {
    return RunList(TLammList{pTemplate, count, s, D, vbar, pppfOutput, radii, nRadii, scanRadii,
                             scanRadiiCounts, nInitial, initialRadii, initialValues});
}

} // namespace

int CLRunMTList(const CLammIdeal* pTemplate, int count, const double* s, const double* D, const double* vbar,
                float*** pppfOutput, const float* radii, int nRadii, const float* const* scanRadii,
                const int* scanRadiiCounts) {
    return RunList(pTemplate, count, s, D, vbar, pppfOutput, radii, nRadii, scanRadii, scanRadiiCounts, 0,
                   nullptr, nullptr);
}

int CLRunMTList(const CLammIdeal* pTemplate, int count, const double* s, const double* D, const double* vbar,
                float*** pppfOutput, const float* radii, int nRadii, const float* const* scanRadii,
                const int* scanRadiiCounts, int nInitial, const float* initialRadii,
                const float* const* initialValues) {
    return RunList(pTemplate, count, s, D, vbar, pppfOutput, radii, nRadii, scanRadii, scanRadiiCounts,
                   nInitial, initialRadii, initialValues);
}

int CLRunMTListUniformVbar(const CLammIdeal* pTemplate, int count, const double* s, const double* D,
                           float vbar, float*** pppfOutput, const float* radii, int nRadii,
                           const float* const* scanRadii, const int* scanRadiiCounts) {
    double* v = dvector(1, std::max(count, 1));
    for (int i = 1; i <= count; i++)
        v[i] = vbar;
    const int r =
        CLRunMTList(pTemplate, count, s, D, v, pppfOutput, radii, nRadii, scanRadii, scanRadiiCounts);
    free_dvector(v, 1, std::max(count, 1));
    return r;
}

int CLRunMTListUniformVbar(const CLammIdeal* pTemplate, int count, const double* s, const double* D,
                           float vbar, float*** pppfOutput, const float* radii, int nRadii,
                           const float* const* scanRadii, const int* scanRadiiCounts, int nInitial,
                           const float* initialRadii, const float* const* initialValues) {
    double* v = dvector(1, std::max(count, 1));
    for (int i = 1; i <= count; i++)
        v[i] = vbar;
    const int r = CLRunMTList(pTemplate, count, s, D, v, pppfOutput, radii, nRadii, scanRadii,
                              scanRadiiCounts, nInitial, initialRadii, initialValues);
    free_dvector(v, 1, std::max(count, 1));
    return r;
}

int CLRunMTListBeside(const TLammList& a, const TLammList& b, bool* wholeB,
                      const std::function<void()>& afterB) {
    *wholeB = false;
    if (!a.pTemplate || !b.pTemplate || nLammThreads < 2 || a.count != 1 || b.count != 1) return RunList(a);
    TListRun ahead(b, true, afterB);
    ahead.Start();
    int code = 0;
    {
        TListRun first(a); // as alone: on this thread, its boxes shown
        first.RunHereBeside();
        code = first.Finish();
    }
    ahead.Wait();
    ahead.Finish(wholeB);
    // a stop met while b ran may have cut it short or kept it from starting
    *wholeB = *wholeB && !bAbort;
    return code;
}

// ---------------------------------------------------------------- configured solvers

namespace {

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

} // namespace

void CLSolveEach(CLammIdeal* const* solvers, int count, int* codes, bool bCallerSolves, double* cpuSeconds) {
    if (!solvers || !codes || count < 1) return;
    for (int i = 1; i <= count; i++) {
        codes[i] = -1;
        if (cpuSeconds) cpuSeconds[i] = 0;
    }
    const int n = std::clamp(std::min(nLammThreads, count), 1, 64);
    const int pooled = bCallerSolves ? n - 1 : n;
    std::atomic<int> next{1};
    const int first = bCallerSolves ? next.fetch_add(1, std::memory_order_relaxed) : 0;
    // solver i on this thread; bInWorker set on a worker
    auto solve = [&](int i, bool bWorker) {
        CLammIdeal* solver = solvers[i];
        if (!solver) return;
        if (bWorker) solver->bInWorker = 1;
        const double t0 = cpuSeconds ? ThreadCpuSeconds() : 0;
        codes[i] = solver->CLSolve();
        if (cpuSeconds) cpuSeconds[i] = ThreadCpuSeconds() - t0;
    };
    std::atomic<int> running{pooled}; // workers still solving
    for (int k = 1; k <= pooled; k++)
        SolverPool().Submit(
            [&] {
                MatchProcessPriority();
                for (int i; !bAbort && (i = next.fetch_add(1, std::memory_order_relaxed)) <= count;)
                    solve(i, true);
            },
            [&] {
                // the last touch of this call's state: the caller returns once running is 0
                std::lock_guard<std::mutex> lock(gFinishedMutex);
                running.fetch_sub(1);
                gFinished.notify_all();
            });
    if (bCallerSolves) // as on this thread alone: the solver polls the keyboard; a key it stops at stops the list
        for (int i = first; !bAbort && i <= count; i = next.fetch_add(1, std::memory_order_relaxed)) {
            solve(i, false);
            if (solvers[i] && solvers[i]->bInterrupted) bAbort = true;
        }
    const LammServices& hooks = GetLammServices();
    for (;;) {
        if (hooks.pfnServeWhileWaiting) hooks.pfnServeWhileWaiting();
        if (!bAbort && KeyPressed()) bAbort = true;
        std::unique_lock<std::mutex> lock(gFinishedMutex);
        if (gFinished.wait_for(lock, std::chrono::milliseconds(2), [&] { return running.load() == 0; })) break;
    }
    if (hooks.pfnServeWhileWaiting) hooks.pfnServeWhileWaiting();
}

// ---------------------------------------------------------------- together or alone

double TSolveWayChooser::TWay::Median() const {
    const int n = std::min(nTaken, kKept);
    if (n == 0) return 0;
    double sorted[kKept];
    for (int i = 0; i < n; i++) { // insertion
        int j = i;
        for (; j > 0 && sorted[j - 1] > adSeconds[i]; j--)
            sorted[j] = sorted[j - 1];
        sorted[j] = adSeconds[i];
    }
    return n % 2 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);
}

bool TSolveWayChooser::Together() {
    const int n = nCalls_++;
    if (together_.nTaken == 0) return true;
    if (alone_.nTaken == 0) return false;
    const bool faster = together_.Median() <= alone_.Median();
    return n % kProbeInterval == 0 ? !faster : faster;
}

void TSolveWayChooser::Took(bool bTogether, double wallSeconds) {
    if (!(wallSeconds > 0)) return;
    TWay& way = bTogether ? together_ : alone_;
    way.adSeconds[way.nTaken++ % kKept] = wallSeconds;
}
