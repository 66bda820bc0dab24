// The best-parameter file's codec without a window: the layout the writer gives each element, a round trip
// through every group of the file, the defaults of short files and the reasons a file is refused.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "data/scan_file.h"
#include "data/scan_set.h"
#include "fitting/best_params.h"
#include "lamm/lamm_settings.h"
#include "lamm/solver_state.h"
#include "numerics/error_box.h"
#include "numerics/hydro/solvent.h"
#include "numerics/nrutil.h"
#include "tests/fitting/packing_fixture.h"
#include "tests/support/store_access.h"

namespace {

// Texts handed to the error box handler, in order of arrival. SetUp empties the list, so each test
// can demand either none or one exact message.
std::vector<std::string> vErrors;
void RecordError(const char* text, int) {
    vErrors.emplace_back(text);
}

// A file that cannot be opened gives an empty list, as the first getline fails. The line break at
// the end of the last line adds no entry, but empty lines do count: "1\n\n" gives two entries. The
// tests rely on this to find leftovers at the end of a file.
std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Opening the stream cuts an existing file to nothing first. Each entry gets its own line break,
// so Lines returns the same number of entries that went in.
void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream out(path);
    for (const std::string& line : lines)
        out << line << "\n";
}

} // namespace

// Fixture that gives each test its own folder, a freshly reset model and solver state, and an
// error handler that records instead of showing a box. The state under test is global, so whatever
// a test changes has to be undone in TearDown or by the resets; otherwise the outcome would depend
// on the order of the tests.
class BestParamsTest : public TPackingTest {
  protected:
    void SetUp() override {
        TPackingTest::SetUp();
        ResetLammSolverSettings();
        ResetLammSolverState();
        // Process id and test name together keep the folder unique, so test processes running side
        // by side do not write to the same file.
        folder = std::filesystem::temp_directory_path() /
                 ("tolvex_best_params_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        path = (folder / "~tmppars.RA1").string();
        vErrors.clear();
        // The handler in force before is kept, because TearDown has to put it back; RecordError
        // would otherwise go on collecting texts for other fixtures in the same program.
        previous = SetErrorBoxHandler(RecordError);
        savedVbar = fVbar, savedDensity = fBufferDensity, savedVbar20 = fVbar20;
    }
    // Undoes SetUp in reverse, with the base class last. FreeScan may run after every test because
    // it returns at once when no scan is loaded.
    void TearDown() override {
        FreeScan();
        SetErrorBoxHandler(previous);
        Writable(fVbar) = savedVbar, Writable(fBufferDensity) = savedDensity, fVbar20 = savedVbar20;
        // The last part of ReaderRefusesWithTheReason leaves this at 1, and with it a meniscus
        // outside every cell is accepted. Left on, it would hide refusals that later tests expect.
        bDlsData = 0;
        ResetLammSolverSettings();
        ResetLammSolverState();
        std::filesystem::remove_all(folder);
        TPackingTest::TearDown();
    }
    // Back to the start: the model state and the solver settings.
    static void ResetAll() {
        // Used between a write and a read, or between cases, so that a value found afterwards
        // comes from the file or the current case and not from what was set before.
        ResetPackingState();
        ResetLammSolverSettings();
        ResetLammSolverState();
    }
    // One loaded scan from r1 to r2 cm, named "00001.RA1".
    void LoadScan(float r1, float r2) {
        // The arrays count from 1: two pointers are allocated, entry 0 stays null and entry 1 is
        // the scan. The name takes 9 characters and its closing zero, which fills the 10
        // allocated. A second call without FreeScan in between would lose the first scan's memory.
        nScans = 1;
        pnScanPoints = ivector(1, 1);
        pnScanPoints[1] = 2;
        ppfRadius = new float*[2]();
        ppfRadius[1] = vector(1, 2);
        ppfRadius[1][1] = r1;
        ppfRadius[1][2] = r2;
        ppszScanFileNames = new char*[2]();
        ppszScanFileNames[1] = new char[10];
        std::snprintf(ppszScanFileNames[1], 10, "00001.RA1");
    }
    // ppfRadius doubles as the sign that a scan is loaded, which makes repeated calls harmless.
    // Each array goes back the way it came: vector and ivector through their free functions, new[]
    // through delete[]. Clearing nScans keeps code that loops over the scans away from the freed
    // arrays.
    void FreeScan() {
        if (!ppfRadius) return;
        free_vector(ppfRadius[1], 1, 2);
        delete[] ppfRadius;
        delete[] ppszScanFileNames[1];
        delete[] ppszScanFileNames;
        free_ivector(pnScanPoints, 1, 1);
        ppfRadius = nullptr;
        ppszScanFileNames = nullptr;
        pnScanPoints = nullptr;
        nScans = 0;
    }
    // A file the reader takes over: the current state with a cell's geometry.
    std::vector<std::string> UsableLines() {
        // The radii keep the order the cell needs: meniscus 6.0, left fit limit 6.05, right fit
        // limit 7.1, bottom 7.2. Without such a geometry the reader could refuse the file for its
        // radii before a test reaches the point it is about.
        Writable(fMeniscus) = 6.0f, Writable(fBottom) = 7.2f, fFitLeftLim = 6.05f, fFitRightLim = 7.1f;
        PackParameterVector();
        WriteBestParams(path, 0);
        return Lines(path);
    }
    // Takes values from a reading that was found usable. The state receives them in two steps, and
    // the tests run the second directly after the first with nothing in between.
    void Apply(const std::vector<double>& v) {
        ApplyBestParamsBeforeModel(v);
        ApplyBestParamsAfterModel(v);
    }

    std::filesystem::path folder;
    std::string path;

  private:
    ErrorBoxHandler previous = nullptr;
    float savedVbar = 0, savedDensity = 0, savedVbar20 = 0;
};

// Each element at its place, "%.9g": floats keep the digits of their binary value.
TEST_F(BestParamsTest, WriterPutsEachElementAtItsLine) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        int bIntermediate;
        int index;
        const char* text;
    };
    // Each species takes nine elements starting at element 1. Species 2 therefore starts at 10,
    // with M at 13 and s at 15, and species 4 starts at 1 + 3 x 9 = 28, with its extra value at
    // 35. The depletion D is written in units of 1e-7, so 5e-8 becomes 0.5, followed by the digits
    // of the float's binary value.
    const Case cases[] = {
        {"final save", [] {}, 0, 0, "1"},
        {"intermediate save", [] {}, 1, 0, "0"},
        {"species 2 included", [] { pnSpeciesIncluded[2] = 1; }, 0, 10, "1"},
        {"species 2 M", [] { pnSpeciesIncluded[2] = 1, Writable(pfMorD)[2] = 65000.0f; }, 0, 13, "65000"},
        {"species 2 s", [] { pnSpeciesIncluded[2] = 1, Writable(pfS)[2] = 4.5f; }, 0, 15, "4.5"},
        {"species 4 extra", [] { pnSpeciesIncluded[4] = 1, Writable(pfExtra)[4] = 0.125f; }, 0, 35, "0.125"},
        {"meniscus", [] { Writable(fMeniscus) = 6.25f; }, 0, 39, "6.25"},
        {"bottom", [] { Writable(fBottom) = 7.125f; }, 0, 40, "7.125"},
        {"vbar as a float", [] { Writable(fVbar) = 0.73f; }, 0, 52, "0.730000019"},
        {"monomer-dimer", [] { bModelMonomerDimer = 1; }, 0, 68, "1"},
        {"c(s,f/f0) code", [] { bModelContinuous = 1, bModelCofSff0 = 1; }, 0, 72, "3"},
        {"c(s,f/f0) kind", [] { bModelContinuous = 1, bModelCofSff0 = 1; }, 0, 84, "1"},
        {"no continuous model", [] {}, 0, 72, "0"},
        {"buffer signal sign", [] { BufferMismatchModel.dBufferSignalSign = -1.0; }, 0, 98, "-1"},
        {"buffer signal floats", [] { bFitBufferSignal = 1; }, 0, 113, "1"},
        {"depletion D in 1e-7", [] { FluorescenceCorrections.fDepletionD = 5e-8f; }, 0, 184, "0.500000006"},
        {"closing zero", [] {}, 0, 187, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this a switch would carry over into later cases: the c(s,f/f0) cases turn
        // bModelContinuous on, and the case after them expects element 72 to be 0.
        ResetAll();
        c.setUp();
        PackParameterVector();
        WriteBestParams(path, c.bIntermediate);
        const std::vector<std::string> lines = Lines(path);
        // An ASSERT, since the next check indexes the list and would read past the end of a
        // shorter file.
        ASSERT_EQ(lines.size(), std::size_t(kBestParamsCount));
        EXPECT_EQ(lines[std::size_t(c.index)], c.text);
    }
    EXPECT_TRUE(vErrors.empty());
}

