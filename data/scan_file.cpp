// Reader and writer of instrument scan files.
#include "data/scan_file.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "data/cell_limits.h"
#include "data/file_times.h"
#include "data/text_lines.h"
#include "data/text_numbers.h"
#include "numerics/error_box.h"
#include "numerics/nrutil.h"
#include "numerics/number_text.h"

char bIntensityData = 0;
char bAbsorbanceData = 0;
char bInterferenceData = 0;
char bFluorescenceData = 0;
char bElectrophoresisData = 0;
char bDlsData = 0;
char bTwoNumberHeader = 0;
char bElectrophoresisLoad = 0;

char bDontLoadSpikes = 1;
char bSetNColumns = 0;
int nColumnsToRead = 2;
float fAbsorbanceSpikeThreshold = 0.4f;
float fFluorescenceSpikeThreshold = 100.0f;
float fSpikeThreshold = 0.4f;

TScanTypeFlags CurrentScanTypeFlags() {
    return {bIntensityData, bAbsorbanceData, bInterferenceData, bFluorescenceData, fSpikeThreshold};
}

void RestoreScanTypeFlags(const TScanTypeFlags& flags) {
    bIntensityData = flags.bIntensity;
    bAbsorbanceData = flags.bAbsorbance;
    bInterferenceData = flags.bInterference;
    bFluorescenceData = flags.bFluorescence;
    fSpikeThreshold = flags.fSpike;
}

namespace {

constexpr size_t kMaxDescription = 99;                              // characters kept of line 1
constexpr size_t kMaxWrittenDescription = 999;                      // characters written on line 1
constexpr double kRpmSquaredPerOmegaSquared = 91.18906527810399609; // (30/pi)^2: rpm^2 per (rad/s)^2
constexpr double kNoRampRate = 1e6; // acceleration rate when no initial ramp can be derived, rpm/s

bool IsTypeLetter(char c) {
    return c == 'R' || c == 'W' || c == 'I' || c == 'P' || c == 'F' || c == 'V';
}

bool IsDescriptionChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::strchr("[] _-#/\\:,.", c) != nullptr && c != '\0';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

bool HasTimeStampTag(std::string_view text) {
    return text.find("[TIMESTAMP CORRECTED") != std::string_view::npos ||
           text.find("[T OK]") != std::string_view::npos;
}

// The number that follows label in text (blanks skipped), 0 when the label is absent or no number follows.
double NumberAfterLabel(std::string_view text, std::string_view label) {
    size_t pos = text.find(label);
    if (pos == std::string_view::npos) return 0.0;
    std::string_view rest = text.substr(pos + label.size());
    while (!rest.empty() && IsBlank(rest.front()))
        rest.remove_prefix(1);
    return WordValue(rest);
}

// Meniscus from the first " - meniscus" marker: the number in the text that begins six characters before it.
float MeniscusFromMarker(std::string_view text) {
    size_t pos = text.find(" - meniscus");
    if (pos == std::string_view::npos || pos < 6) return 0.0f;
    std::string_view rest = text.substr(pos - 6);
    while (!rest.empty() && (IsBlank(rest.front()) || rest.front() == '\n'))
        rest.remove_prefix(1);
    return ToFloatOrZero(WordValue(rest));
}

// The 1-based line of text on which the character at pos stands.
int LineOf(std::string_view text, size_t pos) {
    return static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(pos), '\n')) + 1;
}

const char* HeaderNumberName(TScanHeaderNumber field) {
    switch (field) {
    case TScanHeaderNumber::RotorSpeed:
        return "rotor speed";
    case TScanHeaderNumber::Time:
        return "time";
    case TScanHeaderNumber::Omega2t:
        return "w^2t";
    }
    return "";
}

enum class RowLayout {
    NColumns,     // bSetNColumns: radius, signal, the rest skipped
    ThreeColumns, // radius, signal, third column kept
    Interference, // radius, fringes
    Plain,        // radius, signal, an optional third number skipped
};

struct ScanPoint {
    float r, y, t;
};

