// The set list of a monitored serial fit (see series_set_list.h).
#include "fitting/series_set_list.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// A name, stem or extension that would lead a file out of its folder.
bool LeavesFolder(const std::string& field) {
    // The search for ".." covers the whole field, so a name such as "a..b" is refused as well.
    return field.find('/') != std::string::npos || field.find('\\') != std::string::npos ||
           field.find("..") != std::string::npos;
}

// The whitespace-separated fields of a record; false when one is longer than the bound.
bool SplitFields(const std::string& record, std::vector<std::string>& fields) {
    std::istringstream in(record);
    for (std::string field; in >> field;) {
        // A field of 259 characters passes and one of 260 fails the record. Fields end at any
        // whitespace, so a path with a blank in it counts as two fields.
        if (int(field.size()) > kMaxSeriesFieldLength) return false;
        fields.push_back(field);
    }
    return true;
}

bool ParseInt(const std::string& text, int& value) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Refuses text without digits and text with anything after the number, such as "12a". A number
    // too large for long comes back from strtol as its limit; where long is wider than 32 bits,
    // the range test catches that.
    if (end == text.c_str() || *end != '\0' || v < -1000000000L || v > 1000000000L) return false;
    value = int(v);
    return true;
}

} // namespace

TSeriesSetList ParseSeriesSetList(const std::string& text, bool bListOfLists) {
    TSeriesSetList list;
    // A record counts only with its line end; text after the last '\n' is not read.
    for (std::size_t pos = 0, end; (end = text.find('\n', pos)) != std::string::npos; pos = end + 1) {
        std::string record = text.substr(pos, end - pos);
        if (!record.empty() && record.back() == '\r') record.pop_back();
        TSeriesRecord r;
        bool bOk = SplitFields(record, r.fields);
        if (bOk && r.fields.empty()) continue; // empty lines are skipped
        if (bListOfLists) {
            bOk = bOk && r.fields.size() == 1 && r.fields[0].find("..") == std::string::npos;
        } else {
            // The field count is tested first, because the tests after it index up to field 4.
            bOk = bOk && r.fields.size() == 5 && ParseInt(r.fields[2], r.nFirst) &&
                  ParseInt(r.fields[3], r.nLast) && ParseInt(r.fields[4], r.nStep) &&
                  !LeavesFolder(r.fields[0]) && !LeavesFolder(r.fields[1]);
        }
        if (!bOk) {
            // One malformed record discards the good ones before it too, so a caller never gets
            // part of a list.
            list.records.clear();
            list.bParsed = false;
            return list;
        }
        // Tested before adding: exactly 1000 records leave bTooMany false, and the next valid one
        // sets it.
        if (int(list.records.size()) >= kMaxSeriesSets) {
            list.bTooMany = true;
            break;
        }
        list.records.push_back(r);
    }
    return list;
}

long long ScanNumberPositions(int nFirst, int nLast, int nStep) {
    if (nLast < nFirst) return 0;
    const long long span = (long long)nLast - nFirst, step = nStep < 1 ? 1 : nStep;
    // From 1 to 10 by 4 the span is 9: 9 / 4 + 1 gives 3 numbers (1, 5, 9), and the remainder 1
    // adds the last number, 10, making 4.
    return span / step + 1 + (span % step != 0 ? 1 : 0);
}

bool ScanNumberOfFileName(const std::string& name, const std::string& stem, const std::string& extension,
                          int& number) {
    const std::string tail = "." + extension;
    // The length test comes first and asks for at least one character between stem and tail, so
    // the two cannot overlap and the substr length below cannot wrap.
    if (name.size() < stem.size() + tail.size() + 1 || name.compare(0, stem.size(), stem) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    const std::string digits = name.substr(stem.size(), name.size() - stem.size() - tail.size());
    // 11 characters hold the longest int, -2147483648.
    if (digits.size() > 11) return false;
    for (std::size_t k = 0; k < digits.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(digits[k])) && !(k == 0 && digits[k] == '-'))
            return false;
    const long long value = std::strtoll(digits.c_str(), nullptr, 10);
    if (value < INT_MIN || value > INT_MAX) return false;
    char formatted[16];
    std::snprintf(formatted, sizeof formatted, "%05d", int(value));
    // Formatting the value again rejects other spellings: "00012" matches, "12" and "000012" do
    // not.
    if (digits != formatted) return false;
    number = int(value);
    return true;
}

TScanNumberSelection SelectScanNumbers(const std::vector<int>& present, int nFirst, int nLast, int nStep) {
    TScanNumberSelection selection;
    const long long step = nStep < 1 ? 1 : nStep;
    for (long long n = nFirst; n <= nLast;) {
        // The binary search relies on present being ascending.
        const auto next = std::lower_bound(present.begin(), present.end(), n);
        if (next == present.end() || *next > nLast) { // every number from n to last is missing
            selection.bTooFewFiles = selection.numbers.size() < 2;
            break;
        }
        selection.numbers.push_back(*next);
        if (*next == nLast) break;
        // With 1, 2, 6 and 10 present, 1 to 10 by 4 takes 1, looks from 5 and takes 6, then looks
        // from 10 and takes 10. The sum is formed in long long, so it cannot overflow near the
        // largest int.
        n = std::min<long long>(*next + step, nLast);
    }
    return selection;
}

bool WriteSeriesFinishFile(const std::string& path, const std::vector<TSeriesSet>& sets) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    for (const TSeriesSet& set : sets)
        std::fprintf(f, "%s\t%f\t%f\t%f\n", set.sName.c_str(), set.fRmsd, set.fMeniscus,
                     set.fFrictionalRatio);
    std::fclose(f);
    return true;
}
