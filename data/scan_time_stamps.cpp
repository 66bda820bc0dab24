// Scan time stamps against the recorded elapsed times.
#include "data/scan_time_stamps.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "data/file_list.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "numerics/error_box.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "platform/dialogs.h"
#include "platform/services.h"

namespace {

constexpr const char* kCaption = "CHECK TIME STAMP";
constexpr double kMinRecordedSpan = 60.0; // s; a shorter span between first and last scan gives no factor
constexpr double kOutlierLimit = 60.0;    // s off the projection
constexpr double kRadPerSecondPerRpm = 0.10471975511965977; // pi/30

// GCC rejects an attribute placed after the declarator of a function definition, so this separate
// declaration carries it. With it the compiler can check each argument against the format string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The text is formatted twice: the first pass, into no buffer, only measures the length, the
// second fills a string of that size. The first pass runs on a copy because vsnprintf uses up the
// va_list it is given. An encoding error (negative n) gives an empty string.
std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? size_t(n) : 0, '\0');
    // The size is one more than the string's length, so the terminating zero falls on the string's
    // own terminator and the last character is not cut off.
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

void CouldNotOpen(const std::string& path) {
    ShowError(Format("\n\aAttention: could not open %s", path.c_str()).c_str(), 0);
}

// Scan times are derived only from stamps of these years: a stamp outside is a clock or a copy gone wrong.
constexpr long long kEarliestTimeStamp = 0;           // 1970-01-01 00:00:00 UTC
// This bound is exclusive: 7258118399 is the last stamp that passes.
constexpr long long kLatestTimeStamp = 7258118400LL; // 2200-01-01 00:00:00 UTC

// ReadFileTimeStamp, its refusal shown in the error box.
bool StampOrReport(const std::string& path, long long& seconds, std::string& text) {
    std::string problem;
    if (ReadFileTimeStamp(path, seconds, text, &problem)) return true;
    ShowError(problem.c_str(), 0);
    return false;
}

// The paths of the loaded scans in time order (1-based; element 0 empty), through the file list.
std::vector<std::string> TimeOrderedPaths() {
    // The file list stays built when this returns; the callers free or replace it. The paths
    // handed back are a separate vector and outlive that. The empty element put in front makes
    // paths[k] belong to pnScanOrder[k].
    BuildFileList(0);
    std::vector<std::string> paths = FileListPaths();
    paths.insert(paths.begin(), std::string());
    return paths;
}

// Element 0 is a filler, so that index k means the same scan here as in TimeOrderedPaths.
std::vector<double> TimeOrderedRecordedTimes() {
    std::vector<double> recorded(1, 0.0);
    for (int k = 1; k <= nScans; ++k)
        recorded.push_back(double(pScanHeaders[pnScanOrder[k]].dRecordedTime)); // a copy: the record is packed
    return recorded;
}

// One line of the report for scan i.
std::string ReportLine(bool outlier, const std::string& path, int i, const std::string& stampText,
                       double dtFile, double dtRecorded, double projection) {
    std::string line;
    if (outlier) line = Format("OUTLIER %s: ", path.c_str());
    // The two closing numbers have different references. With a factor of 1.1, a recorded span of
    // 1000 s and a file span of 1100 s, the discrepancy is 100.0 but the residual is 0, because
    // the scan lies exactly on the line from the first to the last scan.
    line += Format("t%d = %s, \tdelta-t(%d-1) = %.1f sec, \t%.1f elapsed time difference recorded in file; "
                   "discrepancy = %.1f; [residual from OS projection = %f]\n",
                   i, stampText.c_str(), i, dtFile, dtRecorded, dtFile - dtRecorded, projection - dtFile);
    return line;
}

} // namespace

// The first pattern has no closing bracket because the factor follows it in the tag. The search
// accepts a tag at any position, and a null description counts as untagged.
bool HasTimeStampTag(const char* description) {
    return description &&
           (std::strstr(description, "[TIMESTAMP CORRECTED") || std::strstr(description, "[T OK]"));
}

