// Instrument equilibrium methods: writing speed steps as a method, reading a method back into speed steps,
// and the two file conversions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "numerics/error_box.h"
#include "numerics/services/paths.h"
#include "planning/rotor_speed_profile.h"
#include "platform/script_gtest.h"
#include "tests/data/scratch_folder.h"

namespace {

std::vector<std::string> gErrors;
void RecordError(const char* text, int) {
    gErrors.push_back(text);
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool Exists(const std::string& path) {
    return std::ifstream(path).good();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

struct Step {
    float t, w, a;
};

void SetSteps(CRotorSpeedProfile& p, const std::vector<Step>& steps) {
    std::vector<float> t{0.f}, w{0.f}, a{0.f};
    for (const Step& s : steps) {
        t.push_back(s.t);
        w.push_back(s.w);
        a.push_back(s.a);
    }
    p.SetSpeedSteps(static_cast<int>(steps.size()), t.data(), w.data(), a.data());
}

// The six lines of one method row joined with '/'.
std::string Row(const std::vector<std::string>& lines, int row) {
    std::string s;
    for (int k = 0; k < 6; ++k)
        s += (k ? "/" : "") + lines.at(static_cast<size_t>(6 * (row - 1) + k));
    return s;
}

class EquMethodTest : public TScriptedTest {
  protected:
    CScratchFolder scratch; // this test's own working folder, entered before SetUp
    void SetUp() override {
        TScriptedTest::SetUp();
        gErrors.clear();
        previous = SetErrorBoxHandler(RecordError);
    }
    void TearDown() override {
        SetErrorBoxHandler(previous);
        TScriptedTest::TearDown();
    }
    ErrorBoxHandler previous = nullptr;
};

} // namespace

TEST_F(EquMethodTest, TwoStepProfileAsMethod) {
    CRotorSpeedProfile p;
    SetSteps(p, {{0.f, 20000.f, 300.f}, {7200.f, 15000.f, 200.f}});
    ASSERT_TRUE(p.WriteEQUMethodFile("two.EQU", 90.f, 20, 3, 5, false));
    std::string text = Slurp("two.EQU");
    std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 600u);
    EXPECT_NE(text.back(), '\n'); // the closing "NO" of the last row has no line break
    // ramp 1.5 * 66.7 s = 100 s -> 0:01; scans floor((7200 - 60) / (1.3 * 60 * 2)) = 45, at most 5
    EXPECT_EQ(Row(lines, 1), "20000/300/0:01/20/5/NO");
    EXPECT_EQ(Row(lines, 2), "20000/300/1:59/20/0/NO"); // hold: 7200 - 60 s
    EXPECT_EQ(Row(lines, 3), "15000/200/0:00/20/3/NO"); // ramp 1.5 * 25 s = 37.5 s; the final scans
    EXPECT_EQ(Row(lines, 4), "15000/200/hold/20/0/NO");
    for (int row = 5; row <= 100; ++row)
        ASSERT_EQ(Row(lines, row), "0/400/0:00/20/0/NO") << "row " << row;
    EXPECT_EQ(Slurp("two.MethodRows.txt"), "20000\t300\t0:01\t20\t5\n"
                                           "20000\t300\t1:59\t20\t0\n"
                                           "15000\t200\t0:00\t20\t3\n"
                                           "15000\t200\thold\t20\t0\n");
    EXPECT_FALSE(Exists("speedsteps.txt")); // no speed-step rewrite asked for
    EXPECT_TRUE(gErrors.empty());

    // read back: the same two steps
    CRotorSpeedProfile back;
    ASSERT_TRUE(back.ReadEQUMethodFile("two.EQU"));
    ASSERT_EQ(back.nSteps, 2);
    EXPECT_FLOAT_EQ(back.pfStartTime[1], 0.f);
    EXPECT_FLOAT_EQ(back.pfRpm[1], 20000.f);
    EXPECT_FLOAT_EQ(back.pfAcceleration[1], 300.f);
    EXPECT_FLOAT_EQ(back.pfStartTime[2], 7200.f);
    EXPECT_FLOAT_EQ(back.pfRpm[2], 15000.f);
    EXPECT_FLOAT_EQ(back.pfAcceleration[2], 200.f);
}

TEST_F(EquMethodTest, StepLimitAndSkippedSteps) {
    std::vector<Step> many;
    for (int i = 0; i < 50; ++i)
        many.push_back({3600.f * i, 10000.f + 100.f * i, 300.f});
    CRotorSpeedProfile fifty;
    SetSteps(fifty, many);
    TScript::AnswerBox("CALCULATE MINIMUM TIME TO EQ", "too many speed steps", kIdOk);
    EXPECT_FALSE(fifty.WriteEQUMethodFile("fifty.EQU", 90.f, 20, 3, 5, false));
    EXPECT_FALSE(Exists("fifty.EQU"));
    auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sOwner, "none");
    EXPECT_EQ(boxes[0].sText, "too many speed steps");

