// Rotor-speed profile: the schedule of a centrifuge run as a list of speed steps.
//
// Step i starts at t_i (s) and drives the rotor towards w_i (rpm) at the rate a_i (rpm/s, a magnitude):
//   - before t_1 the rotor rests; step 1 accelerates from rest at a_1 until it reaches w_1;
//   - step i >= 2 begins at t_i at w_(i-1), ramps up or down at a_i and reaches w_i at its ramp end
//     t_i + |w_i - w_(i-1)| / a_i, then holds w_i until the next step begins;
//   - after the last ramp w_n holds without end.
// A profile with one step is a constant-speed profile (bVariableSpeed 0): its users give the solver no
// schedule.
//
// Speed-step files ("speedsteps.txt") hold one "%f\t%f\t%f\n" line per step: start time, speed, acceleration.
// Instrument equilibrium methods (".EQU") are converted to and from speed steps by the method-file functions
// below.
//
// The profile owns its step arrays (1-based, from vector()) and its time course.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/scan_header.h"

// Limits of a valid speed step, shared by every reader of speed steps and methods and by the planning
// settings. No analytical rotor is rated above 60000 rpm; the limit leaves room for the rotor-stretch
// correction.
constexpr float kMaxRotorRpm = 70000.f;     // rpm
constexpr float kMaxAcceleration = 70000.f; // rpm/s: the rotor's limit within one second
constexpr float kMaxRunSeconds = 1e7f;      // s (116 days): no step starts or ends its ramp later

// Steps t[1..n], w[1..n], a[1..n] a profile may hold: n >= 1; every start 0 <= t_i <= kMaxRunSeconds; every
// speed 0 < w_i <= kMaxRotorRpm; every acceleration 0 < a_i <= kMaxAcceleration; every ramp (from rest for
// step 1, from w_(i-1) after) ends no later than kMaxRunSeconds. Not-a-number fails every test.
bool SpeedStepsAreValid(int n, const float* t, const float* w, const float* a);

// One row of an instrument equilibrium method.
struct EquMethodRow {
    float fSpeed = 0.f;        // rpm
    float fAcceleration = 0.f; // rpm/s
    double dDuration = 0.0;    // s; -1 for "hold"
    int nScans = 0;
};

class CRotorSpeedProfile {
  public:
    std::string szFileName; // file name of the profile; "speedsteps.txt" after construction
    std::string szMessage;  // text of the last error message
    float* pfCourseTime;    // plot time course: times (s), 1..nCoursePoints, or null
    float* pfCourseRpm;     // plot time course: speeds (rpm)
    uint32_t nCoursePoints; // nodes of the time course (0 when none)
    char bVariableSpeed;    // more than one step
    int32_t nSteps;         // number of steps n
    float* pfStartTime;     // t_i, s, 1..n
    float* pfRpm;           // w_i, rpm
    float* pfAcceleration;  // a_i, rpm/s
    int32_t iRpmCheckMode;  // handed to the solver: 1 compare scan speeds, 2 replace them, < 1 neither (2)

    CRotorSpeedProfile();
    ~CRotorSpeedProfile();
    CRotorSpeedProfile(const CRotorSpeedProfile&) = delete;
    CRotorSpeedProfile& operator=(const CRotorSpeedProfile&) = delete;

    void ClearSpeedSteps(); // releases the steps; name, mode and time course stay
    // Replaces the steps by copies of t[1..n], w[1..n], a[1..n]; returns the new bVariableSpeed.
    char SetSpeedSteps(int n, const float* t, const float* w, const float* a);
    // Takes over the steps, bVariableSpeed, iRpmCheckMode and file name of other (not its time course).
    void CopySpeedSteps(const CRotorSpeedProfile* other);
    float FinalSpeed() const; // w_n; 0 for an empty profile

    // The text of the speed-step file: one "%f\t%f\t%f\n" line per step.
    std::string SpeedStepsText() const;
    // Writes the steps to name (the profile takes the name, also on failure); 1, or 0 after the message
    // "\n\aAttention: could not open %s".
    int WriteSpeedStepsFile(const char* name);
    // Reads the steps from name; returns bVariableSpeed. A missing file ("\n\aAttention: could not open %s")
    // or bad data (ReadSpeedStepsText) leave an empty profile and return 0; ramps that do not fit their steps
    // are fixed (FixSpeedSteps(1)).
    char ReadSpeedStepsFile(const char* name);
    // The steps of the text of a speed-step file named name (the profile takes the name). False with an empty
    // profile and the message "\n\aAttention: bad speedstep data in %s" for bad data: a short or blank line,
    // or steps that SpeedStepsAreValid refuses (a zero, negative or too large acceleration, speed or start).
    // The ramps are not fixed here.
    bool ReadSpeedStepsText(std::string_view text, const char* name);
    char ReloadSpeedStepsFile(); // ReadSpeedStepsFile(szFileName)

    // Tests that every ramp ends no later than the next step's start. With bFix, moves late starts and writes
    // the fixed steps to "<name>_fixed" (reported through ShowError). Returns whether the ramps fit (after a
    // fix: 1).
    char FixSpeedSteps(char bFix);

    // Compares the loaded scans (headers[1..nScans], load order) with the schedule: each scan must lie past
    // the ramp of its step and show the step's speed within 10 rpm. A scan inside a ramp is reported
    // ("inconsistent file %d (t = %f, om = %f) with speed step %d"); a speed mismatch fails silently.
    char CheckSpeedStepsAgainstScans(int nScans, const ScanHeader* headers);