bool ReadFileTimeStamp(const std::string& path, long long& seconds, std::string& text, std::string* problem) {
    if (problem) problem->clear();
    TFileTimes times;
    if (!FileExists(path) || !GetFileTimes(path, times)) {
        if (problem) *problem = Format("\n\aAttention: could not open %s", path.c_str());
        return false;
    }
    const long long stamp = times.nModifySeconds;
    const std::time_t t = static_cast<std::time_t>(stamp);
    std::tm local{};
    char buffer[64] = "";
    // localtime_r fails for a year it cannot represent. The buffer then stays empty and the
    // refusal below prints "no calendar date" in its place.
    if (localtime_r(&t, &local)) std::strftime(buffer, sizeof buffer, "%a %b %e %H:%M:%S %Y", &local);
    if (stamp < kEarliestTimeStamp || stamp >= kLatestTimeStamp) {
        if (problem)
            *problem = Format("the time stamp of %s (%s, %lld s from 1970) lies outside the years 1970 to 2199: "
                              "no scan time is taken from it",
                              path.c_str(), buffer[0] ? buffer : "no calendar date", stamp);
        return false;
    }
    // Both outputs are written only here, after the range check, so a refused file leaves the
    // caller's earlier values in place.
    seconds = stamp;
    text = buffer;
    return true;
}

// The result and mixed are independent, so the caller must look at mixed first: three scans tagged
// yes, no, yes return true (skip) and set mixed as well.
bool CheckTimeStampTags(bool& mixed) {
    mixed = false;
    if (nScans < 1 || !pScanHeaders || !pnScanOrder) return true;
    if (bFluorescenceData && dTimeStampTolerance > 1.001) return true;
    auto tagged = [](int k) { return HasTimeStampTag(pScanHeaders[pnScanOrder[k]].szDescription); };
    const bool first = tagged(1);
    for (int k = 2; k < nScans; ++k)
        if (first && !tagged(k)) mixed = true;
    return nScans > 1 && first && tagged(nScans);
}

double TimeDilationFactorOfFiles(const std::vector<std::string>& paths, const std::vector<double>& recorded,
                                 bool writeReport, bool& failed, std::vector<double>* dtFile,
                                 std::vector<double>* dtRecorded, std::string* reportPath) {
    failed = false;
    // Element 0 of paths is a filler, so four entries mean N = 3 scans. The recorded times need N
    // + 1 entries too; otherwise the result is 1.0, no file is read and the output vectors stay as
    // they were.
    const int N = int(paths.size()) - 1;
    if (N <= 1 || int(recorded.size()) <= N) return 1.0;
    std::vector<double> file(N + 1, 0.0), rec(N + 1, 0.0);
    // Every exit from here on calls this, so the caller also gets the spans gathered before a
    // failure. Entry 1 stays 0, being the reference itself.
    auto handOver = [&]() {
        if (dtFile) *dtFile = file;
        if (dtRecorded) *dtRecorded = rec;
    };

    long long first = 0, last = 0;
    std::string firstText, lastText;
    if (!StampOrReport(paths[1], first, firstText)) {
        failed = true;
        handOver();
        return 1.0;
    }
    // The last stamp is read ahead of those in between because the factor comes from the end
    // points alone, and each line of the loop below needs it for its projection.
    if (!StampOrReport(paths[N], last, lastText)) {
        failed = true;
        handOver();
        return 1.0;
    }
    file[N] = double(last - first);
    rec[N] = recorded[N] - recorded[1];
    // A file span of 3960 s over a recorded span of 3600 s gives 1.1. The 0 for a short span also
    // avoids a division by zero, and CheckScanTimeStamps answers it by asking for a typed factor.
    const double factor = rec[N] >= kMinRecordedSpan ? file[N] / rec[N] : 0.0;

    std::string report = Format("t1 = %s\n", firstText.c_str());
    int outliers = 0;
    for (int i = 2; i < N; ++i) {
        long long stamp = 0;
        std::string text;
        if (!StampOrReport(paths[i], stamp, text)) {
            failed = true;
            handOver();
            return 1.0;
        }
        file[i] = double(stamp - first);
        rec[i] = recorded[i] - recorded[1];
        const double projection = factor * rec[i];
        // With a factor of 1.1 and a recorded span of 1800 s the projection is 1980 s; a file span
        // of 2050 s is 70 s off and is marked. Without a positive factor there is no line to
        // compare with, so no scan is marked.
        const bool outlier = factor > 0.0 && std::fabs(projection - file[i]) > kOutlierLimit;
        if (outlier) ++outliers;
        report += ReportLine(outlier, paths[i], i, text, file[i], rec[i], projection);
    }
    // The last scan defines the factor, so its residual is 0 apart from rounding and it cannot be
    // an outlier. Its line and the summary appear only when a correction is due.
    if (factor > dTimeStampTolerance) {
        report += ReportLine(false, paths[N], N, lastText, file[N], rec[N], factor * rec[N]);
        if (outliers > 0)
            report += Format("\n\n--> attention - found %d files with odd time stamp (see above)", outliers);
        report += Format("\n\n--> correction factor (delta-file timestamp/delta-recorded time) = %f", factor);
    }

    const TPathParts first_parts = SplitPath(paths[1]);
    // The name is fixed, so a later run on the same folder and extension replaces the report. The
    // folder part must end in its separator, as nothing is inserted between the two.
    const std::string path = first_parts.sFolder + "timestampanalysis" + first_parts.sExtension;
    if (reportPath) *reportPath = path;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out << report << '\n';
    // This test also catches a stream that did not open. A report that cannot be written costs the
    // factor: the caller gets 1.0 and failed, even though all stamps were read.
    if (!out) {
        CouldNotOpen(path);
        failed = true;
        handOver();
        return 1.0;
    }
    out.close();
    if (writeReport) OpenWithDesktop(path);
    handOver();
    return factor;
}

