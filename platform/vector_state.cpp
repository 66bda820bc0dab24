#include <QDialog>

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
