// The solver thread pool: a list of equations solved by 1..n workers on copies of one template.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "lamm/lamm_services.h"
#include "lamm/lamm_ideal.h"
#include "lamm/lamm_threads.h"
#include "lamm/sweep_lanes.h"
#include "tests/lamm/lamm_test_support.h"

using namespace lamm_test;

namespace {

constexpr int kEquations = 10;

// The list: s_i = 2 + i S, D_i = (6 - 0.2 i) 1e-7 cm^2/s, each with its own output matrix.
struct List {
    LammRun run;
    std::unique_ptr<Solution> tmpl;
    std::vector<double> s, D;
    std::vector<float**> outputs;
    int count;

    explicit List(int n = kEquations, CLammIdeal* solver = nullptr) : count(n) {
        run.times = {300, 600};
        run.nodes = 100;
        run.points = 61;
        tmpl = Configure(run, solver);
        s.assign(n + 1, 0);
        D.assign(n + 1, 0);
        outputs.assign(n + 1, nullptr);
        for (int i = 1; i <= n; i++) {
            s[i] = 2 + i;
            D[i] = (6 - 0.2 * i) * 1e-7;
            outputs[i] = matrix(1, 2, 1, run.points);
            for (int k = 1; k <= 2; k++)
                for (int j = 1; j <= run.points; j++)
                    outputs[i][k][j] = Solution::kSentinel;
        }
    }
    ~List() {
        for (int i = 1; i <= count; i++)
            free_matrix(outputs[i], 1, 2, 1, run.points);
    }
    int Solve(int workers) {
        nLammThreads = workers;
        return CLRunMTList(tmpl->lamm.get(), count, s.data(), D.data(), nullptr, outputs.data(),
                           tmpl->radii.data(), run.points, nullptr, nullptr);
    }
    bool Written(int i) const { return outputs[i][1][30] != Solution::kSentinel; }
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A copy whose stepping can be made to fail, or to wait, by equation number.
struct ScriptedCopy : CLammIdeal {
    static std::atomic<int> failing;  // equation that fails with the step-control code
    static std::atomic<bool> started; // an equation has begun stepping
    static std::atomic<bool> keySeen; // the calling thread has seen the key press
    static std::atomic<bool> waitForKey;
    static std::atomic<int> nice[kEquations + 1]; // nice value of the thread that solved equation i
    static std::thread::id thread[kEquations + 1]; // the thread that solved equation i
    static bool inWorker[kEquations + 1];          // its bInWorker while it stepped
    void CLStartTimeStepping() override {
        nice[nEquation] = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
        thread[nEquation] = std::this_thread::get_id();
        inWorker[nEquation] = bInWorker != 0;
        if (nEquation == failing.load()) {
            bStepping = 0;
            bStepControlFailed = 1;
            return;
        }
        if (waitForKey.load()) {
            started = true;
            for (int i = 0; i < 5000 && !keySeen.load(); i++)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        CLammIdeal::CLStartTimeStepping();
    }
};
std::atomic<int> ScriptedCopy::failing{0};
std::atomic<bool> ScriptedCopy::started{false};
std::atomic<bool> ScriptedCopy::keySeen{false};
std::atomic<bool> ScriptedCopy::waitForKey{false};
std::atomic<int> ScriptedCopy::nice[kEquations + 1];
std::thread::id ScriptedCopy::thread[kEquations + 1];
bool ScriptedCopy::inWorker[kEquations + 1];

CLammIdeal* NewScriptedCopy(const CLammIdeal* t) {
    auto* copy = new ScriptedCopy;
    copy->CLCopySettings(t);
    return copy;
}

// The template routes its workers through the copy factory of the nonideal solver.
struct ScriptedList : List {
    explicit ScriptedList(int n = kEquations) : List(n) {
        tmpl->lamm->bNonideal = 1;
        SetNonIdealCopyFactory(&NewScriptedCopy);
    }
    ~ScriptedList() {
        SetNonIdealCopyFactory(nullptr);
        ScriptedCopy::failing = 0;
        ScriptedCopy::waitForKey = false;
    }
};

// A list whose grid sizes grow and shrink (dynamic, optimized grids) and whose scheme changes to the moving
// frame for the fastest species (25 S).
struct ChangingList {
    LammRun run;
    std::vector<double> s = {0, 3, 9, 2, 25, 4, 1}, D = {0, 6e-7, 2e-7, 8e-7, 1e-7, 3e-7, 9e-7};
    ChangingList() {
        run.times = {300, 600};
        run.points = 61;
        run.autoScheme = 1, run.dynamicGrid = 1, run.optimizeGrid = 1, run.shutOff = 1;
    }
};

} // namespace

// Each equation is solved on its own copy: the outputs are bit-identical whatever the number of workers,
// and equal to solving each equation on its own.
TEST(LammThreads, OutputDoesNotDependOnTheWorkerCount) {
    KeyHook keys;
    List one, two, four;
    ASSERT_EQ(one.Solve(1), 0);
    ASSERT_EQ(two.Solve(2), 0);
    ASSERT_EQ(four.Solve(4), 0);
    for (int i = 1; i <= kEquations; i++)
        for (int k = 1; k <= 2; k++)
            for (int j = 1; j <= one.run.points; j++) {
                ASSERT_EQ(one.outputs[i][k][j], two.outputs[i][k][j]) << i;
                ASSERT_EQ(one.outputs[i][k][j], four.outputs[i][k][j]) << i;
            }
    LammRun single = one.run;
    single.s = one.s[7], single.D = one.D[7];
    auto direct = Configure(single);
    ASSERT_EQ(direct->lamm->CLSolve(), 0);
    for (int j = 1; j <= single.points; j++)
        EXPECT_EQ(direct->out[2][j], one.outputs[7][2][j]);
    // plateau of equation 7 (s = 9 S) at 600 s
    EXPECT_NEAR(one.outputs[7][2][50], std::exp(-2 * 9e-13 * Omega2(50000) * 600), 1e-3);
}

// A worker's copy takes over the work arrays of the copy before it, laid out for its own grid and
// zero-filled: along a list whose grid sizes grow and shrink (dynamic, optimized grids) and whose scheme
// changes to the moving frame for the fastest species, every equation still equals its own solve bit for bit.
// The last copy of each lane leaves its arrays to the lane's first copy in the next list on the same thread
// (one worker: the calling thread): the list solved again after a list on another grid gives the same rows.
TEST(LammThreads, ReusedWorkArraysLeaveEachEquationAsSolvedAlone) {
    KeyHook keys;
    const ChangingList changing;
    const LammRun& run = changing.run;
    const std::vector<double>& s = changing.s;
    const std::vector<double>& D = changing.D;
    const int n = static_cast<int>(s.size()) - 1;
    auto tmpl = Configure(run);
    std::vector<float**> outputs(n + 1, nullptr);
    for (int i = 1; i <= n; i++)
        outputs[i] = matrix(1, 2, 1, run.points);
    nLammThreads = 1;
    auto solveChanging = [&] {
        EXPECT_EQ(CLRunMTList(tmpl->lamm.get(), n, s.data(), D.data(), nullptr, outputs.data(),
                              tmpl->radii.data(), run.points, nullptr, nullptr),
                  0);
        std::vector<float> rows;
        for (int i = 1; i <= n; i++)
            for (int k = 1; k <= 2; k++)
                rows.insert(rows.end(), &outputs[i][k][1], &outputs[i][k][1] + run.points);
        return rows;
    };
    const std::vector<float> first = solveChanging();
    {
        List other(3); // 100 nodes on the static grid
        ASSERT_EQ(other.Solve(1), 0);
    }
    EXPECT_EQ(solveChanging(), first) << "the list again, after a list on another grid";
    std::vector<int> nodes, moving;
    for (int i = 1; i <= n; i++) {
        LammRun single = run;
        single.s = s[i], single.D = D[i];
        auto alone = Configure(single);
        ASSERT_EQ(alone->lamm->CLSolve(), 0) << i;
        nodes.push_back(alone->lamm->nNodes);
        moving.push_back(alone->lamm->bMovingHat);
        for (int k = 1; k <= 2; k++)
            for (int j = 1; j <= run.points; j++)
                ASSERT_EQ(outputs[i][k][j], alone->out[k][j]) << "equation " << i << ", scan " << k;
    }
    for (int i = 1; i <= n; i++)
        free_matrix(outputs[i], 1, 2, 1, run.points);
    EXPECT_GT(nodes[1], nodes[0]) << "a grid larger than the one before";
    EXPECT_LT(nodes[2], nodes[1]) << "a grid smaller than the one before";
    EXPECT_EQ(moving, (std::vector<int>{0, 0, 0, 1, 0, 0}));
}

// Two lanes per worker sweep the static-grid steps of two equations in one pass: every output equals the one
// of one lane per worker to the bit, with one worker and with two, along a list on the static grid and along
// one whose grids grow and shrink and whose fastest species takes the moving frame (a lane that never sweeps
// beside one that does). With one worker most sweeps go in pairs.
TEST(LammThreads, PairedSweepsLeaveEveryEquationAsSolvedAlone) {
    KeyHook keys;
    const ChangingList changing;
    List plain;
    struct Case {
        const char* name;
        LammRun run;
        std::vector<double> s, D;
    };
    const Case cases[] = {{"static grid", plain.run, plain.s, plain.D},
                          {"changing grids and schemes", changing.run, changing.s, changing.D}};
    for (const Case& c : cases)
        for (const int workers : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + ", workers " + std::to_string(workers));
            const int n = static_cast<int>(c.s.size()) - 1;
            auto solve = [&](uint8_t paired) {
                auto tmpl = Configure(c.run);
                std::vector<std::vector<float>> values;
                std::vector<float**> outputs(n + 1, nullptr);
                for (int i = 1; i <= n; i++)
                    outputs[i] = matrix(1, 2, 1, c.run.points);
                bPairSweeps = paired;
                nLammThreads = workers;
                StaticGridStatistics.Reset();
                EXPECT_EQ(CLRunMTList(tmpl->lamm.get(), n, c.s.data(), c.D.data(), nullptr, outputs.data(),
                                      tmpl->radii.data(), c.run.points, nullptr, nullptr),
                          0);
                for (int i = 1; i <= n; i++) {
                    values.emplace_back(&outputs[i][1][1], &outputs[i][1][1] + c.run.points);
                    values.emplace_back(&outputs[i][2][1], &outputs[i][2][1] + c.run.points);
                    free_matrix(outputs[i], 1, 2, 1, c.run.points);
                }
                return values;
            };
            const auto alone = solve(0);
            EXPECT_EQ(StaticGridStatistics.nPairedSweeps.load(), 0);
            const auto paired = solve(1);
            const long sweeps = StaticGridStatistics.nSweeps, pairs = StaticGridStatistics.nPairedSweeps;
            bPairSweeps = 1;
            EXPECT_EQ(paired, alone);
            if (TSweepLanes::Available() && workers == 1) { // two workers share the equations as they come
                EXPECT_GT(pairs, sweeps / 2) << "of " << sweeps << " sweeps";
            }
        }
}

// The workers take the equations from one counter, the costliest first: one that only diffuses (solved on
// the whole static grid) before the largest s / D, one without diffusion (closed form) last. Every equation
// is solved by exactly one worker (its log names it), one worker solves them in that order, and the
// runner's marks in the template's log show the list's course.
TEST(LammThreads, EquationsAreTakenOnceEachTheCostliestFirst) {
    KeyHook keys;
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("tolvex_lamm_logs_" + std::to_string(getpid()));
    auto solveLogged = [&](int workers) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        SetLammLogFolder(folder.string());
        bLogThreads = 1;
        bLogMTList = 1;
        {
            List list(6);
            // s = 2 + i S, D falling with i: s / D largest for equation 2, then 6, 5, 1; 4 only diffuses, 3
            // does not diffuse
            list.s[2] = 20;
            list.s[4] = 0;
            list.D[3] = 0;
            EXPECT_EQ(list.Solve(workers), 0);
        }
        bLogThreads = 0;
        bLogMTList = 0;
        SetLammLogFolder("temp");
    };
    auto log = [&](const std::string& name) { return ReadFile((folder / name).string()); };
    auto mark = [](int i) { return "Lamm equation #" + std::to_string(i) + " ("; };

