// Tables as tab-separated text on the clipboard: numbers as "%g", a tab between cells, "\n" after each row
// (no carriage return). Both return false (the clipboard unchanged) when the clipboard cannot be opened.
#pragma once

class TXLAWindow;

// For k = first..last the row x[k], then for c = 1..n the value columns[order[c] or c][k]. x and each column
// are 1-based; order (1-based, may be null) picks the columns. No rows for last < first (an empty text).
bool CopyColumnsToClipboard(TXLAWindow* pWindow, const float* x, const float* const* columns, int first,
                            int last, int n, const int* order);

// A radius and a value column per scan: scan j = order[c] or c for c = 1..count, its rows
// xs[j][firsts[j] + k] and ys[j][firsts[j] + k] for k = 0..R - 1, R being the longest scan's row count.
// Rows beyond a shorter scan's end are empty pairs (a single tab). All arrays 1-based; order may be null.
bool CopyScanTableToClipboard(TXLAWindow* pWindow, const float* const* xs, const float* const* ys,
                              const int* firsts, const int* lasts, int count, const int* order);
