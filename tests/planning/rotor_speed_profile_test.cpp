// Rotor-speed profile: speed-step files, ramp fixing, the comparison with scans, the plot time course and the
// classification of scan speeds.
#include "planning/rotor_speed_profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "numerics/error_box.h"
#include "tests/data/scratch_folder.h"

namespace {

// Filled through the error handler while a test runs. Tests assert exact counts, so the fixture
// empties it before each test, and table tests empty it again before each case.
std::vector<std::string> gErrors;
void RecordError(const char* text, int) {
    gErrors.push_back(text);
}

// Binary mode keeps the bytes as written, so tabs, line ends and decimals can be compared exactly.
// A file that cannot be opened gives an empty string.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The stream is a temporary that closes at the end of the statement, so the whole text is on disk
// before the profile opens the file.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// One speed step in the column order of the file: start time in s, target speed in rpm,
// acceleration in rpm/s.
struct Step {
    float t, w, a;
};

// The profile counts its steps from 1, so each array begins with an unused element 0 that the step
// count leaves out. The vectors end with this call while tests read the steps afterwards, so the
// profile must hold its own copies.
void SetSteps(CRotorSpeedProfile& p, const std::vector<Step>& steps) {
    std::vector<float> t{0.f}, w{0.f}, a{0.f};
    for (const Step& s : steps) {
        t.push_back(s.t);
        w.push_back(s.w);
        a.push_back(s.a);
    }
    p.SetSpeedSteps(static_cast<int>(steps.size()), t.data(), w.data(), a.data());
}

// Fields not set here stay zero. The default cell and wavelength are the same for each scan, so a
// case names them only when a difference between scans matters.
ScanHeader Scan(double t, float rpm, int cell = 1, float wavelength = 280.f) {
    ScanHeader h{};
    h.dTime = t;
    h.fRotorSpeed = rpm;
    h.nCell = cell;
    h.fWavelength = wavelength;
    return h;
}

class RotorSpeedProfileTest : public ::testing::Test {
  protected:
    CScratchFolder scratch; // this test's own working folder, entered before SetUp
    void SetUp() override {
        gErrors.clear();
        // The handler is global, so the one in force is kept and put back in TearDown; otherwise
        // later tests would go on recording here.
        previous = SetErrorBoxHandler(RecordError);
    }
    void TearDown() override { SetErrorBoxHandler(previous); }
    ErrorBoxHandler previous = nullptr;
};

} // namespace

TEST_F(RotorSpeedProfileTest, ConstructionDefaults) {
    CRotorSpeedProfile p;
    EXPECT_EQ(p.szFileName, "speedsteps.txt");
    EXPECT_EQ(p.nSteps, 0);
    EXPECT_EQ(p.bVariableSpeed, 0);
    EXPECT_EQ(p.iRpmCheckMode, 2);
    EXPECT_EQ(p.FinalSpeed(), 0.f);
    EXPECT_EQ(p.TimeCoursePoints(), 0u);
}

