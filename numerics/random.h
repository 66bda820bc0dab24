// Pseudo-random numbers. Gaussian and uniform deviates come from a combined 32-bit generator (a linear
// congruential step, a xorshift and two multiply-with-carry words; after Press et al., Numerical Recipes, 3rd
// ed., 7.1), one instance per function, seeded from the clock at its first call. The simulated annealing
// draws from ran1, the minimal-standard generator with a Bays-Durham shuffle (Numerical Recipes in C, 2nd
// ed., 7.1) whose seed word the caller holds, so that a run repeats from the same seed. Module state without
// locks: user-interface thread only.
#pragma once

// A normal deviate with mean 0 and standard deviation sigma (polar method; the second member of each pair is
// kept and returned, scaled by the sigma of that call, by the next call).
float GaussianDeviate(float sigma);
// A uniform deviate in [a, b).
double UniformDeviate(float a, float b);

// The seed of the combined generators: the current calendar time in seconds, from the installed source.
unsigned int TimeSeed();
typedef unsigned int (*TimeSeedSource)();
// Installs the source of TimeSeed (tests inject a fixed seed); nullptr restores the clock. Returns the
// previous one.
TimeSeedSource SetTimeSeedSource(TimeSeedSource source);
// Makes the next GaussianDeviate and UniformDeviate seed their generators again from TimeSeed (and drops the
// kept Gaussian deviate).
void ResetCombinedGenerators();

// A uniform deviate in (0, 1), at most 1 - 1.2e-7. A seed <= 0 (or the first call) refills the shuffle table;
// the seed word is advanced and stays positive.
float ran1(int* seed);

// floor(hi * fraction) attempts to swap two elements with indices drawn in [lo, hi]; false (nothing done)
// when values is null, lo < 1 or hi < lo.
bool RandomSwaps(int* values, int lo, int hi, float fraction);
// values[lo..hi] a permutation of lo..hi (random until floor(hi * fraction) values of 1..hi are placed or
// after 10 (hi - lo) draws, then the unused values in increasing order), values[1..lo - 1] their own indices;
// false (nothing done) when values is null, lo < 1 or hi < lo.
bool RandomPermutation(int* values, int lo, int hi, float fraction);
