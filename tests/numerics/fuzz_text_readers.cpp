// libFuzzer entry point: any bytes given to the number-list, settings-line, two-column and matrix readers
// are read or refused, never crash, and every number they take is finite. The first byte chooses the reader
// and its column numbers.
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/error_box.h"
#include "numerics/matrix_files.h"
#include "numerics/nrutil.h"
#include "numerics/number_text.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

void Silent(const char*, int) {}

void CheckFinite(const float* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(p[i])) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetErrorBoxHandler(&Silent);
    if (size < 1) return 0;
    const unsigned choice = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const int ncols = 1 + int((choice >> 3) % 4);
    switch (choice % 5) {
    case 0: {
        CVector grown;
        grown.ReadText(text);
        CheckFinite(grown.pfData, grown.nCount);
        CVector sized(3, 1);
        sized.ReadText(text);
        break;
    }
    case 1: {
        CCurve curve;
        curve.ReadText(text, ncols, ncols + 1 + int((choice >> 5) % 3));
        if (curve.pX) CheckFinite(curve.pX->pfData, curve.pX->nCount);
        if (curve.pY) CheckFinite(curve.pY->pfData, curve.pY->nCount);
        break;
    }
    case 2: {
        int nlines = 0;
        float** m = ReadMatrixTextRows(text, "fuzz", ncols, nlines);
        if (m) {
            for (int l = 1; l <= nlines; ++l)
                CheckFinite(m[l] + 1, size_t(ncols));
            free_matrix(m, 1, nlines, 1, ncols);
        }
        break;
    }
    case 3: {
        int nlines = 0;
        float** m = ReadMatrixTextColumns(text, "fuzz", ncols, nlines);
        if (m) free_matrix(m, 1, ncols, 1, nlines);
        break;
    }
    default: {
        const std::vector<float> values = ReadSettingLines(text);
        for (float v : values)
            if (std::isinf(v)) __builtin_trap(); // a line holds a finite number or none (NaN)
        if (!values.empty() && std::isnan(values.back())) __builtin_trap();
        break;
    }
    }
    return 0;
}
