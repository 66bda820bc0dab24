// Rotor-speed profile: speed steps, speed-step files, ramp checks and the plot time course.
#include "planning/rotor_speed_profile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "data/text_numbers.h"
#include "numerics/error_box.h"
#include "numerics/nrutil.h"
#include "numerics/number_text.h"

namespace {

// A difference of exactly this size already counts as a mismatch, since the tests use >=: 3009
// against 3000 rpm agrees, 3010 does not.
constexpr double kSpeedTolerance = 10.0; // rpm: a scan's recorded speed must match its step within this
constexpr float kCourseTail = 600.0f;    // s of final speed drawn after the last ramp

// Returning a copy lets szFileName be assigned from a pointer into its own text, as happens when
// CreateLowSpeedPhaseProfile passes the profile's own name to WriteSpeedStepsFile.
std::string NameOf(const char* name) {
    return name ? name : "";
}

// The end of a ramp of length d that starts at t, as a float that lies no earlier than t + d.
float RampEnd(float t, double d) {
    double end = static_cast<double>(t) + d;
    float f = static_cast<float>(end);
    // The conversion to float may round down, and the second pass of FixSpeedSteps would then find
    // the moved start still too early. Between 524288 and 1048576 s, for example, floats lie
    // 0.0625 s apart, so up to 0.03 s could be lost.
    if (static_cast<double>(f) < end) f = std::nextafter(f, INFINITY);
    return f;
}

} // namespace

// The starts are not compared with each other: steps out of order or with overlapping ramps pass
// here and are left to FixSpeedSteps. The acceleration is tested before it divides, so the ramp
// length is finite.
bool SpeedStepsAreValid(int n, const float* t, const float* w, const float* a) {
    if (n < 1 || !t || !w || !a) return false;
    for (int i = 1; i <= n; ++i) {
        if (!(t[i] >= 0.f && t[i] <= kMaxRunSeconds)) return false;
        if (!(w[i] > 0.f && w[i] <= kMaxRotorRpm)) return false;
        if (!(a[i] > 0.f && a[i] <= kMaxAcceleration)) return false;
        double from = i > 1 ? w[i - 1] : 0.0;
        double rampEnd = static_cast<double>(t[i]) + std::fabs(w[i] - from) / a[i];
        if (!(rampEnd <= kMaxRunSeconds)) return false;
    }
    return true;
}

CRotorSpeedProfile::CRotorSpeedProfile()
    : szFileName("speedsteps.txt"), pfCourseTime(nullptr), pfCourseRpm(nullptr), nCoursePoints(0),
      bVariableSpeed(0), nSteps(0), pfStartTime(nullptr), pfRpm(nullptr), pfAcceleration(nullptr),
      iRpmCheckMode(2) {}

CRotorSpeedProfile::~CRotorSpeedProfile() {
    ClearSpeedSteps();
    FreeTimeCourse();
}

// Formats the message with up to two texts (each %s of format in turn) and shows it (not fatal).
void CRotorSpeedProfile::SetMessage(const char* format, const std::string& a, const std::string& b) {
    // The text is assembled apart from szMessage and the members are touched only at the end, so a
    // and b may refer to them. Inserted texts are not scanned again, so a "%s" within a file name
    // stays as it is.
    std::string text;
    const std::string* next = &a;
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            text += *next;
            next = &b;
            ++p;
        } else {
            text += *p;
        }
    }
    szMessage = text;
    ShowError(szMessage.c_str(), 0);
}

// nSteps is also the length with which the arrays were allocated, so it may change only together
// with them. Setting it to 0 makes a second call harmless.
void CRotorSpeedProfile::ClearSpeedSteps() {
    if (nSteps > 0) {
        free_vector(pfStartTime, 1, nSteps);
        free_vector(pfRpm, 1, nSteps);
        free_vector(pfAcceleration, 1, nSteps);
    }
    pfStartTime = pfRpm = pfAcceleration = nullptr;
    nSteps = 0;
    bVariableSpeed = 0;
}

