// Sound effects: variants found at start-up, the random choice that never repeats, silence while the
// Sound option is off or before the window set-up; and the tones the build synthesizes.
#include "numerics/services/sounds.h"

#include <cstdint>
#include <cstring>
#include <set>

#include "app_fixture.h"
#include "numerics/services/paths.h"

// Plays the sound effects against a small folder of wave files and reads back the "sound" records
// of the script, whose text is the path played and whose detail is the mode. CountSoundVariants
// must run before a Play function can choose a file, and bSoundOn must be set as well. The counts
// outlive a test, so SetUp and TearDown both forget them. The last test stands apart from the
// fixture: it parses the waves the build made, and is compiled only where TOLVEX_SOUNDS_DIR is
// defined.
class SoundsTest : public TProgramFolderTest {
  protected:
    void SetUp() override {
        TProgramFolderTest::SetUp();
        SetupProgramPaths();
        // Four bytes per file are enough, as the tests with this fixture compare names and paths
        // and never look at samples.
        std::filesystem::create_directories(PathOf("sounds"));
        // error: two variants; info: one; ok: one (ok3 does not count after the missing ok2); question: none.
        for (const char* name :
             {"error.wav", "error2.wav", "info.wav", "ok.wav", "ok3.wav", "bye.wav", "beer.wav"})
            WriteText(std::string("sounds/") + name, "RIFF");
        ForgetSoundVariants();
    }
    void TearDown() override {
        ForgetSoundVariants();
        TProgramFolderTest::TearDown();
    }
    std::vector<TScriptRecord> Sounds() const { return TScript::Records("sound"); }
};

TEST_F(SoundsTest, VariantsAreCountedUpToTheFirstMissingNumber) {
    CountSoundVariants();
    // The unnumbered error.wav is variant 1 and error2.wav variant 2; the count ends there because
    // error3.wav is missing.
    EXPECT_EQ(SoundVariantCount(szSoundError), 2);
    EXPECT_EQ(SoundVariantCount(szSoundInfo), 1);
    EXPECT_EQ(SoundVariantCount(szSoundOk), 1);
    EXPECT_EQ(SoundVariantCount(szSoundQuestion), 0);
}

TEST_F(SoundsTest, VariantPathAppendsTheNumberToTheName) {
    struct {
        const char* pszBase;
        int k;
        const char* pszExpected;
    } const kCases[] = {
        {"", 2, ""},
        {"/p/sounds/error.wav", 0, "/p/sounds/error.wav"},
        {"/p/sounds/error.wav", 1, "/p/sounds/error.wav"},
        {"/p/sounds/error.wav", 2, "/p/sounds/error2.wav"},
        {"/p.q/sounds/hi.wav", 12, "/p.q/sounds/hi12.wav"},
    };
    // Numbers 0 and 1 both give the plain name. The folder "/p.q" shows that the number goes
    // before the extension's dot, not before the first dot in the path.
    for (const auto& c : kCases)
        EXPECT_EQ(SoundVariantPath(c.pszBase, c.k), c.pszExpected) << c.pszBase << " " << c.k;
}

TEST_F(SoundsTest, NothingPlaysBeforeCountingOrWhileSoundIsOff) {
    bSoundOn = true;
    // The option is on here, so the silence comes from the missing counts alone; further down the
    // counts exist and the option alone silences.
    PlayErrorSound(); // before the window set-up
    EXPECT_TRUE(Sounds().empty());

    CountSoundVariants();
    bSoundOn = false;
    PlayErrorSound();
    PlayByeSound();
    MaybePlayInfoSound();
    EXPECT_TRUE(Sounds().empty());

    bSoundOn = true; // takes effect at the next play
    PlayInfoSound();
    // Exactly one record also shows that the plays made during the silence were dropped, not kept
    // for later.
    ASSERT_EQ(Sounds().size(), 1u);
    EXPECT_EQ(Sounds()[0].sText, PathOf("sounds/info.wav"));
    EXPECT_EQ(Sounds()[0].sDetail, "async");
}