TEST_F(RotorSpeedProfileTest, SpeedStepFileRoundTrip) {
    CRotorSpeedProfile one;
    SetSteps(one, {{0.f, 15000.f, 280.f}});
    ASSERT_EQ(one.WriteSpeedStepsFile("one.txt"), 1);
    EXPECT_EQ(Slurp("one.txt"), "0.000000\t15000.000000\t280.000000\n");
    CRotorSpeedProfile back;
    EXPECT_EQ(back.ReadSpeedStepsFile("one.txt"), 0); // one step: constant speed
    // The reader's 0 means "not variable speed" and is also what it returns for a bad or missing
    // file. The step count tells a constant-speed profile from a failed read.
    EXPECT_EQ(back.nSteps, 1);
    EXPECT_FLOAT_EQ(back.FinalSpeed(), 15000.f);

    CRotorSpeedProfile three;
    // The ramps fit their intervals, so reading back triggers no fix: step 1 needs 3000 / 300 = 10
    // s, and step 2 needs 12000 / 200.5 = 59.9 s and ends near 660 s, long before 7200 s. The odd
    // fractions test the six decimals of the file.
    SetSteps(three, {{0.f, 3000.f, 300.f}, {600.123456f, 15000.f, 200.5f}, {7200.f, 12000.25f, 100.f}});
    ASSERT_EQ(three.WriteSpeedStepsFile("three.txt"), 1);
    EXPECT_EQ(three.szFileName, "three.txt");
    CRotorSpeedProfile read3;
    EXPECT_EQ(read3.ReadSpeedStepsFile("three.txt"), 1);
    ASSERT_EQ(read3.nSteps, 3);
    for (int i = 1; i <= 3; ++i) {
        // Relative tolerance above 1 s and absolute below it, because the first start is 0 and a
        // purely relative bound would then be zero.
        EXPECT_NEAR(read3.pfStartTime[i], three.pfStartTime[i], 1e-6 * std::max(1.f, three.pfStartTime[i]));
        EXPECT_FLOAT_EQ(read3.pfRpm[i], three.pfRpm[i]);
        EXPECT_FLOAT_EQ(read3.pfAcceleration[i], three.pfAcceleration[i]);
    }
    EXPECT_TRUE(gErrors.empty());

    // the written file is the profile itself: a reload gives the same steps
    EXPECT_EQ(read3.ReloadSpeedStepsFile(), 1);
    EXPECT_EQ(read3.nSteps, 3);
}

// One bad line rejects the whole file: good steps before it are not kept, and even a blank line at
// the end counts as bad. The file name is still taken over, so a failed profile names the file
// that failed.
TEST_F(RotorSpeedProfileTest, BadSpeedStepFilesLeaveAnEmptyProfile) {
    struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"zero acceleration", "0\t3000\t300\n600\t15000\t0\n"},
        {"trailing blank line", "0\t3000\t300\n600\t15000\t200\n\n"},
        {"short line", "0\t3000\t300\n600\t15000\n"},
        {"empty file", ""},
        {"words", "start speed acceleration\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gErrors.clear();
        WriteText("bad.txt", c.text);
        CRotorSpeedProfile p;
        // Starts from two valid steps, so the zero counts below show that a failed read clears
        // what the profile held before.
        SetSteps(p, {{0.f, 1000.f, 100.f}, {100.f, 2000.f, 100.f}});
        EXPECT_EQ(p.ReadSpeedStepsFile("bad.txt"), 0);
        EXPECT_EQ(p.nSteps, 0);
        EXPECT_EQ(p.bVariableSpeed, 0);
        EXPECT_EQ(p.szFileName, "bad.txt");
        ASSERT_EQ(gErrors.size(), 1u);
        EXPECT_EQ(gErrors[0], "\n\aAttention: bad speedstep data in bad.txt");
    }
    gErrors.clear();
    CRotorSpeedProfile missing;
    EXPECT_EQ(missing.ReadSpeedStepsFile("missing.txt"), 0);
    EXPECT_EQ(missing.szFileName, "missing.txt");
    ASSERT_EQ(gErrors.size(), 1u);
    EXPECT_EQ(gErrors[0], "\n\aAttention: could not open missing.txt");

    gErrors.clear();
    CRotorSpeedProfile unwritable;
    // The folder does not exist, so the file cannot be created. As with reading, the name changes
    // although the write fails.
    EXPECT_EQ(unwritable.WriteSpeedStepsFile("no_such_folder/s.txt"), 0);
    EXPECT_EQ(unwritable.szFileName, "no_such_folder/s.txt");
    ASSERT_EQ(gErrors.size(), 1u);
    EXPECT_EQ(gErrors[0], "\n\aAttention: could not open no_such_folder/s.txt");
}