size_t WordCount(std::string_view line) {
    size_t n = 0;
    while (!NextWord(line).empty())
        ++n;
    return n;
}

// Radius, signal and (when kept) third number of one data line; a missing third number reads as 0. Every word
// of the line, up to maxWords of them, must be a number as a whole within the float range. Returns false when
// the line holds no row, with the reason in *problem when given: the radius or value missing, a word that is
// no number, a number beyond the float range, or more words than the layout reads.
bool ParseRow(std::string_view line, bool wantThird, size_t maxWords, ScanPoint* p, std::string* problem = nullptr) {
    static const char* const kWhat[] = {"radius", "value", "third number"};
    double v[3] = {0.0, 0.0, 0.0};
    for (size_t k = 0;; ++k) {
        const std::string_view word = NextWord(line);
        if (word.empty() && k >= 2) break; // a missing third number reads as 0
        if (k >= maxWords) {
            if (problem)
                *problem = std::to_string(k + 1 + WordCount(line)) + " numbers where a row holds at most " +
                           std::to_string(maxWords) + " (two rows on one line?)";
            return false;
        }
        const std::string what = k < 3 ? kWhat[k] : "number " + std::to_string(k + 1);
        const char* reason = nullptr;
        double value = 0.0;
        size_t used = 0;
        if (word.empty())
            reason = "missing";
        else if (!ParseLeadingNumber(word, &value, &used) || used != word.size())
            reason = "is not a number";
        else if (std::fabs(value) > static_cast<double>(FLT_MAX))
            reason = "lies beyond the range of a float";
        if (reason) {
            if (problem) {
                *problem = what;
                if (!word.empty()) *problem += " \"" + std::string(word.substr(0, 40)) + "\"";
                *problem += std::string(" ") + reason;
            }
            return false;
        }
        if (k < (wantThird ? 3u : 2u)) v[k] = value;
    }
    p->r = static_cast<float>(v[0]);
    p->y = static_cast<float>(v[1]);
    p->t = static_cast<float>(v[2]);
    return true;
}

// True when the last word of line, without its sign, is shorter than the word in its place on lineBefore: the
// rows of a scan are written with fixed widths, and a file cut inside its last number leaves a shorter one
// ("2.00" of "2.00000E-03").
bool EndsInShorterWord(std::string_view line, std::string_view lineBefore) {
    std::string_view last;
    size_t n = 0;
    for (std::string_view word = NextWord(line); !word.empty(); word = NextWord(line), ++n)
        last = word;
    if (n == 0) return false;
    std::string_view above;
    for (size_t k = 0; k < n; ++k)
        above = NextWord(lineBefore);
    const auto digits = [](std::string_view word) { // the length without a sign, which the widths leave out
        return word.size() - (word.front() == '-' || word.front() == '+' ? 1 : 0);
    };
    return !above.empty() && digits(last) < digits(above);
}

// A data row the reader refuses: 0, with "line N: reason" in *problem when asked for.
int RefuseRow(std::string* problem, int line, const std::string& reason) {
    if (problem) *problem = "line " + std::to_string(line) + ": " + reason;
    return 0;
}

bool IsBlankLine(std::string_view line) {
    return line.find_first_not_of(" \t\r\v\f") == std::string_view::npos;
}

float* NewArray(const std::vector<ScanPoint>& points, float ScanPoint::*field) {
    int n = static_cast<int>(points.size());
    float* a = vector(1, n);
    for (int i = 1; i <= n; ++i)
        a[i] = points[i - 1].*field;
    return a;
}

} // namespace

std::string ScanHeaderNumberProblem(TScanHeaderNumber field, double value, TScanRun run) {
    static const char* const kUnit[] = {" rpm", " s", ""};
    const std::string named =
        std::string(HeaderNumberName(field)) + " " + FormatGeneral(value) + kUnit[static_cast<int>(field)];
    if (!std::isfinite(value)) return std::string(HeaderNumberName(field)) + " is not finite";
    if (value < 0.0) return named + " is negative";
    if (value > static_cast<double>(FLT_MAX)) return named + " lies beyond the range of a float";
    if (field == TScanHeaderNumber::RotorSpeed) {
        if (value > kMaxRotorSpeed)
            return named + " lies beyond any rotor (at most " + FormatGeneral(kMaxRotorSpeed) + " rpm)";
        if (run == TScanRun::Velocity && !(value > 0.0))
            return named + ": a velocity scan needs a turning rotor";
    }
    return std::string();
}

