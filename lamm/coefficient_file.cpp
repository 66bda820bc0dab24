/*
 * Turns the text of a coefficient file into an array and accepts it only if the relation it gives
 * stays within physical limits over the concentrations of the run. The reader chains the steps:
 * load the text, parse it, sample the relation, then hand over the array or free it. The check
 * judges computed values, not the coefficients themselves.
 */
#include "lamm/coefficient_file.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "lamm/cosolute.h"
#include "lamm/solvent_factors.h"
#include "numerics/cvector.h"
#include "numerics/number_text.h"

namespace {

// The relation of each file: its name in the dialog, the quantity with its unit, the allowed range (above
// low, at most high; low itself allowed where lowIncluded).
struct TCoefficientRange {
    const char* name;
    const char* quantity;
    const char* unit;
    double low, high;
    bool lowIncluded;
};
// Indexed by TCoefficientFile, so the rows must keep the order of that enum.
constexpr TCoefficientRange kCoefficientRanges[] = {
    {"DENSITY(c)", "a density", "g/ml", 0, 5, false}, // no aqueous solution comes near 5 g/ml
    {"VISCOSITY(c)", "a viscosity", "times water's", 0, 1e5, false},
    {"NONIDEAL s(c)", "an s", "S", -1e5, 1e5, true},
    {"NONIDEAL D(c)", "a D", "cm^2/s", 0, 1, false},
};

// Density and viscosity go through the cosolute functions themselves, not a copy of their
// formulas. A water viscosity of 1 makes the result relative to water, as the range expects.
double CoefficientRelation(TCoefficientFile file, const double* a, int count, double c) {
    SolventModel relation;
    switch (file) {
    case kDensityCoefficients:
        relation.pdDensityCoeff = a;
        relation.nDensityCoeff = count;
        return cosolute_density(relation, c);
    case kViscosityCoefficients: // relative to water
        relation.dWaterViscosity = 1;
        relation.pdViscosityCoeff = a;
        relation.nViscosityCoeff = count;
        return cosolute_viscosity(relation, c);
    case kCosoluteSCoefficients:
    case kCosoluteDCoefficients:
        break;
    }
    return EvaluatePolynomial(a, count, c);
}

} // namespace

double* ParseCoefficientText(std::string_view text, int* count) {
    CVector values;
    values.ReadText(text);
    *count = 0;
    const int n = int(values.nCount);
    if (n < 1) return nullptr;
    // One element more than the count, since the coefficients start at a[1]; calloc leaves a[0] at
    // 0.
    double* a = static_cast<double*>(std::calloc(std::size_t(n) + 1, sizeof(double)));
    if (!a) return nullptr;
    for (int k = 1; k <= n; ++k)
        a[k] = double(values.pfData[k - 1]);
    *count = n;
    return a;
}

std::string CoefficientFileFault(TCoefficientFile file, const std::string& path, const double* a, int count,
                                 double loading) {
    const TCoefficientRange& range = kCoefficientRanges[file];
    const std::string named = std::string("the ") + range.name + " file " + path;
    if (!a || count < 1) return named + " holds no number";
    constexpr int kSteps = 64; // concentrations 0, loading/64, ..., loading
    // A loading that is not finite or not positive reduces the check to concentration 0.
    const double top = std::isfinite(loading) && loading > 0 ? loading : 0;
    for (int k = 0; k <= kSteps; ++k) {
        const double c = k == kSteps ? top : top * k / kSteps;
        const double v = CoefficientRelation(file, a, count, c);
        const bool above = range.lowIncluded ? v >= range.low : v > range.low;
        // NaN fails these comparisons and infinities fall outside the limits, so both are
        // reported. A density of exactly 0 is refused, while an s of exactly -1e5 passes.
        if (above && v <= range.high) continue;
        char text[300];
        std::snprintf(text, sizeof text, " gives %s of %g %s at %g M: it must lie %s %g and at most %g %s",
                      range.quantity, v, range.unit, c, range.lowIncluded ? "at least" : "above", range.low,
                      range.high, range.unit);
        return named + text;
    }
    return {};
}

double* ReadCoefficientFileChecked(TCoefficientFile file, const std::string& path, double loading, int* count,
                                   std::string& fault) {
    *count = 0;
    std::string text, problem;
    if (!ReadWholeFile(path.c_str(), text, &problem)) {
        fault = "\nAttention: " + CouldNotOpenText(path.c_str(), problem);
        return nullptr;
    }
    double* a = ParseCoefficientText(text, count);
    // Replaces any text the caller's fault held, so an empty string means this file passed. A null
    // array is reported as holding no number.
    fault = CoefficientFileFault(file, path, a, *count, loading);
    // The caller now owns the array and releases it with std::free.
    if (fault.empty()) return a;
    std::free(a);
    *count = 0;
    return nullptr;
}
