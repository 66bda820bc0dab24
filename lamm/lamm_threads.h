// The solver thread pool: a list of Lamm equations that differ only in s and D (and, for the planning
// tool, in the initial profile) solved by nLammThreads workers, each on fresh copies of one template.
//
// The workers take the equations one at a time from a shared counter, the most costly first (by s / D,
// which sets the grid size and the step count), so no worker waits long for another at the end. Every
// equation writes only its own output matrix; each worker writes only its own slots of the runner's error
// arrays; the counter is the only shared write. The template is only read while the list runs and stays
// with the caller. The calling thread runs the first worker itself (its solvers poll the keys as a lone
// equation's do), the others run on the threads of one pool that lives as long as the program, so the lists
// of a fit's evaluations start no threads after the first. Each worker runs two lanes of equations on
// its thread whose static-grid sweeps go in pairs (lamm/sweep_lanes.h; bPairSweeps).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class CLammIdeal;

extern int nLammThreads;    // worker count for Lamm equation lists (clamped to 1..64 by the runner)
extern uint8_t bLogMTList;  // diagnostics: the list runner's marks in the template's per-equation log
extern uint8_t bLogThreads; // diagnostics: one log per worker, "MTdebug_t%d.txt"

// Solves count equations: s[1..count] (S), D[1..count] (cm^2/s), vbar[1..count] or null (the template's),
// output matrices [1..count] (each [scan][point], written like the template's), common radii and count,
// per-scan radii lists and counts. Returns 0, or the CLSolve code of the failure found last in worker order,
// after one box "error #%d in simulation #%d" per failed worker.
int CLRunMTList(const CLammIdeal* pTemplate, int count, const double* s, const double* D, const double* vbar,
                float*** pppfOutput, const float* radii, int nRadii, const float* const* scanRadii,
                const int* scanRadiiCounts);
// The same, each copy loading an initial profile first: nInitial radii initialRadii[1..nInitial] shared by
// all equations, values initialValues[i][1..nInitial] for equation i.
int CLRunMTList(const CLammIdeal* pTemplate, int count, const double* s, const double* D, const double* vbar,
                float*** pppfOutput, const float* radii, int nRadii, const float* const* scanRadii,
                const int* scanRadiiCounts, int nInitial, const float* initialRadii,
                const float* const* initialValues);

// The arguments of one CLRunMTList call.
struct TLammList {
    const CLammIdeal* pTemplate = nullptr;
    int count = 0;
    const double* s = nullptr;
    const double* D = nullptr;
    const double* vbar = nullptr;
    float*** pppfOutput = nullptr;
    const float* radii = nullptr;
    int nRadii = 0;
    const float* const* scanRadii = nullptr;
    const int* scanRadiiCounts = nullptr;
    int nInitial = 0;
    const float* initialRadii = nullptr;
    const float* const* initialValues = nullptr;
};

// List a as CLRunMTList solves it (its result), with list b solved ahead at the same time, when both hold
// one equation and nLammThreads >= 2: a on the calling thread (its solver polls the keys as a lone equation's
// does), b on a worker as a held run (numerics/held_run.h) that shows no box, sets no bAbort, polls no key
// and draws nothing. *wholeB: b's output rows hold its solution, the same to the bit as CLRunMTList gives
// without a failure; false when b failed, met a box or a stop request, or bAbort was set while it ran (b is
// then to be solved again when wanted), or b was not solved at all (a solved alone).
// afterB, when given, runs on b's worker right after b's equation is solved whole, inside its held run; a box
// or stop request it meets leaves b not whole.
int CLRunMTListBeside(const TLammList& a, const TLammList& b, bool* wholeB,
                      const std::function<void()>& afterB = {});

// One partial-specific volume for every equation.
int CLRunMTListUniformVbar(const CLammIdeal* pTemplate, int count, const double* s, const double* D,
                           float vbar, float*** pppfOutput, const float* radii, int nRadii,
                           const float* const* scanRadii, const int* scanRadiiCounts);
int CLRunMTListUniformVbar(const CLammIdeal* pTemplate, int count, const double* s, const double* D,
                           float vbar, float*** pppfOutput, const float* radii, int nRadii,
                           const float* const* scanRadii, const int* scanRadiiCounts, int nInitial,
                           const float* initialRadii, const float* const* initialValues);

// Solves count solvers that the caller has fully configured, solvers[1..count] (not owned), with up to
// nLammThreads workers on the solver pool: each worker takes the next solver in that order (put the
// costliest first) and runs its CLSolve with bInWorker set, so a solver never polls the keyboard; codes[1..count] receive the results,
// -1 for a solver not started. The calling thread waits without spinning: it serves the workers' requests
// (pfnServeWhileWaiting) and polls KeyPressed; a key sets bAbort (as a solver does that stops the solution),
// and from then on no further solver is started. Solvers write only their own output arrays.
// bCallerSolves: the calling thread takes solvers from the same list (as its own single solver would: with
// key polling, a key that stops its solver stopping the list) beside nLammThreads - 1 workers, and then waits;
// it claims the first solver before the workers start, so that a worker the system runs late can only hold up
// the cheaper ones, which this thread takes itself when it comes to them first.
// cpuSeconds[1..count] when given: the processor time each solver took on its thread (0 when not started),
// a cost for ordering the next call's solvers that the load of the machine leaves alone.
void CLSolveEach(CLammIdeal* const* solvers, int count, int* codes, bool bCallerSolves = false,
                 double* cpuSeconds = nullptr);

