/*
 * Holds a run of floats that is either storage of its own or a view of a caller's array, and
 * offers range extremes, label text, file transfer and smoothing on it. The bOwnsData flag decides
 * who frees the memory and whether appending must first copy it. Edits of existing elements,
 * smoothing included, happen in place and so reach the caller's array through a view. Smoothing of
 * unevenly spaced data builds on this: it resamples to an even grid, smooths that grid through a
 * temporary view, and resamples back.
 */
#include "numerics/cvector.h"

#include "numerics/error_box.h"
#include "numerics/interpolation.h"
#include "numerics/linalg.h"
#include "numerics/nrutil.h"
#include "numerics/number_text.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

float* AllocateFloats(unsigned n) {
    // A request for 0 elements still allocates one float, since malloc(0) may return null and
    // would look like a failure.
    void* p = std::malloc((n ? n : 1) * sizeof(float));
    if (!p) ShowError("Could not allocate Vector", 1);
    return static_cast<float*>(p);
}

// Returns null so that a caller can free and clear its pointer in one assignment.
float* FreeFloats(float* p) {
    std::free(p);
    return nullptr;
}

// The elements are left uninitialised, so the caller has to fill them before reading any.
CVector::CVector(int n, int attribute) : iAttribute(attribute) {
    if (n > 0) {
        pfData = AllocateFloats(unsigned(n));
        nCount = nCapacity = unsigned(n);
    }
}

CVector::~CVector() {
    if (bOwnsData && pfData) pfData = FreeFloats(pfData);
}

// The offset lets one-based arrays be wrapped: with first = 1, element 0 of the vector is
// array[1]. The caller's array must outlive the view.
void CVector::Wrap(float* array, int n, int first) {
    Attach(n > 0 && array ? array + first : nullptr, n > 0 && array ? unsigned(n) : 0u);
}

// The pointer must not lead into storage this vector owns, because that is freed first.
// Not-a-number and magnitudes below 1e-30 are then set to 0 in the caller's array itself, not in a
// copy.
void CVector::Attach(float* pointer, unsigned n) {
    if (bOwnsData && pfData) FreeFloats(pfData); // an owning vector turned into a view gives its storage back
    if (!pointer) n = 0;
    nCount = nCapacity = n;
    pfData = n ? pointer : nullptr;
    bOwnsData = 0;
    for (unsigned i = 0; i < n; ++i)
        if (std::isnan(pfData[i]) || std::fabs(pfData[i]) < 1e-30f) pfData[i] = 0;
}

float CVector::Element(int i) const {
    if (!pfData || i < 0 || unsigned(i) >= nCount) return 0;
    return pfData[i];
}

float CVector::Max() const {
    return pfData ? MaxInRange(0, int(nCount) - 1) : 0.0f;
}
float CVector::Min() const {
    return pfData ? MinInRange(0, int(nCount) - 1) : 0.0f;
}

namespace {

// lo, hi clamped to 0..count - 1; false when nothing is left.
bool ClampRange(int& lo, int& hi, unsigned count) {
    // The empty case is settled before count - 1 is formed. With count 5, the range -3..10 becomes
    // 0..4, while 7..9 becomes 7..4 and is refused.
    if (count == 0 || hi < lo) return false;
    if (lo < 0) lo = 0;
    if (hi > int(count) - 1) hi = int(count) - 1;
    return lo <= hi;
}

} // namespace

float CVector::MaxInRange(int lo, int hi) const {
    if (!pfData || !ClampRange(lo, hi, nCount)) return 0;
    float best = pfData[lo];
    for (int i = lo + 1; i <= hi; ++i)
        if (pfData[i] > best) best = pfData[i];
    return best;
}

float CVector::MinInRange(int lo, int hi) const {
    if (!pfData || !ClampRange(lo, hi, nCount)) return 0;
    float best = pfData[lo];
    for (int i = lo + 1; i <= hi; ++i)
        if (pfData[i] < best) best = pfData[i];
    return best;
}

// The flag is set to 1 when no positive value exists but is never cleared, so the caller must
// reset it beforehand. One flag can thus collect the outcome of several calls. The returned 1 is
// then a substitute, not an element.
float CVector::MaxPositiveInRange(int lo, int hi, char& bNoneFound) const {
    bool found = false;
    float best = 0;
    if (pfData && ClampRange(lo, hi, nCount)) {
        for (int i = lo; i <= hi; ++i) {
            if (pfData[i] > 0 && (!found || pfData[i] > best)) {
                best = pfData[i];
                found = true;
            }
        }
    }
    if (!found) {
        bNoneFound = 1;
        return 1.0f;
    }
    return best;
}

float CVector::MinPositiveInRange(int lo, int hi, char& bNoneFound) const {
    bool found = false;
    float best = 0;
    if (pfData && ClampRange(lo, hi, nCount)) {
        for (int i = lo; i <= hi; ++i) {
            if (pfData[i] > 0 && (!found || pfData[i] < best)) {
                best = pfData[i];
                found = true;
            }
        }
    }
    if (!found) {
        bNoneFound = 1;
        return 1.0f;
    }
    return best;
}

