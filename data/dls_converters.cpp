/*
 * Turns text exports of dynamic light scattering instruments into the program's own DLS data
 * files. A converter reads the whole export into one string, finds header numbers by key text or
 * by position, and collects lag times in seconds and correlation values in a DlsRecord, which
 * WriteRecord sorts and writes. Converters return the number of files written, or 0 on failure.
 * Those for several measurements parse everything before the first write, so a malformed export
 * leaves no files, whereas a failed write can leave earlier ones behind. The number readers take a
 * position in the string and move it on, so header, table and trailing text must be read in order.
 */
#include "data/dls_converters.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "data/dls_file.h"
#include "data/file_list.h"
#include "numerics/number_text.h"

namespace {

constexpr size_t npos = std::string::npos;

// One measurement as written: lag times (s) and g(2)-1, 0-based, and the header numbers.
struct DlsRecord {
    // Filled in parallel: lags[j] belongs to values[j], and both must keep the same length because
    // WriteRecord takes the row count from lags alone.
    std::vector<double> lags, values;
    std::string title;
    // Units follow from the conversions below: temperature in degrees Celsius, viscosity in poise
    // (1.002 cP is 0.01002), angle in degrees and wavelength in metres. A converter that finds no
    // value for a field leaves the default given here.
    float temperature = 20, countRate = 1, refractiveIndex = 1.333f, viscosity = 0.01002f, angle = 90,
          wavelength = 6.328e-7f;
    // Seconds where the export gives a time; the PSv4 converter stores the measurement number
    // instead.
    long time = 0;
};

// An empty file is refused as well, so callers may rely on at least one character.
bool ReadExport(const char* path, std::string& text) {
    return ReadWholeFile(path, text) && !text.empty(); // a folder is refused
}

// The leading number of the white-space-delimited token at or after pos (0 when the token has none); pos
// moves past the token. False at the end of the text.
bool NextNumber(const std::string& text, size_t& pos, double& value, size_t end = npos) {
    // The default npos is cut to the text size here, so one loop condition serves both bounded and
    // unbounded reads.
    end = std::min(end, text.size());
    while (pos < end && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    if (pos >= end) return false;
    size_t stop = pos;
    while (stop < end && !std::isspace(static_cast<unsigned char>(text[stop])))
        ++stop;
    // Only the first 120 characters are converted, but pos moves past the whole token. strtod
    // reads the leading part, so "12.5nm" gives 12.5 and a word gives 0. Words therefore still
    // take up a place, which keeps position-based headers aligned.
    const std::string token = text.substr(pos, std::min<size_t>(stop - pos, 120));
    value = std::strtod(token.c_str(), nullptr);
    pos = stop;
    return true;
}

// The numbers of text[from, end).
std::vector<double> Numbers(const std::string& text, size_t from, size_t end = npos) {
    std::vector<double> numbers;
    double v;
    while (NextNumber(text, from, v, end))
        numbers.push_back(v);
    return numbers;
}

// The number after the first `mark` from the first occurrence of key on (the key's own mark counts); false
// when either is missing.
bool NumberAfterKey(const std::string& text, const std::string& key, char mark, double& value) {
    // With mark ':' the text "Temperature, C: 25.0" gives 25. The mark is searched from the start
    // of the key and across line ends, so a key lacking its mark would pick up the next one
    // further down.
    size_t at = text.find(key);
    if (at == npos) return false;
    at = text.find(mark, at);
    if (at == npos) return false;
    ++at;
    return NextNumber(text, at, value);
}

// The lines of text[from, ...), without their line breaks (a CR before LF goes too).
std::vector<std::string> LinesFrom(const std::string& text, size_t from) {
    std::vector<std::string> lines;
    // A last line without a line break is still returned, and a final line break adds no empty
    // line: "a\r\nb\n" gives "a" and "b". A start at or past the end gives no lines.
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == npos) end = text.size();
        std::string line = text.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        from = end + 1;
    }
    return lines;
}