TEST_F(SoundsTest, TwoVariantsAlternateAndNeverRepeatTheLastPlayed) {
    bSoundOn = true;
    CountSoundVariants();
    // A free choice between two files would get through 40 plays without a repeat with a chance of
    // only 1 in 2^39, so passing by luck is ruled out in practice.
    for (int i = 0; i < 40; ++i)
        PlayErrorSound();
    const auto sounds = Sounds();
    ASSERT_EQ(sounds.size(), 40u);
    std::set<std::string> played;
    for (size_t i = 0; i < sounds.size(); ++i) {
        played.insert(sounds[i].sText);
        if (i > 0) {
            EXPECT_NE(sounds[i].sText, sounds[i - 1].sText) << "play " << i;
        }
    }
    EXPECT_EQ(played, (std::set<std::string>{PathOf("sounds/error.wav"), PathOf("sounds/error2.wav")}));
}

TEST_F(SoundsTest, EachKindPlaysItsFileAndOnlyTheFarewellWaits) {
    bSoundOn = true;
    CountSoundVariants();
    struct {
        void (*pPlay)();
        const char* pszFile;
        const char* pszMode;
    } const kKinds[] = {
        {PlayOkSound, "sounds/ok.wav", "async"}, // ok3.wav is never reached
        {PlayOkSound, "sounds/ok.wav", "async"}, // one variant may repeat
        {PlayByeSound, "sounds/bye.wav", "sync"},
        {PlayBeerSound, "sounds/beer.wav", "async"},
    };
    for (const auto& k : kKinds) {
        // Clearing for each row makes the single record below belong to this play.
        TScript::ClearTranscript();
        k.pPlay();
        ASSERT_EQ(Sounds().size(), 1u) << k.pszFile;
        EXPECT_EQ(Sounds()[0].sText, PathOf(k.pszFile));
        EXPECT_EQ(Sounds()[0].sDetail, k.pszMode) << k.pszFile;
    }
}

#ifdef TOLVEX_SOUNDS_DIR
namespace {

uint32_t LittleEndian(const unsigned char* p, int nBytes) {
    uint32_t n = 0;
    // Starts at the highest byte and shifts it up: the bytes 44 AC give 0xAC44 = 44100. Up to four
    // bytes fit the result.
    for (int i = nBytes - 1; i >= 0; --i)
        n = (n << 8) | p[i];
    return n;
}

} // namespace

// The build synthesizes the eight tones next to the program; each must be a short, audible PCM wave.
TEST(GeneratedTones, EightShortPcmWavesBesideTheProgram) {
    for (const char* name : {"error", "info", "question", "fitdone", "hi", "bye", "ok", "beer"}) {
        const std::string path = std::string(TOLVEX_SOUNDS_DIR) + "/" + name + ".wav";
        std::ifstream file(path, std::ios::binary);
        ASSERT_TRUE(file) << path;
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // The header takes 44 bytes, so a longer file has at least some sample data, and the fixed
        // offsets read below stay within it.
        ASSERT_GT(bytes.size(), 44u) << path;
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        EXPECT_EQ(bytes.substr(0, 4), "RIFF") << path;
        EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ") << path;
        EXPECT_EQ(LittleEndian(p + 20, 2), 1u) << path;  // PCM
        EXPECT_EQ(LittleEndian(p + 22, 2), 1u) << path;  // mono
        EXPECT_EQ(LittleEndian(p + 34, 2), 16u) << path; // bits per sample
        const uint32_t nRate = LittleEndian(p + 24, 4);
        const uint32_t nData = LittleEndian(p + 40, 4);
        // The data size must account for the whole rest of the file, so no other chunk may precede
        // or follow the samples.
        EXPECT_EQ(nData + 44, bytes.size()) << path;
        // One mono sample takes 2 bytes: 22050 bytes at a rate of 44100 last 0.25 s. A rate of 0
        // gives infinity and fails the upper bound.
        const double dSeconds = double(nData) / 2.0 / nRate;
        EXPECT_GT(dSeconds, 0.05) << path;
        EXPECT_LT(dSeconds, 1.0) << path;
        int nPeak = 0;
        // The cast to int16_t restores the sign, so FE FF is -2, and widening to int before abs
        // lets -32768 become 32768, which the clipping check then rejects.
        for (size_t i = 44; i + 1 < bytes.size(); i += 2)
            nPeak = std::max(nPeak, std::abs(int(int16_t(LittleEndian(p + i, 2)))));
        EXPECT_GT(nPeak, 3000) << path;  // audible
        EXPECT_LT(nPeak, 32767) << path; // not clipped
    }
}
#endif