double ComputeTimeDilationFactor(bool writeReport, bool& failed, std::vector<double>* dtFile,
                                 std::vector<double>* dtRecorded) {
    failed = false;
    if (nScans <= 1) return 1.0;
    // The flag is set before any file is read, so it stays set when the computation fails.
    bDataChanged = 1;
    const std::vector<std::string> paths = TimeOrderedPaths();
    const double factor =
        TimeDilationFactorOfFiles(paths, TimeOrderedRecordedTimes(), writeReport, failed, dtFile, dtRecorded);
    FreeFileList();
    return factor;
}

bool CheckScanTimeStamps(TWindow* pWindow) {
    if (nScans < 1 || !pScanHeaders) return false;
    if (bEquilibriumData) {
        for (int i = 1; i <= nScans; ++i)
            pScanHeaders[i].bTimeStampTagged = 1;
        return false;
    }
    bool mixed = false;
    const bool skip = CheckTimeStampTags(mixed);
    if (mixed) {
        ShowError("Attention: some scans time corrected, others not", 0);
        return false;
    }
    if (skip) return false;

    bool failed = false;
    double factor = ComputeTimeDilationFactor(true, failed);
    bool manual = false;
    // Written as a negated comparison so that NaN also leads to the question. A factor of 0 arises
    // from a short recorded span or from files that all carry one stamp, for instance after
    // copying. A failed computation gives 1.0 and therefore does not ask.
    if (!(factor > 0.1)) {
        if (MessageBox(pWindow,
                       "Attention: no time stamp information available - enter manually (version# >= 6)?",
                       kCaption, TBoxButtons::YesNo, TBoxIcon::Question) != kIdYes)
            return false;
        float typed = 1.0f;
        if (!AskFloatInWindow(pWindow, typed, 1.0f, true, "time dilation factor", kCaption)) return false;
        factor = typed;
        manual = true;
    }
    if (!(factor > dTimeStampTolerance)) return false;
    if (!bAutoLoadRunning && MessageBox(pWindow, "save corrected files and reload?", kCaption,
                                        TBoxButtons::YesNo, TBoxIcon::Question) != kIdYes)
        return false;

    // The corrected headers and paths are built first and take effect only when every file was written, so a
    // failure leaves the loaded scans and the file list consistent with the files on disk.
    const std::vector<std::string> paths = TimeOrderedPaths();
    // The loops below index paths up to nScans, so a file list of another length must end the
    // correction here.
    if (int(paths.size()) - 1 != nScans) {
        FreeFileList();
        return false;
    }
    std::vector<ScanHeader> corrected(nScans + 1);
    std::vector<std::string> newPaths(nScans + 1);
    const std::string tag = manual ? Format("[TIMESTAMP CORRECTED %f (manual)]", factor)
                                   : Format("[TIMESTAMP CORRECTED %f]", factor);
    // k counts in time order and s is the scan's place in the set: paths, newPaths and corrected
    // go by k, the scan arrays by s. Mixing them would write one scan's data under another's name.
    for (int k = 1; k <= nScans; ++k) {
        const int s = pnScanOrder[k];
        const TPathParts parts = SplitPath(paths[k]);
        newPaths[k] = parts.sFolder + "tcorr_" + parts.sName + parts.sExtension;
        ScanHeader h = pScanHeaders[s];
        const std::string description = tag + h.szDescription;
        // At a constant rotor speed w^2t grows in proportion to time, so one factor serves all
        // four values: with 1.1, 1000 s become 1100 s.
        h.dTime *= factor;
        h.dRecordedTime *= factor;
        h.dTimeAsRead *= factor;
        h.dOmega2t *= factor;
        h.bTimeStampTagged = 1;
        // Intensity scans hold the reference intensity as their signal after loading: the file's data column
        // is the sample intensity, kept in the third column.
        const float* values = bIntensityData && ppfThirdColumn[s] ? ppfThirdColumn[s] : ppfSignal[s];
        const float* third = bIntensityData && ppfThirdColumn[s] ? ppfSignal[s] : ppfThirdColumn[s];
        if (!WriteScanFile(newPaths[k].c_str(), pnScanPoints[s], ppfRadius[s], values, third,
                           description.c_str(), true, h)) {
            FreeFileList();
            return false;
        }
        // The file was given the full description, while the header's fixed field may cut it. As
        // the tag stands in front, the cut falls on the old text and HasTimeStampTag still finds
        // the tag.
        std::snprintf(h.szDescription, sizeof h.szDescription, "%s", description.c_str());
        corrected[k] = h;
    }
    for (int k = 1; k <= nScans; ++k)
        pScanHeaders[pnScanOrder[k]] = corrected[k];
    // The file list has no filler element, so entry 0 of newPaths is dropped.
    SetFileList(std::vector<std::string>(newPaths.begin() + 1, newPaths.end()));
    WriteListCorrFile();
    return true;
}

