// Playing wave files: a small PCM player over ALSA (when the build found it); one sound at a time.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/internal.h"
#include "platform/services.h"

#if TOLVEX_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace {

struct CWave {
    int nChannels = 0;
    int nRate = 0;
    int nBits = 0;
    std::vector<char> data;
};

std::uint32_t Le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t Le16(const unsigned char* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}

// Reads a RIFF/WAVE file with 8- or 16-bit PCM samples; false for anything else.
bool ReadWave(const std::string& path, CWave& w) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<unsigned char> bytes;
    unsigned char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    std::size_t pos = 12;
    bool bFormat = false;
    while (pos + 8 <= bytes.size()) {
        std::uint32_t size = Le32(&bytes[pos + 4]);
        const unsigned char* body = &bytes[pos + 8];
        std::size_t avail = bytes.size() - pos - 8;
        if (std::memcmp(&bytes[pos], "fmt ", 4) == 0 && size >= 16 && avail >= 16) {
            if (Le16(body) != 1) return false; // not PCM
            w.nChannels = Le16(body + 2);
            w.nRate = int(Le32(body + 4));
            w.nBits = Le16(body + 14);
            bFormat = true;
        } else if (std::memcmp(&bytes[pos], "data", 4) == 0) {
            std::size_t len = std::min<std::size_t>(size, avail);
            w.data.assign(reinterpret_cast<const char*>(body), reinterpret_cast<const char*>(body) + len);
            break;
        }
        pos += 8 + size + (size & 1);
    }
    return bFormat && !w.data.empty() && (w.nBits == 8 || w.nBits == 16) && w.nChannels >= 1 &&
           w.nChannels <= 8 && w.nRate > 0;
}

std::atomic<unsigned> gGeneration{0}; // a new sound stops the one playing
std::mutex gPlayMutex;                // one sound reaches the device at a time

void PlayWave(const CWave& w, unsigned generation) {
#if TOLVEX_HAVE_ALSA
    std::lock_guard<std::mutex> lock(gPlayMutex);
    if (generation != gGeneration) return;
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) return;
    snd_pcm_format_t format = w.nBits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    if (snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, unsigned(w.nChannels),
                           unsigned(w.nRate), 1, 200000) < 0) {
        snd_pcm_close(pcm);
        return;
    }
    std::size_t frameBytes = std::size_t(w.nChannels) * std::size_t(w.nBits / 8);
    std::size_t frames = w.data.size() / frameBytes;
    std::size_t done = 0;
    const std::size_t chunk = 2048;
    while (done < frames && generation == gGeneration) {
        std::size_t count = std::min(chunk, frames - done);
        snd_pcm_sframes_t wrote = snd_pcm_writei(pcm, w.data.data() + done * frameBytes, count);
        if (wrote < 0) wrote = snd_pcm_recover(pcm, int(wrote), 1);
        if (wrote < 0) break;
        done += std::size_t(wrote);
    }
    if (generation == gGeneration)
        snd_pcm_drain(pcm);
    else
        snd_pcm_drop(pcm);
    snd_pcm_close(pcm);
#else
    (void)w;
    (void)generation;
#endif
}

} // namespace

void PlayWaveFile(const std::string& path, bool bWait) {
    TScriptRecord r;
    r.sKind = "sound";
    r.sText = path;
    r.sDetail = bWait ? "sync" : "async";
    script::Record(r);
    if (TScript::IsActive()) return;
    unsigned generation = ++gGeneration;
    CWave w;
    if (!ReadWave(path, w)) return; // a missing or unreadable file plays nothing
    if (bWait)
        PlayWave(w, generation);
    else
        std::thread([w = std::move(w), generation] { PlayWave(w, generation); }).detach();
}