// A fit rewrites the file at every new best point: after each rewrite the file reads back as exactly that
// point, whether its text grew or shrank, and also when the file was removed or replaced in between.
TEST_F(BestParamsTest, EveryRewriteLeavesExactlyTheLastPoint) {
    // One write in a series to the same path. The steps build on each other: each finds the file
    // as the step before left it, apart from what its own function does to it.
    struct Step {
        const char* name;
        float s1;     // the species' s: its number of digits sets the length of the text
        int bIntermediate;
        std::function<void(const std::string&)> between; // done to the file before the write
    };
    const auto nothing = [](const std::string&) {};
    const Step steps[] = {
        {"first write", 4.123456f, 1, nothing},
        {"shorter text", 4.0f, 1, nothing},
        {"longer text", 4.98765432f, 1, nothing},
        {"same length", 4.12345695f, 1, nothing},
        {"much shorter, final", 5.0f, 0, nothing},
        {"file removed", 4.25f, 1, [](const std::string& p) { std::filesystem::remove(p); }},
        {"file replaced by a longer one",
         4.5f, 1,
         [](const std::string& p) {
             // The rename puts a different file under the same path, so a writer still holding the
             // earlier one open would write where the path no longer leads. Its 300 lines of 13
             // characters and a line break make 4200 bytes, and any that survived the write would
             // show in the line count.
             const std::string other = p + ".new";
             WriteLines(other, std::vector<std::string>(300, "123456789.123"));
             std::filesystem::rename(other, p);
         }},
        {"file emptied", 4.75f, 0, [](const std::string& p) { std::ofstream truncate(p); }},
    };
    // The reader checks the radii, so the file needs a valid geometry to be read back at all.
    Writable(fMeniscus) = 6.0f, Writable(fBottom) = 7.2f, fFitLeftLim = 6.05f, fFitRightLim = 7.1f;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.between(path);
        Writable(pfS)[1] = step.s1;
        PackParameterVector();
        WriteBestParams(path, step.bIntermediate);
        const std::vector<std::string> lines = Lines(path);
        // Counting lines is needed besides reading back: the reader passes over what follows a gap
        // of empty lines, so it alone would not reveal a remainder.
        ASSERT_EQ(lines.size(), std::size_t(kBestParamsCount)) << "no remainder of an earlier text";
        const TBestParamsRead r = ReadBestParams(path);
        ASSERT_TRUE(r.bUsable) << r.sProblem;
        EXPECT_EQ(r.values[0], step.bIntermediate ? 0.0 : 1.0);
        // Element 6 is the s of species 1. Nine significant digits are enough to bring any float
        // back exactly, hence the comparison without a tolerance.
        EXPECT_EQ(float(r.values[6]), step.s1) << lines[6];
    }
    EXPECT_TRUE(vErrors.empty());
}