// The old steps are released before the copy, so t, w and a must not be this profile's own arrays.
// The values are taken without a test; callers with unchecked data have to run SpeedStepsAreValid
// first.
char CRotorSpeedProfile::SetSpeedSteps(int n, const float* t, const float* w, const float* a) {
    ClearSpeedSteps();
    if (n < 1 || !t || !w || !a) return bVariableSpeed;
    pfStartTime = vector(1, n);
    pfRpm = vector(1, n);
    pfAcceleration = vector(1, n);
    for (int i = 1; i <= n; ++i) {
        pfStartTime[i] = t[i];
        pfRpm[i] = w[i];
        pfAcceleration[i] = a[i];
    }
    nSteps = n;
    bVariableSpeed = n > 1 ? 1 : 0;
    return bVariableSpeed;
}

// An empty other empties this profile too, because SetSpeedSteps clears before it looks at n. A
// time course built earlier stays and still shows the old steps until BuildTimeCourse runs.
void CRotorSpeedProfile::CopySpeedSteps(const CRotorSpeedProfile* other) {
    if (!other || other == this) return;
    SetSpeedSteps(other->nSteps, other->pfStartTime, other->pfRpm, other->pfAcceleration);
    bVariableSpeed = other->bVariableSpeed;
    iRpmCheckMode = other->iRpmCheckMode;
    szFileName = other->szFileName;
}

float CRotorSpeedProfile::FinalSpeed() const {
    return nSteps > 0 ? pfRpm[nSteps] : 0.0f;
}

std::string CRotorSpeedProfile::SpeedStepsText() const {
    std::string text;
    for (int i = 1; i <= nSteps; ++i)
        text += FormatFixed(pfStartTime[i]) + "\t" + FormatFixed(pfRpm[i]) + "\t" +
                FormatFixed(pfAcceleration[i]) + "\n";
    return text;
}

int CRotorSpeedProfile::WriteSpeedStepsFile(const char* name) {
    szFileName = NameOf(name);
    const std::string path = szFileName;
    const std::string text = SpeedStepsText();
    std::FILE* f = std::fopen(path.c_str(), "w");
    bool ok = f != nullptr;
    if (f) {
        ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
        // Buffered data may reach the disk only on closing, so a failing fclose counts as a failed
        // write. The file is closed even when fwrite fell short.
        ok = (std::fclose(f) == 0) && ok;
    }
    if (!ok) {
        SetMessage("\n\aAttention: could not open %s", path);
        return 0;
    }
    return 1;
}

char CRotorSpeedProfile::ReadSpeedStepsFile(const char* name) {
    ClearSpeedSteps();
    szFileName = NameOf(name);
    const std::string path = szFileName;
    std::string text, problem;
    if (!ReadWholeFile(path.c_str(), text, &problem)) {
        SetMessage("\n\aAttention: %s", CouldNotOpenText(path.c_str(), problem));
        return 0;
    }
    // The ramps are fixed only after the steps passed SpeedStepsAreValid, since FixSpeedSteps
    // divides by the accelerations. A fix also renames the profile to the "_fixed" file.
    if (ReadSpeedStepsText(text, path.c_str())) FixSpeedSteps(1);
    bVariableSpeed = nSteps > 1 ? 1 : 0;
    return bVariableSpeed;
}