TEST_F(RotorSpeedProfileTest, RampThatDoesNotFitIsFixedAndWrittenAside) {
    // 20000 rpm at 300 rpm/s needs 66.67 s: the second step cannot start at 30 s
    WriteText("steps.txt", "0\t20000\t300\n30\t40000\t300\n");
    CRotorSpeedProfile p;
    EXPECT_EQ(p.ReadSpeedStepsFile("steps.txt"), 1);
    ASSERT_EQ(p.nSteps, 2);
    EXPECT_NEAR(p.pfStartTime[2], 66.666667f, 1e-4);
    // Compared in double because the nearest float to 66.666... may lie just below it, which would
    // leave the second step starting slightly before the first ramp ends.
    EXPECT_GE(static_cast<double>(p.pfStartTime[2]), 20000.0 / 300.0); // the ramp now fits
    EXPECT_EQ(p.szFileName, "steps.txt_fixed");
    ASSERT_EQ(gErrors.size(), 1u);
    EXPECT_EQ(gErrors[0], "ERROR: rotor speed profile steps.txt fixed in steps.txt_fixed");
    CRotorSpeedProfile fixed;
    EXPECT_EQ(fixed.ReadSpeedStepsFile("steps.txt_fixed"), 1);
    // The fixed start passes through six-decimal text on its way back, and that rounding must not
    // make the ramp too long again.
    EXPECT_EQ(gErrors.size(), 1u); // the fixed file reads without a further fix
    EXPECT_NEAR(fixed.pfStartTime[2], 66.666667f, 1e-4);
    EXPECT_EQ(Slurp("steps.txt"), "0\t20000\t300\n30\t40000\t300\n"); // the user's file is left alone
}

TEST_F(RotorSpeedProfileTest, FixMovesStartsForwardInOrder) {
    CRotorSpeedProfile p;
    // step 2 ramps 3000 -> 15000 at 200 rpm/s (60 s) but step 3 starts 10 s after it; moving step 3 to 660 s
    // also makes step 4 (at 650 s) too early for step 3's 30 s ramp: it moves to 690 s
    SetSteps(
        p, {{0.f, 3000.f, 300.f}, {600.f, 15000.f, 200.f}, {610.f, 12000.f, 100.f}, {650.f, 20000.f, 100.f}});
    // With flag 0 the call only checks: it returns 0 because a ramp does not fit, changes no start
    // and reports nothing. With flag 1 it moves the starts and returns 1.
    EXPECT_EQ(p.FixSpeedSteps(0), 0);
    EXPECT_FLOAT_EQ(p.pfStartTime[3], 610.f); // no fix without the flag
    EXPECT_TRUE(gErrors.empty());
    EXPECT_EQ(p.FixSpeedSteps(1), 1);
    EXPECT_FLOAT_EQ(p.pfStartTime[3], 660.f);
    EXPECT_FLOAT_EQ(p.pfStartTime[4], 690.f);
    EXPECT_EQ(p.FixSpeedSteps(0), 1);
    // Two starts were moved, but the fix is reported once for the profile, and the check that
    // follows adds nothing.
    EXPECT_EQ(gErrors.size(), 1u);

    CRotorSpeedProfile single;
    SetSteps(single, {{0.f, 3000.f, 300.f}});
    // A single step has no following start that its ramp could overrun, so there is nothing to
    // fix.
    EXPECT_EQ(single.FixSpeedSteps(1), 1);
}

