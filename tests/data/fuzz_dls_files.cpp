// libFuzzer entry point: any bytes given as a dlsdat file, or as the export of any light-scattering
// instrument to every converter, are read or refused, never crash. A file taken has arrays of its points; a
// converter writes its files into out/ or nothing.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "data/dls_converters.h"
#include "data/dls_file.h"
#include "numerics/error_box.h"
#include "numerics/nrutil.h"
#include "tests/support/fuzz_input.h"

namespace {

void Silent(const char*, int) {}

void ReadAsDlsFile(const std::string& path, bool keepG2) {
    DlsHeader header{};
    int n = -1;
    float *t = nullptr, *y = nullptr;
    if (!ReadDlsFile(path.c_str(), &header, &n, &t, &y, keepG2)) return;
    if (n < 0 || !t || !y || header.nPoints != n) __builtin_trap();
    free_vector(t, 1, n > 0 ? n : 1);
    free_vector(y, 1, n > 0 ? n : 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetErrorBoxHandler(&Silent);
    FuzzScriptedMode();
    const std::string in = FuzzInputFile(data, size);
    ReadAsDlsFile(in, true);
    ReadAsDlsFile(in, false);

    std::filesystem::remove_all("out");
    std::filesystem::create_directory("out");
    const char* out = "out/converted.dlsdat";
    const char* export_ = in.c_str();
    const int channels = 1 + (size > 0 ? data[0] % 40 : 0);
    ConvertDlsPhotoCorExport(export_, out);
    ConvertDlsWyattExport(export_, out, 20, 1.33f, 0.01f, 90, 633e-9f);
    ConvertDlsPS99v6Export(export_, out, 20, 1.33f, 0.01f, 90, 633e-9f);
    ConvertDlsPS99v5Export(export_, out, 1.33f, 0.01f, channels);
    ConvertDlsPS99v526Export(export_, out, 1.33f, 0.01f, channels, true);
    ConvertDlsPSv4Export(export_, out, 20, 1.33f, 0.01f, 90, 633e-9f, channels);
    ConvertDlsAlvExport(export_, out);
    ConvertDlsBicExport(export_, out);
    ConvertDlsBicDosExport(export_, out);
    ConvertDlsTwoColumnExport(export_, out, 1e-6f, 1000, 20, 0, 1, 1.33f, 0.01f, 90, 633e-9f);
    ConvertDlsTwoColumnG2Export(export_, out, 20, 0, 1.33f, 0.01f, 90, 633e-9f);
    return 0;
}
