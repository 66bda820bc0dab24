// libFuzzer entry point: any bytes given as one of the tables the distributions read are read or refused,
// never crash: the prior file of the grid set-up, the boundary prior (gjt) file, the M(s) table, the
// integration-range file, the polynomial the distribution is divided by and a distribution loaded from disk.
// The tables are read as their commands read them, on a c(s) grid of 101 points 0 .. 10 S.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "distributions/distribution_grid.h"
#include "distributions/distribution_integration.h"
#include "distributions/distribution_state.h"
#include "distributions/mofs_table.h"
#include "distributions/prior_knowledge.h"
#include "fitting/model_flags.h"
#include "numerics/error_box.h"
#include "numerics/services/paths.h"
#include "tests/support/fuzz_input.h"

namespace {

void Silent(const char*, int) {}

void CofSGrid() {
    ResetModelFlagState();
    bModelContinuous = 1;
    bModelCofS = 1;
    AllocateDistributionResult(101);
    for (int j = 1; j <= 101; ++j) {
        pDistribution[0][j] = 0.1f * float(j - 1);
        pDistribution[1][j] = 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetErrorBoxHandler(&Silent);
    FuzzScriptedMode();
    const std::string path = FuzzInputFile(data, size);

    CofSGrid();
    szPriorFileName = path;
    bUsePriorProbability = 1;
    SetupPriorProbability();
    szPriorFileName.clear();
    szLastPriorFile = path;
    ImportBoundaryPrior();
    FreePriorTable();
    DivideDistributionByPolynomial(path.c_str());

    szMofsPath = path;
    if (LoadMofSTable()) {
        if (nMofSTableRows < 2) __builtin_trap();
        for (double s : {-1.0, 0.0, 1.0, 5.0, 100.0})
            MofSFromTable(s, 20);
    }
    FreeMofSTable();

    if (ReadIntegrationRangeFile(path) && (nIntegrationRanges < 1 || !ppfIntegrationRanges)) __builtin_trap();
    FreeIntegrationRanges();

    LoadDistributionFromFile(path.c_str());
    FreeDistributionGrid();
    return 0;
}