// While a shorter text goes in, the file holds it followed by empty lines until its length is cut: the
// reader takes exactly the new numbers from that state.
TEST_F(BestParamsTest, PaddedTextReadsAsTheNewPoint) {
    std::vector<std::string> lines = UsableLines();
    // The reading of the untouched file is the reference. Comparing whole vectors later covers the
    // number of values as well as their contents.
    const TBestParamsRead plain = ReadBestParams(path);
    ASSERT_TRUE(plain.bUsable) << plain.sProblem;
    for (int i = 0; i < 40; ++i)
        lines.emplace_back("");
    lines.back() = "7.25"; // even a number after the gap is not read
    WriteLines(path, lines);
    const TBestParamsRead padded = ReadBestParams(path);
    ASSERT_TRUE(padded.bUsable) << padded.sProblem;
    EXPECT_EQ(padded.values, plain.values);
}

// The file another write went to keeps its last point when the writer moves on to another folder's file.
TEST_F(BestParamsTest, WriterFollowsThePathItIsGiven) {
    const std::string other = (folder / "~tmppars.IP1").string();
    Writable(fMeniscus) = 6.0f, Writable(fBottom) = 7.2f, fFitLeftLim = 6.05f, fFitRightLim = 7.1f;
    Writable(pfS)[1] = 3.5f;
    PackParameterVector();
    WriteBestParams(path, 0);
    Writable(pfS)[1] = 8.125f;
    PackParameterVector();
    WriteBestParams(other, 1);
    EXPECT_EQ(Lines(path)[6], "3.5");
    EXPECT_EQ(Lines(other)[6], "8.125");
    // Returning to the first path shows that the writer does not stay with the file it used last:
    // the first file changes from 3.5 to 9 while the other keeps 8.125.
    Writable(pfS)[1] = 9.0f;
    PackParameterVector();
    WriteBestParams(path, 0);
    EXPECT_EQ(Lines(path)[6], "9");
    EXPECT_EQ(Lines(other)[6], "8.125");
}

