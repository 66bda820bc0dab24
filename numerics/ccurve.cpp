/*
 * Moves paired x and y values between text files and memory, and searches them for the nearest
 * abscissa, the extreme ordinates of a range, and peaks. Reading a file loads its whole text and
 * hands it to the parser, which swaps in two freshly allocated vectors and marks them as owned.
 * The searches work on the number of points both vectors share, so unequal lengths or a missing
 * vector never lead to a read past the end.
 */
#include "numerics/ccurve.h"

#include "numerics/cvector.h"
#include "numerics/error_box.h"
#include "numerics/number_text.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

void ReportCannotOpen(const char* path, const std::string& problem = std::string()) {
    const std::string message = "\n\aAttention: " + CouldNotOpenText(path, problem);
    ShowError(message.c_str(), 0);
}

} // namespace

CCurve::~CCurve() {
    // Vectors wrapped by the two-pointer constructor stay with the caller, who must keep them
    // alive as long as the curve uses them.
    if (bOwnsVectors) {
        delete pX;
        delete pY;
    }
}

int CCurve::Count() const {
    if (!pX || !pY) return 0;
    return int(pX->nCount < pY->nCount ? pX->nCount : pY->nCount);
}

int CCurve::WriteFile(const char* path) const {
    std::FILE* f = path ? std::fopen(path, "w") : nullptr;
    if (!f) {
        ReportCannotOpen(path);
        return 0;
    }
    bool ok = true;
    // The length of pX alone sets the number of lines; where pY is null or shorter, the ordinate
    // is written as 0.
    const int n = pX ? int(pX->nCount) : 0;
    for (int i = 0; i < n && ok; ++i) {
        const std::string line =
            FormatExponent(pX->Element(i)) + " " + FormatExponent(pY ? pY->Element(i) : 0.0f) + "\n";
        ok = std::fputs(line.c_str(), f) >= 0;
    }
    // Flushing brings errors of buffered output to light before the result is decided. Both calls
    // stand to the left of && so that they run, and the file is closed, even after a failed write.
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    return ok ? 1 : 0;
}

void WriteCurveFile(const char* path, int n, const float* x, const float* y) {
    std::FILE* f = path ? std::fopen(path, "w") : nullptr;
    if (!f) {
        ReportCannotOpen(path);
        return;
    }
    for (int i = 1; i <= n; ++i) {
        const std::string line = FormatFixed(x[i]) + " " + FormatFixed(y[i]) + "\n";
        std::fputs(line.c_str(), f);
    }
    std::fclose(f);
}

int CCurve::ReadFile(const char* path, int xcol, int ycol) {
    std::string text, problem;
    if (!ReadWholeFile(path, text, &problem)) {
        ReportCannotOpen(path, problem);
        return 0;
    }
    return ReadText(text, xcol, ycol);
}

int CCurve::ReadText(std::string_view text, int xcol, int ycol) {
    // Wrong column numbers are refused before the old vectors are deleted, so the curve is then
    // unchanged.
    if (xcol < 1 || ycol <= xcol) return 0;
    const int lines = CountTextLines(text);
    if (bOwnsVectors) {
        delete pX;
        delete pY;
    }
    pX = new CVector(lines, 1);
    pY = new CVector(lines, 1);
    // A new CVector leaves its storage uninitialised; the zeros are what the remaining points hold
    // when a later line stops the reading.
    for (int i = 0; i < lines; ++i)
        pX->pfData[i] = pY->pfData[i] = 0;
    bOwnsVectors = 1;

    const char* p = text.data();
    const char* end = p + text.size();
    // One number, and a ';' or ',' written directly after it.
    auto readNumber = [&](float& value, bool separator) {
        if (!ScanFloat(p, end, value)) return false;
        if (separator && p < end && (*p == ';' || *p == ',')) ++p;
        return true;
    };
    for (int j = 0; j < lines; ++j) {
        // With xcol 2 and ycol 4, each line has one number skipped, x read, another number skipped
        // and y read. No separator is consumed after y, because the rest of the line is dropped
        // anyway.
        float x, y, skipped;
        for (int c = 1; c < xcol; ++c)
            if (!readNumber(skipped, true)) return 0;
        if (!readNumber(x, true)) return 0;
        for (int c = xcol + 1; c < ycol; ++c)
            if (!readNumber(skipped, true)) return 0;
        if (!readNumber(y, false)) return 0;
        SkipRestOfLine(p, end);
        pX->pfData[j] = x;
        pY->pfData[j] = y;
    }
    return 1;
}

