// File times of scan files through the platform layer.
#include "data/file_times.h"

#include "platform/services.h"

namespace {
constexpr long long kTicksFrom1601To1970 = 116444736000000000LL; // 100-ns ticks between the two epochs
} // namespace

ScanFileTime FileTimeFromUnixNanoseconds(long long ns) {
    // The division drops what is finer than 100 ns, so a round trip can lose up to 99 ns: 1234 ns
    // adds 12 ticks and comes back as 1200.
    long long ticks = ns / 100 + kTicksFrom1601To1970;
    if (ticks < 0) ticks = 0;
    auto u = static_cast<unsigned long long>(ticks);
    return ScanFileTime{static_cast<uint32_t>(u & 0xffffffffu), static_cast<uint32_t>(u >> 32)};
}

long long UnixNanosecondsFromFileTime(ScanFileTime t) {
    // The high half is widened to 64 bits before the shift, as a 32-bit value cannot be shifted by
    // 32; high 1 and low 5 give 4294967301 ticks.
    unsigned long long ticks = (static_cast<unsigned long long>(t.nHigh) << 32) | t.nLow;
    return (static_cast<long long>(ticks) - kTicksFrom1601To1970) * 100;
}

bool ReadScanFileTimes(const char* path, ScanFileTimes* times) {
    TFileTimes t;
    // The tests run left to right, so GetFileTimes never sees a null path, and on false *times is
    // left untouched.
    if (!path || !times || !GetFileTimes(path, t)) return false;
    times->creation = FileTimeFromUnixNanoseconds(t.nChangeNs); // the file system keeps no creation time here
    times->lastAccess = FileTimeFromUnixNanoseconds(t.nAccessNs);
    times->lastWrite = FileTimeFromUnixNanoseconds(t.nModifyNs);
    return true;
}

bool RestoreScanFileTimes(const char* path, const ScanFileTimes& times) {
    if (!path) return false;
    TFileTimes t;
    t.nAccessNs = UnixNanosecondsFromFileTime(times.lastAccess);
    t.nModifyNs = UnixNanosecondsFromFileTime(times.lastWrite);
    return RestoreFileTimes(path, t);
}
