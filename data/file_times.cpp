#include "data/file_times.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <ctime>

namespace {
constexpr long long kTicksFrom1601To1970 = 116444736000000000LL; // 100-ns ticks between the two epochs

long long NanosecondsOf(const struct timespec& ts) {
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

struct timespec TimespecOf(long long ns) {
    struct timespec ts;
    long long sec = ns / 1000000000LL;
    long long rest = ns % 1000000000LL;
    if (rest < 0) {
        rest += 1000000000LL;
        --sec;
    }
    ts.tv_sec = static_cast<time_t>(sec);
    ts.tv_nsec = static_cast<long>(rest);
    return ts;
}
} // namespace

ScanFileTime FileTimeFromUnixNanoseconds(long long ns) {
    long long ticks = ns / 100 + kTicksFrom1601To1970;
    if (ticks < 0) ticks = 0;
    auto u = static_cast<unsigned long long>(ticks);
    return ScanFileTime{static_cast<uint32_t>(u & 0xffffffffu), static_cast<uint32_t>(u >> 32)};
}

long long UnixNanosecondsFromFileTime(ScanFileTime t) {
    unsigned long long ticks = (static_cast<unsigned long long>(t.nHigh) << 32) | t.nLow;
    return (static_cast<long long>(ticks) - kTicksFrom1601To1970) * 100;
}

bool ReadScanFileTimes(const char* path, ScanFileTimes* times) {
    struct stat st;
    if (!path || !times || stat(path, &st) != 0) return false;
    long long created = NanosecondsOf(st.st_ctim);
#ifdef STATX_BTIME
    struct statx sx;
    if (statx(AT_FDCWD, path, 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
        created = static_cast<long long>(sx.stx_btime.tv_sec) * 1000000000LL + sx.stx_btime.tv_nsec;
#endif
    times->creation = FileTimeFromUnixNanoseconds(created);
    times->lastAccess = FileTimeFromUnixNanoseconds(NanosecondsOf(st.st_atim));
    times->lastWrite = FileTimeFromUnixNanoseconds(NanosecondsOf(st.st_mtim));
    return true;
}

bool RestoreScanFileTimes(const char* path, const ScanFileTimes& times) {
    if (!path) return false;
    struct timespec ts[2] = {TimespecOf(UnixNanosecondsFromFileTime(times.lastAccess)),
                             TimespecOf(UnixNanosecondsFromFileTime(times.lastWrite))};
    return utimensat(AT_FDCWD, path, ts, 0) == 0;
}
