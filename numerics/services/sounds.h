// Sound effects: eight kinds of short wave sounds from the folder "sounds" of the program folder.
// Each kind may have numbered variants (error.wav, error2.wav, error3.wav, ...); a play picks one at
// random, never the one played last when there are several. All play asynchronously except the farewell
// sound, which plays to its end; nothing plays while the Sound preference (bSoundOn) is off or before the
// variants were counted at the window set-up.
#pragma once

#include <string>

// Counts the variants of every kind (1, 2, 3, ... up to the first file that cannot be opened; a kind
// without its base file counts 0) and seeds the variant choice. Once, at the end of the window set-up.
void CountSoundVariants();
// Back to the state before CountSoundVariants: every play is silent again.
void ForgetSoundVariants();

// Variant k of a sound file: the base itself for k <= 1, else the decimal k appended to the name
// ("sounds/error.wav", 3 -> "sounds/error3.wav"). Empty for an empty base.
std::string SoundVariantPath(const std::string& base, int k);

// The variants counted for a kind, by its base path (0 for an unknown path or before counting).
int SoundVariantCount(const std::string& base);

void PlayErrorSound();
void PlayInfoSound();
void PlayQuestionSound();
void PlayFitDoneSound();
void PlayHiSound();
void PlayByeSound(); // plays to its end
void PlayOkSound();
void PlayBeerSound();
void MaybePlayInfoSound(); // the info sound with a 20 percent chance
