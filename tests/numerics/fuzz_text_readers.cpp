// libFuzzer entry point: any bytes given to the number-list, two-column and matrix readers are read or
// refused, never crash. The first byte chooses the reader and its column numbers.
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/error_box.h"
#include "numerics/matrix_files.h"
#include "numerics/nrutil.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void Silent(const char*, int) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetErrorBoxHandler(&Silent);
    if (size < 1) return 0;
    const unsigned choice = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const int ncols = 1 + int((choice >> 2) % 4);
    switch (choice % 4) {
    case 0: {
        CVector grown;
        grown.ReadText(text);
        CVector sized(3, 1);
        sized.ReadText(text);
        break;
    }
    case 1: {
        CCurve curve;
        curve.ReadText(text, ncols, ncols + 1 + int((choice >> 4) % 3));
        break;
    }
    case 2: {
        int nlines = 0;
        float** m = ReadMatrixTextRows(text, "fuzz", ncols, nlines);
        if (m) free_matrix(m, 1, nlines, 1, ncols);
        break;
    }
    default: {
        int nlines = 0;
        float** m = ReadMatrixTextColumns(text, "fuzz", ncols, nlines);
        if (m) free_matrix(m, 1, ncols, 1, nlines);
        break;
    }
    }
    return 0;
}