namespace {

// The label text of a value: an integer without fraction, otherwise "%g"; cut at its first blank, at 19
// characters and at size - 1. Returns the length.
int LabelText(float value, char* text, int size) {
    if (!text || size <= 0) return 0;
    std::string s;
    const double v = value;
    // The range test comes before the conversion to int, which would be undefined for larger
    // values. Infinities fail it and not-a-number fails the comparison with floor, so both take
    // the general format.
    if (std::floor(v) == v && v >= double(INT_MIN) && v <= double(INT_MAX))
        s = std::to_string(int(v));
    else
        s = FormatGeneral(v);
    size_t length = s.find(' ');
    if (length == std::string::npos) length = s.size();
    if (length > 19) length = 19;
    // Leaves room for the terminating zero: 12345 in a buffer of size 4 becomes "123", and size 1
    // gives an empty text.
    if (length > size_t(size - 1)) length = size_t(size - 1);
    std::memcpy(text, s.data(), length);
    text[length] = '\0';
    return int(length);
}

} // namespace

int CVector::ElementToText(unsigned i, char* text, int size, float scale) const {
    if (!pfData || i >= nCount) return 0;
    return LabelText(pfData[i] * scale, text, size);
}

// For values stored as decimal logarithms: an element of 2 with scale 1 is labelled 100. An index
// out of range returns 0 and leaves the text buffer untouched.
int CVector::PowerOfTenElementToText(int i, char* text, int size, float scale) const {
    if (!pfData || i < 0 || unsigned(i) >= nCount) return 0;
    return LabelText(std::pow(10.0f, pfData[i] * scale), text, size);
}

// Compares count and values only, not ownership or capacity. A not-a-number element makes the
// vectors unequal, even when a vector is compared with itself.
bool CVector::operator==(const CVector& other) const {
    if (nCount != other.nCount) return false;
    for (unsigned i = 0; i < nCount; ++i)
        if (!(pfData[i] == other.pfData[i])) return false;
    return true;
}

void CVector::Append(float value) {
    if (!bOwnsData || nCount == nCapacity) {
        // A view is copied into storage of its own; full storage doubles, so n appends cost O(n).
        const unsigned grownCapacity = nCount < 8u ? 8u : (nCount > UINT_MAX / 2u ? UINT_MAX : 2u * nCount);
        // A full vector of 8 grows to 16, and a view of 10 gets storage for 20. The old storage is
        // freed only after the copy, and only if owned; a view's array stays with its caller.
        float* grown = AllocateFloats(grownCapacity);
        if (nCount) std::memcpy(grown, pfData, nCount * sizeof(float));
        if (bOwnsData && pfData) FreeFloats(pfData);
        pfData = grown;
        nCapacity = grownCapacity;
        bOwnsData = 1;
    }
    pfData[nCount++] = value;
}

void CVector::ReadFile(const char* path) {
    std::string text, problem;
    if (!ReadWholeFile(path, text, &problem)) {
        const std::string message = "\nAttention: " + CouldNotOpenText(path, problem);
        ShowError(message.c_str(), 0);
        return;
    }
    ReadText(text);
}

void CVector::ReadText(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    float value;
    // Existing storage is overwritten and the count stays fixed: 3 numbers read into a vector of 5
    // leave the last two elements as they were. Only a vector without storage grows with the text.
    if (pfData) {
        for (unsigned i = 0; i < nCount && ScanFloat(p, end, value); ++i) {
            pfData[i] = value;
            SkipRestOfLine(p, end);
        }
        return;
    }
    while (ScanFloat(p, end, value)) {
        Append(value);
        SkipRestOfLine(p, end);
    }
    bOwnsData = 1;
}

int CVector::WriteFile(const char* path) const {
    std::FILE* f = path ? std::fopen(path, "w") : nullptr;
    if (!f) {
        const std::string message = std::string("Attention: could not open ") + (path ? path : "");
        ShowError(message.c_str(), 0);
        return 0;
    }
    bool ok = true;
    for (unsigned i = 0; i < nCount && ok; ++i) {
        const std::string line = FormatFixed(pfData[i]) + "\n";
        ok = std::fputs(line.c_str(), f) >= 0;
    }
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    return ok ? 1 : 0;
}

