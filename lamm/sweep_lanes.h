// Two solves on one thread with their sweeps made together. A sweep of a static-grid step is a chain of
// dependent rows; two independent chains in one loop run in about the time of one (StaticStepSweepTwo). A
// worker of the list runner runs two lanes, each taking equations from the list, on two stacks of its
// thread: a lane that reaches a sweep while the other lane waits at one makes both, and goes on; otherwise it
// waits at its sweep and the other lane runs until it reaches one (or ends, and the waiting sweep goes
// alone). Only one lane runs at a time, so the lanes share the thread's state as one solve would; each
// solve's arithmetic is its own, the same with or without the other lane. A factorisation, whose pivot chain
// waits for a division at every row, waits with its sweep in the same way and runs beside the other lane's
// sweep, or with the other lane's factorisation.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>

#include "lamm/static_step_checks.h"

extern uint8_t bPairSweeps; // the list runner's workers run two lanes (1, the default) or one

class TSweepLanes {
  public:
    // Runs lane(0) and lane(1) on the calling thread and returns when both have returned (an exception
    // from either is passed on then). Without stacks of their own (a platform or a sanitized build that
    // does not have them) the lanes run one after the other.
    static void Run(const std::function<void(TSweepLanes* lanes, int lane)>& lane);

    // The sweep of the solve that runs on lane `lane`: made with the waiting one of the other lane, or
    // alone when that lane has ended, or once the other lane has reached a sweep or ended.
    void Sweep(int lane, const TStaticSweep& sweep);
    // The factorisation the sweep needs first, then the sweep, made only when the factorisation succeeded;
    // returns its TridagResult. Both wait for the other lane as a sweep does: two factorisations go
    // together (StaticFactorTwo), one goes beside the other lane's sweep (StaticFactorBesideSweep).
    int FactorAndSweep(int lane, const TStaticFactor& factor, const TStaticSweep& sweep);

    // Whether lanes run on stacks of their own on this build.
    static bool Available();

  private:
    struct TLane {
        void* pStack = nullptr; // saved stack pointer while the lane waits
        const TStaticSweep* pPending = nullptr; // the sweep the lane waits at
        const TStaticFactor* pFactor = nullptr; // and the factorisation it needs first
        int nResult = 0;                        // that factorisation's TridagResult
        bool bEnded = false;
    };
    TLane lanes_[2];
    long nPaired_ = 0; // sweeps made in pairs, added to StaticGridStatistics at the end
    long nBeside_ = 0; // factorisations made beside a sweep, likewise
    const std::function<void(TSweepLanes*, int)>* pBody_ = nullptr;
    std::exception_ptr error_;

    void SwitchTo(int lane);
    int Step(int lane, const TStaticFactor* factor, const TStaticSweep& sweep);
    static void SecondLane(TSweepLanes* self);
};