bool CRotorSpeedProfile::ReadSpeedStepsText(std::string_view text, const char* name) {
    ClearSpeedSteps();
    szFileName = NameOf(name);

    // Number of steps: the lines of the file as a reader with a 100-byte line buffer counts them: the first
    // read counts whether or not it succeeds, then every further line (a line of more than 99 characters
    // counts twice). A trailing blank line or an empty file thus asks for a step that the numbers cannot
    // fill.
    int n = 1;
    size_t pos = 0;
    auto consumeLine = [&text, &pos]() {
        size_t taken = 0;
        while (pos < text.size() && taken < 99) {
            ++taken;
            if (text[pos++] == '\n') break;
        }
    };
    consumeLine();
    // For "0 3000 400" with its line break and one more blank line, the first read takes the row
    // and this loop counts the blank line, so n is 2; the second step stays zero and the whole
    // file is refused. The line break that ends the last row adds nothing.
    while (pos < text.size()) {
        consumeLine();
        ++n;
    }

    // step values: consecutive numbers, three per step; the first missing number ends the reading
    float* t = vector(1, n);
    float* w = vector(1, n);
    float* a = vector(1, n);
    std::string_view rest(text);
    auto readNumber = [&rest](float* out) {
        // strchr also finds the terminating null of its search string, so without the last test a
        // null character in the text would be skipped as white space.
        while (!rest.empty() && std::strchr(" \t\n\r\v\f", rest.front()) && rest.front() != '\0')
            rest.remove_prefix(1);
        double v = 0.0;
        size_t used = 0;
        // The bound lies just under the largest float, so the conversion below cannot overflow. A
        // not-a-number passes this comparison and is refused later by SpeedStepsAreValid.
        if (!ParseLeadingNumber(rest, &v, &used) || std::fabs(v) > 3.4e38) return false;
        *out = static_cast<float>(v);
        rest.remove_prefix(used);
        return true;
    };
    for (int i = 1; i <= n; ++i) {
        float ti, wi, ai;
        // Values are stored only when all three were read, so a broken row leaves its step at
        // zero. Line breaks count as plain white space here: a fourth number in a one-line file is
        // ignored, as n is 1.
        if (!readNumber(&ti) || !readNumber(&wi) || !readNumber(&ai)) break;
        t[i] = ti;
        w[i] = wi;
        a[i] = ai;
    }
    // Steps left unread keep zeros, so a short or blank line fails the test of the accelerations.
    if (!SpeedStepsAreValid(n, t, w, a)) {
        free_vector(t, 1, n);
        free_vector(w, 1, n);
        free_vector(a, 1, n);
        SetMessage("\n\aAttention: bad speedstep data in %s", szFileName);
        return false;
    }
    // From here the profile owns the arrays, and ClearSpeedSteps releases them with the same
    // bounds 1..n.
    pfStartTime = t;
    pfRpm = w;
    pfAcceleration = a;
    nSteps = n;
    bVariableSpeed = nSteps > 1 ? 1 : 0;
    return true;
}

// Since a fix changes szFileName, a reload after it reads the "_fixed" file and not the one first
// opened.
char CRotorSpeedProfile::ReloadSpeedStepsFile() {
    std::string name = szFileName;
    return ReadSpeedStepsFile(name.c_str());
}

// Each start is tested against the possibly moved start before it, so a shift passes on to later
// steps. With starts 0, 5, 12 s, speeds 3000, 6000, 9000 rpm and 400 rpm/s, each ramp lasts 7.5 s:
// the second start moves to 7.5 s, which leaves only 4.5 s before 12, so the third moves to 15 s.
// The last ramp is not tested, as no step follows it.
char CRotorSpeedProfile::FixSpeedSteps(char bFix) {
    int n = nSteps;
    if (n <= 1) return 1;
    bool failed = false;
    // step 1 ramps from rest: |w_1 / a_1|; step i from w_(i-1): |w_i - w_(i-1)| / a_i
    double ramp = std::fabs(static_cast<double>(pfRpm[1]) / pfAcceleration[1]);
    if (static_cast<double>(pfStartTime[2]) - pfStartTime[1] < ramp) {
        if (bFix) pfStartTime[2] = RampEnd(pfStartTime[1], ramp);
        failed = true;
    }
    for (int i = 2; i <= n - 1; ++i) {
        ramp = std::fabs(static_cast<double>(pfRpm[i]) - pfRpm[i - 1]) / pfAcceleration[i];
        if (static_cast<double>(pfStartTime[i + 1]) - pfStartTime[i] < ramp) {
            if (bFix) pfStartTime[i + 1] = RampEnd(pfStartTime[i], ramp);
            failed = true;
        }
    }
    if (!bFix || !failed) return failed ? 0 : 1;

    // Kept for the messages, because WriteSpeedStepsFile gives the profile the new name.
    std::string oldName = szFileName;
    // The second pass only tests, so the recursion ends after one level.
    if (FixSpeedSteps(0)) {
        std::string fixedName = oldName + "_fixed";
        WriteSpeedStepsFile(fixedName.c_str());
        SetMessage("ERROR: rotor speed profile %s fixed in %s", oldName, fixedName);
        return 1;
    }
    SetMessage("ERROR: rotor speed profile %s could not be fixed", oldName);
    return 0;
}

