// libFuzzer entry point: any bytes given as the set list of a monitored series (in both forms) or as one of
// the coefficient files of the inhomogeneous solvent are read or refused, never crash or hang. Each
// scan-number row that its range does not refuse takes its numbers from a folder whose scan numbers the
// input's bytes spell (each byte the step to the next file from the row's first number); each coefficient
// text is checked as each of the four files at a loading the first byte chooses (0 to 16 M).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fitting/inhomogeneous_solvent.h"
#include "fitting/series_set_list.h"
#include "lamm/cosolute.h"
#include "lamm/solvent_factors.h"
#include "numerics/error_box.h"

namespace {

void Silent(const char*, int) {}

void TakeScanNumbers(const TSeriesRecord& r, const uint8_t* data, size_t size) {
    const long long positions = ScanNumberPositions(r.nFirst, r.nLast, r.nStep);
    if (positions < 0) __builtin_trap();
    if (positions > 1000) return; // refused before any file is looked for
    std::vector<int> present;
    long long n = r.nFirst;
    for (size_t k = 0; k < size && k < 256 && n <= r.nLast; ++k) {
        n += data[k];
        if (n <= r.nLast && (present.empty() || n > present.back())) present.push_back(int(n));
    }
    // the number of each file read back from its name
    for (size_t k = 0; k < present.size() && k < 4; ++k) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%05d", present[k]);
        const std::string name = r.fields[0] + digits + "." + r.fields[1];
        int number = 0;
        if (!ScanNumberOfFileName(name, r.fields[0], r.fields[1], number) || number != present[k])
            __builtin_trap();
    }
    const TScanNumberSelection s = SelectScanNumbers(present, r.nFirst, r.nLast, r.nStep);
    if ((long long)s.numbers.size() > positions) __builtin_trap();
    for (size_t k = 0; k < s.numbers.size(); ++k) {
        const int m = s.numbers[k];
        if (m < r.nFirst || m > r.nLast || !std::binary_search(present.begin(), present.end(), m))
            __builtin_trap();
        if (k > 0 && m <= s.numbers[k - 1]) __builtin_trap();
    }
    const bool lastTaken = !s.numbers.empty() && s.numbers.back() == r.nLast;
    if (s.bTooFewFiles && (lastTaken || s.numbers.size() >= 2)) __builtin_trap();
}

void ReadSetList(const std::string& text, const uint8_t* data, size_t size) {
    for (const bool listOfLists : {false, true}) {
        const TSeriesSetList list = ParseSeriesSetList(text, listOfLists);
        if (list.records.size() > std::size_t(kMaxSeriesSets)) __builtin_trap();
        if (!list.bParsed && !list.records.empty()) __builtin_trap();
        for (const TSeriesRecord& r : list.records) {
            if (r.fields.size() != (listOfLists ? 1u : 5u)) __builtin_trap();
            if (!listOfLists) TakeScanNumbers(r, data, size);
        }
    }
}

// A relation taken as sound is finite and in its range at no cosolute and at the loading.
void CheckCoefficients(const std::string& text, double loading) {
    int count = 0;
    double* a = ParseCoefficientText(text, &count);
    if ((a == nullptr) != (count == 0)) __builtin_trap();
    for (const TCoefficientFile file :
         {kDensityCoefficients, kViscosityCoefficients, kCosoluteSCoefficients, kCosoluteDCoefficients}) {
        const std::string fault = CoefficientFileFault(file, "fuzz.dat", a, count, loading);
        if (!fault.empty()) {
            if (fault.find("fuzz.dat") == std::string::npos) __builtin_trap();
            continue;
        }
        if (!a) __builtin_trap();
        SolventModel relation;
        relation.pdDensityCoeff = relation.pdViscosityCoeff = a;
        relation.nDensityCoeff = relation.nViscosityCoeff = count;
        for (const double c : {0.0, loading}) {
            double v = 0;
            switch (file) {
            case kDensityCoefficients:
                v = cosolute_density(relation, c);
                break;
            case kViscosityCoefficients:
                v = cosolute_viscosity(relation, c);
                break;
            case kCosoluteSCoefficients:
                v = std::fabs(EvaluatePolynomial(a, count, c)) + 1;
                break;
            case kCosoluteDCoefficients:
                v = EvaluatePolynomial(a, count, c);
                break;
            }
            if (!(v > 0) || !std::isfinite(v)) __builtin_trap();
        }
    }
    std::free(a);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetErrorBoxHandler(&Silent);
    const std::string text(reinterpret_cast<const char*>(data), size);
    ReadSetList(text, data, size);
    CheckCoefficients(text, size > 0 ? data[0] / 16.0 : 1.5);
    return 0;
}