    solveLogged(1);
    const std::string one = log("MTdebug_t1.txt");
    std::vector<std::size_t> at;
    for (int i : {4, 2, 6, 5, 1, 3})
        at.push_back(one.find(mark(i)));
    for (std::size_t j = 0; j < at.size(); j++) {
        ASSERT_NE(at[j], std::string::npos) << j;
        if (j > 0) {
            EXPECT_LT(at[j - 1], at[j]) << "taken in the order of cost, place " << j;
        }
    }

    solveLogged(2);
    const std::string w1 = log("MTdebug_t1.txt"), w2 = log("MTdebug_t2.txt"), w0 = log("MTdebug_t0.txt");
    const std::string t = log("debug_t0.txt");
    fs::remove_all(folder);
    for (int i = 1; i <= 6; i++) {
        const bool in1 = w1.find(mark(i)) != std::string::npos, in2 = w2.find(mark(i)) != std::string::npos;
        EXPECT_NE(in1, in2) << "equation " << i << " solved by exactly one worker";
    }
    EXPECT_EQ(w2.rfind("\nstarting new debugging session for thread #2", 0), 0u);
    EXPECT_NE(w2.find("\nexit from MultiThreadCLammIdeal::Run()"), std::string::npos);
    EXPECT_EQ(w0, "deleting threads (thread #0)\ndeleting MultiThreadCLammIdeal");
    EXPECT_NE(t.find("\nStarting CLRunMTList ... pLammThreads allocated, loaded, started , exited , checked "
                     ", all done , and deleted. "),
              std::string::npos);
}

