// Stand-in for the sound effects: every function is silent until the sound player is added.
#include "numerics/services/sounds.h"

void CountSoundVariants() {}
void PlayErrorSound() {}
void PlayInfoSound() {}
void PlayQuestionSound() {}
void PlayFitDoneSound() {}
void PlayHiSound() {}
void PlayByeSound() {}
void PlayOkSound() {}
void PlayBeerSound() {}
void MaybePlayInfoSound() {}
