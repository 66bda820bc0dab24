/*
 * Turns program output text into a diffusion coefficient at 1/N = 0 and that into s.
 * ParseBeadModelOutput collects (N, D) pairs, FitBeadModelSeries sorts them into one-based arrays,
 * and ExtrapolateBeadModels fits lines to these and returns the intercept. The parser lets only N
 * > 0 through, which the later division by N relies on.
 */
#include "numerics/hydro/bead_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "numerics/straight_line.h"

namespace {

constexpr int kMaxModels = 100;

// The first blank-delimited word after position from, read as a number (NaN when none).
double WordAfter(const std::string& text, std::size_t from) {
    std::size_t begin = text.find_first_not_of(" \t\r\n", from);
    if (begin == std::string::npos) return std::numeric_limits<double>::quiet_NaN();
    const std::string word = text.substr(begin, text.find_first_of(" \t\r\n", begin) - begin);
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    return end == word.c_str() ? std::numeric_limits<double>::quiet_NaN() : v;
}

} // namespace

std::vector<std::pair<float, float>> ParseBeadModelOutput(const std::string& text) {
    static const std::string kPatches = "Number of Surface Patches", kD = "DTT(EXACT) =";
    std::vector<std::pair<float, float>> models;
    std::size_t at = text.find(kPatches);
    while (at != std::string::npos && models.size() < kMaxModels) {
        const double N = WordAfter(text, at + kPatches.size());
        const std::size_t d = text.find(kD, at);
        // The next heading bounds the search for this model's D, so a later model's D is never
        // credited to an earlier one.
        const std::size_t next = text.find(kPatches, at + kPatches.size());
        // a model without its D (before the next model) is skipped
        if (d != std::string::npos && (next == std::string::npos || d < next)) {
            const double D = WordAfter(text, d + kD.size());
            if (std::isfinite(N) && std::isfinite(D) && N > 0) models.emplace_back(float(N), float(D));
        }
        at = next;
    }
    return models;
}

float ExtrapolateBeadModels(const std::vector<float>& x, const std::vector<float>& y, int& nUsed,
                            float& slope) {
    const int count = static_cast<int>(x.size()) - 1;
    nUsed = count;
    slope = 0;
    if (count <= 0) return std::numeric_limits<float>::quiet_NaN();
    if (count == 1) return y[1];
    float a = 0, b = 0;
    float rss = FitStraightLine(a, b, x.data(), y.data(), count);
    if (rss < 0) return std::numeric_limits<float>::quiet_NaN();
    // x ascends, so leaving out the last point drops the smallest N. With an rss of 1.0 for five
    // models, 0.2 for four is accepted, and three must then come below 0.06.
    while (nUsed > 3) {
        float a2 = 0, b2 = 0;
        const float rss2 = FitStraightLine(a2, b2, x.data(), y.data(), nUsed - 1);
        // The negated test also stops on a NaN or negative result, keeping the last accepted line;
        // an exact fit with rss = 0 drops nothing.
        if (!(rss2 >= 0 && rss2 < 0.3f * rss)) break;
        --nUsed;
        a = a2;
        b = b2;
        rss = rss2;
    }
    slope = b;
    return a;
}

TBeadModelFit FitBeadModelSeries(std::vector<std::pair<float, float>> models) {
    TBeadModelFit fit;
    // the largest models first: 1/N ascends
    std::stable_sort(models.begin(), models.end(),
                     [](const auto& p, const auto& q) { return p.first > q.first; });
    const int n = static_cast<int>(models.size());
    fit.x.assign(std::size_t(n) + 1, 0.f);
    fit.y.assign(std::size_t(n) + 1, 0.f);
    for (int i = 1; i <= n; ++i) {
        fit.x[std::size_t(i)] = 1.0f / models[std::size_t(i) - 1].first;
        fit.y[std::size_t(i)] = models[std::size_t(i) - 1].second;
    }
    fit.fD0 = ExtrapolateBeadModels(fit.x, fit.y, fit.nUsed, fit.fSlope);
    fit.models = std::move(models);
    return fit;
}

double SedimentationFromBeadModelD(float M, float vbar, float D) {
    // 1e13 turns seconds into S, and the last factor is 1 / (R T) with R = 8.31451e7 erg/(mol K)
    // and T = 293.15 K.
    return double(M) * 1e13 * D * (1.0 - double(vbar) * 0.99823) * 4.102734765389717e-11;
}
