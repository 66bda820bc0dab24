// The processor and memory state the program's computations run in.
#include <QDialog>

#include <malloc.h>

#include <mutex>

#include "platform/internal.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

__attribute__((target("avx"))) void ZeroUpperHalves() {
    _mm256_zeroupper();
}

const bool bHasAvx = __builtin_cpu_supports("avx");

} // namespace

// Qt's drawing and event code uses the wide vector registers and may return with their upper halves in use;
// until they are cleared, the program's scalar SSE arithmetic on this thread runs several times slower (a
// solver sweep measured 4x). Called where control comes back from Qt to the program's code.
void LeaveVectorStateClean() {
    if (bHasAvx) ZeroUpperHalves();
}

#else

void LeaveVectorStateClean() {}

#endif

int ExecModal(QDialog& dialog) {
    const int rc = dialog.exec();
    LeaveVectorStateClean();
    return rc;
}

void KeepFreedMemory() {
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        // blocks below 64 MB come from the heap and go back to it; the heap keeps up to 512 MB free at its top
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        mallopt(M_TRIM_THRESHOLD, 512 << 20);
    });
#endif
}