TEST_F(RotorSpeedProfileTest, TimeCourseNodes) {
    CRotorSpeedProfile p;
    SetSteps(p, {{0.f, 3000.f, 300.f}, {600.f, 15000.f, 200.f}});
    // Each step gives two nodes, its start and the end of its ramp, and a last node extends the
    // final speed by 600 s: 2 * 2 + 1 = 5. The ramps take 3000 / 300 = 10 s and 12000 / 200 = 60
    // s, so the nodes fall at 0, 10, 600, 660 and 1260 s.
    ASSERT_EQ(p.TimeCoursePoints(), 5u);
    const float* t = p.TimeCourseTimes();
    const float* w = p.TimeCourseRpm();
    const float expectedT[] = {0.f, 10.f, 600.f, 660.f, 1260.f};
    const float expectedW[] = {0.f, 3000.f, 3000.f, 15000.f, 15000.f};
    for (int i = 1; i <= 5; ++i) {
        EXPECT_FLOAT_EQ(t[i], expectedT[i - 1]) << "node " << i;
        EXPECT_FLOAT_EQ(w[i], expectedW[i - 1]) << "node " << i;
    }
    // a later change of the steps shows only after the course is built again
    SetSteps(p, {{0.f, 5000.f, 500.f}});
    EXPECT_EQ(p.TimeCoursePoints(), 5u);
    p.BuildTimeCourse();
    EXPECT_EQ(p.TimeCoursePoints(), 3u);
    // 5000 rpm at 500 rpm/s takes 10 s, and the 600 s tail brings the last node to 610 s.
    EXPECT_FLOAT_EQ(p.TimeCourseTimes()[3], 610.f);

    // a deceleration step ramps down
    SetSteps(p, {{0.f, 20000.f, 400.f}, {3600.f, 10000.f, 200.f}});
    p.BuildTimeCourse();
    // The ramp time comes from the size of the speed change: 10000 rpm at 200 rpm/s takes 50 s,
    // whether the rotor speeds up or slows down.
    EXPECT_FLOAT_EQ(p.TimeCourseTimes()[4], 3650.f);
    EXPECT_FLOAT_EQ(p.TimeCourseRpm()[4], 10000.f);
}

// The margin around a ramp's end depends on the step. For the first and the last step a scan 0.5 s
// after the end is still refused, while a middle step accepts one 0.5 s before its end and refuses
// one 1.5 s before. Speeds may differ by 9 rpm but not by 10. With a single step only the time
// counts: a scan at 1 rpm passes once the ramp is over.
TEST_F(RotorSpeedProfileTest, ScansAgainstSchedule) {
    CRotorSpeedProfile two;
    SetSteps(two, {{0.f, 3000.f, 300.f}, {3600.f, 15000.f, 200.f}}); // ramps end at 10 s and 3660 s
    CRotorSpeedProfile three;
    SetSteps(three, {{0.f, 3000.f, 300.f}, {3600.f, 15000.f, 200.f}, {7200.f, 20000.f, 250.f}});
    CRotorSpeedProfile one;
    SetSteps(one, {{0.f, 15000.f, 300.f}}); // ramp ends at 50 s
    struct {
        const char* name;
        CRotorSpeedProfile* profile;
        std::vector<ScanHeader> scans;
        char result;
        // Null means that no message may appear, even where the result is 0: a wrong speed, or a
        // scan inside the ramp of a constant-speed run, is refused without a word.
        const char* message;
    } cases[] = {
        {"consistent two-step run", &two, {Scan(600, 3000), Scan(4000, 15000)}, 1, nullptr},
        {"scan 0.5 s past the first ramp",
         &two,
         {Scan(10.5, 3000)},
         0,
         "inconsistent file 1 (t = 10.500000, om = 3000.000000) with speed step 1"},
        {"scan inside the last ramp",
         &two,
         {Scan(600, 3000), Scan(3660.5, 15000)},
         0,
         "inconsistent file 2 (t = 3660.500000, om = 15000.000000) with speed step 2"},
        {"speed off by 10 rpm", &two, {Scan(600, 3010)}, 0, nullptr},
        {"speed off by 9 rpm", &two, {Scan(600, 3009), Scan(4000, 14991)}, 1, nullptr},
        {"middle step: 0.5 s before its ramp end is accepted", &three, {Scan(3659.5, 15000)}, 1, nullptr},
        {"middle step: 1.5 s before its ramp end",
         &three,
         {Scan(3658.5, 15000)},
         0,
         "inconsistent file 1 (t = 3658.500000, om = 15000.000000) with speed step 2"},
        {"scan at or before the first start passes", &two, {Scan(0, 0)}, 1, nullptr},
        {"constant speed: scans after the ramp", &one, {Scan(51, 15000), Scan(60, 1)}, 1, nullptr},
        {"constant speed: scan inside the ramp fails silently", &one, {Scan(50, 15000)}, 0, nullptr},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        gErrors.clear();
        // Scans count from 1 like the steps, so a blank header fills element 0. This also makes
        // the file numbers in the messages match the order of the case's scans.
        std::vector<ScanHeader> headers{ScanHeader{}};
        headers.insert(headers.end(), c.scans.begin(), c.scans.end());
        EXPECT_EQ(c.profile->CheckSpeedStepsAgainstScans(static_cast<int>(c.scans.size()), headers.data()),
                  c.result);
        if (c.message) {
            ASSERT_EQ(gErrors.size(), 1u);
            EXPECT_EQ(gErrors[0], c.message);
        } else {
            EXPECT_TRUE(gErrors.empty());
        }
    }
    CRotorSpeedProfile empty;
    ScanHeader h[2] = {ScanHeader{}, Scan(100, 3000)};
    // Without steps there is no schedule to agree with, so even a plausible scan is refused.
    EXPECT_EQ(empty.CheckSpeedStepsAgainstScans(1, h), 0);
}

