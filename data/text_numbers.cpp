#include "data/text_numbers.h"

#include <charconv>
#include <cfloat>
#include <cmath>
#include <climits>

bool ParseLeadingNumber(std::string_view text, double* value, size_t* used) {
    size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // from_chars accepts "inf"/"nan"; a number must start with a digit or a point followed by a digit
    if (pos >= text.size()) return false;
    char c = text[pos];
    bool digitStart = (c >= '0' && c <= '9') ||
                      (c == '.' && pos + 1 < text.size() && text[pos + 1] >= '0' && text[pos + 1] <= '9');
    if (!digitStart) return false;
    double v = 0.0;
    const char* first = text.data() + pos;
    auto result = std::from_chars(first, text.data() + text.size(), v, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves v untouched for out-of-range input: decide from the exponent sign whether the
        // text underflowed (a value too small to hold reads as 0) or overflowed (not a usable number)
        std::string_view number(first, static_cast<size_t>(result.ptr - first));
        size_t e = number.find_first_of("eE");
        if (e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-') {
            v = 0.0;
        } else {
            return false;
        }
    } else if (result.ec != std::errc()) {
        return false;
    }
    if (!std::isfinite(v)) return false;
    *value = negative ? -v : v;
    if (used) *used = static_cast<size_t>(result.ptr - text.data());
    return true;
}

double WordValue(std::string_view word) {
    double v = 0.0;
    if (!ParseLeadingNumber(word, &v, nullptr)) return 0.0;
    return v;
}

static bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view NextWord(std::string_view& text) {
    size_t begin = 0;
    while (begin < text.size() && IsSeparator(text[begin]))
        ++begin;
    size_t end = begin;
    while (end < text.size() && !IsSeparator(text[end]))
        ++end;
    std::string_view word = text.substr(begin, end - begin);
    text.remove_prefix(end);
    return word;
}

int TruncateToInt(double value) {
    if (!(value > static_cast<double>(INT_MIN) - 1.0 && value < static_cast<double>(INT_MAX) + 1.0)) return 0;
    return static_cast<int>(value);
}

float ToFloatOrZero(double value) {
    if (!(std::fabs(value) <= static_cast<double>(FLT_MAX))) return 0.0f;
    return static_cast<float>(value);
}
