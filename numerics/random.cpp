/*
 * Makes random numbers for two separate uses. GaussianDeviate and UniformDeviate each step their
 * own CombinedGenerator, seeded on first use through TimeSeed, so draws from one do not shift the
 * sequence of the other. ran1 instead advances the caller's seed word but takes its results from a
 * shuffle table that all callers share. RandomSwaps and RandomPermutation round UniformDeviate
 * draws to indices, so they advance the uniform generator too.
 */
#include "numerics/random.h"

#include "numerics/nrutil.h"

#include <cmath>
#include <cstdint>
#include <ctime>

namespace {

unsigned int ClockSeed() {
    return static_cast<unsigned int>(std::time(nullptr));
}

TimeSeedSource gTimeSeedSource = &ClockSeed;

// The combined generator: all arithmetic modulo 2^32.
class CombinedGenerator {
  public:
    void Seed(uint32_t s) {
        v = 2244614371u;
        w1 = 521288629u;
        w2 = 362436069u;
        u = s ^ v;
        Step();
        v = u;
        Step();
        seeded = true;
    }
    void SeedOnce() {
        if (!seeded) Seed(TimeSeed());
    }
    void Step() {
        u = u * 2891336453u + 1640531513u;
        v ^= v >> 13;
        v ^= v << 17;
        v ^= v >> 5;
        // Each word holds its value in the low 16 bits and the carry in the high 16; 57225 * 65535
        // + 65535 is below 2^32, so the sum does not wrap.
        w1 = 33378u * (w1 & 0xffffu) + (w1 >> 16);
        w2 = 57225u * (w2 & 0xffffu) + (w2 >> 16);
    }
    uint32_t Output() const {
        uint32_t x = u ^ (u << 9);
        x ^= x >> 17;
        x ^= x << 6;
        uint32_t y = w1 ^ (w1 << 17);
        y ^= y >> 15;
        y ^= y << 5;
        return (x + v) ^ (y + w2);
    }
    double NextUniform() // one step, then the output word times 2^-32: [0, 1)
    {
        Step();
        return Output() * 2.3283064365386963e-10;
    }

    bool seeded = false;

  private:
    uint32_t u = 0, v = 0, w1 = 0, w2 = 0;
};

CombinedGenerator gGaussianGenerator;
CombinedGenerator gUniformGenerator;
bool bGaussianSpare = false; // a kept deviate is present
float fGaussianSpare = 0;    // the kept deviate, without sigma

} // namespace

unsigned int TimeSeed() {
    return gTimeSeedSource();
}

// A generator already seeded runs on unchanged; the new source counts only at the next seeding,
// which ResetCombinedGenerators forces.
TimeSeedSource SetTimeSeedSource(TimeSeedSource source) {
    TimeSeedSource previous = gTimeSeedSource;
    gTimeSeedSource = source ? source : &ClockSeed;
    return previous;
}

void ResetCombinedGenerators() {
    gGaussianGenerator.seeded = false;
    gUniformGenerator.seeded = false;
    bGaussianSpare = false;
}

float GaussianDeviate(float sigma) {
    gGaussianGenerator.SeedOnce();
    if (bGaussianSpare) {
        bGaussianSpare = false;
        return sigma * fGaussianSpare;
    }
    double p, q, r;
    // Points outside the unit circle are drawn again, and so is r = 0, since the logarithm and the
    // division below need r > 0.
    do {
        p = 2.0 * gGaussianGenerator.NextUniform() - 1.0;
        q = 2.0 * gGaussianGenerator.NextUniform() - 1.0;
        r = p * p + q * q;
    } while (!(r > 0.0 && r < 1.0));
    const double f = std::sqrt(-2.0 * std::log(r) / r);
    fGaussianSpare = float(p * f);
    bGaussianSpare = true;
    return float(sigma * q * f);
}

double UniformDeviate(float a, float b) {
    gUniformGenerator.SeedOnce();
    const double U = gUniformGenerator.NextUniform();
    return a + U * (double(b) - double(a));
}