int ReadScanText(const char* text, size_t length, ScanHeader* header, int* nPoints, float** radius,
                 float** values, float** thirdColumn, char* tagged, float mergeStep, std::string* problem,
                 TScanRun run) {
    if (!text || !header || !nPoints || !radius || !values) return 0;

    // the text as a C string: it ends at its first zero byte; CR LF becomes LF
    std::string_view raw(text, strnlen(text, length));
    if (raw.empty()) return 0;
    std::string buffer;
    buffer.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        buffer.push_back(raw[i]);
    }
    std::string_view all(buffer);
    size_t lineEnd = all.find('\n');
    if (lineEnd == std::string_view::npos) return 0;

    // description: line 1, at most 99 characters, up to the first character outside the allowed set
    char description[kMaxDescription + 1] = {};
    size_t nDescription = 0;
    while (nDescription < kMaxDescription && nDescription < lineEnd && IsDescriptionChar(all[nDescription])) {
        description[nDescription] = all[nDescription];
        ++nDescription;
    }
    std::string_view kept(description, nDescription);

    // header line: the first non-blank character after line 1 is the type letter
    size_t p = lineEnd + 1;
    while (p < all.size() && (IsBlank(all[p]) || all[p] == '\n'))
        ++p;
    if (p >= all.size() || !IsTypeLetter(all[p])) return 0;
    char letter = all[p];
    size_t headerEnd = all.find('\n', p);
    if (headerEnd == std::string_view::npos) headerEnd = all.size();
    std::string_view fields = all.substr(p + 1, headerEnd - p - 1);

    // everything but the file times is filled anew
    ScanFileTime times[3] = {header->ftCreation, header->ftLastAccess, header->ftLastWrite};
    int32_t timesValid = header->bFileTimesValid;
    char previousType = header->cType;
    std::memset(header, 0, sizeof(ScanHeader));
    header->ftCreation = times[0];
    header->ftLastAccess = times[1];
    header->ftLastWrite = times[2];
    header->bFileTimesValid = timesValid;
    std::memcpy(header->szDescription, description, nDescription + 1);

    char descriptionTagged = HasTimeStampTag(kept) ? 1 : 0;
    header->bTimeStampTagged = descriptionTagged;
    if (tagged) *tagged = descriptionTagged;
    header->fMeniscus = MeniscusFromMarker(all);

    double w[7];
    if (!bElectrophoresisData) {
        bIntensityData = bAbsorbanceData = bInterferenceData = bFluorescenceData = 0;
        switch (letter) {
        case 'R':
        case 'W':
            bAbsorbanceData = 1;
            break;
        case 'I':
        case 'V':
            bIntensityData = 1;
            break;
        case 'P':
            bInterferenceData = 1;
            break;
        case 'F':
            bFluorescenceData = 1;
            break;
        }
        if (bAbsorbanceData)
            fSpikeThreshold = fAbsorbanceSpikeThreshold;
        else if (bFluorescenceData)
            fSpikeThreshold = fFluorescenceSpikeThreshold;
        header->cType = letter;
        std::string_view words[7];
        for (int k = 0; k < 7; ++k) {
            words[k] = NextWord(fields);
            w[k] = WordValue(words[k]);
        }
        // the numbers the analyses compute from: a word that is no number would read as 0
        const struct {
            TScanHeaderNumber field;
            int index;
        } checked[] = {{TScanHeaderNumber::RotorSpeed, 2},
                       {TScanHeaderNumber::Time, 3},
                       {TScanHeaderNumber::Omega2t, 4}};
        for (const auto& c : checked) {
            double value = 0.0;
            size_t used = 0;
            const std::string_view word = words[c.index];
            std::string why;
            if (word.empty())
                why = std::string(HeaderNumberName(c.field)) + " missing";
            else if (!ParseLeadingNumber(word, &value, &used) || used != word.size())
                why = std::string(HeaderNumberName(c.field)) + " \"" + std::string(word.substr(0, 40)) +
                      "\" is not a number";
            else
                why = ScanHeaderNumberProblem(c.field, value, run);
            if (!why.empty()) return RefuseRow(problem, LineOf(all, p), why);
        }
        // the other numbers: a value beyond what its field holds would read as 0
        constexpr double kIntMax = 2147483647.0, kFloatMax = static_cast<double>(FLT_MAX);
        const struct {
            const char* name;
            int index;
            double limit;
            const char* range;
        } held[] = {{"cell", 0, kIntMax, "an integer"},
                    {"temperature", 1, kFloatMax, "a float"},
                    {"wavelength", 5, kFloatMax, "a float"},
                    {"replicates", 6, kIntMax, "an integer"}};
        for (const auto& h : held)
            if (std::fabs(w[h.index]) > h.limit)
                return RefuseRow(problem, LineOf(all, p),
                                 std::string(h.name) + " " + FormatGeneral(w[h.index]) + " lies beyond the range of " +
                                     h.range);
        header->nCell = TruncateToInt(w[0]);
        header->fTemperature = ToFloatOrZero(w[1]);
        header->fRotorSpeed = ToFloatOrZero(w[2]);
        header->dTime = w[3];
        header->dOmega2t = w[4];
        header->fWavelength = ToFloatOrZero(w[5]);
        header->nReplicates = TruncateToInt(w[6]);
        header->dRecordedTime = w[3];
        header->dTimeAsRead = w[3];

        // initial ramp: a linear acceleration from rest that leaves the recorded w^2t after the recorded
        // time; duration = 1.5 (t - w^2t / omega^2)
        double rpm2 = static_cast<double>(header->fRotorSpeed) * header->fRotorSpeed;
        if (rpm2 > 0.0) {
            header->dAccelerationDuration =
                (1.0 / rpm2) * 1.5 *
                (rpm2 * header->dRecordedTime - header->dOmega2t * kRpmSquaredPerOmegaSquared);
        } else {
            header->dAccelerationDuration = 0.0; // resting rotor: no ramp can be derived
        }
        if (header->dAccelerationDuration > 0.0)
            header->dAccelerationRate = header->fRotorSpeed / header->dAccelerationDuration;
        else
            header->dAccelerationRate = kNoRampRate;
    } else {
        header->cType = previousType;
        header->nCell = 0;
        header->fTemperature = 20.0f;
        header->fRotorSpeed = 1.0f;
        for (int i = 0; i < 5; ++i)
            w[i] = WordValue(NextWord(fields));
        header->dTime = header->dOmega2t = header->dRecordedTime = w[1];
        header->fWavelength = ToFloatOrZero(w[2]);
        header->nReplicates = TruncateToInt(w[3]);
        header->dAccelerationRate = kNoRampRate;
        header->dAccelerationDuration = 0.0;
    }

    if (letter == 'F' && !bElectrophoresisData) {
        header->bFluorescence = 1;
        header->bTimeStampTagged = 1;
        header->fVoltage = ToFloatOrZero(NumberAfterLabel(kept, "Voltage: "));
        header->nGain = TruncateToInt(NumberAfterLabel(kept, "Gain: "));
        header->nRange = TruncateToInt(NumberAfterLabel(kept, "Range: "));
    }

    RowLayout layout;
    if (bSetNColumns)
        layout = RowLayout::NColumns;
    else if ((header->nReplicates >= 2 && thirdColumn && !bInterferenceData) || bIntensityData ||
             bFluorescenceData || bElectrophoresisData)
        layout = RowLayout::ThreeColumns;
    else if (bInterferenceData)
        layout = RowLayout::Interference;
    else
        layout = RowLayout::Plain;

    bool spikeCheck = bDontLoadSpikes && (bAbsorbanceData || bFluorescenceData) &&
                      (layout == RowLayout::NColumns || !bElectrophoresisData);

    // data rows: the non-blank lines after the header while in data mode. A line beginning with '0' ends the
    // data (not in electrophoresis mode); a later line beginning with a type letter resumes it.
    std::vector<ScanPoint> points;
    int groupSize = 0;       // rows averaged into the last kept point
    float groupRadius = 0.f; // radius of the first row of that group
    bool dataMode = true;
    // Rows hold cell radii, which rise from row to row, except in wavelength scans and electrophoresis data.
    const bool cellRadii = !bElectrophoresisData && letter != 'W' && letter != 'V';
    bool haveRow = false;
    float lastRadius = 0.f; // radius of the row before, as read
    int zeroRowLine = 0;    // the first of the rows of radius 0 since the last other row (plain layout)
    int lineNumber = static_cast<int>(std::count(all.begin(), all.begin() + static_cast<long>(headerEnd), '\n')) + 1;
    size_t rowWords = 0;         // words on the data line before
    std::string_view rowBefore; // that line
    const size_t maxRowWords =
        layout == RowLayout::NColumns ? static_cast<size_t>(std::max(nColumnsToRead, 2)) : 3;
    size_t start = headerEnd + 1;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        const bool cutOff = end == std::string_view::npos; // the text ends inside this line
        if (cutOff) end = all.size();
        std::string_view line = all.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (IsBlankLine(line)) continue;
        if (!bElectrophoresisData && line.front() == '0') {
            dataMode = false;
            continue;
        }
        if (IsTypeLetter(line.front())) {
            dataMode = true;
            continue;
        }
        if (!dataMode) continue;
        // A row is never repaired in silence: a line that is no row, or a last line shorter than the row
        // before it (a file cut off while it was written), refuses the file with its line.
        const size_t words = WordCount(line);
        ScanPoint row;
        std::string rowProblem;
        const bool parsed = ParseRow(line, layout == RowLayout::ThreeColumns, maxRowWords, &row, &rowProblem);
        if (cutOff && (!parsed || words < rowWords || EndsInShorterWord(line, rowBefore)))
            return RefuseRow(problem, lineNumber, "the file ends inside this row (cut off)");
        if (!parsed) return RefuseRow(problem, lineNumber, rowProblem);
        rowWords = words;
        rowBefore = line;

        // rows of radius 0 at the end of a plain scan are no data (dropped below); anywhere else they are
        if (layout == RowLayout::Plain && row.r == 0.f) {
            if (zeroRowLine == 0) zeroRowLine = lineNumber;
            continue;
        }
        if (zeroRowLine != 0)
            return RefuseRow(problem, zeroRowLine, "radius 0 cm lies in no centrifuge cell");
        if (cellRadii && !IsCellRadius(row.r))
            return RefuseRow(problem, lineNumber, "radius " + FormatGeneral(row.r) + " cm lies in no centrifuge cell");
        if (cellRadii && haveRow && !(row.r > lastRadius))
            return RefuseRow(problem, lineNumber,
                             "radius " + FormatGeneral(row.r) + " does not increase from " + FormatGeneral(lastRadius) +
                                 " on the line before");
        haveRow = true;
        lastRadius = row.r;

        if (mergeStep > 0.f && !points.empty() && groupRadius + mergeStep > row.r) {
            // the running mean in double precision: values near the float limit stay finite
            ScanPoint& last = points.back();
            double m = groupSize;
            last.r = static_cast<float>((m * last.r + row.r) / (m + 1.0));
            last.y = static_cast<float>((m * last.y + row.y) / (m + 1.0));
            last.t = static_cast<float>((m * last.t + row.t) / (m + 1.0));
            ++groupSize;
            continue;
        }
        points.push_back(row);
        groupSize = 1;
        groupRadius = row.r;

        size_t n = points.size();
        if (spikeCheck && n >= 4) {
            float y2 = points[n - 3].y, y1 = points[n - 2].y, y0 = points[n - 1].y;
            if (std::fabs(y1 - y2) > fSpikeThreshold && std::fabs(y0 - y1) > fSpikeThreshold) {
                points[n - 2] = points[n - 1];
                points.pop_back();
            }
        }
    }

    // trailing rows of zeros (radius exactly 0) are no data
    if (layout == RowLayout::Plain && points.empty() && zeroRowLine != 0) return 0;

    if (bElectrophoresisData) {
        for (ScanPoint& pt : points)
            if (pt.y > 0.f) pt.y = static_cast<float>(std::log10(1000.0 / pt.y));
        header->cType = 'R';
        bAbsorbanceData = 1;
    } else if (letter == 'F') {
        bAbsorbanceData = 1;
    }

    int n = static_cast<int>(points.size());
    header->nPoints = n;
    *nPoints = n;
    *radius = NewArray(points, &ScanPoint::r);
    *values = NewArray(points, &ScanPoint::y);
    if (thirdColumn)
        *thirdColumn = layout == RowLayout::ThreeColumns ? NewArray(points, &ScanPoint::t) : nullptr;
    return 1;
}