TEST_F(BestParamsTest, WriterReportsAFileItCannotCreate) {
    // The folder "missing" is never created, so the file cannot be opened. The failure must arrive
    // as exactly one message, and nothing may appear on disk.
    const std::string bad = (folder / "missing" / "~tmppars.RA1").string();
    WriteBestParams(bad, 0);
    ASSERT_EQ(vErrors.size(), 1u);
    EXPECT_EQ(vErrors[0], "Attention: could not open " + bad);
    EXPECT_FALSE(std::filesystem::exists(bad));
}

// Every group of the file comes back after a reset: species, cell, solvent, solver, model switches, buffer
// mismatch, non-ideal parameters and the fluorescence corrections.
TEST_F(BestParamsTest, RoundTripRestoresEveryGroup) {
    // Species 3 is used so that the offset of a species block takes part: reading it back at the
    // wrong place would bring up another species' numbers.
    pnSpeciesIncluded[3] = 1;
    Writable(pfConcentration)[3] = 0.321f;
    Writable(pnFitConcentration)[3] = 1;
    Writable(pfMorD)[3] = 123456.0f;
    Writable(pfS)[3] = 7.25f;
    Writable(pnFitS)[3] = 1;
    Writable(fBaseline) = -0.0125f;
    Writable(fMeniscus) = 6.02f, Writable(fBottom) = 7.18f, fFitLeftLim = 6.1f, fFitRightLim = 7.0f;
    Writable(bFitMeniscus) = 1;
    Writable(fVbar) = 0.72f;
    fVbar20 = 0.71f;
    Writable(fBufferDensity) = 1.005f;
    dMaxDcOverC = 2.0;
    LammSolverState.dMinDcOverC = 0.1;
    LammSolverState.dTargetDcOverC = 0.4;
    fLammTolerance = 0.002f;
    bModelDiscreteSpecies = 0;
    bModelMonomerDimer = 1;
    Writable(fStartTime) = 120.0f;
    Writable(bFitStartTime) = 1;
    bSedimentationTimeOffset = 1; // "Fit t0 of sedimentation" switches the offset on with it
    bFitTINoise = 1;
    bBufferMismatch = 1;
    BufferMismatchModel.dBufferD = 5.4321e-7;
    BufferMismatchModel.bMeniscusMismatch = 1;
    BufferMismatchModel.dMeniscusDifference = 0.01;
    Writable(NonidealMultipleParameters)[3] = {1, 2.5f};
    pfNonidealExtinction[2] = 0.75f;
    FluorescenceCorrections.fDepletionD = 6.5e-7f;
    FluorescenceCorrections.bLinearTimeDrift = 1;
    FluorescenceCorrections.bFitLinearTimeDrift = 1;
    FluorescenceCorrections.fLinearTimeDrift = 1.5f;
    FluorescenceCorrections.fConeRadius = 0.03f;
    PackParameterVector();
    WriteBestParams(path, 0);

    ResetAll();
    // Set by hand to values other than those written, so that 0.72, 0.71 and 1.005 can only come
    // from the file.
    Writable(fVbar) = fVbar20 = 0.5f;
    Writable(fBufferDensity) = 1.0f;
    const TBestParamsRead r = ReadBestParams(path);
    // Stops here on a refused file, because Apply must not run on its values.
    ASSERT_TRUE(r.bUsable) << r.sProblem;
    EXPECT_EQ(r.values.size(), std::size_t(kBestParamsCount));
    Apply(r.values);

    EXPECT_EQ(pnSpeciesIncluded[3], 1);
    EXPECT_FLOAT_EQ(pfConcentration[3], 0.321f);
    EXPECT_EQ(pnFitConcentration[3], 1);
    EXPECT_FLOAT_EQ(pfMorD[3], 123456.0f);
    EXPECT_FLOAT_EQ(pfS[3], 7.25f);
    EXPECT_EQ(pnFitS[3], 1);
    EXPECT_FLOAT_EQ(fBaseline, -0.0125f);
    EXPECT_FLOAT_EQ(fMeniscus, 6.02f);
    EXPECT_FLOAT_EQ(fBottom, 7.18f);
    EXPECT_FLOAT_EQ(fFitLeftLim, 6.1f);
    EXPECT_FLOAT_EQ(fFitRightLim, 7.0f);
    EXPECT_EQ(bFitMeniscus, 1);
    EXPECT_FLOAT_EQ(fVbar, 0.72f);
    EXPECT_FLOAT_EQ(fVbar20, 0.71f);
    // A derived value: it has to match the restored vbar and density, 0.72 x 1.005 = 0.7236, and
    // not the 0.5 and 1.0 in force before.
    EXPECT_FLOAT_EQ(fVbarRho, 0.72f * 1.005f);
    EXPECT_EQ(dMaxDcOverC, 2.0);
    // The test never sets this field itself; after the values are applied it has to agree with
    // dMaxDcOverC.
    EXPECT_EQ(LammSolverState.dAdjustDtMaxIncrease, 2.0);
    EXPECT_EQ(LammSolverState.dMinDcOverC, 0.1);
    EXPECT_EQ(LammSolverState.dTargetDcOverC, 0.4);
    EXPECT_FLOAT_EQ(fLammTolerance, 0.002f);
    EXPECT_EQ(bModelDiscreteSpecies, 0);
    EXPECT_EQ(bModelMonomerDimer, 1);
    EXPECT_FLOAT_EQ(fStartTime, 120.0f);
    EXPECT_EQ(bFitStartTime, 1);
    EXPECT_EQ(bSedimentationTimeOffset, 1) << "follows the fitted start time";
    EXPECT_EQ(bFitTINoise, 1);
    EXPECT_EQ(bBufferMismatch, 1);
    // Text with six fixed decimals would turn 5.4321e-7 into 0.000001. The tolerance of 1e-13 is
    // far below that loss.
    EXPECT_NEAR(BufferMismatchModel.dBufferD, 5.4321e-7, 1e-13) << "small values keep their digits";
    EXPECT_EQ(BufferMismatchModel.bMeniscusMismatch, 1);
    EXPECT_DOUBLE_EQ(BufferMismatchModel.dMeniscusDifference, 0.01);
    EXPECT_EQ(NonidealMultipleParameters[3].bFit, 1);
    EXPECT_FLOAT_EQ(NonidealMultipleParameters[3].fValue, 2.5f);
    EXPECT_FLOAT_EQ(pfNonidealExtinction[2], 0.75f);
    EXPECT_NEAR(FluorescenceCorrections.fDepletionD, 6.5e-7, 1e-13);
    EXPECT_EQ(FluorescenceCorrections.bLinearTimeDrift, 1);
    EXPECT_EQ(FluorescenceCorrections.bFitLinearTimeDrift, 1);
    EXPECT_EQ(FluorescenceCorrections.bSignalTimeDrift, 1) << "on with the linear drift";
    EXPECT_FLOAT_EQ(FluorescenceCorrections.fLinearTimeDrift, 1.5f);
    EXPECT_FLOAT_EQ(FluorescenceCorrections.fConeRadius, 0.03f);
    EXPECT_TRUE(vErrors.empty());
}