int CCurve::IndexNearestX(float x) const {
    const int n = Count();
    if (n < 1) return 0;
    int best = 0;
    float distance = std::fabs(pX->pfData[0] - x);
    for (int i = 1; i < n; ++i) {
        const float d = std::fabs(pX->pfData[i] - x);
        // The strict comparison keeps the first of equally near points: for abscissae 1, 2, 3 and
        // x = 2.5 the result is index 1. The abscissae need not be sorted here.
        if (d < distance) {
            distance = d;
            best = i;
        }
    }
    return best;
}

namespace {

template <typename Better>
float ExtremeYInXRange(const CVector* xs, const CVector* ys, int count, float xlo, float xhi, int first,
                       int end, Better better) {
    // After clamping, an empty curve gives end = 0 at most, so the loop never touches the null
    // vectors.
    if (first < 0) first = 0;
    if (end > count) end = count;
    bool found = false;
    float best = 0;
    for (int i = first; i < end; ++i) {
        const float x = xs->pfData[i];
        if (x > xhi) break; // abscissae ascending
        if (x >= xlo && (!found || better(ys->pfData[i], best))) {
            best = ys->pfData[i];
            found = true;
        }
    }
    return found ? best : 0.0f;
}

} // namespace

float CCurve::MinYInXRange(float xlo, float xhi, int first, int end) const {
    return ExtremeYInXRange(pX, pY, Count(), xlo, xhi, first, end, [](float a, float b) { return a < b; });
}

float CCurve::MaxYInXRange(float xlo, float xhi, int first, int end) const {
    return ExtremeYInXRange(pX, pY, Count(), xlo, xhi, first, end, [](float a, float b) { return a > b; });
}

int CCurve::FindPeaks(float* xOut, float* yOut, int* idxOut, int maxOut, int halfWidth) const {
    if (maxOut < 1 || halfWidth < 1 || !xOut || !yOut) return 0;
    struct Peak {
        float x, y;
        int index; // 1-based
    };
    std::vector<Peak> peaks;
    const int n = Count();
    const float* x = n ? pX->pfData : nullptr;
    const float* y = n ? pY->pfData : nullptr;
    // The limits keep p - k and p + k inside the curve: with 5 points and halfWidth 2 only p = 2
    // is tested, and with fewer points none is.
    for (int p = halfWidth; p <= n - halfWidth - 1; ++p) {
        bool peak = true;
        // Both comparisons are strict, so a flat top of two or more equal points is not reported
        // as a peak.
        for (int k = 1; k <= halfWidth && peak; ++k)
            peak = y[p] > y[p - k] && y[p] > y[p + k];
        if (peak) peaks.push_back({x[p], y[p], p + 1});
    }
    // Exchange sort by decreasing height: neighbours swap only when the later one is strictly higher.
    for (size_t pass = 0; pass + 1 < peaks.size(); ++pass)
        for (size_t i = 0; i + 1 < peaks.size() - pass; ++i)
            if (peaks[i + 1].y > peaks[i].y) std::swap(peaks[i], peaks[i + 1]);
    const int reported = int(peaks.size()) < maxOut ? int(peaks.size()) : maxOut;
    for (int k = 1; k <= reported; ++k) {
        xOut[k] = peaks[k - 1].x;
        yOut[k] = peaks[k - 1].y;
        if (idxOut) idxOut[k] = peaks[k - 1].index;
    }
    return reported;
}