TEST(LammThreads, ListShorterThanTheWorkers) {
    KeyHook keys;
    List list(2);
    ASSERT_EQ(list.Solve(4), 0);
    EXPECT_TRUE(list.Written(1));
    EXPECT_TRUE(list.Written(2));
}

// The calling thread is the first worker of every list: it claims the costliest equation (the last: s / D
// grows with the number) before the workers start, and its solvers poll the keys as a lone solver does; the
// other equations go to it or to the workers, whose solvers leave the keys to it. A list on one worker is
// solved on the calling thread alone (no worker to wake and wait for).
TEST(LammThreads, TheCallingThreadIsTheFirstWorkerAndTakesTheCostliestEquation) {
    struct Case {
        int equations, workers;
    };
    for (const Case c : {Case{1, 4}, Case{2, 4}, Case{kEquations, 3}, Case{kEquations, 1}}) {
        SCOPED_TRACE(std::to_string(c.equations) + " equations, " + std::to_string(c.workers) + " workers");
        KeyHook keys;
        ScriptedList list(c.equations);
        for (auto& t : ScriptedCopy::thread)
            t = std::thread::id();
        ASSERT_EQ(list.Solve(c.workers), 0);
        EXPECT_EQ(ScriptedCopy::thread[c.equations], std::this_thread::get_id());
        for (int i = 1; i <= c.equations; i++) {
            EXPECT_TRUE(list.Written(i)) << i;
            const bool here = ScriptedCopy::thread[i] == std::this_thread::get_id();
            EXPECT_EQ(ScriptedCopy::inWorker[i], !here) << i;
            if (c.workers == 1) {
                EXPECT_TRUE(here) << i;
            }
        }
    }
    // the same equation on the calling thread and on a worker, to the bit
    KeyHook keys;
    List one(1), two(2);
    ASSERT_EQ(one.Solve(2), 0);
    ASSERT_EQ(two.Solve(2), 0);
    for (int k = 1; k <= 2; k++)
        for (int j = 1; j <= one.run.points; j++)
            ASSERT_EQ(one.outputs[1][k][j], two.outputs[1][k][j]) << k << " " << j;
}