// Files of 95 numbers: every later switch is off, the sample's buffer excess on, the signal sign positive;
// without the drift element the photophysics rate was kept a hundred times larger.
TEST_F(BestParamsTest, ShortFilesTakeTheirDefaults) {
    std::vector<std::string> lines = UsableLines();
    // Keeps elements 0 to 94, the shortest list the reader accepts.
    lines.resize(kBestParamsRequired);
    WriteLines(path, lines);
    // Everything with a default is first set to something else, so the checks fail if a missing
    // element simply leaves the state alone. dBufferD is the opposite case: it has no default and
    // must keep its 3e-7.
    bBufferMismatch = 1;
    BufferMismatchModel.bBufferExcessInSample = 0;
    BufferMismatchModel.dBufferSignalSign = -1.0;
    BufferMismatchModel.dBufferD = 3e-7;
    FluorescenceCorrections.bRadialConvolution = 1;
    FluorescenceCorrections.fPhotophysicsRate = 3.0f;
    FluorescenceCorrections.fLinearTimeDrift = 4.0f;
    const TBestParamsRead r = ReadBestParams(path);
    ASSERT_TRUE(r.bUsable) << r.sProblem;
    Apply(r.values);
    EXPECT_EQ(bBufferMismatch, 0);
    EXPECT_EQ(BufferMismatchModel.bBufferExcessInSample, 1);
    EXPECT_EQ(BufferMismatchModel.dBufferSignalSign, 1.0);
    EXPECT_EQ(BufferMismatchModel.dBufferD, 3e-7) << "a missing value stays";
    EXPECT_EQ(FluorescenceCorrections.bRadialConvolution, 0);
    EXPECT_EQ(FluorescenceCorrections.fLinearTimeDrift, 0.0f);
    // The 3.0 was set after the file had been written, so it is the value in force that gets
    // divided: 3.0 / 100 = 0.03.
    EXPECT_FLOAT_EQ(FluorescenceCorrections.fPhotophysicsRate, 0.03f);
}

