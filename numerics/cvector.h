// CVector: the program's container of float values with a count.
//
// Either an owning sequence (default or sized constructor, filled from a number-list file by ReadFile, grown
// by Append) or a non-owning view of a caller's one-based array (Wrap). Elements are 0-based. A vector is
// handled by pointer or in place and never copied. The number-list file holds one "%f" value per line and
// nothing else.
#pragma once

#include <string_view>

// n floats (0-based, not initialised); an allocation failure is fatal ("Could not allocate Vector").
float* AllocateFloats(unsigned n);
// Releases storage from AllocateFloats; returns null for the caller to store back.
float* FreeFloats(float* p);

class CVector {
  public:
    float* pfData = nullptr; // element i at position i, 0 <= i < nCount; null when empty
    unsigned nCount = 0;     // number of values
    unsigned nCapacity = 0;  // size of the storage in values, >= nCount (larger after Append)
    int bOwnsData = 1;       // non-zero: the storage is released by the destructor; zero: a view
    int iAttribute = 1;      // kept, not interpreted

    CVector() = default;
    // n > 0: owned storage of n values, not initialised; n <= 0: empty.
    explicit CVector(int n, int attribute = 1);
    ~CVector();
    CVector(const CVector&) = delete;
    CVector& operator=(const CVector&) = delete;

    // A view of array[first] .. array[first + n - 1] (first = 1 for a one-based array); see Attach.
    void Wrap(float* array, int n, int first);
    // A view of pointer[0 .. n - 1] (not owned). Elements of magnitude below 1e-30 and not-a-number elements
    // are set to 0 in the caller's array. Storage the vector owned before is released.
    void Attach(float* pointer, unsigned n);

    float Element(int i) const; // element i; 0 outside 0..nCount - 1
    float Max() const;          // 0 without storage
    float Min() const;
    float MaxInRange(int lo, int hi) const; // lo, hi clamped to the vector; 0 when empty or hi < lo
    float MinInRange(int lo, int hi) const;
    // The largest (smallest) element greater than 0 among lo..hi; when there is none, bNoneFound = 1 and 1.0
    // is returned; bNoneFound is not touched on success.
    float MaxPositiveInRange(int lo, int hi, char& bNoneFound) const;
    float MinPositiveInRange(int lo, int hi, char& bNoneFound) const;

    // Axis-label text of element i times scale: an integer without fraction, otherwise "%g". At most size - 1
    // characters (and 19) are written and terminated; returns the length, 0 (text untouched) outside the
    // vector.
    int ElementToText(unsigned i, char* text, int size, float scale) const;
    // The same for 10 raised to (element i times scale): labels of logarithmic axes.
    int PowerOfTenElementToText(int i, char* text, int size, float scale) const;

    bool operator==(const CVector& other) const;
    bool operator!=(const CVector& other) const { return !(*this == other); }

    // Adds one value; a view first becomes an owning copy. The storage grows geometrically.
    void Append(float value);

    // Reads a number-list file: a vector with storage is filled in place (at most nCount values), an empty
    // one grows by every value read. A line's leading number is taken and the rest of the line ignored;
    // reading stops at the first line that does not begin with a number. An unreadable file: "\nAttention:
    // could not open %s" (not fatal), the vector unchanged.
    void ReadFile(const char* path);
    void ReadText(std::string_view text); // the same, from the file's text
    // Writes one "%f" value per line; 1 when written, 0 when the file cannot be created or written.
    int WriteFile(const char* path) const;

    // Moving average (order 1) or Savitzky-Golay smoothing of degree `order` over nl points left and nr
    // right; the window shrinks at the ends. 1 when smoothed, 0 (with a non-fatal box for a window that does
    // not fit) when nothing was done.
    int Smooth(unsigned nl, unsigned nr, int order);
    // Smoothing of values at the ascending, unevenly spaced abscissae x: resampled onto n equidistant points,
    // smoothed there and resampled back. 0 when x differs in count or the grids cannot be resampled; 1
    // otherwise.
    int SmoothNonEquidistant(int n, const CVector& x, unsigned nl, unsigned nr, int order);
};
