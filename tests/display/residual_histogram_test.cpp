// Histogram of residuals whose rmsd is known: 20 residuals in units of 0.01 with squares summing to 20, so the
// rmsd is 0.01 and the 11 bins are one rmsd wide, centred on -5 .. 5 rmsd.
#include "display/residual_histogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "data/scan_file.h"
#include "data/scan_set.h"
#include "data/scan_set_loading.h"
#include "numerics/nrutil.h"

namespace {

class ResidualHistogramTest : public ::testing::Test {
protected:
    // One scan per list; each list's residuals lie inside the fit limits, with a large residual on both sides
    // outside them.
    void Load(const std::vector<std::vector<float>>& scans) {
        AllocateScanSet(int(scans.size()));
        for (int s = 1; s <= nScans; ++s) {
            const std::vector<float>& r = scans[size_t(s) - 1];
            const int points = int(r.size()) + 2;
            pnScanPoints[s] = points;
            pnFitLeftIndex[s] = 2;
            pnFitRightIndex[s] = points - 1;
            ppfResiduals[s] = vector(1, points);
            ppfResiduals[s][1] = ppfResiduals[s][points] = 1.f;
            for (size_t k = 0; k < r.size(); ++k)
                ppfResiduals[s][int(k) + 2] = r[k];
        }
    }
    void TearDown() override {
        FreeScanSet();
        bAbsorbanceData = bDlsData = 0;
    }
    static std::vector<float> Units(const std::vector<int>& u) {
        std::vector<float> r;
        for (int v : u)
            r.push_back(0.01f * float(v));
        return r;
    }
};

TEST_F(ResidualHistogramTest, CountsOfAKnownSetOverTwoScans) {
    // 14 zeros, three -1, one each of -2, 2 and 3: sum of squares 20 over 20 residuals.
    Load({Units({0, 0, 0, 0, 0, 0, 0, -1, -1, 3}), Units({0, 0, 0, 0, 0, 0, 0, -1, -2, 2})});
    float *centres = nullptr, *left = nullptr, *right = nullptr, *counts = nullptr, *normal = nullptr;
    float percentage = -1.f;
    const int n = ComputeResidualHistogram(&centres, &left, &right, &counts, &normal, &percentage);
    ASSERT_EQ(n, 11) << "20 residuals: the bin size halves from 1000 until 11 bins";
    const float expected[12] = {0, 0, 0, 0, 1, 3, 14, 0, 1, 1, 0, 0};
    for (int j = 1; j <= n; ++j) {
        SCOPED_TRACE(j);
        EXPECT_NEAR(centres[j], 0.01 * (j - 6), 1e-6);
        EXPECT_NEAR(left[j], 0.01 * (j - 6.5), 1e-6);
        EXPECT_NEAR(right[j], 0.01 * (j - 5.5), 1e-6);
        EXPECT_EQ(counts[j], expected[j]);
    }
    // The normal curve is the least-squares multiple of exp(-x^2 / 2 sigma^2): its misfit is orthogonal to it.
    double cg = 0, gg = 0, orthogonal = 0, misfit = 0, squares = 0;
    for (int j = 1; j <= n; ++j) {
        const double g = std::exp(-0.5 * (j - 6) * (j - 6));
        cg += counts[j] * g;
        gg += g * g;
    }
    for (int j = 1; j <= n; ++j) {
        const double g = std::exp(-0.5 * (j - 6) * (j - 6));
        EXPECT_NEAR(normal[j], g * cg / gg, 1e-5);
        orthogonal += (normal[j] - counts[j]) * g;
        misfit += (normal[j] - counts[j]) * (normal[j] - counts[j]);
        squares += double(normal[j]) * normal[j];
    }
    EXPECT_NEAR(orthogonal, 0.0, 1e-4);
    EXPECT_NEAR(percentage, 100.0 * misfit / squares, 1e-3);
    for (float* p : {centres, left, right, counts, normal})
        free_vector(p, 1, n);
}

TEST_F(ResidualHistogramTest, ALoneLargeResidualNearABinEdge) {
    // 19 zeros and one residual of -sqrt(20) * 0.01: rmsd 0.01, the residual at -4.47 rmsd, just right of the
    // edge between bins 1 and 2 at -4.5.
    std::vector<float> r(19, 0.f);
    r.push_back(-0.01f * std::sqrt(20.f));
    Load({r});
    float* counts = nullptr;
    ASSERT_EQ(ComputeResidualHistogram(nullptr, nullptr, nullptr, &counts, nullptr, nullptr), 11);
    EXPECT_EQ(counts[2], 1.f);
    EXPECT_EQ(counts[6], 19.f);
    free_vector(counts, 1, 11);
}

TEST_F(ResidualHistogramTest, TooFewOrNoResiduals) {
    struct Case {
        const char* name;
        std::vector<int> units;
        char dls;
        int bins;
    } cases[] = {
        {"19 residuals cannot make 11 bins of at least one residual", std::vector<int>(19, 1), 0, 1},
        {"all residuals zero: no rmsd", std::vector<int>(20, 0), 0, 0},
        {"light-scattering data", std::vector<int>(20, 1), 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load({Units(c.units)});
        bDlsData = c.dls;
        float* counts = nullptr;
        float percentage = -1.f;
        EXPECT_EQ(ComputeResidualHistogram(nullptr, nullptr, nullptr, &counts, nullptr, &percentage), c.bins);
        if (c.bins == 1) {
            EXPECT_EQ(counts[1], 0.f);
            EXPECT_EQ(percentage, 0.f);
            free_vector(counts, 1, 1);
        } else {
            EXPECT_EQ(counts, nullptr);
        }
        FreeScanSet();
        bDlsData = 0;
    }
}

} // namespace
