// CCurve: a pair of CVector pointers (abscissae x, ordinates y), the unit that plots draw and two-column text
// files hold. Point indices are 0-based unless stated otherwise.
#pragma once

#include <string_view>

class CVector;

class CCurve {
  public:
    int bOwnsVectors =
        0; // non-zero: the curve deletes both vectors when destroyed or when a file is read into it
    CVector* pX = nullptr; // abscissae; null in an empty curve
    CVector* pY = nullptr; // ordinates; null in an empty curve

    CCurve() = default;
    CCurve(CVector* x, CVector* y) : pX(x), pY(y) {} // wraps the two vectors (not owned)
    ~CCurve();
    CCurve(const CCurve&) = delete;
    CCurve& operator=(const CCurve&) = delete;

    // Writes one line "%e %e" per point; 1 when written, 0 when the file cannot be created or written
    // ("\n\aAttention: could not open %s", not fatal).
    int WriteFile(const char* path) const;

    // Reads columns xcol < ycol (1-based) of a text file whose numbers are separated by blanks, tabs, or a
    // ';' or
    // ',' directly after a number; the rest of each line is ignored. The curve's vectors are replaced by two
    // new owned vectors of one value per line. 1 when every line was read; 0 when the file cannot be opened
    // (curve unchanged, "\n\aAttention: could not open %s") or a line lacks a number (points before it are
    // set).
    int ReadFile(const char* path, int xcol, int ycol);
    int ReadText(std::string_view text, int xcol, int ycol); // the same, from the file's text

    // Index of the point whose abscissa is nearest x (of equally near points the first); 0 for an empty
    // curve.
    int IndexNearestX(float x) const;
    // Smallest (largest) y of the points first .. end - 1 whose abscissa lies in [xlo, xhi]; the walk stops
    // at the first abscissa above xhi; 0 when no point qualifies.
    float MinYInXRange(float xlo, float xhi, int first, int end) const;
    float MaxYInXRange(float xlo, float xhi, int first, int end) const;

    // Local maxima higher than the halfWidth points on each side, sorted by decreasing y (equal heights in
    // curve order); the first min(maxOut, found) go to xOut[1..], yOut[1..] and, when given, their 1-based
    // point indices to idxOut[1..]. Returns that number; 0 when maxOut < 1, halfWidth < 1 or an output array
    // is null.
    int FindPeaks(float* xOut, float* yOut, int* idxOut, int maxOut, int halfWidth) const;

  private:
    int Count() const;
};

// Writes x[i], y[i], i = 1..n, one line "%f %f" each ("\n\aAttention: could not open %s" when the file cannot
// be created).
void WriteCurveFile(const char* path, int n, const float* x, const float* y);