char CRotorSpeedProfile::CheckSpeedStepsAgainstScans(int nScans, const ScanHeader* headers) {
    int n = nSteps;
    if (n == 0) return 0;
    if (!headers) return nScans > 0 ? 0 : 1;
    const float* t = pfStartTime;
    const float* w = pfRpm;
    const float* a = pfAcceleration;
    double firstRampEnd = t[1] + std::fabs(static_cast<double>(w[1]) / a[1]);
    // With a single step only the times are tested, without the 1 s margin; the recorded speeds
    // are not compared.
    if (n == 1) {
        for (int s = 1; s <= nScans; ++s)
            if (!(headers[s].dTime > firstRampEnd)) return 0;
        return 1;
    }
    auto inconsistent = [this](int s, double T, double W, int step) {
        char text[256];
        std::snprintf(text, sizeof text, "inconsistent file %d (t = %f, om = %f) with speed step %d", s, T, W,
                      step);
        szMessage = text;
        ShowError(szMessage.c_str(), 0);
        return static_cast<char>(0);
    };
    for (int s = 1; s <= nScans; ++s) {
        double T = headers[s].dTime;
        double W = headers[s].fRotorSpeed;
        // Scans taken up to the first start belong to no step and are accepted untested.
        if (T <= t[1]) continue;
        if (T <= t[2]) {
            // first and last steps: a scan must lie at least 1 s past the ramp end
            if (T < firstRampEnd + 1.0) return inconsistent(s, T, W, 1);
            if (std::fabs(W - w[1]) >= kSpeedTolerance) return 0;
            continue;
        }
        if (T > t[n]) {
            double rampEnd = t[n] + std::fabs(static_cast<double>(w[n]) - w[n - 1]) / a[n];
            if (T < rampEnd + 1.0) return inconsistent(s, T, W, n);
            if (std::fabs(W - w[n]) >= kSpeedTolerance) return 0;
            continue;
        }
        for (int b = 2; b <= n - 1; ++b) {
            // The intervals are open at the start and closed at the end, as in the tests for the
            // first and last steps: a scan exactly at a step's start still belongs to the step
            // before.
            if (!(t[b] < T && T <= t[b + 1])) continue;
            // middle steps accept a scan up to 1 s before the ramp end
            double rampEnd = t[b] + std::fabs(static_cast<double>(w[b]) - w[b - 1]) / a[b];
            if (T + 1.0 < rampEnd) return inconsistent(s, T, W, b);
            if (std::fabs(W - w[b]) >= kSpeedTolerance) return 0;
            break;
        }
    }
    return 1;
}

// With r = 6 cm, k = 0.000024 and 50000 rpm the term k w² 1e-6 is 0.06, so the speed becomes 50000
// sqrt(6 / 5.94), rounded down to 50251 rpm. The current speeds are overwritten, so a second call
// corrects them again. A radius that is not positive leaves its speed unchanged.
int CRotorSpeedProfile::ScaleSpeedsForRotorStretch(float r, float k, const char* name) {
    for (int i = 1; i <= nSteps; ++i) {
        float w = pfRpm[i];
        float stretched = r - k * w * w * 1e-6f; // radius of the stretched rotor at w, cm
        if (stretched > 0.0f) pfRpm[i] = std::floor(w * std::sqrt(r / stretched));
    }
    return WriteSpeedStepsFile(name);
}

void CRotorSpeedProfile::FreeTimeCourse() {
    if (nCoursePoints > 0) {
        free_vector(pfCourseTime, 1, static_cast<int>(nCoursePoints));
        free_vector(pfCourseRpm, 1, static_cast<int>(nCoursePoints));
    }
    pfCourseTime = pfCourseRpm = nullptr;
    nCoursePoints = 0;
}

