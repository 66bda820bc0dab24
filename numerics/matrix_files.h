// Tab-separated matrix files: one line per matrix row, every cell written as "\t%f", "\n" after the last
// cell.
#pragma once

#include <string_view>

// Writes rows rowFirst..rowLast, cells colFirst..colLast of m; false ("\n\aAttention: could not open %s", not
// fatal) when the file cannot be created or written.
bool WriteMatrixFileRows(float** m, int rowFirst, int rowLast, int colFirst, int colLast, const char* path);
bool WriteDMatrixFileRows(double** m, int rowFirst, int rowLast, int colFirst, int colLast, const char* path);

// A new float matrix [1..nlines][1..ncols] with element [l][c] = number c of line l; the caller releases it
// with free_matrix(m, 1, nlines, 1, ncols). Every line must hold ncols numbers (blanks or tabs between them;
// the rest of a line is ignored), an empty line included. On failure null and nlines = 0, after the non-fatal
// box
// "\n\aAttention: could not open %s" or "\n\aAttention: could not read from %s".
float** ReadMatrixFileRows(const char* path, int ncols, int& nlines);
// The same transposed: a new matrix [1..ncols][1..nlines], element [c][l] = number c of line l.
float** ReadMatrixFileColumns(const char* path, int ncols, int& nlines);

// The readers' core on the file's text; `path` only names the file in the message.
float** ReadMatrixTextRows(std::string_view text, const char* path, int ncols, int& nlines);
float** ReadMatrixTextColumns(std::string_view text, const char* path, int ncols, int& nlines);
