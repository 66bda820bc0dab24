// libFuzzer entry point: any bytes given as the g(s*) file of the direct boundary model are read as its
// command reads them (six columns, s* and g in the first two) and refused or turned into the model, never
// crash: a curve taken has at least two rows of finite values, s* rising and some g above 0, and its model is
// built on two scans of 40 points (6.0 to 7.2 cm, w2t 4e10 and 8e10) whose data it leaves as they are.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/support/store_access.h"
#include "data/scan_set.h"
#include "distributions/direct_boundary.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/error_box.h"
#include "numerics/matrix_files.h"
#include "numerics/nrutil.h"
#include "tests/distributions/scan_set_fixture.h"

namespace {

void Silent(const char*, int) {}

void ModelOnTwoScans(float* s, float* g, int n) {
    ResetModelFlagState();
    ScanSetFixture set({1000.0, 2000.0}, 40, 6.0, 7.2);
    pScanHeaders[1].dOmega2t = 4e10;
    pScanHeaders[2].dOmega2t = 8e10;
    Writable(pfFitVector)[13] = 6.0f;
    Writable(pfFitVector)[14] = 7.2f;
    for (int k = 1; k <= 40; ++k)
        ppfSignal[1][k] = ppfSignal[2][k] = 0.5f;
    CVector x, y;
    x.Wrap(s, n, 1);
    y.Wrap(g, n, 1);
    CCurve curve(&x, &y);
    if (!ModelDirectBoundaries(&curve, n)) __builtin_trap();
    for (int k = 1; k <= 40; ++k)
        if (ppfSignal[1][k] != 0.5f || ppfSignal[2][k] != 0.5f) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool store = (AllocParameterStore(), true);
    (void)store;
    SetErrorBoxHandler(&Silent);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    constexpr int kColumns = 6;
    int n = 0;
    float** m = ReadMatrixTextColumns(text, "fuzz.txt", kColumns, n);
    if (!m) return 0;
    const std::string fault = GStarFileFault("fuzz.txt", m[1], m[2], n);
    if (fault.empty()) {
        bool positive = false;
        for (int i = 1; i <= n; ++i) {
            if (!std::isfinite(m[1][i]) || !std::isfinite(m[2][i]) || (i > 1 && !(m[1][i] > m[1][i - 1])))
                __builtin_trap();
            positive = positive || m[2][i] > 0;
        }
        if (n < 2 || !positive) __builtin_trap();
        ModelOnTwoScans(m[1], m[2], n);
    } else if (fault.find("fuzz.txt") == std::string::npos) {
        __builtin_trap();
    }
    free_matrix(m, 1, kColumns, 1, n);
    return 0;
}
