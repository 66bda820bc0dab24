// Instrument equilibrium methods (".EQU") to and from speed steps.
//
// A method is exactly 100 rows of six lines each: speed (rpm), acceleration (rpm/s), duration ("h:mm" or
// "hold"), temperature (C), number of scans, and the closing line "NO" (the very last "NO" has no line
// break). Each speed step becomes a ramp row, which carries the scans of the step, and a hold row for the
// rest of the step; the last step ends in a "hold" row; unused rows are empty ("0", "400", "0:00",
// temperature, "0").
#include "planning/rotor_speed_profile.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "data/text_numbers.h"
#include "numerics/error_box.h"
#include "numerics/number_text.h"
#include "numerics/services/paths.h"
#include "numerics/services/services.h"
#include "platform/dialogs.h"
#include "platform/services.h"

namespace {

constexpr int kMethodRows = 100;
constexpr int kMaxMethodSteps = 49;        // two rows per step
constexpr double kRampFactor = 1.5;        // a ramp row lasts 1.5 times the bare acceleration time
constexpr double kScanSpacingFactor = 1.3; // scans are counted with 1.3 times the scan cycle

struct Duration {
    int nHours;
    int nMinutes;
    double Seconds() const { return 3600.0 * nHours + 60.0 * nMinutes; }
};

// Whole hours and minutes of a duration in s (negative durations count as 0, and valid steps keep it below
// 1.5 kMaxRunSeconds, far inside the hours an int holds); a minute count of 60 carries over.
Duration SplitDuration(double seconds) {
    if (!(seconds > 0.0)) seconds = 0.0;
    if (seconds > 2.0 * kMaxRunSeconds) seconds = 2.0 * kMaxRunSeconds;
    Duration d;
    d.nHours = seconds < 3600.0 ? 0 : static_cast<int>(std::floor(seconds / 3600.0));
    d.nMinutes = static_cast<int>(std::floor((seconds - 3600.0 * d.nHours) / 60.0));
    if (d.nMinutes == 60) {
        d.nMinutes = 0;
        d.nHours += 1;
    }
    return d;
}

int IntegerPart(float v) {
    return TruncateToInt(std::floor(static_cast<double>(v)));
}

// The method's path with its extension replaced by "MethodRows.txt" (optimized.EQU ->
// optimized.MethodRows.txt).
std::string MethodRowsPath(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + ".MethodRows.txt";
    return path.substr(0, dot + 1) + "MethodRows.txt";
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The leading number of a line (0 when none); the line may begin with blanks.
double LineNumber(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    return WordValue(line);
}

} // namespace

bool CRotorSpeedProfile::EQUMethodText(float scanCycleTime, int temperature, int finalScans,
                                       int maxScansPerStep, std::string& method, std::string& rows) const {
    method.clear();
    rows.clear();
    int n = nSteps;
    if (n > kMaxMethodSteps || !SpeedStepsAreValid(n, pfStartTime, pfRpm, pfAcceleration)) return false;
    char line[160];
    auto emit = [&line](std::string& out, int count) {
        if (count > 0) out.append(line, static_cast<size_t>(count) < sizeof line ? count : sizeof line - 1);
    };

    // scan cycle in whole minutes (a cycle beyond the int range counts as none)
    int c = TruncateToInt(std::ceil(static_cast<double>(scanCycleTime) / 60.0));
    int e = n;                                                  // effective steps: no trailing repeats
    while (e > 1 && pfRpm[e] == pfRpm[e - 1])
        --e;

    const float* t = pfStartTime;
    const float* w = pfRpm;
    const float* a = pfAcceleration;
    int i = 0;                // steps begun so far; the next ramp row is that of step i + 1
    bool holdPending = false; // the next row is the hold row of step i + 1
    double ramp = 0.0;        // length of the current ramp row as written, s
    for (int row = 1; row <= kMethodRows; ++row) {
        if (0 < i && i < e && !holdPending) {
            // steps that start no later than the current one, or keep its speed, are left out
            if (t[i + 1] <= t[i]) ++i;
            if (i < n && w[i + 1] == w[i]) ++i;
        }
        const char* close = row < kMethodRows ? "NO\n" : "NO";
        if (i < e && !holdPending) {
            int k = i + 1;
            double previous = k > 1 ? w[k - 1] : 0.0;
            Duration d = SplitDuration(kRampFactor * std::fabs(w[k] - previous) / a[k]);
            ramp = d.Seconds();
            int scans;
            if (k == e) {
                scans = finalScans;
            } else {
                double room = (static_cast<double>(t[k + 1]) - t[k] - ramp) / (kScanSpacingFactor * 60.0 * c);
                scans = room > 0.0 ? TruncateToInt(std::floor(room)) : 0;
                if (scans > maxScansPerStep) scans = maxScansPerStep;
            }
            emit(method, std::snprintf(line, sizeof line, "%d\n%d\n%d:%02d\n%d\n%d\n%s", IntegerPart(w[k]),
                                       IntegerPart(a[k]), d.nHours, d.nMinutes, temperature, scans, close));
            emit(rows, std::snprintf(line, sizeof line, "%d\t%d\t%d:%02d\t%d\t%d\n", IntegerPart(w[k]),
                                     IntegerPart(a[k]), d.nHours, d.nMinutes, temperature, scans));
            holdPending = true;
        } else if (holdPending) {
            int k = i + 1;
            if (k < e) {
                Duration d = SplitDuration(static_cast<double>(t[k + 1]) - t[k] - ramp);
                emit(method, std::snprintf(line, sizeof line, "%d\n%d\n%d:%02d\n%d\n0\n%s", IntegerPart(w[k]),
                                           IntegerPart(a[k]), d.nHours, d.nMinutes, temperature, close));
                emit(rows, std::snprintf(line, sizeof line, "%d\t%d\t%d:%02d\t%d\t0\n", IntegerPart(w[k]),
                                         IntegerPart(a[k]), d.nHours, d.nMinutes, temperature));
            } else {
                emit(method, std::snprintf(line, sizeof line, "%d\n%d\nhold\n%d\n0\n%s", IntegerPart(w[k]),
                                           IntegerPart(a[k]), temperature, close));
                emit(rows, std::snprintf(line, sizeof line, "%d\t%d\thold\t%d\t0\n", IntegerPart(w[k]),
                                         IntegerPart(a[k]), temperature));
            }
            holdPending = false;
            ++i;
        } else {
            emit(method, std::snprintf(line, sizeof line, "0\n400\n0:00\n%d\n0\n%s", temperature, close));
        }
    }
    return true;
}

bool CRotorSpeedProfile::WriteEQUMethodFile(const char* path, float scanCycleTime, int temperature,
                                            int finalScans, int maxScansPerStep, bool bWriteSpeedSteps) {
    if (nSteps > kMaxMethodSteps) {
        MessageBox(nullptr, "too many speed steps", "CALCULATE MINIMUM TIME TO EQ");
        return false;
    }
    std::string methodPath = path ? path : "";
    std::string rowsPath = MethodRowsPath(methodPath);

    // The text of both files is built first, so that nothing is half written when a file cannot be opened.
    std::string method, rows;
    if (!EQUMethodText(scanCycleTime, temperature, finalScans, maxScansPerStep, method, rows)) {
        SetMessage("\n\aAttention: bad speedstep data in %s", szFileName);
        return false;
    }

    for (const std::string* p : {&methodPath, &rowsPath}) {
        const std::string& text = p == &methodPath ? method : rows;
        std::FILE* f = std::fopen(p->c_str(), "w");
        bool ok = f != nullptr;
        if (f) {
            ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
            ok = (std::fclose(f) == 0) && ok;
        }
        if (!ok) {
            SetMessage("\n\aAttention: could not open %s", p->c_str());
            return false;
        }
    }
    if (bWriteSpeedSteps)
        ConvertEQUToSpeedSteps(methodPath.c_str(), (FolderOf(methodPath) + "speedsteps.txt").c_str());
    return true;
}

std::vector<EquMethodRow> ParseEQUMethodText(std::string_view text) {
    // lines, split at line breaks (a carriage return before one is dropped)
    std::vector<std::string_view> lines;
    std::string_view all(text);
    while (!all.empty()) {
        size_t end = all.find('\n');
        std::string_view line = all.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        all.remove_prefix(end + 1);
    }

    // rows of six lines; a "hold" row is the last one read, and so is an empty row (speed 0)
    std::vector<EquMethodRow> method;
    for (size_t first = 0; first < lines.size() && method.size() < static_cast<size_t>(kMethodRows);
         first += 6) {
        auto lineAt = [&](size_t k) {
            return first + k < lines.size() ? lines[first + k] : std::string_view();
        };
        EquMethodRow r;
        r.fSpeed = ToFloatOrZero(LineNumber(lineAt(0)));
        if (!(r.fSpeed > 0.f)) break;
        r.fAcceleration = ToFloatOrZero(LineNumber(lineAt(1)));
        std::string_view duration = lineAt(2);
        bool hold = duration.find("hold") != std::string_view::npos;
        if (hold) {
            r.dDuration = -1.0;
        } else {
            size_t colon = duration.find(':');
            double hours = LineNumber(duration.substr(0, colon));
            double minutes = colon == std::string_view::npos ? 0.0 : LineNumber(duration.substr(colon + 1));
            r.dDuration = 3600.0 * hours + 60.0 * minutes;
        }
        r.nScans = TruncateToInt(LineNumber(lineAt(4)));
        method.push_back(r);
        if (hold) break;
    }
    return method;
}

bool EQURowsNeedScanCycle(const std::vector<EquMethodRow>& rows) {
    return rows.size() >= 2 && rows[1].fSpeed != rows[0].fSpeed && rows[0].nScans > 0;
}

bool CRotorSpeedProfile::SetStepsFromEQURows(const std::vector<EquMethodRow>& method, float cycle,
                                             const char* name) {
    const std::string path = name ? name : "";
    auto bad = [&]() {
        SetMessage("\n\aAttention: bad speedstep data in %s", path);
        return false;
    };
    if (method.empty()) return bad();
    int R = static_cast<int>(method.size());
    auto row = [&method](int r) -> const EquMethodRow& { return method[static_cast<size_t>(r - 1)]; };

    // The scans of a row are taken after its ramp; where the speed changes next, their time belongs to the
    // step. Times are summed in double and must stay within a run before they become floats.
    std::vector<float> t{0.f, 0.f}, w{0.f, row(1).fSpeed}, a{0.f, row(1).fAcceleration};
    double T = row(1).dDuration + row(1).nScans * static_cast<double>(cycle);
    for (int r = 2; r <= R; ++r) {
        if (row(r).fSpeed == row(r - 1).fSpeed) {
            T += row(r).dDuration;
            continue;
        }
        if (!(T >= 0.0 && T <= kMaxRunSeconds)) return bad();
        t.push_back(static_cast<float>(T));
        w.push_back(row(r).fSpeed);
        a.push_back(row(r).fAcceleration);
        T += row(r).dDuration - row(r - 1).nScans * static_cast<double>(cycle);
        if (r < R && row(r + 1).fSpeed != row(r).fSpeed) T += row(r).nScans * static_cast<double>(cycle);
    }
    int n = static_cast<int>(t.size()) - 1;
    if (!SpeedStepsAreValid(n, t.data(), w.data(), a.data())) return bad();
    SetSpeedSteps(n, t.data(), w.data(), a.data());
    return true;
}

bool CRotorSpeedProfile::ReadEQUMethodFile(const char* path) {
    const std::string name = path ? path : "";
    std::string text;
    if (!ReadWholeFile(name.c_str(), text)) {
        SetMessage("\n\aAttention: could not open %s", name);
        return false;
    }
    std::vector<EquMethodRow> rows = ParseEQUMethodText(text);
    float cycle = 0.0f;
    if (EQURowsNeedScanCycle(rows)) {
        float answer = 0.0f;
        if (!AskFloat(answer, 0.0f, true, "scan cycle time (sec)", "CREATE SPEEDSTEPS from EQU"))
            return false;
        cycle = answer;
    }
    return SetStepsFromEQURows(rows, cycle, name.c_str());
}

bool ConvertEQUToSpeedSteps(const char* methodPath, const char* stepsPath) {
    CRotorSpeedProfile profile;
    bool ok = profile.ReadEQUMethodFile(methodPath);
    if (ok) profile.WriteSpeedStepsFile(stepsPath);
    return ok;
}

bool ConvertEQUForRun(const char* methodPath, std::string& stepsPath) {
    CRotorSpeedProfile profile;
    if (!profile.ReadEQUMethodFile(methodPath)) return false;
    const std::string beside = FolderOf(methodPath ? methodPath : "") + "speedsteps.txt";
    // A speed-step file beside the method (often the data's own profile) is kept unless it holds these steps.
    std::string existing;
    std::error_code ec;
    bool keep = std::filesystem::exists(beside, ec) &&
                !(ReadWholeFile(beside.c_str(), existing) && existing == profile.SpeedStepsText());
    stepsPath = keep ? szTempFolder + "speedsteps.txt" : beside;
    return profile.WriteSpeedStepsFile(stepsPath.c_str()) != 0;
}

bool ReadSpeedFileForRun(const char* name, CRotorSpeedProfile& profile) {
    std::string path = name ? name : "";
    size_t dot = path.find_last_of('.'), slash = path.find_last_of('/');
    bool method = dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
                  dot + 1 < path.size() && std::toupper(static_cast<unsigned char>(path[dot + 1])) == 'E';
    if (method) {
        std::string steps;
        if (!ConvertEQUForRun(path.c_str(), steps)) return false;
        path = steps;
    }
    if (!profile.ReadSpeedStepsFile(path.c_str())) {
        if (profile.nSteps == 1)
            ShowError(("\n\aAttention: " + path +
                       " holds a single speed step - a rotor speed profile needs at least two")
                          .c_str(),
                      0);
        return false;
    }
    return true;
}

bool ConvertSpeedStepsToEQU(const char* stepsPath, const char* methodPath, float scanCycleTime,
                            int temperature, int finalScans, int maxScansPerStep) {
    CRotorSpeedProfile profile;
    bool variable = profile.ReadSpeedStepsFile(stepsPath) != 0;
    if (profile.nSteps >= 1)
        profile.WriteEQUMethodFile(methodPath, scanCycleTime, temperature, finalScans, maxScansPerStep,
                                   false);
    return variable;
}

TSpeedFileConversion ProposeSpeedFileConversion(const std::string& input) {
    TPathParts parts = SplitPath(input);
    TSpeedFileConversion c;
    c.bToMethod = parts.sExtension.size() > 1 && (parts.sExtension[1] == 't' || parts.sExtension[1] == 'T');
    if (c.bToMethod) {
        parts.sExtension = ".EQU";
        c.sOutput = JoinPath(parts);
    } else {
        c.sOutput = parts.sFolder + "speedsteps.txt";
    }
    return c;
}