namespace {

// Shuffle table of ran1, shared by all callers.
const int kTableSize = 32;
int32_t iRan1Table[kTableSize];
int32_t iRan1Last = 0; // the last output word; 0 until the table is filled

// One step of the minimal-standard generator s = 16807 s mod (2^31 - 1), by Schrage's method.
int32_t MinimalStandardStep(int32_t s) {
    // 2147483647 = 16807 * 127773 + 2836, so both products fit in 32 bits, and one addition of the
    // modulus mends a negative difference.
    const int32_t k = s / 127773;
    s = 16807 * (s - k * 127773) - 2836 * k;
    if (s < 0) s += 2147483647;
    return s;
}

} // namespace

// Returns the table entry chosen by the previous output and refills that slot with the newest
// step. The table outlives the call, so a positive seed continues from whatever it holds; to
// repeat a run, start it with a seed <= 0.
float ran1(int* seed) {
    if (*seed <= 0 || !iRan1Last) {
        // Refill: seed = -seed (at least 1), 8 warm-up steps, then 32 results into entries 31 down to 0.
        int32_t s = (*seed < 0 && *seed != INT32_MIN) ? -*seed : 1;
        if (*seed == INT32_MIN) s = INT32_MAX;
        for (int j = kTableSize + 7; j >= 0; --j) {
            s = MinimalStandardStep(s);
            if (j < kTableSize) iRan1Table[j] = s;
        }
        iRan1Last = iRan1Table[0];
        *seed = s;
    }
    *seed = MinimalStandardStep(*seed);
    const int j = iRan1Last / 67108864; // 1 + (2^31 - 2) / 32: 0..31
    iRan1Last = iRan1Table[j];
    iRan1Table[j] = *seed;
    const float result = float((1.0 / 2147483647.0) * iRan1Last);
    // The largest quotients round to 1.0f in single precision; the cap keeps the result below 1.
    const float largest = 1.0f - 1.2e-7f;
    return result > largest ? largest : result;
}

bool RandomSwaps(int* values, int lo, int hi, float fraction) {
    if (!values || lo < 1 || hi < lo) return false;
    const long attempts = long(std::floor(double(hi) * fraction));
    for (long n = 0; n < attempts; ++n) {
        // Rounds to the nearest index: with lo = 1 and hi = 4, index 1 comes from [1, 1.5) and 2
        // from [1.5, 2.5).
        const int i = int(std::floor(UniformDeviate(float(lo), float(hi)) + 0.5));
        const int k = int(std::floor(UniformDeviate(float(lo), float(hi)) + 0.5));
        if (i != k && i >= lo && i <= hi && k >= lo && k <= hi) {
            const int t = values[i];
            values[i] = values[k];
            values[k] = t;
        }
    }
    return true;
}

bool RandomPermutation(int* values, int lo, int hi, float fraction) {
    if (!values || lo < 1 || hi < lo) return false;
    if (lo == hi) {
        values[lo] = lo;
        return true;
    }
    int* used = ivector(1, hi); // 1 when the value has been placed
    int placed = 0;             // values of 1..hi marked used
    for (int i = 1; i < lo; ++i) {
        values[i] = i;
        used[i] = 1;
        ++placed;
    }
    // The target includes the fixed values below lo: lo = 3, hi = 10, fraction 0.5 gives 5, of
    // which 2 are already placed, so 3 are drawn.
    const long target = long(std::floor(double(hi) * fraction));
    const long maxDraws = 10L * (hi - lo);
    int next = lo; // next position to fill
    long draws = 0;
    do {
        const int k = int(std::floor(UniformDeviate(float(lo), float(hi)) + 0.5));
        ++draws;
        if (k >= lo && k <= hi && !used[k]) {
            values[next++] = k;
            used[k] = 1;
            ++placed;
        }
    } while (placed < target && draws < maxDraws && next <= hi);
    // If those draws were 7, 4 and 9, positions 6 to 10 now get 3, 5, 6, 8, 10.
    for (int k = lo; k <= hi && next <= hi; ++k) {
        if (!used[k]) {
            values[next++] = k;
            used[k] = 1;
        }
    }
    free_ivector(used, 1, hi);
    return true;
}
