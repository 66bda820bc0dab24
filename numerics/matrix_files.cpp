/*
 * Saves float and double matrices as tab-separated text and loads float matrices back. Both
 * writers share one template that builds and writes a row at a time. The readers pass the whole
 * file, or text the caller already holds, to one parser, which sizes the matrix from the line
 * count and stores it either as read or transposed.
 */
#include "numerics/matrix_files.h"

#include "numerics/error_box.h"
#include "numerics/nrutil.h"
#include "numerics/number_text.h"

#include <cstdio>
#include <string>

namespace {

void Report(const char* what, const char* path) {
    const std::string message = std::string("\n\aAttention: could not ") + what + " " + (path ? path : "");
    ShowError(message.c_str(), 0);
}

template <typename T>
bool WriteRows(T** m, int rowFirst, int rowLast, int colFirst, int colLast, const char* path) {
    std::FILE* f = path ? std::fopen(path, "w") : nullptr;
    if (!f) {
        Report("open", path);
        return false;
    }
    bool ok = true;
    std::string line;
    for (int i = rowFirst; i <= rowLast && ok; ++i) {
        line.clear();
        for (int j = colFirst; j <= colLast; ++j) {
            line += '\t';
            // Six decimals are kept, so 0.0000001 is written as 0.000000 and reads back as 0.
            line += FormatFixed(m[i][j]);
        }
        line += '\n';
        ok = std::fputs(line.c_str(), f) >= 0;
    }
    // Buffered output may fail only here or in fclose. Both calls stand left of && so that they
    // run even after a failed row and the file is always closed.
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

float** ReadText(std::string_view text, const char* path, int ncols, int& nlines, bool transposed) {
    nlines = 0;
    if (ncols < 1) {
        Report("read from", path);
        return nullptr;
    }
    // Empty text counts as one line, so it fails at the first number instead of giving an empty
    // matrix.
    const int lines = CountTextLines(text);
    float** m = transposed ? matrix(1, ncols, 1, lines) : matrix(1, lines, 1, ncols);
    const char* p = text.data();
    const char* end = p + text.size();
    for (int l = 1; l <= lines; ++l) {
        for (int c = 1; c <= ncols; ++c) {
            float value;
            // The scan also skips newlines, so a short line borrows from the next one and the text
            // runs out early. With ncols 3, "1 2\n3 4 5\n" gives row 1 as 1 2 3, drops 4 5, then
            // fails on row 2.
            if (!ScanFloat(p, end, value)) {
                Report("read from", path);
                if (transposed)
                    free_matrix(m, 1, ncols, 1, lines);
                else
                    free_matrix(m, 1, lines, 1, ncols);
                return nullptr;
            }
            (transposed ? m[c][l] : m[l][c]) = value;
        }
        SkipRestOfLine(p, end);
    }
    nlines = lines;
    return m;
}

float** ReadFile(const char* path, int ncols, int& nlines, bool transposed) {
    // Needed for the early return below, which never reaches ReadText.
    nlines = 0;
    std::string text, problem;
    if (!ReadWholeFile(path, text, &problem)) {
        ShowError(("\n\aAttention: " + CouldNotOpenText(path, problem)).c_str(), 0);
        return nullptr;
    }
    return ReadText(text, path, ncols, nlines, transposed);
}

} // namespace

bool WriteMatrixFileRows(float** m, int rowFirst, int rowLast, int colFirst, int colLast, const char* path) {
    return WriteRows(m, rowFirst, rowLast, colFirst, colLast, path);
}

bool WriteDMatrixFileRows(double** m, int rowFirst, int rowLast, int colFirst, int colLast,
                          const char* path) {
    return WriteRows(m, rowFirst, rowLast, colFirst, colLast, path);
}

float** ReadMatrixFileRows(const char* path, int ncols, int& nlines) {
    return ReadFile(path, ncols, nlines, false);
}
float** ReadMatrixFileColumns(const char* path, int ncols, int& nlines) {
    return ReadFile(path, ncols, nlines, true);
}

float** ReadMatrixTextRows(std::string_view text, const char* path, int ncols, int& nlines) {
    return ReadText(text, path, ncols, nlines, false);
}

float** ReadMatrixTextColumns(std::string_view text, const char* path, int ncols, int& nlines) {
    return ReadText(text, path, ncols, nlines, true);
}
