// Random numbers: reference sequences, the kept Gaussian deviate, ranges and moments, swaps and permutations.
#include "numerics/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

unsigned int Seed12345() {
    return 12345;
}
unsigned int Seed777() {
    return 777;
}

// Installs a fixed time seed and reseeds the combined generators for the lifetime of the object.
class FixedSeed {
  public:
    explicit FixedSeed(TimeSeedSource source) : previous_(SetTimeSeedSource(source)) {
        ResetCombinedGenerators();
    }
    ~FixedSeed() {
        SetTimeSeedSource(previous_);
        ResetCombinedGenerators();
    }

  private:
    TimeSeedSource previous_;
};

} // namespace

// Reference values computed independently from the generator's published recurrences.
TEST(Ran1, ReferenceSequenceFromSeedMinusThree) {
    int seed = -3;
    EXPECT_FLOAT_EQ(ran1(&seed), 0.8979157f);
    EXPECT_GT(seed, 0);
    EXPECT_FLOAT_EQ(ran1(&seed), 0.5582491f);
    EXPECT_FLOAT_EQ(ran1(&seed), 0.7669299f);
    // Setting the seed word to -3 again repeats the run.
    seed = -3;
    EXPECT_FLOAT_EQ(ran1(&seed), 0.8979157f);
    // A long run stays inside (0, 1 - 1.2e-7].
    for (int i = 0; i < 100000; ++i) {
        const float r = ran1(&seed);
        ASSERT_GT(r, 0.0f);
        ASSERT_LE(r, 1.0f - 1.2e-7f);
    }
}

TEST(CombinedGenerator, ReferenceUniformsFromInjectedSeed) {
    FixedSeed seed(&Seed12345);
    EXPECT_EQ(TimeSeed(), 12345u);
    EXPECT_NEAR(UniformDeviate(0, 1), 0.6704062, 5e-8);
    EXPECT_NEAR(UniformDeviate(0, 1), 0.3523787, 5e-8);
    EXPECT_NEAR(UniformDeviate(0, 1), 0.9548712, 5e-8);
    EXPECT_EQ(UniformDeviate(3, 3), 3.0);
}

// The Gaussian generator is seeded on its own: with the same seed it runs the same words as the uniform one.
TEST(CombinedGenerator, GaussianKeepsTheSecondMemberOfThePair) {
    FixedSeed seed(&Seed777);
    const float first = GaussianDeviate(1);
    const float second = GaussianDeviate(2);
    ResetCombinedGenerators();
    GaussianDeviate(1);
    const float spare = GaussianDeviate(1);
    EXPECT_EQ(second, 2 * spare); // the kept deviate is scaled by the sigma of the call that returns it
    EXPECT_NE(first, spare);
    // The pair comes from the polar method: first = q f, spare = p f with p, q from the uniform words.
    ResetCombinedGenerators();
    double p, q, r;
    do {
        p = 2 * UniformDeviate(0, 1) - 1;
        q = 2 * UniformDeviate(0, 1) - 1;
        r = p * p + q * q;
    } while (!(r > 0 && r < 1));
    const double f = std::sqrt(-2 * std::log(r) / r);
    EXPECT_NEAR(first, q * f, 1e-6);
    EXPECT_NEAR(spare, p * f, 1e-6);
}

// Sample moments of 200000 draws: mean 0 and variance sigma^2 within about five standard errors.
TEST(CombinedGenerator, MomentsOfGaussianAndUniformDeviates) {
    FixedSeed seed(&Seed12345);
    const int n = 200000;
    double sum = 0, sum2 = 0, usum = 0, umin = 1, umax = 0;
    for (int i = 0; i < n; ++i) {
        const double g = GaussianDeviate(3);
        sum += g;
        sum2 += g * g;
        const double u = UniformDeviate(0, 1);
        usum += u;
        umin = std::min(umin, u);
        umax = std::max(umax, u);
    }
    EXPECT_NEAR(sum / n, 0.0, 5 * 3 / std::sqrt(double(n)));
    EXPECT_NEAR(sum2 / n, 9.0, 5 * 9 * std::sqrt(2.0 / n));
    EXPECT_NEAR(usum / n, 0.5, 5 * std::sqrt(1.0 / 12 / n));
    EXPECT_GE(umin, 0.0);
    EXPECT_LT(umax, 1.0);
}

TEST(RandomRearrangement, SwapsKeepTheMultiset) {
    FixedSeed seed(&Seed12345);
    std::vector<int> v(11);
    for (int i = 1; i <= 10; ++i)
        v[i] = 100 + i;
    EXPECT_TRUE(RandomSwaps(v.data(), 1, 10, 0.5f));
    std::vector<int> sorted(v.begin() + 1, v.end());
    std::sort(sorted.begin(), sorted.end());
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(sorted[i - 1], 100 + i);
    // At most floor(10 * 0.5) = 5 swaps: at most 10 elements moved, and fraction 0 moves nothing.
    std::vector<int> w = v;
    EXPECT_TRUE(RandomSwaps(w.data(), 1, 10, 0.0f));
    EXPECT_EQ(w, v);
    EXPECT_FALSE(RandomSwaps(nullptr, 1, 10, 0.5f));
    EXPECT_FALSE(RandomSwaps(w.data(), 0, 10, 0.5f));
    EXPECT_FALSE(RandomSwaps(w.data(), 5, 4, 0.5f));
}

TEST(RandomRearrangement, PermutationsFillTheRangeWithEachValueOnce) {
    FixedSeed seed(&Seed12345);
    struct Case {
        int lo, hi;
        float fraction;
    };
    const Case cases[] = {{1, 5, 0.0f}, {3, 8, 1.0f}, {1, 50, 0.5f}, {2, 3, 2.0f}};
    for (const Case& c : cases) {
        std::vector<int> v(c.hi + 1, -1);
        EXPECT_TRUE(RandomPermutation(v.data(), c.lo, c.hi, c.fraction));
        for (int i = 1; i < c.lo; ++i)
            EXPECT_EQ(v[i], i) << c.lo << ".." << c.hi;
        std::vector<int> part(v.begin() + c.lo, v.end());
        std::sort(part.begin(), part.end());
        for (int k = c.lo; k <= c.hi; ++k)
            EXPECT_EQ(part[k - c.lo], k) << c.lo << ".." << c.hi;
    }
    // Fraction 0: one random draw, then the unused values in increasing order.
    std::vector<int> v(6, 0);
    RandomPermutation(v.data(), 1, 5, 0.0f);
    for (int i = 3; i <= 5; ++i)
        EXPECT_LT(v[i - 1], v[i]) << "positions after the drawn one are ascending";

    std::vector<int> one(5, 0);
    EXPECT_TRUE(RandomPermutation(one.data(), 4, 4, 0.5f));
    EXPECT_EQ(one[4], 4);
    std::vector<int> untouched(5, -1);
    EXPECT_FALSE(RandomPermutation(untouched.data(), 0, 4, 0.5f));
    EXPECT_EQ(untouched, std::vector<int>(5, -1));
    EXPECT_FALSE(RandomPermutation(nullptr, 1, 4, 0.5f));
}
