// Extension of the initial profile beyond the fit limits: the straight line through the two half-window
// means (order 1), the non-rising rule toward the meniscus, the baseline floor, and the profiles the
// extension must leave alone.
#include "data/initial_profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "numerics/nrutil.h"

namespace {

// A profile on r = r0 + (k - 1) dr, k = 1..N, with values v(r); 1-based vectors (element 0 unused).
struct Profile {
    std::vector<float> r, c;
    int N = 0;
};

Profile MakeProfile(float r0, float dr, int N, const std::function<float(float)>& v) {
    Profile p;
    p.N = N;
    p.r.assign(N + 1, 0.f);
    p.c.assign(N + 1, 0.f);
    for (int k = 1; k <= N; ++k) {
        p.r[k] = r0 + dr * float(k - 1);
        p.c[k] = v(p.r[k]);
    }
    return p;
}

int FirstAtOrBeyond(const Profile& p, float x) {
    int k = 1;
    while (k <= p.N && p.r[k] < x)
        ++k;
    return k;
}

// The line through the means of the two halves of the points i .. h-1 (h the first point at or beyond reach).
void HalfMeanLine(const Profile& p, int i, int h, double& slope, double& intercept) {
    const int b = (h - i) / 2;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    for (int j = i; j < i + b; ++j) {
        x1 += p.r[j];
        y1 += p.c[j];
    }
    for (int j = i + b; j < i + 2 * b; ++j) {
        x2 += p.r[j];
        y2 += p.c[j];
    }
    x1 /= b;
    y1 /= b;
    x2 /= b;
    y2 /= b;
    slope = (y2 - y1) / (x2 - x1);
    intercept = y1 - slope * x1;
}

} // namespace

TEST(InitialProfileExtension, TowardMeniscusFollowsTheLineThroughTheHalfWindowMeans) {
    // A rising, slightly curved profile from 5.85 cm: meniscus 5.90, left limit 5.95, reach 6.00 (f = 1).
    Profile p = MakeProfile(5.85f, 0.002f, 200, [](float r) {
        return 0.2f + 3.f * (r - 5.9f) + 5.f * (r - 5.95f) * (r - 5.95f);
    });
    const Profile original = p;
    const int i = FirstAtOrBeyond(p, 5.95f);
    const int h = FirstAtOrBeyond(p, 6.00f);
    double slope = 0, intercept = 0;
    HalfMeanLine(original, i, h, slope, intercept);
    ASSERT_GT(slope, 0.0);

    ASSERT_TRUE(ExtendProfileTowardMeniscus(p.r.data(), p.c.data(), p.N, 1, 1.0f, 5.95f, 5.90f, 0.f));
    for (int k = 1; k <= i; ++k)
        EXPECT_NEAR(p.c[k], slope * p.r[k] + intercept, 1e-5) << "point " << k;
    for (int k = i + 1; k <= p.N; ++k)
        EXPECT_EQ(p.c[k], original.c[k]) << "point " << k << " inside the limits changed";
}

TEST(InitialProfileExtension, TowardMeniscusNeverRisesAndStaysAboveTheBaseline) {
    struct Case {
        const char* name;
        std::function<float(float)> v;
        float baseline;
    };
    const Case cases[] = {
        // Falls with radius: the line would rise toward the meniscus; the extension is flat at its value at
        // the limit point.
        {"falling", [](float r) { return 1.0f - 2.f * (r - 5.9f); }, 0.f},
        // Rises steeply: the line goes below the baseline toward the meniscus and is raised to it.
        {"below baseline", [](float r) { return 0.05f + 4.f * (r - 5.95f); }, 0.02f},
    };
    for (const Case& c : cases) {
        Profile p = MakeProfile(5.85f, 0.002f, 200, c.v);
        const int i = FirstAtOrBeyond(p, 5.95f);
        ASSERT_TRUE(
            ExtendProfileTowardMeniscus(p.r.data(), p.c.data(), p.N, 1, 1.0f, 5.95f, 5.90f, c.baseline))
            << c.name;
        for (int k = 2; k <= i; ++k)
            EXPECT_LE(p.c[k - 1], p.c[k]) << c.name << ": rises toward the meniscus at " << k;
        for (int k = 1; k <= i; ++k)
            EXPECT_GE(p.c[k], c.baseline) << c.name << ": below the baseline at " << k;
    }
    // The falling profile is flat up to the limit point.
    Profile p = MakeProfile(5.85f, 0.002f, 200, cases[0].v);
    ExtendProfileTowardMeniscus(p.r.data(), p.c.data(), p.N, 1, 1.0f, 5.95f, 5.90f, 0.f);
    const int i = FirstAtOrBeyond(p, 5.95f);
    for (int k = 1; k < i; ++k)
        EXPECT_EQ(p.c[k], p.c[i]);
}