bool Blank(const std::string& line) {
    // An empty line counts as blank too, since all_of holds for an empty range. The cast is needed
    // because isspace is undefined for negative char values.
    return std::all_of(line.begin(), line.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

// Rows of two numbers from the line after the one at `from` up to an empty line or kDlsMaxChannels points.
// lagUnit converts the first column to s; valueOffset is added to the second.
void ReadRows(const std::string& text, size_t lineStart, double lagUnit, double valueOffset, DlsRecord& r) {
    // Reading begins on the line at lineStart itself, which callers get from LineAfter. A line
    // with a single token also ends the table, and columns after the second are ignored.
    for (const std::string& line : LinesFrom(text, lineStart)) {
        if (Blank(line) || int(r.lags.size()) >= kDlsMaxChannels) break;
        const std::vector<double> n = Numbers(line, 0);
        if (n.size() < 2) break;
        r.lags.push_back(n[0] * lagUnit);
        r.values.push_back(n[1] + valueOffset);
    }
}

// The start of the line after the first line holding key; npos when there is none.
size_t LineAfter(const std::string& text, const std::string& key) {
    size_t at = text.find(key);
    if (at == npos) return npos;
    size_t end = text.find('\n', at);
    // A key on an unterminated last line gives the text size, which yields no rows. That differs
    // from npos, which tells callers to try another way of finding the data.
    return end == npos ? text.size() : end + 1;
}

// Writes the record with the rows sorted by lag time (stable); false when there is no row or the file
// cannot be written.
bool WriteRecord(const std::string& path, DlsRecord r) {
    const int n = int(r.lags.size());
    // The upper bound guards the row count that is passed on; an export that produced no rows ends
    // here, so its converter returns 0.
    if (n < 1 || n > kDlsMaxChannels) return false;
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // Sorts indices rather than the two vectors, so each value stays with its lag. Lags 3, 1, 2
    // give the order 1, 2, 0, and rows with equal lags keep their file order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return r.lags[size_t(a)] < r.lags[size_t(b)]; });
    // The arrays are 1-based: element 0 is unused and rows occupy 1 to n, hence the extra element
    // and the k - 1 when indexing order.
    std::vector<float> times(size_t(n) + 1), values(size_t(n) + 1);
    for (int k = 1; k <= n; ++k) {
        times[size_t(k)] = float(r.lags[size_t(order[size_t(k - 1)])]);
        values[size_t(k)] = float(r.values[size_t(order[size_t(k - 1)])]);
    }
    // This global switch must be set while WriteDlsArrays runs. It ends at 0 whether or not the
    // write succeeds, whatever it was before.
    bDlsTimesLinear = 1;
    const bool ok = WriteDlsArrays(path.c_str(), n, times.data(), values.data(), r.title.c_str(), r.temperature,
                                   r.time, r.countRate, r.refractiveIndex, r.viscosity, r.angle, r.wavelength, 0);
    bDlsTimesLinear = 0;
    return ok;
}

// Only the folder of outputPath is used and its file name is dropped: measurement 7 goes to
// "00007.dlsdat" in that folder.
std::string NumberedPath(const char* outputPath, int k) {
    char name[32];
    std::snprintf(name, sizeof name, "%05d.dlsdat", k);
    return FolderOfPath(outputPath) + name;
}

std::string AveragePath(const char* outputPath) {
    return FolderOfPath(outputPath) + "average.dlsdat";
}

// Channel pairs (lag s, g(2)) of measurement k of a Protein Solutions export: 26 characters after the end of
// "Measurement number k". False when the text or a channel is missing.
bool ReadMeasurementChannels(const std::string& text, int k, int channels, DlsRecord& r) {
    if (channels < 1 || channels > kDlsMaxChannels) return false;
    // The key for measurement 1 also matches the beginning of "Measurement number 10", so the
    // first match is the right one only if the measurements stand in ascending order.
    const std::string key = "Measurement number " + std::to_string(k);
    size_t at = text.find(key);
    if (at == npos) return false;
    size_t pos = at + key.size() + 26;
    if (pos > text.size()) return false;
    for (int j = 0; j < channels; ++j) {
        double lag, g2;
        // On a missing number r keeps the channels read so far; the callers give up the whole
        // conversion then, so a partial record is not written.
        if (!NextNumber(text, pos, lag) || !NextNumber(text, pos, g2)) return false;
        r.lags.push_back(lag);
        r.values.push_back(g2 - 1);
    }
    return true;
}

// The results table of a Protein Solutions 99 export: rows of `perRow` numbers from three characters after
// "SOS"; the row count is the number of line breaks from five characters after "SOS" to the first `endMark`
// after it, minus 1. False when a mark is missing or the table has no row.
bool ReadResultsTable(const std::string& text, char endMark, int perRow, std::vector<std::vector<double>>& rows) {
    const size_t sos = text.find("SOS");
    if (sos == npos) return false;
    // The rows themselves must not contain endMark, because its first occurrence ends the table.
    const size_t end = text.find(endMark, sos + 3);
    // Without the second test the range counted below could start after its end.
    if (end == npos || sos + 5 > end) return false;
    // The offset of 5 passes "SOS" and a CR LF after it. Two rows followed by a blank line then
    // hold three line breaks, which gives 3 - 1 = 2 rows.
    const int count = int(std::count(text.begin() + long(sos + 5), text.begin() + long(end), '\n')) - 1;
    if (count < 1 || count > kDlsMaxChannels) return false;
    // Numbers are taken token by token, not line by line, so each row needs exactly perRow tokens;
    // a shorter row would shift all that follow.
    size_t pos = sos + 3;
    rows.assign(size_t(count), std::vector<double>(size_t(perRow), 0.0));
    for (auto& row : rows)
        for (double& v : row)
            if (!NextNumber(text, pos, v)) return false;
    return true;
}

long Truncated(double t) {
    // The bound lies below the largest 32-bit value, 2147483647, so the cast is defined even where
    // long has 32 bits. 12.9 becomes 12, while NaN, infinite and larger values become 0.
    return std::isfinite(t) && std::fabs(t) < 2e9 ? long(t) : 0;
}

// r arrives with the header values already set and receives the rows. A value is divided first and
// shifted afterwards: 3000 with divisor 2000 and offset -1 gives 0.5.
int ConvertTwoColumns(const char* exportPath, const char* outputPath, double lagUnit, double divisor,
                      double offset, DlsRecord r) {
    std::string text;
    if (!ReadExport(exportPath, text) || divisor == 0) return 0;
    for (const std::string& line : LinesFrom(text, 0)) {
        const std::vector<double> n = Numbers(line, 0);
        // Short lines are skipped rather than ending the data as in ReadRows, so blank lines
        // between rows do no harm.
        if (n.size() < 2) continue;
        // Rows beyond the limit are dropped and the ones already read are still written.
        if (int(r.lags.size()) >= kDlsMaxChannels) break;
        r.lags.push_back(n[0] * lagUnit);
        r.values.push_back(n[1] / divisor + offset);
    }
    return WriteRecord(outputPath, r) ? 1 : 0;
}

int ConvertCoefficientRows(const char* exportPath, const char* outputPath, bool commas, DlsRecord r) {
    std::string text;
    if (!ReadExport(exportPath, text)) return 0;
    // Turns "2.5,1.8" into two tokens, as NextNumber splits only at white space. Starting at
    // begin() + 1 needs a non-empty text, which ReadExport has ensured.
    if (commas) std::replace(text.begin() + 1, text.end(), ',', ' ');
    size_t start = LineAfter(text, "Coef");
    if (start == npos) { // no header line: the data begin on line 2
        const size_t lineBreak = text.find('\n');
        start = lineBreak == npos ? text.size() : lineBreak + 1;
    }
    // The first column is in microseconds and the second is g(2): a row 2.5 1.8 is stored as
    // 2.5e-6 s and 0.8.
    ReadRows(text, start, 1e-6, -1.0, r);
    return WriteRecord(outputPath, r) ? 1 : 0;
}

// The header has no keys, so every value is found by its place among the tokens. The two layouts
// differ in header length, in the number of channel counts and in the lines after the data.
int ConvertBic(const char* exportPath, const char* outputPath, bool dos) {
    std::string text;
    if (!ReadExport(exportPath, text)) return 0;
    // the header numbers, then the pairs; positions are 1-based as in the export's description
    size_t pos = 0;
    // The dummy element 0 makes n[2] the second number of the file.
    std::vector<double> n(1, 0.0);
    // Index of the first lag, so the header has 23 numbers in the DOS layout and 37 in the other.
    const int firstPair = dos ? 24 : 38;
    double v;
    while (int(n.size()) < firstPair && NextNumber(text, pos, v))
        n.push_back(v);
    if (int(n.size()) < firstPair) return 0;
    const double baseline = n[23];
    // A negative, NaN or too large count becomes kDlsMaxChannels + 1, so the sum fails the range
    // check below instead of reaching the int conversion out of range.
    auto count = [](double v) { return v >= 0 && v <= kDlsMaxChannels ? int(std::floor(v)) : kDlsMaxChannels + 1; };
    const int channels = count(n[7]) + (dos ? 0 : count(n[21]));
    if (channels < 1 || channels > kDlsMaxChannels || baseline == 0) return 0;
    DlsRecord r;
    r.countRate = float(n[2]);
    r.angle = float(n[9]);
    r.wavelength = float(n[10] * 1e-9);
    // Converts from kelvin: 298.15 becomes 25.
    r.temperature = float(n[11] - 273.15);
    r.viscosity = float(n[12] * 0.01);
    r.refractiveIndex = float(n[14]);
    pos = 0;
    for (int k = 1; k < firstPair; ++k)
        NextNumber(text, pos, v);
    for (int j = 0; j < channels; ++j) {
        double lag, raw;
        if (!NextNumber(text, pos, lag) || !NextNumber(text, pos, raw)) return 0;
        r.lags.push_back(lag * 1e-6);
        // Raw counts are normalized by the baseline: 1500 over a baseline of 1000 gives 0.5.
        r.values.push_back(raw / baseline - 1);
    }
    if (!dos) {
        // the rest of the last data line, then the lines of sample, operator and two notes
        std::vector<std::string> lines = LinesFrom(text, pos);
        // Missing lines become empty strings, so lines[1] to lines[4] exist even when the export
        // ends right after the data. Element 0, the rest of the last data line, is not used.
        lines.resize(5);
        for (std::string& line : lines)
            if (line.size() > 99) line.resize(99);
        // With four parts of at most 99 characters and 24 characters of fixed text, the title has
        // at most 420 characters.
        r.title = "sample: " + lines[1] + ", operator: " + lines[2] + ", " + lines[3] + ", " + lines[4];
    }
    return WriteRecord(outputPath, r) ? 1 : 0;
}

} // namespace

int ConvertDlsPhotoCorExport(const char* exportPath, const char* outputPath) {
    std::string text;
    if (!ReadExport(exportPath, text)) return 0;
    // The keys must match the export letter for letter, spelling included. Their order gives v its
    // meaning: v[0] is the temperature and v[7] the channel count.
    static const char* const keys[] = {"Temperature, C",        "Viscosity, cP",
                                       "Refractive index",      "Laser wavelength, nm",
                                       "Scatteting angle, deg", "Mean signal intensity, Hz",
                                       "Sample time, s",        "Number of channels"};
    double v[8];
    for (int k = 0; k < 8; ++k)
        if (!NumberAfterKey(text, keys[k], ':', v[k])) return 0;
    DlsRecord r;
    r.temperature = float(v[0]);
    r.viscosity = float(v[1] * 0.01);
    r.refractiveIndex = float(v[2]);
    r.wavelength = float(v[3] * 1e-9);
    r.angle = float(v[4]);
    r.countRate = float(v[5]);
    r.time = 1;
    const double sampleTime = v[6];
    // Written as a negated range so that NaN fails too, before the conversion to int.
    if (!(v[7] >= 1 && v[7] <= kDlsMaxChannels)) return 0;
    const int channels = int(v[7]);
    for (int m = 1; m <= channels; ++m) {
        char key[32];
        double arg, acf;
        // The closing bracket keeps channel 1 from matching "ARG[12] =".
        std::snprintf(key, sizeof key, "ARG[%d] =", m);
        if (!NumberAfterKey(text, key, '=', arg)) return 0;
        std::snprintf(key, sizeof key, "ACF[%d] =", m);
        if (!NumberAfterKey(text, key, '=', acf)) return 0;
        // ARG counts sample times: 3 with a sample time of 2e-7 s gives a lag of 6e-7 s. ACF is
        // stored unchanged, without subtracting 1.
        r.lags.push_back(arg * sampleTime);
        r.values.push_back(acf);
    }
    return WriteRecord(outputPath, r) ? 1 : 0;
}

// The header values come from the caller; title, time and count rate keep the DlsRecord defaults.
int ConvertDlsWyattExport(const char* exportPath, const char* outputPath, float temperature,
                          float refractiveIndex, float viscosity, float angle, float wavelength) {
    DlsRecord r;
    r.temperature = temperature, r.refractiveIndex = refractiveIndex, r.viscosity = viscosity, r.angle = angle;
    r.wavelength = wavelength;
    return ConvertCoefficientRows(exportPath, outputPath, true, r);
}

int ConvertDlsPS99v6Export(const char* exportPath, const char* outputPath, float temperature,
                           float refractiveIndex, float viscosity, float angle, float wavelength) {
    DlsRecord r;
    r.temperature = temperature, r.refractiveIndex = refractiveIndex, r.viscosity = viscosity, r.angle = angle;
    r.wavelength = wavelength;
    // Differs from the Wyatt conversion only in leaving commas as they are, so the columns must be
    // separated by white space.
    return ConvertCoefficientRows(exportPath, outputPath, false, r);
}

int ConvertDlsPS99v5Export(const char* exportPath, const char* outputPath, float refractiveIndex,
                           float viscosity, int channels) {
    std::string text;
    std::vector<std::vector<double>> rows;
    // The table has 17 numbers per row and one row per measurement; its row count therefore
    // decides how many measurements are read and written.
    if (!ReadExport(exportPath, text) || !ReadResultsTable(text, 'M', 17, rows)) return 0;
    std::vector<DlsRecord> records(rows.size());
    for (size_t k = 0; k < rows.size(); ++k) {
        DlsRecord& r = records[k];
        r.title = exportPath;
        r.time = Truncated(rows[k][1]);
        r.temperature = float(rows[k][13]);
        r.countRate = float(rows[k][14]);
        r.refractiveIndex = refractiveIndex, r.viscosity = viscosity, r.angle = 90, r.wavelength = 808.3e-9f;
        // Row k, counted from 0, belongs to measurement k + 1 in the text.
        if (!ReadMeasurementChannels(text, int(k) + 1, channels, r)) return 0;
    }
    for (size_t k = 0; k < records.size(); ++k)
        if (!WriteRecord(NumberedPath(outputPath, int(k) + 1), records[k])) return 0;
    return int(records.size());
}

// All measurements share one table here: a line holds the lag, one g(2) per measurement and then
// the average. With three measurements that is five numbers, so the row count of the results table
// must equal the number of curve columns.
int ConvertDlsPS99v526Export(const char* exportPath, const char* outputPath, float refractiveIndex,
                             float viscosity, int channels, bool timeCourse) {
    std::string text;
    std::vector<std::vector<double>> rows;
    double wavelength, angle;
    if (!ReadExport(exportPath, text) || !NumberAfterKey(text, "Laser Wavelength (A)   ", '=', wavelength) ||
        !NumberAfterKey(text, "Scattering Angle (deg) ", '=', angle) || !ReadResultsTable(text, '-', 11, rows))
        return 0;
    if (channels < 1 || channels > kDlsMaxChannels) return 0;
    const size_t table = text.find("Coefficients (Ave)");
    if (table == npos || table + 18 > text.size()) return 0;
    const size_t measurements = rows.size();
    DlsRecord base;
    base.title = exportPath;
    base.refractiveIndex = refractiveIndex, base.viscosity = viscosity;
    // The wavelength is given in angstroms: 8000 becomes 8e-7 m.
    base.angle = float(angle), base.wavelength = float(wavelength * 1e-10);
    std::vector<DlsRecord> records(measurements, base);
    DlsRecord average = base;
    double time = 0, temperature = 0, countRate = 0;
    for (size_t k = 0; k < measurements; ++k) {
        records[k].time = Truncated(rows[k][1]);
        records[k].temperature = float(rows[k][7]);
        records[k].countRate = float(rows[k][8]);
        time += rows[k][1], temperature += rows[k][7], countRate += rows[k][8];
    }
    // The divisor is never zero, since ReadResultsTable refuses a table without rows.
    average.time = Truncated(time / double(measurements));
    average.temperature = float(temperature / double(measurements));
    average.countRate = float(countRate / double(measurements));
    // 18 is the length of "Coefficients (Ave)", so reading starts right after the heading.
    size_t pos = table + 18;
    for (int j = 0; j < channels; ++j) {
        double lag, v;
        if (!NextNumber(text, pos, lag)) return 0;
        for (DlsRecord& r : records) {
            if (!NextNumber(text, pos, v)) return 0;
            r.lags.push_back(lag);
            r.values.push_back(v - 1);
        }
        // The average column must be read on every line even if only the curves matter, or the
        // next lag would be taken from it.
        if (!NextNumber(text, pos, v)) return 0;
        average.lags.push_back(lag);
        average.values.push_back(v - 1);
    }
    int written = 0;
    if (timeCourse)
        for (size_t k = 0; k < measurements; ++k, ++written)
            if (!WriteRecord(NumberedPath(outputPath, int(k) + 1), records[k])) return 0;
    if (!WriteRecord(AveragePath(outputPath), average)) return 0;
    // Three measurements return 4 with timeCourse, and 1 without it, for the average alone.
    return written + 1;
}

int ConvertDlsPSv4Export(const char* exportPath, const char* outputPath, float temperature,
                         float refractiveIndex, float viscosity, float angle, float wavelength, int channels) {
    std::string text;
    if (!ReadExport(exportPath, text)) return 0;
    int measurements = 0;
    // The number of headings decides how many measurements are expected; they must be numbered
    // from 1 without gaps, or the reading below fails.
    for (size_t at = text.find("Measurement number "); at != npos; at = text.find("Measurement number ", at + 1))
        ++measurements;
    if (measurements < 1) return 0;
    DlsRecord base;
    base.title = exportPath;
    base.temperature = temperature, base.refractiveIndex = refractiveIndex, base.viscosity = viscosity;
    base.angle = angle, base.wavelength = wavelength;
    std::vector<DlsRecord> records(size_t(measurements), base);
    for (int k = 1; k <= measurements; ++k) {
        records[size_t(k - 1)].time = k;
        if (!ReadMeasurementChannels(text, k, channels, records[size_t(k - 1)])) return 0;
    }
    DlsRecord average = base;
    // The average takes its lags from the last measurement and adds values by channel index, so it
    // relies on all measurements having the same lag times.
    average.lags = records.back().lags;
    // The cast is sound because ReadMeasurementChannels has already refused a channel count below
    // 1 or above the limit.
    average.values.assign(size_t(channels), 0.0);
    for (const DlsRecord& r : records)
        for (int j = 0; j < channels; ++j)
            average.values[size_t(j)] += r.values[size_t(j)] / measurements;
    for (int k = 1; k <= measurements; ++k)
        if (!WriteRecord(NumberedPath(outputPath, k), records[size_t(k - 1)])) return 0;
    if (!WriteRecord(AveragePath(outputPath), average)) return 0;
    return measurements + 1;
}

int ConvertDlsAlvExport(const char* exportPath, const char* outputPath) {
    std::string text;
    if (!ReadExport(exportPath, text)) return 0;
    DlsRecord r;
    const size_t timeKey = text.find("Time");
    const size_t quote = timeKey == npos ? npos : text.find('"', timeKey);
    // The last digit of the seconds stands 8 characters after the quote, so that position must lie
    // inside the text.
    if (quote == npos || quote + 8 >= text.size()) return 0;
    auto two = [&](size_t at) { return std::atoi(text.substr(at, 2).c_str()); };
    // Expects the form "10:23:45", which gives 36000 + 1380 + 45 = 37425 seconds.
    r.time = two(quote + 1) * 3600L + two(quote + 4) * 60L + two(quote + 7);
    double temperature, viscosity, index, wavelength, angle, rate;
    if (!NumberAfterKey(text, "Temperature ", '\t', temperature) ||
        !NumberAfterKey(text, "Viscosity ", '\t', viscosity) || !NumberAfterKey(text, "Index", '\t', index) ||
        !NumberAfterKey(text, "Wavelength ", '\t', wavelength) || !NumberAfterKey(text, "Angle ", '\t', angle) ||
        !NumberAfterKey(text, "MeanCR0 ", '\t', rate))
        return 0;
    r.temperature = float(temperature - 273.15);
    r.viscosity = float(viscosity * 0.01);
    r.refractiveIndex = float(index);
    r.wavelength = float(wavelength * 1e-9);
    r.angle = float(angle);
    // The count rate is multiplied by 1000 on storing: 50 becomes 50000.
    r.countRate = float(rate * 1000);
    // The column heading is preferred; "Correlation" is tried only when it is missing.
    size_t start = LineAfter(text, "Lag [ms]");
    if (start == npos) start = LineAfter(text, "Correlation");
    if (start == npos) return 0;
    // Lags are in milliseconds, and the second column is stored without an offset.
    ReadRows(text, start, 0.001, 0.0, r);
    return WriteRecord(outputPath, r) ? 1 : 0;
}

int ConvertDlsBicExport(const char* exportPath, const char* outputPath) {
    return ConvertBic(exportPath, outputPath, false);
}

// This layout takes a single channel count, and its title stays empty because no text lines are
// read after the data.
int ConvertDlsBicDosExport(const char* exportPath, const char* outputPath) {
    return ConvertBic(exportPath, outputPath, true);
}

int ConvertDlsTwoColumnExport(const char* exportPath, const char* outputPath, float unit, float baseline,
                              float temperature, float time, float countRate, float refractiveIndex,
                              float viscosity, float angle, float wavelength) {
    DlsRecord r;
    r.temperature = temperature, r.time = Truncated(time), r.countRate = countRate;
    r.refractiveIndex = refractiveIndex, r.viscosity = viscosity, r.angle = angle, r.wavelength = wavelength;
    // unit is the factor that turns the first column into seconds. Dividing by baseline and
    // subtracting 1 gives the stored value; a baseline of 0 is refused.
    return ConvertTwoColumns(exportPath, outputPath, unit, baseline, -1.0, r);
}

int ConvertDlsTwoColumnG2Export(const char* exportPath, const char* outputPath, float temperature, float time,
                                float refractiveIndex, float viscosity, float angle, float wavelength) {
    DlsRecord r;
    r.temperature = temperature, r.time = Truncated(time), r.countRate = 1;
    r.refractiveIndex = refractiveIndex, r.viscosity = viscosity, r.angle = angle, r.wavelength = wavelength;
    // The first column is in microseconds; divisor 1 and offset 0 pass the second through
    // unchanged.
    return ConvertTwoColumns(exportPath, outputPath, 1e-6, 1.0, 0.0, r);
}
