// Vectors for the hand-vectorised kernels, and the checks of what the processor runs.
// Code for Vec4 is compiled with __attribute__((target(...))) for the instructions it uses and called only when
// the matching check (HasAvx, HasAvx2Fma, HasAvx512) holds.
#pragma once

typedef double Vec2 __attribute__((vector_size(16)));
#if defined(__x86_64__)
#define TOLVEX_SIMD_AVX2 1
typedef double Vec4 __attribute__((vector_size(32)));
typedef float Float4 __attribute__((vector_size(16), aligned(4))); // four floats at any float's address
typedef double Vec4At8 __attribute__((vector_size(32), aligned(8))); // four doubles at any double's address
#endif

// True when the processor runs AVX (asked once).
inline bool HasAvx() {
#ifdef TOLVEX_SIMD_AVX2
    static const bool has = __builtin_cpu_supports("avx");
    return has;
#else
    return false;
#endif
}

// True when the processor runs AVX2 and FMA (asked once).
inline bool HasAvx2Fma() {
#ifdef TOLVEX_SIMD_AVX2
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
#else
    return false;
#endif
}

// True when the processor runs AVX-512F (asked once).
inline bool HasAvx512() {
#ifdef TOLVEX_SIMD_AVX2
    static const bool has = __builtin_cpu_supports("avx512f");
    return has;
#else
    return false;
#endif
}
