#include "numerics/number_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool StartsWithHexPrefix(const char* p, const char* end) {
    return end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
}

// from_chars on the digits after an optional sign, with the strtod rules that from_chars leaves out: a
// leading '+' and the "0x" prefix of hexadecimal numbers. An out-of-range magnitude becomes infinity or zero,
// as strtod gives.
template <typename T> bool ParseNumber(const char*& p, const char* end, T& value) {
    const char* q = p;
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) {
        negative = (*q == '-');
        ++q;
    }
    if (q >= end || *q == '+' || *q == '-') return false;
    std::chars_format format = std::chars_format::general;
    if (StartsWithHexPrefix(q, end)) {
        const char* digits = q + 2;
        if (digits < end && (std::isxdigit(static_cast<unsigned char>(*digits)) || *digits == '.')) {
            q = digits;
            format = std::chars_format::hex;
        }
    }
    T magnitude{};
    std::from_chars_result r = std::from_chars(q, end, magnitude, format);
    if (r.ec == std::errc::invalid_argument || r.ptr == q) return false;
    if (r.ec == std::errc::result_out_of_range) {
        // Find the sign of the exponent: a negative one means underflow.
        bool underflow = false;
        for (const char* s = q; s < r.ptr; ++s) {
            const bool exponentMark =
                (format == std::chars_format::hex) ? (*s == 'p' || *s == 'P') : (*s == 'e' || *s == 'E');
            if (exponentMark) {
                underflow = (s + 1 < r.ptr && s[1] == '-');
                break;
            }
        }
        magnitude = underflow ? T(0) : std::numeric_limits<T>::infinity();
    }
    value = negative ? -magnitude : magnitude;
    p = r.ptr;
    return true;
}

} // namespace

bool ScanFloat(const char*& p, const char* end, float& value) {
    while (p < end && IsSpace(*p))
        ++p;
    return ParseNumber(p, end, value);
}

bool ScanDouble(const char*& p, const char* end, double& value) {
    while (p < end && IsSpace(*p))
        ++p;
    return ParseNumber(p, end, value);
}

void SkipRestOfLine(const char*& p, const char* end) {
    while (p < end && *p != '\n')
        ++p;
    if (p < end) ++p;
}

int CountTextLines(std::string_view text) {
    if (text.empty()) return 1;
    int lines = 0;
    for (char c : text)
        if (c == '\n') ++lines;
    if (text.back() != '\n') ++lines;
    return lines;
}

namespace {

std::string Format(double value, std::chars_format format, int precision) {
    char buffer[400]; // "%f" of the largest double has 309 digits before the point
    std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    return std::string(buffer, r.ptr);
}

} // namespace

std::string FormatFixed(double value) {
    return Format(value, std::chars_format::fixed, 6);
}
std::string FormatExponent(double value) {
    return Format(value, std::chars_format::scientific, 6);
}
std::string FormatGeneral(double value) {
    return Format(value, std::chars_format::general, 6);
}

bool ReadWholeFile(const char* path, std::string& text) {
    text.clear();
    std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return false;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, got);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    return !failed;
}
