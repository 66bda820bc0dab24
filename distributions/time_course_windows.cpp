// The light-scattering time course (see time_course_windows.h).
#include "distributions/time_course_windows.h"

#include <cstdio>
#include <string>

#include "data/dls_file.h"
#include "data/scan_set.h"
#include "numerics/error_box.h"
#include "numerics/matrix_files.h"

namespace {

// Positions count in time order from 1 and pnScanOrder turns them into storage indices; without
// that array the position itself is the index. Without headers each time reads 0.
double MeasurementTime(int position) {
    return pDlsHeaders ? pDlsHeaders[pnScanOrder ? pnScanOrder[position] : position].dTime : 0.0;
}

} // namespace

std::vector<TTimeWindow> TimeCourseWindows(double windowSeconds) {
    std::vector<TTimeWindow> windows;
    if (nScans < 2) return windows;
    const double T = windowSeconds;
    int count = 1;
    // Each measurement raises the limit at most once, so a long gap adds one window, not several.
    // With T = 10 and times 0, 5, 12, 18, 40 the limit goes 15, 25, 35 and the count ends at 3.
    double limit = 1.5 * T;
    for (int p = 1; p <= nScans; ++p)
        if (MeasurementTime(p) > limit) {
            ++count;
            limit += T;
        }
    int first = 2, last = 2;
    // The measurement that ends the loop still belongs to the window. With those times the first
    // window is positions 2 to 4, mid time 11.5.
    while (last < nScans && MeasurementTime(last) < 1.5 * T)
        ++last;
    windows.push_back({first, last, 0.5 * (MeasurementTime(first) + MeasurementTime(last))});
    for (int w = 2; w <= count; ++w) {
        first = last + 1;
        if (first > nScans) {
            // Windows left over once the measurements run out repeat the last one, so the result
            // keeps count entries; above, windows 2 and 3 are both position 5.
            first = last = nScans;
        } else {
            last = first;
            while (last < nScans && MeasurementTime(last) < (w + 0.5) * T)
                ++last;
        }
        windows.push_back({first, last, 0.5 * (MeasurementTime(first) + MeasurementTime(last))});
    }
    return windows;
}

// The three files are written independently: one that cannot be opened is reported and the next is
// still tried.
void WriteTimeCourseFiles(const float* radii, int N, const float* times, float** sizes, int nWindows) {
    const std::string radiiPath = DataFolderFile("radii.dat");
    if (std::FILE* f = std::fopen(radiiPath.c_str(), "w")) {
        for (int j = 1; j <= N; ++j)
            std::fprintf(f, "%f\n", double(radii ? radii[j] : 0.0f));
        std::fclose(f);
    } else {
        ShowError(("\n\aAttention: could not open " + radiiPath).c_str(), 0);
    }
    const std::string timesPath = DataFolderFile("times.dat");
    if (std::FILE* f = std::fopen(timesPath.c_str(), "w")) {
        for (int w = 1; w <= nWindows; ++w)
            std::fprintf(f, "%f\n", double(times[w]));
        std::fclose(f);
    } else {
        ShowError(("\n\aAttention: could not open " + timesPath).c_str(), 0);
    }
    WriteMatrixFileRows(sizes, 1, nWindows, 1, N, DataFolderFile("sizes.dat").c_str());
}
