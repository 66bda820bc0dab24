// Step tolerances that cannot advance time: every scheme ends the solve with the step-control failure
// instead of stepping for ever.
#include <cmath>
#include <limits>
#include <string>

#include "lamm/lamm_nonideal.h"
#include "lamm_test_support.h"

using namespace lamm_test;

namespace {

enum class Scheme { kStatic, kStaticFixedStep, kMovingFrame, kConcDependent, kNonIdeal };

const char* Name(Scheme s) {
    switch (s) {
    case Scheme::kStatic:
        return "static grid";
    case Scheme::kStaticFixedStep:
        return "static grid, fixed step";
    case Scheme::kMovingFrame:
        return "moving frame";
    case Scheme::kConcDependent:
        return "concentration-dependent";
    case Scheme::kNonIdeal:
        return "tabulated total concentration";
    }
    return "";
}

// A short velocity run of the scheme with "max dc/c" = tol (the fixed-step static grid reads it as seconds).
std::unique_ptr<Solution> SchemeRun(Scheme scheme, double tol) {
    LammRun run;
    run.nodes = 100;
    run.maxDcOverC = tol;
    run.times = {600, 1200};
    if (scheme == Scheme::kMovingFrame) run.claverie = 0, run.movingHat = 1;
    if (scheme == Scheme::kNonIdeal) {
        auto* l = new CLammNonIdeal;
        auto st = Configure(run, l);
        l->CLSetNonidealDefaults(-0.5f, -0.5f);
        static const double times[] = {0, 100, 200}, levels[] = {0, 0.5, 1.0};
        static const double first[] = {0, 6.3, 6.5}, second[] = {0, 6.5, 6.7};
        static const double* rows[] = {nullptr, first, second};
        EXPECT_TRUE(l->SetNonidealityTables(2, 2, rows, times, levels, 0.5, "tab"));
        return st;
    }
    auto st = Configure(run);
    if (scheme == Scheme::kStaticFixedStep) st->lamm->bFixedDt = 1;
    if (scheme == Scheme::kConcDependent)
        st->lamm->CLSetNonideality(0, 1, 1, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, -0.5f, -0.5f, 1, 1,
                                   1.0, run.s, run.D, run.c0);
    return st;
}

} // namespace

// A tolerance of 0, below 0 or nan gives steps of no length (or no error control at all); one of 1e-30 gives
// steps too short to change the time. Each scheme, and every retry CLSolve makes after it, ends with code 2
// after at most kMaxStalledPasses + 2 passes; a valid tolerance still solves.
TEST(StepGuard, StepsThatCannotAdvanceTimeFailTheStepControl) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (Scheme scheme : {Scheme::kStatic, Scheme::kStaticFixedStep, Scheme::kMovingFrame,
                          Scheme::kConcDependent, Scheme::kNonIdeal}) {
        for (double tol : {0.0, -1.0, nan, 1e-30}) {
            SCOPED_TRACE(std::string(Name(scheme)) + ", max dc/c " + std::to_string(tol));
            BoxRecorder boxes;
            auto st = SchemeRun(scheme, tol);
            EXPECT_EQ(st->lamm->CLSolve(), kLammStepControlFailed);
            EXPECT_LE(st->lamm->nSteps, CLammIdeal::kMaxStalledPasses + 2);
        }
        SCOPED_TRACE(Name(scheme));
        auto st = SchemeRun(scheme, scheme == Scheme::kStaticFixedStep ? 5.0 : 0.5);
        EXPECT_EQ(st->lamm->CLSolve(), kLammSolved);
        EXPECT_GT(st->At(2, 6.5), 0.9); // the plateau, diluted by about 2.6 %
        EXPECT_LT(st->At(2, 6.5), 1.0);
    }
}