namespace {

// Coefficients c[1..a + b + 1] of a window of a points left and b right, in wrap-around order.
void WindowCoefficients(float* c, int a, int b, int order) {
    const int np = a + b + 1;
    // Order 1 means the plain mean, not a fitted line. The two agree for a symmetric window but
    // differ in the lopsided windows near the ends.
    if (order == 1) {
        for (int k = 1; k <= np; ++k)
            c[k] = 1.0f / float(np);
    } else {
        savgol(c, np, a, b, 0, order);
    }
}

// Smoothed value at point i from the unsmoothed values v with the window (a, b) and its coefficients.
float Convolve(const float* v, int i, int a, int b, const float* c) {
    float sum = v[i] * c[1];
    for (int k = 1; k <= a; ++k)
        sum += v[i - k] * c[1 + k];
    // The right-hand points are stored from the end backwards: with a = 2 and b = 1, c[1] belongs
    // to the centre, c[2] and c[3] to the left points and c[4] to the right one.
    for (int k = 1; k <= b; ++k)
        sum += v[i + k] * c[a + b + 2 - k];
    return sum;
}

} // namespace

int CVector::Smooth(unsigned nl, unsigned nr, int order) {
    // Summed in 64 bits, as nl + nr + 1 could wrap in unsigned arithmetic and pass the size test
    // below.
    const unsigned long long w = 1ull + nl + nr;
    if (w <= 1) return 0;
    if (nCount < w) {
        char message[160];
        std::snprintf(message, sizeof message, "window for smoothing too big!\n%u+%u+1<%u", nl, nr, nCount);
        ShowError(message, 0);
        return 0;
    }
    // A polynomial of degree `order` needs at least order + 1 points in every window, the shrunken end
    // windows included: the first point sees nr points (nl + nr when nl = 0), the last one nl (nl + nr when
    // nr = 0).
    const long long firstWindow = nl > 0 ? nr : nl + nr;
    const long long lastWindow = nr > 0 ? nl : nl + nr;
    // With nl = nr = 2, order 2 passes, since the end windows hold 3 points. Order 3 is refused
    // although the full window has 5.
    if (order < 0 || (order > 1 && (firstWindow < order || lastWindow < order))) {
        ShowError("window for smoothing too small for the polynomial order", 0);
        return 0;
    }

    const int n = int(nCount);
    const int left = int(nl), right = int(nr);
    float* v = pfData;
    // Results go to a separate array because each window must see unsmoothed neighbours.
    float* result = AllocateFloats(nCount);
    float* c = vector(1, left + right + 1);
    // With 10 points, left 2 and right 3, points 0 and 1 use a shortened left side, 2 to 6 the
    // full window, and 7 to 9 have 2, 1 and 0 points on the right. The earlier size test
    // guarantees that the longer side always fits.
    for (int i = 0; i < left && i < n; ++i) {
        WindowCoefficients(c, i, right, order);
        result[i] = Convolve(v, i, i, right, c);
    }
    WindowCoefficients(c, left, right, order);
    for (int i = left; i <= n - right - 1; ++i)
        result[i] = Convolve(v, i, left, right, c);
    for (int i = n - right; i < n; ++i) {
        const int b = n - i - 1;
        WindowCoefficients(c, left, b, order);
        result[i] = Convolve(v, i, left, b, c);
    }
    std::memcpy(pfData, result, nCount * sizeof(float));
    free_vector(c, 1, left + right + 1);
    FreeFloats(result);
    return 1;
}

int CVector::SmoothNonEquidistant(int n, const CVector& x, unsigned nl, unsigned nr, int order) {
    if (x.nCount != nCount) return 0;
    const int m = int(nCount);
    // The checks below read the fifth point from either end, and the grid step divides by n - 1.
    if (n < 5 || m < 5) return 0; // no resampling is possible
    float* xs = vector(1, m);     // abscissae and values, one-based
    float* ys = vector(1, m);
    for (int i = 1; i <= m; ++i) {
        xs[i] = x.pfData[i - 1];
        ys[i] = pfData[i - 1];
    }
    const float lo = x.Min(), hi = x.Max();
    float* t = vector(1, n);  // equidistant abscissae from the smallest to the largest of x
    float* yt = vector(1, n); // the values on t
    // From 6 to 7 with n = 11 the step is 0.1, so t[1] is 6 and t[11] is 7.
    for (int k = 1; k <= n; ++k)
        t[k] = lo + (hi - lo) / float(n - 1) * float(k - 1);

    // Both transfers must be possible, otherwise the values would be overwritten by an unfilled work array.
    const bool forward = !(t[n] < xs[1] || xs[m] < t[1] || t[5] > xs[m - 4]);
    const bool back = !(xs[m] < t[1] || t[n] < xs[1] || xs[5] > t[n - 4]);
    int done = 0;
    if (forward && back) {
        ResampleCurve(n, t, yt, m, xs, ys);
        CVector work;
        // The view makes Smooth write straight into yt, which the transfer back then reads. As a
        // view it does not free yt; free_vector does.
        work.Wrap(yt, n, 1);
        work.Smooth(nl, nr, order);
        ResampleCurve(m, xs, ys, n, t, yt);
        for (int i = 1; i <= m; ++i)
            pfData[i - 1] = ys[i];
        done = 1;
    }
    free_vector(yt, 1, n);
    free_vector(t, 1, n);
    free_vector(ys, 1, m);
    free_vector(xs, 1, m);
    return done;
}
