// libFuzzer entry point: any bytes given as the output of the outside programs the analysis program reads,
// or as one of its own tables, are read or refused, never crash: the bead-model (BEMINE) output with the
// extrapolation of its D values, the hydrodynamics (HYDROPRO) results file, the polynomial-coefficient file
// of the inhomogeneous solvent and the set list of a series (by scan numbers and as a list of lists).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/bead_model.h"
#include "app/hydropro.h"
#include "fitting/commands/wexal_series.h"
#include "fitting/inhomogeneous_solvent.h"
#include "tests/app/fuzz_window.h"

namespace {

// As the bead-model command: the largest models first, D at 1/N = 0.
void ExtrapolateBeadModelOutput(const std::string& text) {
    std::vector<std::pair<float, float>> models = ParseBeadModelOutput(text);
    if (models.size() > 100) __builtin_trap();
    if (models.empty()) return;
    std::stable_sort(models.begin(), models.end(), [](const auto& p, const auto& q) { return p.first > q.first; });
    const int n = int(models.size());
    std::vector<float> x(std::size_t(n) + 1), y(std::size_t(n) + 1);
    for (int i = 1; i <= n; ++i) {
        x[std::size_t(i)] = 1.0f / models[std::size_t(i - 1)].first;
        y[std::size_t(i)] = models[std::size_t(i - 1)].second;
    }
    int nUsed = n;
    float slope = 0;
    ExtrapolateBeadModels(x, y, nUsed, slope);
    if (nUsed < 1 || nUsed > n) __builtin_trap();
}

void ReadSeriesSets(TXLAWindow* window, const uint8_t* data, size_t size) {
    szSeriesFolder = "./";
    for (char listOfLists : {0, 1}) {
        bSeriesFromListOfLists = listOfLists;
        FuzzInputFile(data, size, SeriesSetListPath());
        SeriesSetTable.clear();
        ReadSeriesSetTable(window);
        if (SeriesSetTable.size() > std::size_t(kMaxSeriesSets)) __builtin_trap();
    }
    bSeriesFromListOfLists = 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TXLAWindow* window = FuzzMainWindow();
    const std::string text(reinterpret_cast<const char*>(data), size);
    ExtrapolateBeadModelOutput(text);
    HydroProResultsText(text);

    int count = -1;
    if (double* c = ReadCoefficientFile(FuzzInputFile(data, size).c_str(), &count)) {
        if (count < 1) __builtin_trap();
        std::free(c);
    }
    ReadSeriesSets(window, data, size);
    return 0;
}