    many.pop_back();
    CRotorSpeedProfile fortyNine;
    SetSteps(fortyNine, many);
    ASSERT_TRUE(fortyNine.WriteEQUMethodFile("49.EQU", 90.f, 20, 3, 5, false));
    std::vector<std::string> lines = Lines(Slurp("49.EQU"));
    EXPECT_EQ(Row(lines, 98), "14800/300/hold/20/0/NO");
    EXPECT_EQ(Row(lines, 99), "0/400/0:00/20/0/NO");

    // trailing steps at the speed of their predecessor, and a middle step that keeps the speed, make no rows
    CRotorSpeedProfile repeats;
    SetSteps(repeats, {{0.f, 20000.f, 300.f},
                       {3600.f, 20000.f, 300.f},
                       {7200.f, 15000.f, 200.f},
                       {9000.f, 15000.f, 200.f}});
    ASSERT_TRUE(repeats.WriteEQUMethodFile("repeats.EQU", 90.f, 4, 2, 5, false));
    lines = Lines(Slurp("repeats.EQU"));
    EXPECT_EQ(Row(lines, 1), "20000/300/0:01/4/5/NO");
    EXPECT_EQ(Row(lines, 2), "20000/300/0:59/4/0/NO"); // hold up to the start of the skipped step
    EXPECT_EQ(Row(lines, 3), "15000/200/0:00/4/2/NO");
    EXPECT_EQ(Row(lines, 4), "15000/200/hold/4/0/NO");
    EXPECT_EQ(Row(lines, 5), "0/400/0:00/4/0/NO");
}

TEST_F(EquMethodTest, ReadingMethods) {
    // 2 h 30 min read as 9000 s; rows of the same speed continue their step
    std::ofstream("a.EQU") << "20000\n300\n0:01\n20\n0\nNO\n20000\n300\n2:29\n20\n0\nNO\n"
                              "15000\n200\n0:00\n20\n3\nNO\n15000\n200\nhold\n20\n0\nNO";
    CRotorSpeedProfile p;
    ASSERT_TRUE(p.ReadEQUMethodFile("a.EQU"));
    ASSERT_EQ(p.nSteps, 2);
    EXPECT_FLOAT_EQ(p.pfStartTime[2], 9000.f);

    std::ofstream("same.EQU")
        << "15000\n280\n1:00\n20\n0\nNO\n15000\n280\nhold\n20\n0\nNO\n0\n400\n0:00\n20\n0\nNO";
    CRotorSpeedProfile same;
    ASSERT_TRUE(same.ReadEQUMethodFile("same.EQU"));
    EXPECT_EQ(same.nSteps, 1);
    EXPECT_EQ(same.bVariableSpeed, 0);

    // scans in a row before a speed change: their time is asked for as the scan cycle
    std::ofstream("scans.EQU") << "20000\n300\n2:00\n20\n4\nNO\n15000\n200\nhold\n20\n0\nNO";
    TScript::AnswerInput("60");
    CRotorSpeedProfile scanned;
    ASSERT_TRUE(scanned.ReadEQUMethodFile("scans.EQU"));
    auto inputs = TScript::Records("input");
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].sCaption, "CREATE SPEEDSTEPS from EQU");
    EXPECT_EQ(inputs[0].sText, "scan cycle time (sec)");
    ASSERT_EQ(scanned.nSteps, 2);
    EXPECT_FLOAT_EQ(scanned.pfStartTime[2], 7200.f + 4 * 60.f);

    TScript::CancelInput();
    SetSteps(scanned, {{0.f, 1000.f, 100.f}});
    EXPECT_FALSE(scanned.ReadEQUMethodFile("scans.EQU"));
    EXPECT_EQ(scanned.nSteps, 1); // unchanged

    EXPECT_FALSE(p.ReadEQUMethodFile("missing.EQU"));
    std::ofstream("empty.EQU").close();
    EXPECT_FALSE(p.ReadEQUMethodFile("empty.EQU"));
    std::ofstream("blank.EQU") << "0\n400\n0:00\n20\n0\nNO";
    EXPECT_FALSE(p.ReadEQUMethodFile("blank.EQU")); // no row with a speed
    EXPECT_EQ(p.nSteps, 2);
}