// A switch holds 0 or 1: any other number there means the numbers left their places, and the file is
// refused with the line; a grid size or grid limits outside 10..100000 (or the lower above the upper) keep
// the values in force.
TEST_F(BestParamsTest, SwitchesAndGridValuesAreTakenOnlyWhenValid) {
    std::vector<std::string> lines = UsableLines();
    const int nGridBefore = nGridSize, nUpperBefore = nGridUpperLimit, nLowerBefore = nGridLowerLimit;
    lines[68] = "1.000000";
    lines[69] = "0.999999";
    WriteLines(path, lines);
    const TBestParamsRead refused = ReadBestParams(path);
    EXPECT_FALSE(refused.bUsable);
    EXPECT_EQ(refused.sProblem, "line 70 holds 0.999999 where the switch of element 69 (0 or 1) belongs: the "
                                "numbers do not fit the layout (a line break lost or added?)");
    lines[69] = "0";
    // Grid values never cause a refusal here. 1e12 is out of range for the size. The limits 50
    // (upper) and 100 (lower) are each within range, but the lower exceeds the upper, so both are
    // dropped.
    lines[43] = "1e12";
    lines[93] = "50";
    lines[94] = "100";
    WriteLines(path, lines);
    const TBestParamsRead r = ReadBestParams(path);
    ASSERT_TRUE(r.bUsable) << r.sProblem;
    Apply(r.values);
    EXPECT_EQ(bModelMonomerDimer, 1);
    EXPECT_EQ(bModelMonomerTrimer, 0);
    EXPECT_EQ(nGridSize, nGridBefore);
    EXPECT_EQ(nGridUpperLimit, nUpperBefore);
    EXPECT_EQ(nGridLowerLimit, nLowerBefore);
    lines[43] = "250";
    // The fraction is cut off, not rounded: 900.7 becomes 900.
    lines[93] = "900.7";
    lines[94] = "40";
    WriteLines(path, lines);
    Apply(ReadBestParams(path).values);
    EXPECT_EQ(nGridSize, 250);
    EXPECT_EQ(nGridUpperLimit, 900);
    EXPECT_EQ(nGridLowerLimit, 40);
}

