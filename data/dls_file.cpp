#include "data/dls_file.h"

#include <algorithm>
#include <cfloat>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/scan_file.h"
#include "data/text_numbers.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/error_box.h"
#include "numerics/nrutil.h"
#include "numerics/number_text.h"

char bDlsTimesLinear = 0;
DlsHeader* pDlsHeaders = nullptr;

namespace {

bool TitleCharacter(unsigned char c) {
    return std::isalnum(c) || std::strchr(" #\\_/:,.", c) != nullptr;
}

// The next white-space separated token from text[pos..), its end in pos; empty at the end of the text.
std::string NextToken(const std::string& text, size_t& pos) {
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    const size_t start = pos;
    while (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    return text.substr(start, pos - start);
}

// A word that a row begins with: a digit, a sign or a point, or one of the words of a number that is not
// finite ("inf", "nan").
bool StartsLikeANumber(const std::string& word) {
    const unsigned char c = static_cast<unsigned char>(word[0]);
    if (std::isdigit(c) || c == '+' || c == '-' || c == '.') return true;
    std::string lower = word.substr(0, 3);
    for (char& ch : lower)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return lower == "inf" || lower == "nan";
}

enum class TWord { kNumber, kNotFinite, kNoNumber };
// The word as one number: a finite decimal number that is the whole word, a number out of range ("1e999",
// "inf", "nan"), or no number (a letter inside: "5.0x000e-01").
TWord WholeNumber(const std::string& word, double& value) {
    size_t used = 0;
    if (ParseLeadingNumber(word, &value, &used) && used == word.size()) return TWord::kNumber;
    char* end = nullptr;
    const double d = std::strtod(word.c_str(), &end);
    if (end == word.c_str() + word.size() && !std::isfinite(d)) return TWord::kNotFinite;
    return TWord::kNoNumber;
}

// True when word, without its sign, is shorter than the value of the row above (empty for the first row).
bool ShorterThanAbove(const std::string& word, const std::string& above) {
    const auto digits = [](const std::string& w) {
        return w.size() - (!w.empty() && (w[0] == '-' || w[0] == '+') ? 1 : 0);
    };
    return !above.empty() && digits(word) < digits(above);
}

float SignedSquare(float v) {
    return v > 0.f ? v * v : v < 0.f ? -v * v : 0.f;
}
float SignedRoot(float v) {
    return v > 0.f ? std::sqrt(v) : v < 0.f ? -std::sqrt(-v) : 0.f; // not a number gives 0
}

// The header numbers in file order, what they are and the values a measurement can have.
struct DlsHeaderField {
    const char* pszName;
    const char* pszUnit;
    double dMin, dMax;
    bool bMinIncluded;
};
constexpr DlsHeaderField kDlsHeaderFields[7] = {
    {"temperature", " C", -273.15, 1000.0, false},  {"time", " s", 0.0, 1e12, true},
    {"count rate", " cps", 0.0, 1e30, true},        {"refractive index", "", 1.0, 5.0, true},
    {"viscosity", " P", 0.0, 1e4, false},           {"scattering angle", " degrees", 0.0, 180.0, false},
    {"wavelength", " m", 0.0, 1e-4, false},
};

std::string Refusal(const char* format, const char* name, double value, const char* unit) {
    char text[160];
    std::snprintf(text, sizeof text, format, name, value, unit);
    return text;
}

// Why the header numbers h[0..6] are no measurement; empty when they are.
std::string HeaderProblem(const double* h) {
    for (int k = 0; k < 7; ++k) {
        const DlsHeaderField& f = kDlsHeaderFields[k];
        const bool above = f.bMinIncluded ? h[k] >= f.dMin : h[k] > f.dMin;
        if (!std::isfinite(h[k])) return Refusal("the %s (%g%s) is not a finite number", f.pszName, h[k], f.pszUnit);
        if (!above || h[k] > f.dMax) return Refusal("the %s (%g%s) is out of range", f.pszName, h[k], f.pszUnit);
    }
    return std::string();
}

int RefuseDls(std::string* problem, const std::string& text) {
    if (problem) *problem = text;
    return 0;
}

} // namespace

int ReadDlsFile(const char* path, DlsHeader* header, int* nPoints, float** times, float** values, bool keepG2,
                std::string* problem) {
    if (problem) problem->clear();
    if (!path || !header || !nPoints || !times || !values) return 0;
    std::string text;
    if (std::string why; !ReadWholeFile(path, text, &why)) return RefuseDls(problem, why);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    const size_t lineBreak = text.find('\n');
    if (text.find_first_not_of(" \t\n") == std::string::npos) return RefuseDls(problem, "empty file");
    if (lineBreak == std::string::npos) return RefuseDls(problem, "unknown format: a single line, no measurement header");

    const size_t j = std::min<size_t>(lineBreak, 99);
    size_t copied = 0;
    while (copied < j && TitleCharacter(static_cast<unsigned char>(text[copied])))
        ++copied;
    std::memcpy(header->szTitle, text.data(), copied);
    header->szTitle[copied] = 0;

    size_t pos = j;
    const std::string marker = NextToken(text, pos);
    if (marker.empty() || (marker[0] != 'A' && marker[0] != 'C'))
        return RefuseDls(problem, "unknown format: the title line is not followed by a measurement header (A or C)");
    bDlsData = 1;
    double h[7] = {};
    for (double& value : h)
        value = std::strtod(NextToken(text, pos).c_str(), nullptr);
    if (const std::string why = HeaderProblem(h); !why.empty()) return RefuseDls(problem, why);
    header->fTemperature = float(h[0]);
    header->dTime = h[1];
    header->fCountRate = float(h[2]);
    header->fRefractiveIndex = float(h[3]);
    header->fViscosity = float(h[4]);
    header->fScatteringAngle = float(h[5]);
    header->fWavelength = float(h[6]);

    // The rows: from the line after the header to a line beginning with '0' or with a word that is no number.
    // A row holds two numbers, each a word of its own; the last line, when the file ends inside it, is as long
    // as the row before (the writers give every number the same width).
    std::vector<float> t, y;
    pos = text.find('\n', pos);
    int lineNumber = int(std::count(text.begin(), text.begin() + long(std::min(pos, text.size())), '\n')) + 1;
    std::string rowBefore;
    while (pos != std::string::npos && pos + 1 < text.size()) {
        const size_t start = pos + 1;
        pos = text.find('\n', start);
        ++lineNumber;
        const bool cutOff = pos == std::string::npos; // the text ends inside this line
        const std::string line = text.substr(start, cutOff ? std::string::npos : pos - start);
        if (!line.empty() && line[0] == '0') break;
        std::vector<std::string> words;
        for (size_t at = 0;;) {
            std::string word = NextToken(line, at);
            if (word.empty()) break;
            words.push_back(std::move(word));
        }
        if (words.empty()) continue;                // a blank line
        if (!StartsLikeANumber(words[0])) break;    // text after the data
        const std::string where = "line " + std::to_string(lineNumber);
        // a lag time without its value, or a value shorter than the one above, on the last line: the file was
        // cut off while it was written
        if (cutOff && (words.size() < 2 || ShorterThanAbove(words[1], rowBefore)))
            return RefuseDls(problem, where + " ends inside its row (cut off)");
        if (words.size() != 2)
            return RefuseDls(problem, where + " holds " + std::to_string(words.size()) +
                                          (words.size() == 1 ? " entry" : " entries") +
                                          " where a row holds 2 (a lag time and its value)");
        double lag = 0.0, value = 0.0;
        const char* pszRow = nullptr;
        const char* const kWhat[] = {"lag time", "value"};
        for (int k = 0; k < 2 && !pszRow; ++k) {
            double& v = k == 0 ? lag : value;
            switch (WholeNumber(words[size_t(k)], v)) {
            case TWord::kNumber:
                break;
            case TWord::kNotFinite:
                pszRow = "is not a pair of finite numbers";
                break;
            case TWord::kNoNumber:
                return RefuseDls(problem, where + ": " + kWhat[k] + " \"" + words[size_t(k)].substr(0, 40) +
                                              "\" is not a number");
            }
        }
        if (!pszRow && std::fabs(value) > double(FLT_MAX)) pszRow = "is not a pair of finite numbers";
        if (!pszRow && !(lag > 0.0)) pszRow = "has a lag time that is not positive";
        if (pszRow) return RefuseDls(problem, where + " " + pszRow);
        t.push_back(float(std::log10(lag)));
        y.push_back(float(value) - (marker[0] == 'C' ? 1.f : 0.f));
        rowBefore = words[1];
    }

    const int n = int(t.size());
    float* tv = vector(1, std::max(n, 1));
    float* yv = vector(1, std::max(n, 1));
    for (int k = 1; k <= n; ++k) {
        tv[k] = t[size_t(k - 1)];
        yv[k] = y[size_t(k - 1)];
    }
    header->nPoints = n;
    *nPoints = n;
    header->bFieldAcf = 0;
    if (!keepG2) ConvertIntensityToFieldAcf(n, yv, *header);
    *times = tv;
    *values = yv;
    return 1;
}

bool WriteDlsFile(const char* path, const CCurve& curve, const char* title, float temperature, long time,
                  float countRate, float refractiveIndex, float viscosity, float angle, float wavelength, char) {
    std::FILE* file = path ? std::fopen(path, "w") : nullptr;
    if (!file) {
        char text[600];
        std::snprintf(text, sizeof text, "\n\aAttention: could not open %s", path ? path : "");
        ShowError(text, 0);
        return false;
    }
    std::fprintf(file, "%s\n", title ? title : "");
    std::fprintf(file, "A %f %ld %.2f %f %f %f %e\n", double(temperature), time, double(countRate),
                 double(refractiveIndex), double(viscosity), double(angle), double(wavelength));
    bool aboveOne = false;
    const int n = curve.pX ? int(curve.pX->nCount) : 0;
    for (int i = 0; i < n; ++i) {
        const float x = curve.pX->Element(i);
        const float y = curve.pY ? curve.pY->Element(i) : 0.f;
        const double lag = bDlsTimesLinear ? double(x) : std::pow(10.0, double(x));
        std::fprintf(file, "   %1.5e  %1.5e \n", lag, double(y));
        if (y > 1.f) aboveOne = true;
    }
    std::fflush(file);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    if (aboveOne) ShowError("please check DLSDAT format - should be g(2)-1", 0);
    return ok;
}

bool WriteDlsArrays(const char* path, int n, float* times, float* values, const char* title, float temperature,
                    long time, float countRate, float refractiveIndex, float viscosity, float angle,
                    float wavelength, char bFieldAcf) {
    CVector x, y;
    x.Wrap(times, n, 1);
    y.Wrap(values, n, 1);
    CCurve curve(&x, &y);
    return WriteDlsFile(path, curve, title, temperature, time, countRate, refractiveIndex, viscosity, angle,
                        wavelength, bFieldAcf);
}

bool WriteDlsMeasurement(const char* path, int n, float* times, float* values, const char* title,
                         const DlsHeader& header) {
    return WriteDlsArrays(path, n, times, values, title ? title : header.szTitle, header.fTemperature,
                          long(header.dTime), header.fCountRate, header.fRefractiveIndex, header.fViscosity,
                          header.fScatteringAngle, header.fWavelength, header.bFieldAcf);
}

bool ConvertFieldToIntensityAcf(int n, float* values, DlsHeader& header) {
    if (!header.bFieldAcf) return false;
    for (int k = 1; k <= n; ++k)
        values[k] = SignedSquare(values[k]);
    header.bFieldAcf = 0;
    return true;
}

bool ConvertIntensityToFieldAcf(int n, float* values, DlsHeader& header) {
    if (header.bFieldAcf) return false;
    for (int k = 1; k <= n; ++k)
        values[k] = SignedRoot(values[k]);
    header.bFieldAcf = 1;
    return true;
}