TEST_F(EquMethodTest, Conversions) {
    std::ofstream("steps.txt") << "0\t20000\t300\n7200\t15000\t200\n";
    EXPECT_TRUE(ConvertSpeedStepsToEQU("steps.txt", "steps.EQU", 90.f, 20, 3, 5));
    EXPECT_EQ(Row(Lines(Slurp("steps.EQU")), 3), "15000/200/0:00/20/3/NO");
    EXPECT_TRUE(Exists("steps.MethodRows.txt"));

    ASSERT_TRUE(ConvertEQUToSpeedSteps("steps.EQU", "back.txt"));
    EXPECT_EQ(Slurp("back.txt"),
              "0.000000\t20000.000000\t300.000000\n7200.000000\t15000.000000\t200.000000\n");

    // one step: not a variable-speed profile, but its method is written
    std::ofstream("one.txt") << "0\t15000\t280\n";
    EXPECT_FALSE(ConvertSpeedStepsToEQU("one.txt", "one.EQU", 90.f, 20, 3, 5));
    EXPECT_EQ(Row(Lines(Slurp("one.EQU")), 2), "15000/280/hold/20/0/NO");

    // failed reads write nothing: an existing speed-step file survives
    std::ofstream("keep.txt") << "0\t3000\t300\n";
    EXPECT_FALSE(ConvertEQUToSpeedSteps("missing.EQU", "keep.txt"));
    EXPECT_EQ(Slurp("keep.txt"), "0\t3000\t300\n");
    gErrors.clear();
    EXPECT_FALSE(ConvertSpeedStepsToEQU("missing.txt", "never.EQU", 90.f, 20, 3, 5));
    EXPECT_FALSE(Exists("never.EQU"));
    ASSERT_EQ(gErrors.size(), 1u);
    EXPECT_EQ(gErrors[0], "\n\aAttention: could not open missing.txt");

    // the method with its speed-step rewrite: "speedsteps.txt" in the method's folder
    CRotorSpeedProfile p;
    SetSteps(p, {{0.f, 20000.f, 300.f}, {7200.f, 15000.f, 200.f}});
    std::filesystem::create_directory("result");
    ASSERT_TRUE(p.WriteEQUMethodFile("result/optimized.EQU", 90.f, 20, 3, 5, true));
    EXPECT_TRUE(Exists("result/optimized.MethodRows.txt"));
    CRotorSpeedProfile rewritten;
    EXPECT_EQ(rewritten.ReadSpeedStepsFile("result/speedsteps.txt"), 1);
    EXPECT_FLOAT_EQ(rewritten.pfStartTime[2], 7200.f);

    gErrors.clear();
    EXPECT_FALSE(p.WriteEQUMethodFile("no_such_folder/x.EQU", 90.f, 20, 3, 5, false));
    ASSERT_EQ(gErrors.size(), 1u);
    EXPECT_EQ(gErrors[0], "\n\aAttention: could not open no_such_folder/x.EQU");
}

namespace {

std::string SpeedFile(const std::string& name) {
    return std::string(TOLVEX_SOURCE_DIR) + "/tests/planning/data/speed_files/" + name;
}

} // namespace

// Methods without rows, with garbage, or with durations beyond any run are refused with the reader's message
// and leave the profile as it was.
TEST_F(EquMethodTest, BadMethodsAreRefusedWithTheReadersMessage) {
    for (const char* name : {"empty.EQU", "garbage.EQU", "duration_overflow.EQU"}) {
        SCOPED_TRACE(name);
        gErrors.clear();
        CRotorSpeedProfile p;
        SetSteps(p, {{0.f, 1000.f, 100.f}});
        const std::string path = SpeedFile(name);
        EXPECT_FALSE(p.ReadEQUMethodFile(path.c_str()));
        EXPECT_EQ(p.nSteps, 1);
        ASSERT_EQ(gErrors.size(), 1u);
        EXPECT_EQ(gErrors[0], "\n\aAttention: bad speedstep data in " + path);
    }
    gErrors.clear();
    CRotorSpeedProfile good;
    ASSERT_TRUE(good.ReadEQUMethodFile(SpeedFile("two_rows.EQU").c_str()));
    ASSERT_EQ(good.nSteps, 2);
    EXPECT_FLOAT_EQ(good.pfStartTime[2], 3600.f);
    EXPECT_TRUE(gErrors.empty());

    // a scan cycle that puts the second step beyond the longest run
    std::ofstream("scans.EQU") << "20000\n300\n2:00\n20\n4\nNO\n15000\n200\nhold\n20\n0\nNO";
    TScript::AnswerInput("1e30");
    EXPECT_FALSE(good.ReadEQUMethodFile("scans.EQU"));
    EXPECT_EQ(good.nSteps, 2);
    ASSERT_EQ(gErrors.size(), 1u);
    EXPECT_EQ(gErrors[0], "\n\aAttention: bad speedstep data in scans.EQU");
}