// Refused files: the reason, and nothing usable. A missing file has no reason of its own: the error box says
// it.
TEST_F(BestParamsTest, ReaderRefusesWithTheReason) {
    struct Case {
        const char* name;
        std::function<void(std::vector<std::string>&)> edit;
        float scanFirst, scanLast; // a loaded scan when scanLast > 0
        const char* problem;
    };
    // Each case spoils one thing in a good file. Element 150 lies beyond the 95 required and is
    // still checked. "end" at element 60 leaves elements 0 to 59, hence 60 numbers. In the swapped
    // case 7.2 and 6 are both possible radii, so only the check of their order can catch them.
    const Case cases[] = {
        {"not a number", [](auto& v) { v[39] = "nan"; }, 0, 0, "line 40 is not a finite number"},
        {"infinite late element", [](auto& v) { v[150] = "inf"; }, 0, 0, "line 151 is not a finite number"},
        {"too short", [](auto& v) { v.resize(94); }, 0, 0, "it holds 94 numbers where 95 are needed"},
        {"text ends the list", [](auto& v) { v[60] = "end"; }, 0, 0,
         "it holds 60 numbers where 95 are needed"},
        {"meniscus in no cell", [](auto& v) { v[39] = "0.5"; }, 0, 0,
         "the meniscus of 0.5 cm lies in no centrifuge cell"},
        {"right fit limit in no cell", [](auto& v) { v[42] = "25"; }, 0, 0,
         "the right fit limit of 25 cm lies in no centrifuge cell"},
        {"minimum bottom in no cell", [](auto& v) { v[51] = "-3"; }, 0, 0,
         "the minimum bottom of -3 cm lies in no centrifuge cell"},
        {"meniscus below the bottom", [](auto& v) { v[39] = "7.2", v[40] = "6"; }, 0, 0,
         "the meniscus (7.2 cm) is not below the bottom (6 cm)"},
        {"reference meniscus in no cell", [](auto& v) { v[105] = "5.5"; }, 0, 0,
         "the meniscus difference of 5.5 cm puts the reference meniscus in no centrifuge cell"},
        {"meniscus beyond the scan", [](auto&) {}, 5.0f, 5.9f,
         "the meniscus (6 cm) lies beyond the end of scan 00001.RA1 (5.9 cm)"},
        {"bottom before the scan", [](auto&) {}, 7.25f, 7.5f,
         "the bottom (7.2 cm) lies before the start of scan 00001.RA1 (7.25 cm)"},
    };
    const std::vector<std::string> good = UsableLines();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that the edits do not add up.
        std::vector<std::string> lines = good;
        c.edit(lines);
        WriteLines(path, lines);
        if (c.scanLast > 0) LoadScan(c.scanFirst, c.scanLast);
        const TBestParamsRead r = ReadBestParams(path);
        // Freed before the checks, so that the next case, which may want no scan, does not meet
        // this one.
        FreeScan();
        EXPECT_FALSE(r.bUsable);
        EXPECT_EQ(r.sProblem, c.problem);
    }
    EXPECT_TRUE(vErrors.empty());

    // Zero radii are not set; a scan inside the cell and light-scattering data (no cell) are taken.
    std::vector<std::string> lines = good;
    // A radius of 0 is exempt from the cell limits that refuse 0.5 and -3 above.
    lines[41] = lines[48] = "0";
    WriteLines(path, lines);
    // The scan from 6.1 to 7.1 lies between the meniscus at 6 and the bottom at 7.2, so neither of
    // the two scan checks objects.
    LoadScan(6.1f, 7.1f);
    EXPECT_TRUE(ReadBestParams(path).bUsable);
    FreeScan();
    // The same meniscus that was refused above; with bDlsData set it has to pass.
    lines[39] = "0.5";
    WriteLines(path, lines);
    bDlsData = 1;
    EXPECT_TRUE(ReadBestParams(path).bUsable);

    const std::string missing = (folder / "none.RA1").string();
    const TBestParamsRead r = ReadBestParams(missing);
    EXPECT_FALSE(r.bUsable);
    // An empty reason together with bUsable false tells a caller that the error box has already
    // spoken. The reader's text starts with a line break, the writer's does not.
    EXPECT_EQ(r.sProblem, "");
    ASSERT_EQ(vErrors.size(), 1u);
    EXPECT_EQ(vErrors[0], "\nAttention: could not open " + missing);
    std::vector<double> numbers;
    // The false in the third place silences the report: the call still fails, but the count stays
    // at the one message from the reading before.
    EXPECT_FALSE(ReadBestParamsNumbers(missing, numbers, false));
    EXPECT_EQ(vErrors.size(), 1u) << "told not to report";
}
