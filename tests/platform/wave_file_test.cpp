// The wave reader: what it takes from a PCM file, and damaged files that it must refuse, never hang on.
#include "platform/wave_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Low byte first, as the format demands, whatever the byte order of the machine: 8000 is 0x1F40
// and becomes 40 1F 00 00.
void Put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += char((v >> (8 * i)) & 0xFF);
}
void Put16(std::string& s, std::uint16_t v) {
    s += char(v & 0xFF);
    s += char(v >> 8);
}

// The size is given apart from the body, so a test can write a header that lies. Exactly four
// characters of the id are taken, so "fmt " needs its blank. No padding is added after an odd
// body; the caller does that.
std::string Chunk(const char* id, const std::string& body, std::uint32_t size) {
    std::string s(id, 4);
    Put32(s, size);
    return s + body;
}
std::string Chunk(const char* id, const std::string& body) {
    return Chunk(id, body, std::uint32_t(body.size()));
}

// Builds the 16-byte body of a format chunk. The byte rate and block size are derived: 2 channels
// of 16 bits at 22050 give 88200 bytes per second and blocks of 4.
std::string Format(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
    std::string s;
    Put16(s, tag);
    Put16(s, channels);
    Put32(s, rate);
    Put32(s, rate * channels * bits / 8);
    Put16(s, std::uint16_t(channels * bits / 8));
    Put16(s, bits);
    return s;
}

// The size covers the word WAVE and the chunks, but not the 8 bytes of RIFF and the size itself.
std::string Riff(const std::string& chunks) {
    std::string s = "RIFF";
    Put32(s, std::uint32_t(4 + chunks.size()));
    return s + "WAVE" + chunks;
}

// Six different bytes, so a lost, repeated or swapped one shows in the comparison.
const std::string kSamples = std::string("\x01\x02\x03\x04\x05\x06", 6);

bool Parse(const std::string& bytes, CWave& w) {
    return ParseWave(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), w);
}

} // namespace

TEST(WaveFile, ReadsTheFormatAndTheSamplesOfAPcmFile) {
    CWave w;
    ASSERT_TRUE(Parse(Riff(Chunk("fmt ", Format(1, 2, 22050, 16)) + Chunk("data", kSamples)), w));
    EXPECT_EQ(w.nChannels, 2);
    EXPECT_EQ(w.nRate, 22050);
    EXPECT_EQ(w.nBits, 16);
    // All six bytes come back although a block here has four: the reader does not trim the data to
    // whole blocks.
    EXPECT_EQ(std::string(w.data.begin(), w.data.end()), kSamples);

    // An odd chunk before the samples is padded to its word; a data chunk longer than the file is cut.
    CWave cut;
    // "abc" has size 3 and the '\0' after it is the padding, which the size does not count.
    // Without skipping it, the reader would look for the data chunk one byte early. That chunk
    // claims 1000 bytes and has 6.
    ASSERT_TRUE(Parse(Riff(Chunk("fmt ", Format(1, 1, 8000, 8)) + Chunk("LIST", "abc") + '\0' +
                           Chunk("data", kSamples, 1000)),
                      cut));
    EXPECT_EQ(std::string(cut.data.begin(), cut.data.end()), kSamples);

    // The same from a file.
    const std::string path = (std::filesystem::current_path() / "tolvex_wave_test.wav").string();
    const std::string bytes = Riff(Chunk("fmt ", Format(1, 1, 8000, 8)) + Chunk("data", kSamples));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    CWave fromFile;
    EXPECT_TRUE(ReadWaveFile(path, fromFile));
    EXPECT_EQ(fromFile.nRate, 8000);
    std::filesystem::remove(path);
    // The file is gone by now, so the same path must be refused.
    EXPECT_FALSE(ReadWaveFile(path, fromFile));
}

// Each of these ends at once: a chunk size near 2^32 once made the walk wrap around and loop for ever.
TEST(WaveFile, DamagedFilesAreRefused) {
    // A valid format chunk, so in the cases that use it the fault lies elsewhere.
    const std::string fmt = Chunk("fmt ", Format(1, 1, 8000, 8));
    // The sizes near 2^32 aim at the step to the next chunk: 0xFFFFFFF8 plus the 8 header bytes is
    // 0 in 32 bits, and 0xFFFFFFFF rounded up to an even number is 0 as well. Most other cases
    // spoil a single property of a good file; the short format is cut to 12 of its 16 bytes and so
    // lacks block size and bits.
    const struct {
        const char* name;
        std::string bytes;
    } kCases[] = {
        {"a chunk of 0xFFFFFFF8 bytes before the samples",
         Riff(fmt + Chunk("junk", "", 0xFFFFFFF8u) + Chunk("data", kSamples))},
        {"a chunk of 0xFFFFFFFF bytes", Riff(fmt + Chunk("junk", "", 0xFFFFFFFFu) + Chunk("data", kSamples))},
        {"a format chunk of 0xFFFFFFF8 bytes", Riff(Chunk("fmt ", Format(1, 1, 8000, 8), 0xFFFFFFF8u))},
        {"no samples", Riff(fmt)},
        {"an empty data chunk", Riff(fmt + Chunk("data", ""))},
        {"no format", Riff(Chunk("data", kSamples))},
        {"samples before the format", Riff(Chunk("data", kSamples) + fmt)},
        {"a short format",
         Riff(Chunk("fmt ", Format(1, 1, 8000, 8).substr(0, 12)) + Chunk("data", kSamples))},
        {"compressed samples", Riff(Chunk("fmt ", Format(2, 1, 8000, 8)) + Chunk("data", kSamples))},
        {"24-bit samples", Riff(Chunk("fmt ", Format(1, 1, 8000, 24)) + Chunk("data", kSamples))},
        {"no channel", Riff(Chunk("fmt ", Format(1, 0, 8000, 8)) + Chunk("data", kSamples))},
        {"nine channels", Riff(Chunk("fmt ", Format(1, 9, 8000, 8)) + Chunk("data", kSamples))},
        {"rate 0", Riff(Chunk("fmt ", Format(1, 1, 0, 8)) + Chunk("data", kSamples))},
        {"not RIFF", "RIFX" + Riff(fmt).substr(4)},
        {"not WAVE", Riff(fmt).substr(0, 8) + "AVI " + Riff(fmt).substr(12)},
        {"the header alone, cut", Riff("").substr(0, 11)},
        {"nothing", ""},
    };
    for (const auto& c : kCases) {
        CWave w;
        EXPECT_FALSE(Parse(c.bytes, w)) << c.name;
    }
    // Without any bytes the pointer may be null.
    CWave w;
    EXPECT_FALSE(ParseWave(nullptr, 0, w));
}

// Files the fuzzer found: each is refused at once (the first looped for ever in the 32-bit chunk walk).
TEST(WaveFile, FilesFoundByTheFuzzerAreRefused) {
    const std::filesystem::path folder = std::filesystem::path(TOLVEX_SOURCE_DIR) / "tests/platform/data";
    // Counted because a folder without wave files would let the loop pass without testing
    // anything.
    int nFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // The folder may hold other test data, which is skipped.
        if (entry.path().extension() != ".wav") continue;
        ++nFiles;
        CWave w;
        EXPECT_FALSE(ReadWaveFile(entry.path().string(), w)) << entry.path();
    }
    EXPECT_GE(nFiles, 1) << "no fixture in " << folder;
}