// The method picked for a run is converted beside it only when that leaves an existing speed-step file as it
// was; otherwise into the temp folder.
TEST_F(EquMethodTest, ConversionForARunKeepsTheSpeedStepFileBesideTheMethod) {
    const std::string savedTemp = szTempFolder;
    szTempFolder = "temp/";
    std::filesystem::create_directories("temp");
    std::filesystem::create_directories("data");
    std::ofstream("data/run.EQU") << Slurp(SpeedFile("two_rows.EQU"));
    const std::string kConverted =
        "0.000000\t20000.000000\t280.000000\n3600.000000\t15000.000000\t280.000000\n";

    // none there: written beside the method
    std::string steps;
    ASSERT_TRUE(ConvertEQUForRun("data/run.EQU", steps));
    EXPECT_EQ(steps, "data/speedsteps.txt");
    EXPECT_EQ(Slurp("data/speedsteps.txt"), kConverted);

    // the same steps there: used as they are
    ASSERT_TRUE(ConvertEQUForRun("data/run.EQU", steps));
    EXPECT_EQ(steps, "data/speedsteps.txt");

    // the data's own profile there: kept, the steps go to the temp folder
    const std::string kOwn = "0 3000 200\n1800 45000 250\n";
    std::ofstream("data/speedsteps.txt") << kOwn;
    ASSERT_TRUE(ConvertEQUForRun("data/run.EQU", steps));
    EXPECT_EQ(steps, "temp/speedsteps.txt");
    EXPECT_EQ(Slurp("temp/speedsteps.txt"), kConverted);
    EXPECT_EQ(Slurp("data/speedsteps.txt"), kOwn);
    CRotorSpeedProfile run;
    EXPECT_TRUE(ReadSpeedFileForRun("data/run.EQU", run));
    EXPECT_EQ(run.szFileName, "temp/speedsteps.txt");
    EXPECT_FLOAT_EQ(run.pfRpm[2], 15000.f);
    EXPECT_EQ(Slurp("data/speedsteps.txt"), kOwn);
    EXPECT_TRUE(gErrors.empty());

    // a single step is no profile for a run
    CRotorSpeedProfile single;
    EXPECT_FALSE(ReadSpeedFileForRun(SpeedFile("one_step.txt").c_str(), single));
    ASSERT_EQ(gErrors.size(), 1u);
    EXPECT_EQ(gErrors[0], "\n\aAttention: " + SpeedFile("one_step.txt") +
                              " holds a single speed step - a rotor speed profile needs at least two");
    szTempFolder = savedTemp;
}

// The direction of a conversion follows the extension of the input: speed steps (.t...) become a method
// beside them, anything else is read as a method and proposes "speedsteps.txt" in its folder.
TEST(SpeedFileConversion, DirectionAndProposedOutput) {
    struct Case {
        const char* input;
        bool toMethod;
        const char* output;
    } cases[] = {
        {"/runs/a/steps.txt", true, "/runs/a/steps.EQU"},
        {"/runs/a/steps.TXT", true, "/runs/a/steps.EQU"},
        {"/runs/a/method.EQU", false, "/runs/a/speedsteps.txt"},
        {"/runs/a/method.equ", false, "/runs/a/speedsteps.txt"},
        {"/runs/a/noextension", false, "/runs/a/speedsteps.txt"},
        {"/runs/a.t/plain", false, "/runs/a.t/speedsteps.txt"},
    };
    for (const Case& k : cases) {
        const TSpeedFileConversion c = ProposeSpeedFileConversion(k.input);
        EXPECT_EQ(c.bToMethod, k.toMethod) << k.input;
        EXPECT_EQ(c.sOutput, k.output) << k.input;
    }
}
