// Sound effects: eight kinds of short wave sounds from the folder "sounds" of the program folder.
// All play asynchronously except the farewell sound, which plays to its end; nothing plays while the
// Sound preference is off or before the variants were counted at the window set-up.
#pragma once

void CountSoundVariants();  // once, at the end of the window set-up

void PlayErrorSound();
void PlayInfoSound();
void PlayQuestionSound();
void PlayFitDoneSound();
void PlayHiSound();
void PlayByeSound();  // plays to its end
void PlayOkSound();
void PlayBeerSound();
void MaybePlayInfoSound();  // the info sound with a 20 percent chance