int ReadScanFile(const char* path, ScanHeader* header, int* nPoints, float** radius, float** values,
                 float** thirdColumn, char* tagged, float mergeStep, std::string* problem, TScanRun run) {
    if (!path || !header || !nPoints || !radius || !values) return 0;
    // the times are taken before the content is read, which may itself update the last-access time
    ScanFileTimes times;
    bool timesValid = ReadScanFileTimes(path, &times);
    std::string content;
    if (std::string why; !ReadWholeFile(path, content, &why)) {
        if (problem) *problem = why;
        return 0;
    }
    if (content.empty()) return 0;

    header->bFileTimesValid = timesValid ? 1 : 0;
    if (header->bFileTimesValid) {
        header->ftCreation = times.creation;
        header->ftLastAccess = times.lastAccess;
        header->ftLastWrite = times.lastWrite;
    }
    return ReadScanText(content.data(), content.size(), header, nPoints, radius, values, thirdColumn, tagged,
                        mergeStep, problem, run);
}

int ScanHeaderLine(const char* path) {
    std::string content;
    if (!path || !ReadWholeFile(path, content)) return 2;
    const size_t lineEnd = content.find('\n');
    if (lineEnd == std::string::npos) return 2;
    const size_t p = content.find_first_not_of(" \t\r\v\f\n", lineEnd + 1);
    if (p == std::string::npos) return 2;
    return LineOf(content, p);
}

