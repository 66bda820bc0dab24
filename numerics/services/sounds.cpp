// Sound effects: variant counting and the random choice of a variant per play.
#include "numerics/services/sounds.h"

#include <ctime>
#include <random>

#include "numerics/services/paths.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "platform/services.h"

namespace {

struct CSoundKind {
    const std::string* pBase; // path of variant 1 (ProgramPaths, not owned)
    int nVariants = 0;        // consecutive variants found at start-up
    int nLastPlayed = -1;     // 0-based variant played last
};

CSoundKind aKinds[] = {{&szSoundError}, {&szSoundInfo}, {&szSoundQuestion}, {&szSoundFitDone},
                       {&szSoundHi},    {&szSoundBye},  {&szSoundOk},       {&szSoundBeer}};
enum { kError, kInfo, kQuestion, kFitDone, kHi, kBye, kOk, kBeer };

bool bVariantsCounted = false; // sounds requested before the window set-up are silent
std::minstd_rand rngSounds;    // the variant choice, seeded from the clock when counting

constexpr float fMaybeInfoProbability = 0.2f;

int Draw(int n) {
    return n > 0 ? int(rngSounds() % unsigned(n)) : 0;
}

// Variant to play of a kind with n variants: at random, and never the one played last when there are
// two or more (a repeat is moved to one of the others, each equally likely).
int ChooseVariant(CSoundKind& kind) {
    const int n = kind.nVariants;
    int v = Draw(n);
    if (n > 1 && v == kind.nLastPlayed) v = (v + 1 + Draw(n - 1)) % n;
    kind.nLastPlayed = v;
    return v;
}

void Play(int nKind, bool bWait) {
    if (!bSoundOn || !bVariantsCounted) return;
    CSoundKind& kind = aKinds[nKind];
    const std::string path = SoundVariantPath(*kind.pBase, ChooseVariant(kind) + 1);
    if (!path.empty()) PlayWaveFile(path, bWait);
}

} // namespace

std::string SoundVariantPath(const std::string& base, int k) {
    if (base.empty()) return {};
    if (k <= 1) return base;
    TPathParts parts = SplitPath(base);
    parts.sName += std::to_string(k);
    return JoinPath(parts);
}

void CountSoundVariants() {
    rngSounds.seed(static_cast<unsigned>(std::time(nullptr)));
    for (CSoundKind& kind : aKinds) {
        kind.nVariants = 0;
        kind.nLastPlayed = -1;
        while (FileExists(SoundVariantPath(*kind.pBase, kind.nVariants + 1)))
            ++kind.nVariants;
    }
    bVariantsCounted = true;
}

void ForgetSoundVariants() {
    for (CSoundKind& kind : aKinds) {
        kind.nVariants = 0;
        kind.nLastPlayed = -1;
    }
    bVariantsCounted = false;
}

int SoundVariantCount(const std::string& base) {
    for (const CSoundKind& kind : aKinds)
        if (*kind.pBase == base) return kind.nVariants;
    return 0;
}

void PlayErrorSound() {
    Play(kError, false);
}
void PlayInfoSound() {
    Play(kInfo, false);
}
void PlayQuestionSound() {
    Play(kQuestion, false);
}
void PlayFitDoneSound() {
    Play(kFitDone, false);
}
void PlayOkSound() {
    Play(kOk, false);
}
void PlayBeerSound() {
    Play(kBeer, false);
}
void PlayByeSound() {
    Play(kBye, true);
}

void PlayHiSound() {
    if (!bSoundOn || !bVariantsCounted) return;
    // A random number of discarded draws, so that the greeting varies between runs started in the
    // same second.
    const int nDiscard = Draw(10);
    for (int i = 1; i <= nDiscard; ++i)
        if (aKinds[kHi].nVariants > 0) Draw(aKinds[kHi].nVariants);
    Play(kHi, false);
}

void MaybePlayInfoSound() {
    const float r = float(Draw(100) + 1) * 0.01f;
    if (r <= fMaybeInfoProbability) PlayInfoSound();
}