bool RestoreTimesFromFileStamps(int reference) {
    // The reference is a position in time order, not an index into the set, which is why it goes
    // through pnScanOrder below.
    if (nScans < 2 || reference < 1 || reference > nScans) return false;
    const std::vector<std::string> paths = TimeOrderedPaths();
    FreeFileList();
    if (int(paths.size()) - 1 != nScans) return false;
    long long stampRef = 0;
    std::string text;
    if (!StampOrReport(paths[reference], stampRef, text)) return false;
    // Every stamp is read before a header changes: a file that cannot be opened leaves the scans as they were.
    std::vector<long long> stamps(size_t(nScans) + 1, stampRef);
    for (int k = 1; k <= nScans; ++k) {
        if (k != reference && !StampOrReport(paths[k], stamps[size_t(k)], text)) return false;
    }
    const ScanHeader ref = pScanHeaders[pnScanOrder[reference]];
    const double omega = double(ref.fRotorSpeed) * kRadPerSecondPerRpm;
    // A stamp that gives a time or w^2t no scan can hold (before the start of the run) leaves its scan as it
    // was, named in one box with the value (the reader's check of header numbers); the others are restored.
    std::string refused;
    for (int k = 1; k <= nScans; ++k) {
        if (k == reference) continue;
        // Scans saved before the reference give a negative difference, which lowers both time and
        // w^2t.
        const double d = double(stamps[size_t(k)] - stampRef);
        ScanHeader& h = pScanHeaders[pnScanOrder[k]];
        // The w^2t step assumes that the rotor ran at the reference scan's speed for the whole
        // interval. At 50000 rpm omega is about 5236 rad/s, so 300 s change w^2t by about 8.2e9.
        const double t = ref.dRecordedTime + d, w2t = ref.dOmega2t + omega * omega * d;
        std::string why = ScanHeaderNumberProblem(TScanHeaderNumber::Time, t);
        if (why.empty()) why = ScanHeaderNumberProblem(TScanHeaderNumber::Omega2t, w2t);
        if (!why.empty()) {
            refused += "\n" + paths[size_t(k)] + ": restored " + why + ", entries kept";
            continue;
        }
        // All three times are the reference's own value plus the same difference, so any offset
        // between them in the reference scan carries over to the restored scans.
        h.dTime = ref.dTime + d;
        h.dRecordedTime = t;
        h.dTimeAsRead = ref.dTimeAsRead + d;
        h.dOmega2t = w2t;
    }
    if (!refused.empty())
        ShowError(("file time stamps that give no possible scan time:" + refused).c_str(), 0);
    bDataChanged = 1;
    return true;
}
