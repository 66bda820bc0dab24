/*
 * Turns the bytes of a RIFF/WAVE file into a CWave by walking its chunks; ReadWaveFile loads the
 * whole file and passes it to ParseWave. The fields of the CWave are filled in during the walk, so
 * after a false result they may hold part of a rejected file.
 */
#include "platform/wave_file.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The top byte is widened before its shift, because a promoted int shifted by 24 could reach the
// sign bit.
std::uint32_t Le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t Le16(const unsigned char* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}

} // namespace

bool ParseWave(const unsigned char* bytes, std::size_t size, CWave& w) {
    if (!bytes || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return false;
    std::uint64_t pos = 12; // 64 bits: the step 8 + size + pad never wraps to 0
    bool bFormat = false;
    while (pos + 8 <= size) {
        const std::uint64_t chunk = Le32(bytes + pos + 4);
        const unsigned char* body = bytes + pos + 8;
        const std::uint64_t avail = size - pos - 8;
        if (std::memcmp(bytes + pos, "fmt ", 4) == 0 && chunk >= 16 && avail >= 16) {
            if (Le16(body) != 1) return false; // not PCM
            w.nChannels = Le16(body + 2);
            w.nRate = int(Le32(body + 4) & 0x7FFFFFFFu);
            w.nBits = Le16(body + 14);
            bFormat = true;
        } else if (std::memcmp(bytes + pos, "data", 4) == 0) {
            const std::uint64_t len = chunk < avail ? chunk : avail;
            w.data.assign(reinterpret_cast<const char*>(body), reinterpret_cast<const char*>(body + len));
            break;
        }
        if (chunk > avail) break; // a chunk beyond the end: nothing follows it
        // A 5-byte chunk at 12 puts the next one at 12 + 8 + 5 + 1 = 26.
        pos += 8 + chunk + (chunk & 1);
    }
    // The walk ends at the first "data" chunk, so a file whose "fmt " chunk comes after it is
    // rejected.
    return bFormat && !w.data.empty() && (w.nBits == 8 || w.nBits == 16) && w.nChannels >= 1 &&
           w.nChannels <= 8 && w.nRate > 0;
}

bool ReadWaveFile(const std::string& path, CWave& w) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<unsigned char> bytes;
    unsigned char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    const bool bFailed = std::ferror(f) != 0;
    std::fclose(f);
    return !bFailed && ParseWave(bytes.data(), bytes.size(), w);
}