TEST_F(RotorSpeedProfileTest, RotorStretchScaling) {
    CRotorSpeedProfile p;
    SetSteps(p, {{0.f, 60000.f, 300.f}, {3600.f, 3000.f, 300.f}});
    // The speed enters in thousands of rpm and squared, so the correction grows quickly with
    // speed: it adds 166 rpm at 60000 rpm and less than 1 rpm at 3000 rpm. Results are cut to
    // whole rpm; start times and accelerations stay as they were. The scaled steps are also
    // written to the named file.
    EXPECT_EQ(p.ScaleSpeedsForRotorStretch(6.5f, 1e-5f, "stretched.txt"), 1);
    // 60000 sqrt(6.5 / (6.5 - 1e-5 * 60^2)) = 60166.9
    EXPECT_FLOAT_EQ(p.pfRpm[1], 60166.f);
    EXPECT_FLOAT_EQ(p.pfRpm[2], 3000.f); // 3000.0004: floor keeps it
    EXPECT_FLOAT_EQ(p.pfStartTime[2], 3600.f);
    EXPECT_FLOAT_EQ(p.pfAcceleration[2], 300.f);
    EXPECT_EQ(p.szFileName, "stretched.txt");
    CRotorSpeedProfile back;
    back.ReadSpeedStepsFile("stretched.txt");
    EXPECT_FLOAT_EQ(back.pfRpm[1], 60166.f);
}

TEST_F(RotorSpeedProfileTest, CopySpeedSteps) {
    CRotorSpeedProfile a;
    SetSteps(a, {{0.f, 3000.f, 300.f}, {600.f, 15000.f, 200.f}});
    // Differs from the default of 2, so finding it in the copy proves that it was copied.
    a.iRpmCheckMode = 1;
    a.WriteSpeedStepsFile("copied.txt");
    CRotorSpeedProfile b;
    b.CopySpeedSteps(&a);
    EXPECT_EQ(b.nSteps, 2);
    EXPECT_EQ(b.bVariableSpeed, 1);
    EXPECT_EQ(b.iRpmCheckMode, 1);
    EXPECT_EQ(b.szFileName, "copied.txt");
    EXPECT_NE(b.pfRpm, a.pfRpm); // own arrays
    // Emptying the source must leave the copy usable, which would fail if the two shared their
    // arrays.
    a.ClearSpeedSteps();
    EXPECT_FLOAT_EQ(b.FinalSpeed(), 15000.f);
}