// The choice, call by call, between solving a few solvers beside the workers (CLSolveEach) and on the calling
// thread alone, by the median wall time of each way's last kKept calls (a worker woken late now and then
// does not turn it): on a loaded machine a worker may start or run so late, or the process's share of the
// processors be so small, that the calling thread alone is faster. Each way is tried once first, and every
// kProbeInterval-th call takes the slower way, so the choice follows the load. The results never depend on it.
class TSolveWayChooser {
  public:
    static constexpr int kProbeInterval = 32, kKept = 3;
    bool Together(); // the way of the next call
    void Took(bool bTogether, double wallSeconds);
    void Reset() { *this = TSolveWayChooser(); }

  private:
    struct TWay {
        double adSeconds[kKept] = {};
        int nTaken = 0;
        double Median() const; // 0 before the first call
    };
    TWay together_, alone_;
    int nCalls_ = 0;
};

// Builds the solver copy of a worker whose template is a CLammNonIdeal (bNonideal set): a new object of
// that class made from the template. Installed by the CLammNonIdeal code; until then null, and such a
// list fails with code 4.
typedef CLammIdeal* (*NonIdealCopyFactory)(const CLammIdeal* pTemplate);
void SetNonIdealCopyFactory(NonIdealCopyFactory f);
// Builds the solver copy of a worker whose template is an ideal CLammIdeal, in the same way; null (the
// default): a new CLammIdeal with the template's settings (CLCopySettings). Tests install their own.
void SetIdealCopyFactory(NonIdealCopyFactory f);

// A worker of the list runner. Run() is the thread body; Start() runs it on a thread of the solver pool
// (threads that live as long as the program), Wait() returns when it has ended (no time-out).
class MultiThreadCLammIdeal {
  public:
    MultiThreadCLammIdeal();
    virtual ~MultiThreadCLammIdeal(); // logs "\ndeleting MultiThreadCLammIdeal"; waits for a started Run

    MultiThreadCLammIdeal(const MultiThreadCLammIdeal&) = delete;
    MultiThreadCLammIdeal& operator=(const MultiThreadCLammIdeal&) = delete;

    int Run(); // the thread body; returns 0
    void Start();
    // Runs the body on the calling thread instead (the list runner's first worker: no hand-over to a
    // worker and back); its solvers poll the keyboard themselves, sparingly (CLPollSparingly).
    void RunHere();
    // With bPollKeys the waiting thread polls KeyPressed at least every few milliseconds and sets bAbort on a
    // key, which the worker's stepping reads at its polling points (never set it on a worker thread).
    void Wait(bool bPollKeys = false);
    bool IsFinished() const; // exit status known
    int ExitStatus() const;

    void SetNumber(int k); // worker number 1..n (0: element 0, never started); writes the log's session text
    void WriteLog(const char* text);

    int nWorker;
    int* pnError;                // (not owned) runner's error array [1..n]
    int* pnErrorEquation;        // (not owned) runner's equation array [1..n]
    int nWorkers;                // n
    const CLammIdeal* pTemplate; // (not owned) read only
    int nCount;
    const double* pdS; // (not owned) [1..nCount]
    const double* pdD;
    const double* pdVbar; // (not owned) or null
    float*** pppfOutput;  // (not owned) [1..nCount]
    const float* pfRadii;
    int nRadii;
    const float* const* ppfScanRadii;
    const int* pnScanRadii;
    int nInitial;
    const float* pfInitialRadii;
    const float* const* ppfInitialValues;
    const int* pnOrder;            // (not owned) [1..nCount] the equations in the order they are taken, or
                                   // null: worker k takes the equations i with (i mod n) + 1 = k
    std::atomic<int>* pnNextEquation; // (not owned) the next position of pnOrder to take (from 1)
    int nFirstEquation = 0;           // an equation claimed for this worker before the others started, or 0
    uint8_t bNonidealWorker; // builds CLammNonIdeal copies
    // Run as a held run (numerics/held_run.h): its boxes and stop requests reach neither the user nor bAbort.
    bool bHeld = false;
    // Run on this worker at the end of a held run that solved every equation undisturbed, inside the run.
    std::function<void()> fnAfterWhole;
    // A held run's end: every equation solved without a failure, a box or a stop request.
    bool HeldRunWhole() const { return bHeldWhole_; }

    std::string sLogFileName;
    bool bLogStarted;

  private:
    int nExitStatus_;
    bool bStarted_;
    bool bOnCaller_ = false;
    bool bHeldWhole_ = false;
    std::atomic<bool> bFinished_;
};

// The worker of a list whose template is a CLammNonIdeal: sets the nonideal flag, shares Run().
class MultiThreadCLammNonIdeal : public MultiThreadCLammIdeal {
  public:
    MultiThreadCLammNonIdeal() { bNonidealWorker = 1; }
    ~MultiThreadCLammNonIdeal() override; // logs "\ndeleting MultiThreadCLammNonIdeal" (lamm_nonideal.cpp)
};
