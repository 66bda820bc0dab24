// Vectors of doubles for the hand-vectorised kernels, and the check whether the processor runs AVX2 with FMA.
// Code for Vec4 is compiled with __attribute__((target("avx2,fma"))) and called only when HasAvx2Fma().
#pragma once

typedef double Vec2 __attribute__((vector_size(16)));
#if defined(__x86_64__)
#define TOLVEX_SIMD_AVX2 1
typedef double Vec4 __attribute__((vector_size(32)));
#endif

// True when the processor runs AVX2 and FMA (asked once).
inline bool HasAvx2Fma() {
#ifdef TOLVEX_SIMD_AVX2
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
#else
    return false;
#endif
}
