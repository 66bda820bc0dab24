#include "lamm/sweep_lanes.h"

#include "lamm/lamm_ideal.h"

#include <cstddef>
#include <cstring>

#if defined(__x86_64__) && defined(__linux__)
#define TOLVEX_LANE_STACKS 1
#endif
// the sanitizers follow one stack per thread: their builds run the lanes one after the other
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#undef TOLVEX_LANE_STACKS
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#undef TOLVEX_LANE_STACKS
#endif
#endif

#ifdef TOLVEX_LANE_STACKS
#include <sys/mman.h>
#endif

uint8_t bPairSweeps = 1;

#ifdef TOLVEX_LANE_STACKS

// TolvexLaneSwitch(save, to): saves the callee-saved registers and the floating-point control words on this
// stack, its stack pointer in *save, and resumes the stack saved as `to`. A new stack starts in
// TolvexLaneStart, which calls r13(r12) and never returns.
extern "C" void TolvexLaneSwitch(void** save, void* to);
extern "C" void TolvexLaneStart();

asm(R"(
    .text
    .p2align 4
    .globl TolvexLaneSwitch
    .hidden TolvexLaneSwitch
    .type TolvexLaneSwitch, @function
TolvexLaneSwitch:
    pushq %rbp
    pushq %rbx
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    subq $16, %rsp
    stmxcsr 8(%rsp)
    fnstcw (%rsp)
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    ldmxcsr 8(%rsp)
    fldcw (%rsp)
    addq $16, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbx
    popq %rbp
    ret
    .size TolvexLaneSwitch, .-TolvexLaneSwitch

    .p2align 4
    .globl TolvexLaneStart
    .hidden TolvexLaneStart
    .type TolvexLaneStart, @function
TolvexLaneStart:
    movq %r12, %rdi
    callq *%r13
    ud2
    .size TolvexLaneStart, .-TolvexLaneStart
)");

namespace {

constexpr std::size_t kLaneStack = std::size_t(8) << 20; // as a thread's own
constexpr std::size_t kGuard = 4096;

// The stack of the second lane, with a guard page below it, mapped at its first use.
struct TLaneStack {
    void* base = nullptr;
    TLaneStack() = default;
    // Whether the stack is mapped (tried again after a failure).
    bool Ready() {
        if (base) return true;
        void* p = mmap(nullptr, kLaneStack, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) return false;
        if (mprotect(p, kGuard, PROT_NONE) != 0) {
            munmap(p, kLaneStack);
            return false;
        }
        base = p;
        return true;
    }
    ~TLaneStack() {
        if (base) munmap(base, kLaneStack);
    }
    TLaneStack(const TLaneStack&) = delete;
    TLaneStack& operator=(const TLaneStack&) = delete;

    // The saved stack pointer of a lane that starts by calling entry(arg): TolvexLaneSwitch's frame (control
    // words, r15, r14, r13 = entry, r12 = arg, rbx, rbp) and TolvexLaneStart as its return address, placed so
    // that the call in TolvexLaneStart finds the stack 16-byte aligned.
    void* Start(void (*entry)(void*), void* arg) const {
        auto top = reinterpret_cast<std::uintptr_t>(base) + kLaneStack;
        auto* sp = reinterpret_cast<std::uint64_t*>(top - 88);
        std::uint32_t mxcsr = 0;
        std::uint16_t fcw = 0;
        asm volatile("stmxcsr %0" : "=m"(mxcsr));
        asm volatile("fnstcw %0" : "=m"(fcw));
        std::memset(sp, 0, 88);
        std::memcpy(reinterpret_cast<char*>(sp), &fcw, sizeof fcw);
        std::memcpy(reinterpret_cast<char*>(sp) + 8, &mxcsr, sizeof mxcsr);
        sp[4] = reinterpret_cast<std::uint64_t>(entry); // r13
        sp[5] = reinterpret_cast<std::uint64_t>(arg);   // r12
        sp[8] = reinterpret_cast<std::uint64_t>(&TolvexLaneStart);
        return sp;
    }
};

} // namespace

#endif

bool TSweepLanes::Available() {
#ifdef TOLVEX_LANE_STACKS
    return true;
#else
    return false;
#endif
}

