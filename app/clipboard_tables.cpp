/*
 * Builds each table completely as one string before the clipboard is touched, either with one
 * shared x column or with an x and y pair per scan.
 */
#include "app/clipboard_tables.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/services.h"

namespace {

void AppendNumber(std::string& text, float value) {
    char cell[32];
    std::snprintf(cell, sizeof cell, "%g", double(value));
    text += cell;
}

} // namespace

bool CopyColumnsToClipboard(TXLAWindow*, const float* x, const float* const* columns, int first, int last, int n,
                            const int* order) {
    std::string text;
    for (int k = first; k <= last; ++k) {
        AppendNumber(text, x[k]);
        for (int c = 1; c <= n; ++c) {
            text += '\t';
            AppendNumber(text, columns[order ? order[c] : c][k]);
        }
        text += '\n';
    }
    return CopyTextToClipboard(text);
}

bool CopyScanTableToClipboard(TXLAWindow*, const float* const* xs, const float* const* ys, const int* firsts,
                              const int* lasts, int count, const int* order) {
    auto Scan = [&](int c) { return order ? order[c] : c; };
    int rows = 0;
    // First and last are inclusive, so indices 11 to 20 make 10 rows; empty scans cannot push the
    // count below 0.
    for (int c = 1; c <= count; ++c)
        rows = std::max(rows, lasts[Scan(c)] - firsts[Scan(c)] + 1);
    std::string text;
    for (int k = 0; k < rows; ++k)
        for (int c = 1; c <= count; ++c) {
            const int j = Scan(c);
            if (k < lasts[j] - firsts[j] + 1) {
                AppendNumber(text, xs[j][firsts[j] + k]);
                text += '\t';
                AppendNumber(text, ys[j][firsts[j] + k]);
            } else {
                // This tab stands between the two empty cells, and the separator below follows as
                // usual, so the scans to the right of a short one keep their columns.
                text += '\t';
            }
            text += c < count ? '\t' : '\n';
        }
    return CopyTextToClipboard(text);
}
