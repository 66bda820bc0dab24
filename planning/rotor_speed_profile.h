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
// The profile owns its step arrays (1-based, from vector()), its time course and its name buffer.
#pragma once

#include <cstdint>

#include "numerics/scan_header.h"

class CRotorSpeedProfile {
  public:
    char* pszFileName; // file name of the profile (260-character buffer); "speedsteps.txt" after construction
    char szMessage[260];    // text of the last error message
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

    // Writes the steps to name (the profile takes the name, also on failure); 1, or 0 after the message
    // "\n\aAttention: could not open %s".
    int WriteSpeedStepsFile(const char* name);
    // Reads the steps from name; returns bVariableSpeed. A missing file ("\n\aAttention: could not open %s")
    // or bad data ("\n\aAttention: bad speedstep data in %s": a zero acceleration, a short or blank line)
    // leave an empty profile and return 0; ramps that do not fit their steps are fixed (FixSpeedSteps(1)).
    char ReadSpeedStepsFile(const char* name);
    char ReloadSpeedStepsFile(); // ReadSpeedStepsFile(pszFileName)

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
    // Writes the steps as a 100-row method to path and a readable companion "<stem>.MethodRows.txt". Scan
    // counts follow the scan cycle time (s); the last step gets finalScans. With bWriteSpeedSteps, the method
    // written is converted back into "speedsteps.txt" in its folder. False for 50 or more steps ("too many
    // speed steps") or when a file cannot be written.
    bool WriteEQUMethodFile(const char* path, float scanCycleTime, int temperature, int finalScans,
                            int maxScansPerStep, bool bWriteSpeedSteps);
    // Replaces the steps by those of the method at path; true when at least one step was read. May ask for
    // the scan cycle time; Cancel makes the read fail and leaves the profile unchanged.
    bool ReadEQUMethodFile(const char* path);

  private:
    void FreeTimeCourse();
    void SetMessage(const char* format, const char* a, const char* b = nullptr);
};

// The one profile of the loaded data (null when none); shared by data loading, the solvers and the display.
extern CRotorSpeedProfile* pRotorSpeedProfile;

// True when a scan s = 2..nScans of headers[1..nScans] differs from the first scan's speed by 10 rpm or more.
bool ScansHaveVariableSpeed(int nScans, const ScanHeader* headers);

// ScansHaveVariableSpeed, and for variable speeds two flags: *pbMixed (conditions of an approach to
// equilibrium mixed with others: a lower speed after 10 h, another cell, a wavelength more than 10 nm away)
// and *pbRising (the speeds only rise in time, with at least two distinct speeds).
bool ClassifyScanSpeeds(int nScans, const ScanHeader* headers, char* pbMixed, char* pbRising);

// Reads the method at methodPath and writes its steps to stepsPath; returns the read result. Nothing is
// written when the read failed.
bool ConvertEQUToSpeedSteps(const char* methodPath, const char* stepsPath);

// Reads the steps at stepsPath and writes them as a method to methodPath (no speed-step rewrite). Returns
// whether the steps vary (false for a one-step file, whose method is still written); nothing is written when
// the file could not be read.
bool ConvertSpeedStepsToEQU(const char* stepsPath, const char* methodPath, float scanCycleTime,
                            int temperature, int finalScans, int maxScansPerStep);