void TSweepLanes::Run(const std::function<void(TSweepLanes*, int)>& lane) {
    TSweepLanes lanes;
    lanes.pBody_ = &lane;
#ifdef TOLVEX_LANE_STACKS
    // one stack per thread, kept: the solver pool's threads live as long as the program and run a list each
    thread_local TLaneStack stack;
    if (stack.Ready()) {
        lanes.lanes_[1].pStack =
            stack.Start([](void* self) { SecondLane(static_cast<TSweepLanes*>(self)); }, &lanes);
        try {
            lane(&lanes, 0);
        } catch (...) {
            if (!lanes.error_) lanes.error_ = std::current_exception();
        }
        lanes.lanes_[0].bEnded = true;
        while (!lanes.lanes_[1].bEnded)
            lanes.SwitchTo(1);
        StaticGridStatistics.nPairedSweeps += lanes.nPaired_;
        StaticGridStatistics.nFactorisationsBeside += lanes.nBeside_;
        if (lanes.error_) std::rethrow_exception(lanes.error_);
        return;
    }
#endif
    // one after the other: every sweep alone
    lanes.lanes_[1].bEnded = true;
    lane(&lanes, 0);
    lanes.lanes_[1].bEnded = false;
    lanes.lanes_[0].bEnded = true;
    lane(&lanes, 1);
}

void TSweepLanes::Sweep(int lane, const TStaticSweep& sweep) {
    Step(lane, nullptr, sweep);
}

int TSweepLanes::FactorAndSweep(int lane, const TStaticFactor& factor, const TStaticSweep& sweep) {
    return Step(lane, &factor, sweep);
}

// One lane's factorisation (if any) and sweep with the other lane's waiting ones: whatever waits of the other
// lane is made (the other lane resumes when this one next waits or ends); what this lane still needs after
// that waits in turn.
int TSweepLanes::Step(int lane, const TStaticFactor* factor, const TStaticSweep& sweep) {
    TLane& other = lanes_[1 - lane];
    TLane& own = lanes_[lane];
    int result = 0;
    if (other.pPending) {
        if (factor && other.pFactor) {
            StaticFactorTwo(*factor, *other.pFactor, result, other.nResult);
            nBeside_ += 2;
            other.pFactor = nullptr;
            factor = nullptr;
            if (result != 0 || other.nResult != 0) { // a sweep whose factorisation failed is not made
                if (other.nResult == 0) StaticStepSweep(*other.pPending);
                other.pPending = nullptr;
                if (result == 0) StaticStepSweep(sweep);
                return result;
            }
        }
        if (factor) { // this lane's factorisation beside the other's sweep, then this sweep waits
            result = StaticFactorBesideSweep(*factor, *other.pPending);
            ++nBeside_;
            other.pPending = nullptr;
            if (result != 0) return result;
            factor = nullptr;
        } else if (other.pFactor) { // the other's factorisation beside this sweep; its sweep waits on
            other.nResult = StaticFactorBesideSweep(*other.pFactor, sweep);
            ++nBeside_;
            other.pFactor = nullptr;
            if (other.nResult != 0) other.pPending = nullptr;
            return 0;
        } else {
            StaticStepSweepTwo(*other.pPending, sweep);
            other.pPending = nullptr;
            nPaired_ += 2;
            return 0;
        }
    }
    if (other.bEnded) return StaticFactorThenSweep(factor, sweep);
    own.pPending = &sweep;
    own.pFactor = factor;
    own.nResult = 0;
    SwitchTo(1 - lane);
    if (own.pPending) { // the other lane ended first
        own.pPending = nullptr;
        const TStaticFactor* left = own.pFactor;
        own.pFactor = nullptr;
        return StaticFactorThenSweep(left, sweep);
    }
    return own.nResult;
}

void TSweepLanes::SwitchTo(int lane) {
#ifdef TOLVEX_LANE_STACKS
    TolvexLaneSwitch(&lanes_[1 - lane].pStack, lanes_[lane].pStack);
#else
    (void)lane;
#endif
}

void TSweepLanes::SecondLane(TSweepLanes* self) {
    try {
        (*self->pBody_)(self, 1);
    } catch (...) {
        if (!self->error_) self->error_ = std::current_exception();
    }
    self->lanes_[1].bEnded = true;
    self->SwitchTo(0); // never resumed
}
