// Playing wave files: a small PCM player over ALSA (when the build found it); one sound at a time.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/internal.h"
#include "platform/services.h"
#include "platform/wave_file.h"

#if TOLVEX_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace {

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
    if (!ReadWaveFile(path, w)) return; // a missing or unreadable file plays nothing
    if (bWait)
        PlayWave(w, generation);
    else
        std::thread([w = std::move(w), generation] { PlayWave(w, generation); }).detach();
}