TEST(InitialProfileExtension, TowardBottomFollowsThePolynomialOfTheBinsBelowTheLimit) {
    // Order 1 reproduces a straight profile; order 2 through the bins of a profile flat below the limit
    // continues it flat, whatever the values beyond the limit were.
    Profile line = MakeProfile(6.0f, 0.002f, 600, [](float r) { return 0.4f + 0.5f * (r - 6.f); });
    const Profile lineOriginal = line;
    // Right limit 7.0, bottom 7.1: reach 6.7; the points from the last at or below 7.0 are rewritten.
    ASSERT_TRUE(ExtendProfileTowardBottom(line.r.data(), line.c.data(), line.N, 1, 7.0f, 7.1f, 0.f));
    for (int k = 1; k <= line.N; ++k)
        EXPECT_NEAR(line.c[k], lineOriginal.c[k], 2e-5) << "point " << k;

    Profile step = MakeProfile(6.0f, 0.002f, 600, [](float r) { return r < 7.001f ? 0.4f : 5.0f; });
    ASSERT_TRUE(ExtendProfileTowardBottom(step.r.data(), step.c.data(), step.N, 2, 7.0f, 7.1f, 0.f));
    for (int k = 1; k <= step.N; ++k)
        EXPECT_NEAR(step.c[k], 0.4f, 1e-5) << "the values beyond the limit follow the flat part, point " << k;
}

TEST(InitialProfileExtension, ProfilesThatCannotBeExtendedAreLeftUnchanged) {
    struct Case {
        const char* name;
        float r0, dr;
        int N, n;
        bool towardMeniscus;
        float limit, cellEnd;
    };
    const Case cases[] = {
        {"limit not above meniscus", 5.85f, 0.002f, 200, 1, true, 5.90f, 5.95f},
        {"profile ends before the limit", 5.85f, 0.002f, 40, 1, true, 5.95f, 5.90f},
        {"fewer points than bins", 5.85f, 0.02f, 12, 3, true, 5.95f, 5.90f},
        {"limit not below bottom", 6.0f, 0.002f, 600, 1, false, 7.1f, 7.0f},
        {"profile starts beyond the limit", 7.05f, 0.002f, 20, 1, false, 7.0f, 7.1f},
        {"one point between limit and reach", 6.0f, 0.4f, 3, 1, false, 6.5f, 6.6f},
    };
    for (const Case& c : cases) {
        Profile p = MakeProfile(c.r0, c.dr, c.N, [](float r) { return r * r; });
        const Profile original = p;
        const bool changed =
            c.towardMeniscus
                ? ExtendProfileTowardMeniscus(p.r.data(), p.c.data(), p.N, c.n, 1.0f, c.limit, c.cellEnd, 0.f)
                : ExtendProfileTowardBottom(p.r.data(), p.c.data(), p.N, c.n, c.limit, c.cellEnd, 0.f);
        EXPECT_FALSE(changed) << c.name;
        EXPECT_EQ(p.c, original.c) << c.name;
    }
}

TEST(InitialProfile, FreeReleasesTheArraysAndIsSafeWithoutAProfile) {
    FreeInitialProfile();
    nInitialProfilePoints = 5;
    pfInitialRadius = vector(1, 5);
    pfInitialSignal = vector(1, 5);
    FreeInitialProfile();
    EXPECT_EQ(nInitialProfilePoints, 0);
    EXPECT_EQ(pfInitialRadius, nullptr);
    EXPECT_EQ(pfInitialSignal, nullptr);
    EXPECT_EQ(pfInitialThirdColumn, nullptr);
    FreeInitialProfile();
}
