// Writes the program's eight sound effects as short synthesized tones: 16-bit mono PCM wave files
// (error.wav, info.wav, question.wav, fitdone.wav, hi.wav, bye.wav, ok.wav, beer.wav) into the folder
// given as the only argument. Each tone is a few sine notes with a smooth attack and decay.
//
//   make_tones <folder>      exit code 0 when all eight were written
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int nSampleRate = 22050; // samples per second
constexpr double dPi = 3.14159265358979323846;

struct CNote {
    double dFrequency; // Hz; 0 is a rest
    double dSeconds;
};

struct CTone {
    const char* pszName;
    std::vector<CNote> notes;
};

// One note: a sine with its first two overtones, 10 ms attack and an exponential decay.
void AppendNote(std::vector<int16_t>& samples, const CNote& note) {
    const int n = int(note.dSeconds * nSampleRate);
    const int nAttack = nSampleRate / 100;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / nSampleRate;
        double dValue = 0.0;
        if (note.dFrequency > 0.0) {
            const double w = 2.0 * dPi * note.dFrequency * t;
            dValue = std::sin(w) + 0.3 * std::sin(2.0 * w) + 0.1 * std::sin(3.0 * w);
            const double dEnvelope =
                (i < nAttack ? double(i) / nAttack : 1.0) * std::exp(-4.0 * t / note.dSeconds);
            dValue *= 0.35 * dEnvelope;
        }
        samples.push_back(int16_t(std::lround(dValue * 32767.0)));
    }
}

void PutLE(std::FILE* f, uint32_t nValue, int nBytes) {
    for (int i = 0; i < nBytes; ++i)
        std::fputc(int((nValue >> (8 * i)) & 0xff), f);
}

bool WriteWave(const std::string& path, const std::vector<int16_t>& samples) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const uint32_t nData = uint32_t(samples.size() * 2);
    std::fputs("RIFF", f);
    PutLE(f, 36 + nData, 4);
    std::fputs("WAVEfmt ", f);
    PutLE(f, 16, 4); // format chunk size
    PutLE(f, 1, 2);  // PCM
    PutLE(f, 1, 2);  // mono
    PutLE(f, nSampleRate, 4);
    PutLE(f, nSampleRate * 2, 4); // bytes per second
    PutLE(f, 2, 2);               // bytes per frame
    PutLE(f, 16, 2);              // bits per sample
    std::fputs("data", f);
    PutLE(f, nData, 4);
    for (int16_t s : samples)
        PutLE(f, uint16_t(s), 2);
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_tones <folder>\n");
        return 2;
    }
    const std::vector<CTone> tones = {
        {"error", {{220.0, 0.18}, {0.0, 0.04}, {165.0, 0.30}}},
        {"info", {{880.0, 0.15}}},
        {"question", {{660.0, 0.12}, {880.0, 0.18}}},
        {"fitdone", {{523.25, 0.10}, {659.25, 0.10}, {783.99, 0.22}}},
        {"hi", {{392.0, 0.10}, {523.25, 0.20}}},
        {"bye", {{523.25, 0.12}, {392.0, 0.12}, {261.63, 0.30}}},
        {"ok", {{1046.5, 0.08}}},
        {"beer", {{311.13, 0.08}, {0.0, 0.03}, {311.13, 0.08}, {0.0, 0.03}, {466.16, 0.25}}},
    };
    const std::string folder = std::string(argv[1]) + "/";
    for (const CTone& tone : tones) {
        std::vector<int16_t> samples;
        for (const CNote& note : tone.notes)
            AppendNote(samples, note);
        if (!WriteWave(folder + tone.pszName + ".wav", samples)) {
            std::fprintf(stderr, "make_tones: could not write %s%s.wav\n", folder.c_str(), tone.pszName);
            return 1;
        }
    }
    return 0;
}
