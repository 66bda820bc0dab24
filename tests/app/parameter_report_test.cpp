// The parameter report: the file and clipboard texts of a two-species fixture, and the save path.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/parameter_report.h"
#include "fitting/fit_state.h"
#include "model_commands_fixture.h"
#include "resources/command_ids.h"
#include "tests/support/store_access.h"

namespace {

// The file is read in binary, so line ends are compared byte for byte. A file that cannot be
// opened gives an empty string, so a save that wrote nothing shows up as a text mismatch in the
// caller.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

class ParameterReportTest : public TModelCommandsTest {
  protected:
    // Species 1 gets both fit flags on and species 2 both off, so one report shows "(floated)" and
    // "(fixed)" for D and s. PackParameterVector runs last; packing earlier would leave the fit
    // vector without the values written after it.
    void TwoSpecies() {
        pnSpeciesIncluded[1] = pnSpeciesIncluded[2] = 1;
        bSpeciesByMolarMass = 0;
        Writable(pfMorD)[1] = 5.0f;
        Writable(pnFitMorD)[1] = 1;
        Writable(pfS)[1] = 4.0f;
        Writable(pnFitS)[1] = 1;
        Writable(pfMorD)[2] = 3.0f;
        Writable(pnFitMorD)[2] = 0;
        Writable(pfS)[2] = 8.5f;
        Writable(pnFitS)[2] = 0;
        Writable(pfConcentration)[1] = 0.5f;
        Writable(pfConcentration)[2] = 0.25f;
        Writable(fMeniscus) = 5.9f;
        Writable(fBottom) = 7.2f;
        Writable(bFitBottom) = 0;
        Writable(fBaseline) = 0.01f;
        Writable(bFloatBaseline) = 0;
        bFitBaseline = 0;
        bFitTINoise = 1;
        fFitLeftLim = 6.0f;
        fFitRightLim = 7.0f;
        // These two give the SSR of the report: n times the square of the rmsd, 5000 * 0.01 * 0.01
        // = 0.5, printed as 0.500000.
        fCurrentRmsd = 0.01f;
        fRmsdPoints = 5000.0f;
        PackParameterVector();
    }
};

TEST_F(ParameterReportTest, FileAndClipboardTextsOfTwoSpecies) {
    TwoSpecies();
    const std::string kFile =
        "\n\ncomponent 1 included:\nD\t=\t5.000 *10^-7 cm^2/sec\t(floated)\ns\t=\t4.000 S\t\t\t(floated)\n"
        "\n\ncomponent 2 included:\nD\t=\t3.000 *10^-7 cm^2/sec\t(fixed)\ns\t=\t8.500 S\t\t\t(fixed)\n"
        "\n\nconcentrations = 0.500 | 0.250 | (first is total, next are fractions)"
        "\n\nmeniscus at \t5.9000 cm\t\t(fixed)\n"
        "bottom at \t7.2000 cm\t\t(fixed)\n\n"
        "baseline at \t0.01000 OD\t\t(fixed)\n\t\t(time independently fitted)"
        "\nfitted from 6.0000 to 7.0000 cm\nwith constant initial distribution"
        "\nsimulation start time 0.000000 sec\t\t(fixed)\n"
        "\nrmsd=0.010000 (n=5000,SSR=0.500000)\n";
    // The clipboard text is not a copy of the file text. Its species blocks end without a line
    // end, so one empty line separates them where the file has two, and the time independent
    // baseline has its own wording followed by an empty line. A change to the report has to be
    // checked against both strings.
    const std::string kClipboard =
        "\n\ncomponent 1 included:\nD\t=\t5.000 *10^-7 cm^2/sec\t(floated)\ns\t=\t4.000 S\t\t\t(floated)"
        "\n\ncomponent 2 included:\nD\t=\t3.000 *10^-7 cm^2/sec\t(fixed)\ns\t=\t8.500 S\t\t\t(fixed)"
        "\n\nconcentrations = 0.500 | 0.250 | (first is total, next are fractions)"
        "\n\nmeniscus at \t5.9000 cm\t\t(fixed)\n"
        "bottom at \t7.2000 cm\t\t(fixed)\n\n"
        "baseline at \t0.01000 OD\t\t(fitxed)\n\t\ttime independent baseline fitted\n"
        "\nfitted from 6.0000 to 7.0000 cm\nwith constant initial distribution"
        "\nsimulation start time 0.000000 sec\t\t(fixed)\n"
        "\nrmsd=0.010000 (n=5000,SSR=0.500000)\n";
    LoadScans(1, 5);
    // The positions are written and packed again after the load, so the expected numbers do not
    // depend on what loading scans does to them.
    Writable(fMeniscus) = 5.9f;
    Writable(fBottom) = 7.2f;
    fFitLeftLim = 6.0f;
    fFitRightLim = 7.0f;
    PackParameterVector();
    // SaveParametersText changes the caller's path, so the text is read back from the changed path
    // and not from fitparams.txt.
    std::string path = PathOf("fitparams.txt");
    SaveParametersText(pWindow.get(), path);
    EXPECT_EQ(path, PathOf("fitparams.RA1")) << "the extension of the first scan file";
    EXPECT_EQ(ReadAll(path), kFile);
    EXPECT_EQ(CopyParametersText(pWindow.get()), 1);
    EXPECT_EQ(TScript::ClipboardText(), kClipboard);
    // A floated bottom is not followed by an empty line.
    Writable(bFitBottom) = 1;
    EXPECT_NE(ParametersText(false).find("(floated)\nbaseline at"), std::string::npos);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(ParameterReportTest, AnExistingFileIsOverwrittenOnlyOnYes) {
    TwoSpecies();
    const std::string existing = PathOf("fitparams.dat");
    WriteText("fitparams.dat", "old");
    std::string path = existing; // no scans: the path keeps its extension
    const std::string question = "file " + existing + " already exists!\nOverwrite?";
    // Both answers are queued before the save because the boxes open inside the call: No to the
    // question leads to the second box, and the old content stays.
    TScript::AnswerBox("ERROR", question, kIdNo);
    TScript::AnswerBox("ERROR", "parameters not saved", kIdOk);
    SaveParametersText(pWindow.get(), path);
    EXPECT_EQ(ReadAll(existing), "old");
    const auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].sText, question);
    EXPECT_EQ(boxes[0].sOwner, "none");
    EXPECT_EQ(SoundsOf("info.wav"), 1);
    TScript::AnswerBox("ERROR", question, kIdYes);
    SaveParametersText(pWindow.get(), path);
    EXPECT_NE(ReadAll(existing).find("component 1 included"), std::string::npos);
    // No species: the concentrations follow directly.
    for (int j = 1; j <= 4; ++j)
        pnSpeciesIncluded[j] = 0;
    // With start 0, rfind can match only at position 0, so this checks how the text begins: no
    // component block and no numbers before the bracket.
    EXPECT_EQ(ParametersText(false).rfind("\n\nconcentrations = (first is total, next are fractions)", 0), 0u);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(ParameterReportTest, SpeciesByMolarMassPrintSixDecimals) {
    pnSpeciesIncluded[1] = 1;
    bSpeciesByMolarMass = 1;
    // A molar mass is printed as it stands, without the 10^-7 scale given for D.
    Writable(pfMorD)[1] = 50000.0f;
    PackParameterVector();
    EXPECT_NE(ParametersText(false).find("M\t=\t50000.000000 g/Mol"), std::string::npos);
}

// The report gives the start the simulations use: the offset typed under Sedimentation Time Offset (256) while
// the offset is on, 0 once it is switched off again, although the offset typed is kept for the next time.
TEST_F(ParameterReportTest, StartTimeIsTheStartTheRunUses) {
    TwoSpecies();
    // Cuts the phrase out of a fresh clipboard copy, up to but not including " sec", so the unit
    // and the fit state stay out of the comparison. A report without the phrase gives "none".
    const auto reportedStart = [this] {
        EXPECT_EQ(CopyParametersText(pWindow.get()), 1);
        const std::string text = TScript::ClipboardText();
        const std::size_t at = text.find("simulation start time ");
        return at == std::string::npos ? std::string("none") : text.substr(at, text.find(" sec", at) - at);
    };
    TScript::AnswerInput("600");
    pWindow->Find(CM_SEDIMENTATION_TIME_OFFSET); // on
    EXPECT_EQ(reportedStart(), "simulation start time 600.000000");
    TScript::AnswerInput("600");
    pWindow->Find(CM_SEDIMENTATION_TIME_OFFSET); // off
    EXPECT_EQ(SedimentationStartTime(), 0.f);
    // The typed 600 stays here while SedimentationStartTime returns 0, so a report built from
    // fStartTime would still show 600 after switching off.
    EXPECT_EQ(fStartTime, 600.f);
    EXPECT_EQ(reportedStart(), "simulation start time 0.000000");
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}