    // Corrects the speeds for the rotor stretch: w_i = floor(w_i sqrt(r / (r - k (w_i/1000)^2))) with the
    // reference radius r (cm) and the stretch coefficient k (cm at 1000 rpm); then writes the profile to
    // name.
    int ScaleSpeedsForRotorStretch(float r, float k, const char* name);

    // The plot time course: 2n + 1 nodes (0, 0), (w_1/a_1, w_1), (t_i, w_(i-1)), (ramp end of step i, w_i),
    // and a 600 s tail at w_n. Replaces an earlier course; nothing for an empty profile.
    void BuildTimeCourse();
    float* TimeCourseTimes(); // each builds the course first when it is absent; (not owned by the caller)
    float* TimeCourseRpm();
    uint32_t TimeCoursePoints();

    // ---- instrument equilibrium methods ----
    // The texts of the 100-row method and of its readable companion. Scan counts follow the scan cycle time
    // (s); the last step gets finalScans. False (texts empty) for 50 or more steps or for steps that
    // SpeedStepsAreValid refuses.
    bool EQUMethodText(float scanCycleTime, int temperature, int finalScans, int maxScansPerStep,
                       std::string& method, std::string& rows) const;
    // Writes the steps as a 100-row method to path and a readable companion "<stem>.MethodRows.txt". With
    // bWriteSpeedSteps, the method written is converted back into "speedsteps.txt" in its folder. False for
    // 50 or more steps ("too many speed steps"), for invalid steps ("\n\aAttention: bad speedstep data in %s"
    // with the profile's name) or when a file cannot be written.
    bool WriteEQUMethodFile(const char* path, float scanCycleTime, int temperature, int finalScans,
                            int maxScansPerStep, bool bWriteSpeedSteps);
    // Replaces the steps by those of the method at path; true when at least one valid step was read. May ask
    // for the scan cycle time; Cancel makes the read fail silently and leaves the profile unchanged. A
    // missing file ("\n\aAttention: could not open %s") or a method without rows or with invalid steps
    // ("\n\aAttention: bad speedstep data in %s") also leave it unchanged.
    bool ReadEQUMethodFile(const char* path);
    // The steps of the rows of a method named name, the scans of a row taking cycle seconds each. False
    // (profile unchanged) with the message "\n\aAttention: bad speedstep data in %s" when there is no row or
    // the steps are invalid.
    bool SetStepsFromEQURows(const std::vector<EquMethodRow>& rows, float cycle, const char* name);

  private:
    void FreeTimeCourse();
    void SetMessage(const char* format, const std::string& a, const std::string& b = std::string());
};

// The one profile of the loaded data (null when none); shared by data loading, the solvers and the display.
extern CRotorSpeedProfile* pRotorSpeedProfile;

// True when a scan s = 2..nScans of headers[1..nScans] differs from the first scan's speed by 10 rpm or more.
bool ScansHaveVariableSpeed(int nScans, const ScanHeader* headers);

// ScansHaveVariableSpeed, and for variable speeds two flags: *pbMixed (conditions of an approach to
// equilibrium mixed with others: a lower speed after 10 h, another cell, a wavelength more than 10 nm away)
// and *pbRising (the speeds only rise in time, with at least two distinct speeds).
bool ClassifyScanSpeeds(int nScans, const ScanHeader* headers, char* pbMixed, char* pbRising);

// The rows of a method's text: six lines each, up to and including the first "hold" row and before the first
// row without a speed, at most 100. Empty when the text holds no row.
std::vector<EquMethodRow> ParseEQUMethodText(std::string_view text);
// The steps of rows need the scan cycle time: row 2 changes the speed and row 1 has scans.
bool EQURowsNeedScanCycle(const std::vector<EquMethodRow>& rows);

// Reads the method at methodPath and writes its steps to stepsPath; returns the read result. Nothing is
// written when the read failed.
bool ConvertEQUToSpeedSteps(const char* methodPath, const char* stepsPath);

// The speed-step file that a method picked for a run is converted into: "speedsteps.txt" in the method's
// folder, unless a file of that name is there and differs from the converted steps; then "speedsteps.txt" in
// the program's temp folder, so that the file beside the method is never overwritten. Returns the read result
// of the method and the file written in stepsPath.
bool ConvertEQUForRun(const char* methodPath, std::string& stepsPath);

// The speed steps of a file picked for a run into profile: a speed-step file, or (extension beginning with E
// or e) an instrument equilibrium method converted first (ConvertEQUForRun) and read from its speed-step
// file. True only for a variable-speed profile; a file that cannot be read or holds bad data is reported by
// the readers, a single step by "\n\aAttention: %s holds a single speed step - a rotor speed profile needs at
// least two".
bool ReadSpeedFileForRun(const char* name, CRotorSpeedProfile& profile);

// Reads the steps at stepsPath and writes them as a method to methodPath (no speed-step rewrite). Returns
// whether the steps vary (false for a one-step file, whose method is still written); nothing is written when
// the file could not be read.
bool ConvertSpeedStepsToEQU(const char* stepsPath, const char* methodPath, float scanCycleTime,
                            int temperature, int finalScans, int maxScansPerStep);

// Which way a conversion of input goes and the output it proposes: a speed-step file (extension beginning
// with t or T) becomes a method beside it with the extension ".EQU"; any other file is read as a method and
// becomes "speedsteps.txt" in its folder.
struct TSpeedFileConversion {
    bool bToMethod = false;
    std::string sOutput;
};
TSpeedFileConversion ProposeSpeedFileConversion(const std::string& input);