// Two steps, (0 s, 3000 rpm) and (10000 s, 6000 rpm) at 400 rpm/s, give five nodes: (0, 0), (7.5,
// 3000), (10000, 3000), (10007.5, 6000) and (10607.5, 6000). The odd nodes from 3 on repeat the
// previous speed, so that the plot holds it level until the next ramp.
void CRotorSpeedProfile::BuildTimeCourse() {
    FreeTimeCourse();
    int n = nSteps;
    if (n < 1) return;
    int m = 2 * n + 1;
    pfCourseTime = vector(1, m);
    pfCourseRpm = vector(1, m);
    nCoursePoints = static_cast<uint32_t>(m);
    pfCourseTime[1] = 0.0f;
    pfCourseRpm[1] = 0.0f;
    pfCourseTime[2] = pfRpm[1] / pfAcceleration[1];
    pfCourseRpm[2] = pfRpm[1];
    for (int i = 2; i <= n; ++i) {
        pfCourseTime[2 * i - 1] = pfStartTime[i];
        pfCourseRpm[2 * i - 1] = pfRpm[i - 1];
        pfCourseTime[2 * i] = pfStartTime[i] + std::fabs(pfRpm[i] - pfRpm[i - 1]) / pfAcceleration[i];
        pfCourseRpm[2 * i] = pfRpm[i];
    }
    pfCourseTime[m] = pfCourseTime[2 * n] + kCourseTail;
    pfCourseRpm[m] = pfRpm[n];
}

// An existing course is returned as it is, so after a change of steps BuildTimeCourse must be
// called first. The pointer is valid until the next build or the profile's end; an empty profile
// gives null.
float* CRotorSpeedProfile::TimeCourseTimes() {
    if (!pfCourseTime) BuildTimeCourse();
    return pfCourseTime;
}

float* CRotorSpeedProfile::TimeCourseRpm() {
    if (!pfCourseRpm) BuildTimeCourse();
    return pfCourseRpm;
}

uint32_t CRotorSpeedProfile::TimeCoursePoints() {
    if (!pfCourseTime) BuildTimeCourse();
    return nCoursePoints;
}

bool ScansHaveVariableSpeed(int nScans, const ScanHeader* headers) {
    if (!headers || nScans < 2) return false;
    for (int s = 2; s <= nScans; ++s)
        if (std::fabs(static_cast<double>(headers[s].fRotorSpeed) - headers[1].fRotorSpeed) >=
            kSpeedTolerance)
            return true;
    return false;
}

// Scans of 10000 rpm at 20000 s, 15000 rpm at 40000 s and 10000 rpm at 60000 s give rising 0,
// because a slower scan follows a faster one, and mixed 1, because that happens after 36000 s. At
// constant speed both flags are written as 0; either pointer may be null.
bool ClassifyScanSpeeds(int nScans, const ScanHeader* headers, char* pbMixed, char* pbRising) {
    char mixed = 0, rising = 0;
    // This test also guards the reads of headers[1] below: it is false for null headers and for
    // fewer than two scans.
    bool variable = ScansHaveVariableSpeed(nScans, headers);
    if (variable) {
        rising = 1;
        std::vector<float> speeds{headers[1].fRotorSpeed};
        for (int k = 1; k <= nScans; ++k) {
            const ScanHeader& h = headers[k];
            for (int l = 1; l <= nScans; ++l)
                if (h.fRotorSpeed < headers[l].fRotorSpeed && h.dTime > headers[l].dTime) rising = 0;
            float speed = h.fRotorSpeed; // a copy: the packed field cannot be bound to a reference
            bool known = false;
            for (float s : speeds)
                known = known || s == speed;
            if (!known) speeds.push_back(speed);
            // a lower speed after 10 h: an approach to equilibrium ran before
            if (h.dTime > 36000.0)
                for (float s : speeds)
                    if (h.fRotorSpeed < s) mixed = 1;
        }
        if (speeds.size() < 2) rising = 0;
        for (int k = 1; k <= nScans; ++k)
            if (headers[k].nCell != headers[1].nCell ||
                std::fabs(static_cast<double>(headers[k].fWavelength) - headers[1].fWavelength) > 10.0)
                mixed = 1;
    }
    if (pbMixed) *pbMixed = mixed;
    if (pbRising) *pbRising = rising;
    return variable;
}