// Scans are judged in time order, not load order. The mixed flag is set when the speed varies and
// the scans also differ in cell, lie 11 nm apart (10 nm is still one group), or drop in speed
// about 11 h later; a drop after 100 s does not set it. Two cells at equal speed are not mixed.
// Mixed and rising are independent and can both be set.
TEST_F(RotorSpeedProfileTest, ClassifyScanSpeeds) {
    struct {
        const char* name;
        std::vector<ScanHeader> scans;
        bool variable;
        char mixed, rising;
    } cases[] = {
        {"equal speeds in two cells", {Scan(100, 15000, 1), Scan(200, 15000, 2)}, false, 0, 0},
        {"speeds within 10 rpm", {Scan(100, 15000), Scan(200, 15009)}, false, 0, 0},
        {"rising steps", {Scan(100, 3000), Scan(200, 3000), Scan(300, 15000)}, true, 0, 1},
        {"rising steps loaded out of time order", {Scan(300, 15000), Scan(100, 3000)}, true, 0, 1},
        {"falling speed", {Scan(100, 15000), Scan(200, 3000)}, true, 0, 0},
        {"lower speed after 10 h", {Scan(100, 20000), Scan(40000, 15000)}, true, 1, 0},
        {"rising steps in two cells", {Scan(100, 3000, 1), Scan(300, 15000, 2)}, true, 1, 1},
        {"wavelength 11 nm away", {Scan(100, 3000, 1, 280), Scan(300, 15000, 1, 291)}, true, 1, 1},
        {"wavelength 10 nm away", {Scan(100, 3000, 1, 280), Scan(300, 15000, 1, 290)}, true, 0, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ScanHeader> headers{ScanHeader{}};
        headers.insert(headers.end(), c.scans.begin(), c.scans.end());
        int n = static_cast<int>(c.scans.size());
        // No case expects 7, so both flags must be written in each case, including those where the
        // speed is constant.
        char mixed = 7, rising = 7;
        EXPECT_EQ(ScansHaveVariableSpeed(n, headers.data()), c.variable);
        EXPECT_EQ(ClassifyScanSpeeds(n, headers.data(), &mixed, &rising), c.variable);
        EXPECT_EQ(mixed, c.mixed);
        EXPECT_EQ(rising, c.rising);
    }
    // One scan has nothing to be compared with, so the answer must come before the header array is
    // touched; it is null here.
    EXPECT_FALSE(ScansHaveVariableSpeed(1, nullptr));
}

namespace {

// Starts from the source tree because the fixture runs each test in its own scratch folder, where
// a path relative to the repository would not be found.
std::string SpeedFile(const std::string& name) {
    return std::string(TOLVEX_SOURCE_DIR) + "/tests/planning/data/speed_files/" + name;
}

} // namespace

// Steps a run cannot make are refused by the reader with its message, and the profile stays empty: so no run
// and no method file can start from them.
TEST_F(RotorSpeedProfileTest, StepsOutsideTheRotorsRangeAreBadData) {
    const char* const kBad[] = {
        "negative_start.txt",        "zero_rpm.txt",
        "negative_rpm.txt",          "rpm_above_rotor_limit.txt",
        "negative_acceleration.txt", "start_time_1e20.txt",
        "acceleration_1e-30.txt",
    };
    for (const char* name : kBad) {
        SCOPED_TRACE(name);
        gErrors.clear();
        const std::string path = SpeedFile(name);
        CRotorSpeedProfile p;
        EXPECT_EQ(p.ReadSpeedStepsFile(path.c_str()), 0);
        EXPECT_EQ(p.nSteps, 0);
        // Counted before the conversion below, which reads the same file, so messages from that
        // call do not enter the count.
        ASSERT_EQ(gErrors.size(), 1u);
        EXPECT_EQ(gErrors[0], "\n\aAttention: bad speedstep data in " + path);
        // The method writer is never handed such steps: the conversion writes nothing (the acceleration of
        // 1e-30 rpm/s made "-2147483648:-2147483648" hours).
        EXPECT_FALSE(ConvertSpeedStepsToEQU(path.c_str(), "never.EQU", 90.f, 20, 0, 1));
        // Checks that no file was created at all, since a refused conversion must not leave an
        // empty or partial method file behind.
        EXPECT_FALSE(std::ifstream("never.EQU").good());
    }

    // the limits themselves are valid steps
    // 69000 rpm down at 1 rpm/s from 9931000 s ends at the longest run, 1e7 s
    WriteText("limits.txt", "0\t70000\t70000\n9931000\t1000\t1\n");
    CRotorSpeedProfile limits;
    gErrors.clear();
    EXPECT_EQ(limits.ReadSpeedStepsFile("limits.txt"), 1);
    EXPECT_TRUE(gErrors.empty());
    // the last ramp, 69000 rpm at 0.5 rpm/s, would end after the longest run
    WriteText("late.txt", "0\t70000\t70000\n9931000\t1000\t0.5\n");
    EXPECT_EQ(limits.ReadSpeedStepsFile("late.txt"), 0);
    EXPECT_EQ(gErrors.size(), 1u);
}

// NaN compares false with any limit, so a check that only rejects values found too small or too
// large would let it through; a value has to be shown to lie inside its range. The first start
// need not be 0.
TEST_F(RotorSpeedProfileTest, ValidStepsTableOfCases) {
    struct {
        const char* name;
        std::vector<Step> steps;
        bool valid;
    } const cases[] = {
        {"two steps", {{0.f, 20000.f, 280.f}, {3600.f, 15000.f, 280.f}}, true},
        {"later first start", {{100.f, 20000.f, 280.f}}, true},
        {"not a number", {{0.f, NAN, 280.f}}, false},
        {"infinite start", {{INFINITY, 20000.f, 280.f}}, false},
        {"acceleration above the limit", {{0.f, 20000.f, 70001.f}}, false},
        {"speed above the limit", {{0.f, 70001.f, 280.f}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> t{0.f}, w{0.f}, a{0.f};
        for (const Step& s : c.steps) {
            t.push_back(s.t);
            w.push_back(s.w);
            a.push_back(s.a);
        }
        EXPECT_EQ(SpeedStepsAreValid(static_cast<int>(c.steps.size()), t.data(), w.data(), a.data()),
                  c.valid);
    }
    // A profile without steps is not valid, and with a count of 0 the null arrays must not be
    // read.
    EXPECT_FALSE(SpeedStepsAreValid(0, nullptr, nullptr, nullptr));
}

// A name longer than any fixed buffer is kept whole: the profile reads, writes and fixes at that path.
TEST_F(RotorSpeedProfileTest, LongPathsAreNeverCut) {
    std::string folder;
    // Each round adds 41 characters, so the loop stops at 7 * 41 = 287, and the 14 of the file
    // name make 301. The length is spread over many folders because file systems limit the length
    // of a single name.
    while (folder.size() < 280)
        folder += "a_folder_name_of_forty_characters_______/";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "speedsteps.txt";
    ASSERT_GT(path.size(), 300u);
    WriteText(path, "0\t20000\t300\n30\t40000\t300\n"); // the second start needs a fix
    CRotorSpeedProfile p;
    EXPECT_EQ(p.ReadSpeedStepsFile(path.c_str()), 1);
    EXPECT_EQ(p.szFileName, path + "_fixed");
    EXPECT_TRUE(std::ifstream(path + "_fixed").good());
    ASSERT_EQ(gErrors.size(), 1u);
    EXPECT_EQ(gErrors[0], "ERROR: rotor speed profile " + path + " fixed in " + path + "_fixed");
    // After the fix the profile names the "_fixed" file. Writing to the original path replaces the
    // user's text with the corrected steps, so the read below needs no further fix and keeps the
    // plain name.
    EXPECT_EQ(p.WriteSpeedStepsFile(path.c_str()), 1);
    EXPECT_EQ(p.szFileName, path);
    CRotorSpeedProfile back;
    EXPECT_EQ(back.ReadSpeedStepsFile(path.c_str()), 1);
    EXPECT_EQ(back.szFileName, path);
    EXPECT_NEAR(back.pfStartTime[2], 66.666667f, 1e-4);
}
