// Integration by the range file (see distribution_integration_commands.h).
#include "distributions/commands/distribution_integration_commands.h"

#include <cstdio>
#include <vector>

#include "app/clipboard_tables.h"
#include "app/txla_window.h"
#include "data/scan_set.h"
#include "distributions/distribution_integration.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/sounds.h"
#include "platform/dialogs.h"
#include "platform/services.h"

// The option is tested first, so with it off the range file is not read. Either failure here
// returns before an existing report is overwritten.
bool IntegrateByRangeFile(TXLAWindow* pWindow) {
    if (!bUseIntegrationRangeFile || !LoadIntegrationRanges()) return false;
    const std::vector<TRangeIntegral> ranges = IntegrateLoadedRanges();
    const std::string text = IntegrationReportText(ranges);
    const std::string path = szDataDirectory + "integrals.dat";
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        MessageBox(pWindow, "could not open file " + path + " for writing", "ERROR");
        PlayErrorSound();
        return false;
    }
    std::fputs(text.c_str(), file);
    std::fclose(file);
    // The file must be closed by now: buffered text might otherwise not be on disk when the viewer
    // reads it.
    OpenWithDesktop(path);
    const int n = int(ranges.size());
    // The columns count from 1 and element 0 stays unused, hence n + 1: three ranges need four
    // elements, and ranges[0] goes to index 1. With no ranges the vectors still hold one element.
    std::vector<float> lower(size_t(n) + 1), upper(size_t(n) + 1), signal(size_t(n) + 1), percent(size_t(n) + 1),
        sw(size_t(n) + 1);
    for (int i = 1; i <= n; ++i) {
        const TRangeIntegral& r = ranges[size_t(i - 1)];
        lower[size_t(i)] = r.fLower, upper[size_t(i)] = r.fUpper, signal[size_t(i)] = r.fSignal;
        percent[size_t(i)] = r.fPercent, sw[size_t(i)] = r.fSw;
    }
    // The lower limits are passed separately as the first column, so slot 0 is null and the 4
    // counts the remaining columns.
    const float* columns[5] = {nullptr, upper.data(), signal.data(), percent.data(), sw.data()};
    CopyColumnsToClipboard(pWindow, lower.data(), columns, 1, n, 4, nullptr);
    return true;
}
