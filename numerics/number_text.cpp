#include "numerics/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A letter that would make the number another form: hexadecimal, or an exponent without digits.
bool IsRunOnLetter(char c) {
    return c == 'x' || c == 'X' || c == 'e' || c == 'E';
}

// One decimal number: an optional sign, digits with an optional point (at least one digit), an optional
// exponent. Hexadecimal forms, "inf" and "nan" are not numbers, nor is a number run on into a digit, a point,
// an 'x' or an unfinished exponent ("0x10", "1.2.3", "1e"); other letters may follow ("12abc" reads 12). A
// magnitude beyond the range of T is not a number either; one below it reads as 0.
template <typename T> bool ParseNumber(const char*& p, const char* end, T& value) {
    const char* q = p;
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) {
        negative = (*q == '-');
        ++q;
    }
    if (q >= end) return false;
    if (!IsDigit(*q) && !(*q == '.' && q + 1 < end && IsDigit(q[1]))) return false;
    T magnitude{};
    std::from_chars_result r = std::from_chars(q, end, magnitude, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument || r.ptr == q) return false;
    if (r.ptr < end && (IsDigit(*r.ptr) || *r.ptr == '.' || IsRunOnLetter(*r.ptr))) return false;
    if (r.ec == std::errc::result_out_of_range) {
        // A negative exponent means underflow.
        bool underflow = false;
        for (const char* s = q; s < r.ptr; ++s) {
            if (*s == 'e' || *s == 'E') {
                underflow = (s + 1 < r.ptr && s[1] == '-');
                break;
            }
        }
        if (!underflow) return false;
        magnitude = T(0);
    }
    if (!std::isfinite(magnitude)) return false;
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

std::vector<float> ReadSettingLines(std::string_view text) {
    std::vector<float> values;
    size_t nKept = 0; // values up to the last line that holds a number
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\n')
            ++lineEnd;
        const char* q = p;
        while (q < lineEnd && IsSpace(*q))
            ++q;
        if (q < lineEnd) {
            float value;
            if (ScanFloat(q, lineEnd, value)) {
                values.push_back(value);
                nKept = values.size();
            } else {
                values.push_back(std::numeric_limits<float>::quiet_NaN());
            }
        }
        p = lineEnd < end ? lineEnd + 1 : end;
    }
    values.resize(nKept);
    return values;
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

std::string CouldNotOpenText(const char* path, const std::string& problem) {
    std::string text = std::string("could not open ") + (path ? path : "");
    if (problem == kPathIsAFolder) text += ": " + problem;
    return text;
}

bool ReadWholeFile(const char* path, std::string& text, std::string* problem) {
    text.clear();
    if (problem) problem->clear();
    auto refuse = [problem](const char* why) {
        if (problem) *problem = why;
        return false;
    };
    if (!path) return refuse(kFileCannotBeOpened);
    // fopen opens a folder for reading here, and reading it then fails (or, through a stream, throws)
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return refuse(kPathIsAFolder);
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return refuse(kFileCannotBeOpened);
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, got);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        text.clear();
        return refuse("the file cannot be read");
    }
    return true;
}