// A list solved with another list of one equation solved ahead beside it (the planning tool's trial plans):
// the first list's output, code, boxes and stop request are those it has alone, at one worker and at two;
// the list ahead is solved on a worker only at two, to the bit as alone, and is whole only when it ran
// undisturbed: its own failure shows no box and sets no bAbort, a failure of the first leaves it not whole.
// The work to do after it is done on its worker, and only after a whole solve.
TEST(LammThreads, AListSolvedAheadBesideAnotherLeavesNoTraceUnlessWhole) {
    KeyHook keys;
    const auto listOf = [](List& l) {
        return TLammList{l.tmpl->lamm.get(), 1, l.s.data(), l.D.data(), nullptr, l.outputs.data(),
                         l.tmpl->radii.data(), l.run.points};
    };
    List aloneA(1), aloneB(1);
    aloneB.s[1] = 9, aloneB.D[1] = 2e-7;
    ASSERT_EQ(aloneA.Solve(1), 0);
    ASSERT_EQ(aloneB.Solve(1), 0);
    struct Case {
        const char* name;
        int workers;
        bool failingA, failingB;
        int codeA;
        std::vector<std::string> boxes;
        bool abort, wholeB;
    };
    const Case cases[] = {
        {"one worker: the first alone", 1, false, false, 0, {}, false, false},
        {"two workers", 2, false, false, 0, {}, false, true},
        {"two workers, the list ahead fails", 2, false, true, 0, {}, false, false},
        {"two workers, the first fails", 2, true, false, 2, {"error #2 in simulation #1"}, true, false},
        {"one worker, the first fails", 1, true, false, 2, {"error #2 in simulation #1"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxRecorder boxes;
        bAbort = false;
        // the failing list is the scripted one (its copies fail by equation number)
        List plain(1);
        ScriptedList scripted(1);
        List& a = c.failingA ? scripted : plain;
        List& b = c.failingA ? plain : scripted;
        b.s[1] = 9, b.D[1] = 2e-7;
        ScriptedCopy::failing = c.failingA || c.failingB ? 1 : 0;
        ScriptedCopy::thread[1] = {};
        nLammThreads = c.workers;
        bool wholeB = !c.wholeB;
        std::atomic<int> settled{0}; // the work after a whole solve ahead, on its worker
        std::thread::id settledOn;
        const auto settle = [&] {
            settledOn = std::this_thread::get_id();
            ++settled;
        };
        EXPECT_EQ(CLRunMTListBeside(listOf(a), listOf(b), &wholeB, settle), c.codeA);
        EXPECT_EQ(wholeB, c.wholeB);
        if (c.wholeB) {
            EXPECT_EQ(settled.load(), 1);
            EXPECT_NE(settledOn, std::this_thread::get_id());
        } else if (!c.failingA) { // (a failure of the first may come after the list ahead has ended)
            EXPECT_EQ(settled.load(), 0);
        }
        EXPECT_EQ(boxes.Boxes(), c.boxes);
        EXPECT_EQ(bAbort.load(), c.abort);
        if (!c.failingA && c.workers == 2) { // the list ahead on a worker
            EXPECT_NE(ScriptedCopy::thread[1], std::this_thread::get_id());
        }
        for (int k = 1; k <= 2; k++)
            for (int j = 1; j <= a.run.points; j++) {
                if (!c.failingA) {
                    ASSERT_EQ(a.outputs[1][k][j], aloneA.outputs[1][k][j]) << k << " " << j;
                }
                if (c.wholeB) {
                    ASSERT_EQ(b.outputs[1][k][j], aloneB.outputs[1][k][j]) << k << " " << j;
                }
            }
        ScriptedCopy::failing = 0;
        bAbort = false;
    }
}

// A failing equation stops its worker and the list: one box per failed worker, the code comes back, and
// equations not yet begun keep their rows (the list's s / D grows with the number, so the equations are
// taken from the last down).
TEST(LammThreads, FailureStopsTheList) {
    for (int workers : {1, 2}) {
        KeyHook keys;
        BoxRecorder boxes;
        ScriptedList list;
        ScriptedCopy::failing = 3;
        EXPECT_EQ(list.Solve(workers), 2) << workers;
        EXPECT_EQ(boxes.Boxes(), std::vector<std::string>{"error #2 in simulation #3"}) << workers;
        EXPECT_TRUE(bAbort);
        EXPECT_FALSE(list.Written(3));
        if (workers == 1) {
            for (int i = 4; i <= kEquations; i++)
                EXPECT_TRUE(list.Written(i)) << i;
            EXPECT_FALSE(list.Written(2));
            EXPECT_FALSE(list.Written(1));
        }
    }
}

// A key press seen by the calling thread while the workers run: the equation under way stops at its next
// polling point, the others are skipped.
TEST(LammThreads, KeyPressStopsAfterTheEquationsUnderWay) {
    ScriptedCopy::started = false;
    ScriptedCopy::keySeen = false;
    static std::atomic<int> polls{0};
    polls = 0;
    KeyHook keys([] {
        if (polls++ > 0) return false;
        for (int i = 0; i < 5000 && !ScriptedCopy::started.load(); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ScriptedCopy::keySeen = true;
        return true;
    });
    ScriptedList list;
    ScriptedCopy::waitForKey = true;
    EXPECT_EQ(list.Solve(2), 0);
    EXPECT_TRUE(bAbort);
    // the calling thread claims the costliest equation (the largest s / D, the last) and polls once the
    // worker has begun the next one: that one is under way when the key is seen, and every other, the
    // calling thread's too, is skipped
    for (int i = 1; i <= kEquations; i++)
        if (i != kEquations - 1) {
            EXPECT_FALSE(list.Written(i)) << i;
        }
}

// Equations at a resting rotor whose scan lies at 1e9 s (1e8 steps of 10 s each) on two workers: the calling
// thread polls the key while it waits, the key reported at its fifth poll sets bAbort, and the workers'
// stepping reads it at its next polling point, so the list returns; no scan is written.
// A lone equation polls the key itself on the calling thread, with the same end.
TEST(LammThreads, AKeyStopsEquationsUnderWayThatWouldRunForever) {
    for (int n : {3, 1}) {
        static std::atomic<int> polls{0};
        polls = 0;
        KeyHook keys([] { return ++polls >= 5; });
        List list(n);
        list.run.rpm = 0;
        list.run.times = {1e9, 2e9};
        list.run.equilibriumLevel = 0; // a resting rotor is at equilibrium at once: without the stop it steps on
        list.tmpl = Configure(list.run);
        list.Solve(2);
        EXPECT_TRUE(bAbort) << n;
        EXPECT_GE(polls.load(), 5) << n;
        for (int i = 1; i <= n; i++)
            EXPECT_FALSE(list.Written(i)) << n << " " << i;
    }
}

// The uniform-vbar form with one initial profile per equation (the planning tool's call): without
// sedimentation a flat initial profile stays flat at its own level.
TEST(LammThreads, UniformVbarWithInitialProfiles) {
    KeyHook keys;
    List list(3);
    std::vector<std::vector<float>> values(4, std::vector<float>(list.run.points + 1));
    std::vector<const float*> rows(4, nullptr);
    for (int i = 1; i <= 3; i++) {
        list.s[i] = 0;
        for (int j = 1; j <= list.run.points; j++)
            values[i][j] = static_cast<float>(i);
        rows[i] = values[i].data();
    }
    nLammThreads = 2;
    ASSERT_EQ(CLRunMTListUniformVbar(list.tmpl->lamm.get(), 3, list.s.data(), list.D.data(), 0.72f,
                                     list.outputs.data(), list.tmpl->radii.data(), list.run.points, nullptr,
                                     nullptr, list.run.points, list.tmpl->radii.data(), rows.data()),
              0);
    for (int i = 1; i <= 3; i++)
        for (int j = 1; j <= list.run.points; j += 10)
            EXPECT_NEAR(list.outputs[i][2][j], i, 1e-5) << i << "," << j;
}

namespace {

// A solver that notes the thread it stepped on.
struct ThreadNotingSolver : CLammIdeal {
    std::thread::id steppedOn;
    void CLStartTimeStepping() override {
        steppedOn = std::this_thread::get_id();
        CLammIdeal::CLStartTimeStepping();
    }
};

} // namespace

// Solvers that the caller configured, solved by CLSolveEach on the calling thread beside the workers: each
// exactly once and as it solves alone (to the bit), the first always on the calling thread (claimed before
// a worker starts, so that a worker run late holds up only the cheaper ones), and the processor time of each
// reported; a list stopped before it begins starts no solver and reports no time.
TEST(LammThreads, SolveEachGivesTheFirstSolverToTheCallerAndTimesEach) {
    KeyHook keys;
    constexpr int kSolvers = 3;
    LammRun run;
    run.times = {300, 600};
    run.nodes = 100;
    run.points = 61;
    std::vector<std::unique_ptr<Solution>> alone;
    for (int i = 1; i <= kSolvers; i++) {
        run.s = 2 + 3 * i;
        alone.push_back(Configure(run));
        ASSERT_EQ(alone.back()->lamm->CLSolve(), 0);
    }
    for (const int workers : {1, 2, 4})
        for (int round = 0; round < 10; round++) {
            SCOPED_TRACE("workers " + std::to_string(workers) + ", round " + std::to_string(round));
            std::vector<std::unique_ptr<Solution>> each;
            std::vector<CLammIdeal*> solvers(kSolvers + 1, nullptr);
            for (int i = 1; i <= kSolvers; i++) {
                run.s = 2 + 3 * i;
                each.push_back(Configure(run, new ThreadNotingSolver));
                solvers[i] = each.back()->lamm.get();
            }
            std::vector<int> codes(kSolvers + 1, 99);
            std::vector<double> seconds(kSolvers + 1, -1.0);
            nLammThreads = workers;
            CLSolveEach(solvers.data(), kSolvers, codes.data(), true, seconds.data());
            auto steppedOn = [&](int i) { return static_cast<ThreadNotingSolver*>(solvers[i])->steppedOn; };
            EXPECT_EQ(steppedOn(1), std::this_thread::get_id());
            for (int i = 1; i <= kSolvers; i++) {
                EXPECT_EQ(codes[i], 0) << i;
                EXPECT_GT(seconds[i], 0.0) << i;
                EXPECT_NE(steppedOn(i), std::thread::id()) << i;
                for (int k = 1; k <= 2; k++)
                    for (int j = 1; j <= run.points; j++)
                        ASSERT_EQ(each[i - 1]->out[k][j], alone[i - 1]->out[k][j]) << i << "," << k << "," << j;
            }
        }
    std::vector<std::unique_ptr<Solution>> each;
    std::vector<CLammIdeal*> solvers(kSolvers + 1, nullptr);
    for (int i = 1; i <= kSolvers; i++) {
        each.push_back(Configure(run));
        solvers[i] = each.back()->lamm.get();
    }
    std::vector<int> codes(kSolvers + 1, 99);
    std::vector<double> seconds(kSolvers + 1, -1.0);
    nLammThreads = 2;
    bAbort = true;
    CLSolveEach(solvers.data(), kSolvers, codes.data(), true, seconds.data());
    for (int i = 1; i <= kSolvers; i++) {
        EXPECT_EQ(codes[i], -1) << i;
        EXPECT_EQ(seconds[i], 0.0) << i;
        EXPECT_EQ(each[i - 1]->out[1][30], Solution::kSentinel) << i;
    }
}

// The way of the next few solvers, together with the workers or on the calling thread alone: each way once
// first, then the way of the smaller median of the last three wall times, the slower way at every 32nd call.
// One late worker does not turn the choice; a load under which the workers stay slow does, and a lighter load
// turns it back through the probes.
TEST(LammThreads, SolveWayFollowsTheMedianOfEachWaysLastTimes) {
    TSolveWayChooser chooser;
    // the ways of the next n calls, each taking the given time; returns how many went together
    auto run = [&](int n, double together, double alone) {
        int nTogether = 0;
        for (int i = 0; i < n; i++) {
            const bool way = chooser.Together();
            nTogether += way;
            chooser.Took(way, way ? together : alone);
        }
        return nTogether;
    };
    EXPECT_EQ(run(1, 1.0, 2.0), 1) << "call 0: together first";
    EXPECT_EQ(run(1, 1.0, 2.0), 0) << "call 1: then alone";
    EXPECT_EQ(run(30, 1.0, 2.0), 30) << "calls 2-31: together";
    EXPECT_EQ(run(1, 1.0, 2.0), 0) << "call 32: a probe";
    EXPECT_EQ(run(1, 9.0, 2.0), 1) << "call 33: a worker late";
    EXPECT_EQ(run(10, 1.0, 2.0), 10) << "calls 34-43: one slow call turns nothing";
    // calls 44-107: the workers stay slow; two slow calls turn the median, then together only at the probes
    // of calls 64 and 96
    EXPECT_EQ(run(64, 3.0, 2.0), 2 + 2);
    // calls 108-171: the load goes; the probes of calls 128 and 160 turn the median back
    EXPECT_EQ(run(64, 1.0, 2.0), 2 + (171 - 160));
    chooser.Reset();
    EXPECT_EQ(run(1, 1.0, 2.0), 1) << "a new fit: together first";
    EXPECT_EQ(run(1, 1.0, 2.0), 0) << "then alone";
}

// Workers run at the priority of the process and never above it, whoever runs the program (root too):
// at the process's own nice value, and at the raised nice value of a process started with "nice".
TEST(LammThreads, WorkersNeverRunAboveTheProcess) {
    // true when every equation was solved on a thread at the process's nice value
    auto workersAtProcessNice = [] {
        KeyHook keys;
        ScriptedList list;
        for (auto& n : ScriptedCopy::nice)
            n = -100;
        if (list.Solve(3) != 0) return false;
        const int processNice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
        for (int i = 1; i <= kEquations; i++)
            if (ScriptedCopy::nice[i] != processNice) return false;
        return true;
    };
    EXPECT_TRUE(workersAtProcessNice());
    // The solver threads stay after a list: the child starts afresh rather than forking them away.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // a child process whose main thread runs at a lower priority than the solver threads it made
            const int raised = std::min(getpriority(PRIO_PROCESS, 0) + 4, 19);
            setpriority(PRIO_PROCESS, 0, raised);
            const bool ok =
                getpriority(PRIO_PROCESS, static_cast<id_t>(getpid())) == raised && workersAtProcessNice();
            std::fflush(nullptr);
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