std::string ScanFileProblem(const char* path) {
    std::string content;
    if (!path) return "the file cannot be opened";
    if (std::string why; !ReadWholeFile(path, content, &why)) return why;
    {
        // the reader's own reason first (its type flags are not those of the loaded data)
        const TScanTypeFlags flags = CurrentScanTypeFlags();
        ScanHeader header{};
        int n = 0;
        float *r = nullptr, *v = nullptr, *third = nullptr;
        std::string reason;
        const int ok =
            ReadScanText(content.data(), content.size(), &header, &n, &r, &v, &third, nullptr, 0.f, &reason);
        RestoreScanTypeFlags(flags);
        if (ok) {
            free_vector(r, 1, n);
            free_vector(v, 1, n);
            if (third) free_vector(third, 1, n);
        }
        if (!reason.empty()) return reason;
    }
    content.resize(strnlen(content.data(), content.size()));
    std::string text;
    for (size_t i = 0; i < content.size(); ++i)
        if (!(content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n')) text.push_back(content[i]);
    if (text.find_first_not_of(" \t\n") == std::string::npos) return "empty file";
    std::vector<std::string_view> lines;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(std::string_view(text).substr(start, end - start));
        start = end + 1;
    }
    if (lines.size() < 2) return "unknown format: a single line, no scan header";
    size_t header = 1;
    while (header < lines.size() && lines[header].find_first_not_of(" \t") == std::string_view::npos)
        ++header;
    if (header == lines.size()) return "unknown format: no scan header after line 1";
    const std::string_view h = lines[header].substr(lines[header].find_first_not_of(" \t"));
    if (!IsTypeLetter(h.front()))
        return "unknown format: line " + std::to_string(header + 1) +
               " does not start with a scan type (R, W, I, V, P or F)";
    for (size_t k = header + 1; k < lines.size(); ++k) {
        const std::string_view line = lines[k];
        if (line.empty() || line.front() == '0' || IsTypeLetter(line.front())) continue;
        ScanPoint row;
        if (!ParseRow(line, false, SIZE_MAX, &row)) return "line " + std::to_string(k + 1) + " unreadable";
    }
    return "no data points";
}

namespace {

long TruncateToLong(double value) {
    if (!(value > -9.2e18 && value < 9.2e18)) return 0;
    return static_cast<long>(value);
}

} // namespace

std::string FormatScanText(int nPoints, const float* radius, const float* values, const float* thirdColumn,
                           const char* description, bool tagged, const ScanHeader& header) {
    std::string text;
    std::string_view desc =
        description ? std::string_view(description)
                    : std::string_view(header.szDescription,
                                       strnlen(header.szDescription, sizeof header.szDescription));
    desc = desc.substr(0, desc.find_first_of("\r\n")); // one line
    std::string line1;
    if (!HasTimeStampTag(desc)) line1 = "[T OK]";
    line1.append(desc);
    if (line1.size() > kMaxWrittenDescription) line1.resize(kMaxWrittenDescription);
    text.append(line1);
    text.push_back('\n');

    bool radiusScan = header.cType == 'W' || header.cType == 'V'; // wavelength field holds a radius
    long rpm = TruncateToLong(header.fRotorSpeed);
    // whole seconds, also beyond the range of a long (the reader takes any time a float holds)
    double seconds = std::isfinite(header.dRecordedTime) ? std::trunc(header.dRecordedTime) : 0.0;
    if (seconds == 0.0) seconds = 0.0; // not "-0"
    double omega2t = static_cast<float>(header.dOmega2t);
    if (radiusScan)
        AppendFormatted(text, "%c %d %2.1f %ld %.0f %1.4e %1.3f %d\n", header.cType, header.nCell,
                        header.fTemperature, rpm, seconds, omega2t, header.fWavelength, header.nReplicates);
    else
        AppendFormatted(text, "%c %d %2.1f %ld %.0f %1.4e %d %d\n", header.cType, header.nCell,
                        header.fTemperature, rpm, seconds, omega2t, TruncateToInt(header.fWavelength),
                        header.nReplicates);

    for (int i = 1; i <= nPoints; ++i) {
        if (thirdColumn)
            AppendFormatted(text, "   %1.4f  %1.5e   %1.5e \n", radius[i], values[i], thirdColumn[i]);
        else if (header.cType == 'P')
            AppendFormatted(text, "   %1.4f  %1.5e \n", radius[i], values[i]);
        else
            AppendFormatted(text, "   %1.4f  %1.5e   %1.5e \n", radius[i], values[i], 0.0);
    }
    return text;
}

bool WriteScanFile(const char* path, int nPoints, const float* radius, const float* values,
                   const float* thirdColumn, const char* description, bool tagged, const ScanHeader& header) {
    std::string text = FormatScanText(nPoints, radius, values, thirdColumn, description, tagged, header);
    std::FILE* f = path ? std::fopen(path, "w") : nullptr;
    bool ok = f != nullptr;
    if (f) {
        ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
        ok = (std::fclose(f) == 0) && ok;
    }
    if (!ok) {
        std::string message = "\n\aAttention: could not open ";
        message += path ? path : "";
        ShowError(message.c_str(), 0);
        return false;
    }
    if (header.bFileTimesValid) {
        ScanFileTimes times{header.ftCreation, header.ftLastAccess, header.ftLastWrite};
        RestoreScanFileTimes(path, times);
    }
    return true;
}
