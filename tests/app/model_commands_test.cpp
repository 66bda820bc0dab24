// The discrete-species model commands and Fit M and s.
#include <cmath>

#include "distributions/simulation_arrays.h"
#include "model_commands_fixture.h"
#include "numerics/hydro/hydro.h"
#include "tests/support/store_access.h"

// Drives the model commands of the main window and checks the global state they leave: model and
// algorithm flags, parameter vector, menu checks and scripted boxes. Tests queue the answers a
// command will ask for, call the command, then read the globals and the transcript. Values written
// to the species arrays reach the fit vector only through PackParameterVector, so it comes before
// a command that works from them. The meaning of a vector slot changes with the model. The later
// tests load electrophoresis files and compare a simulation with a closed formula.
class FitMAndSTest : public TModelCommandsTest {};

TEST_F(FitMAndSTest, WithoutScansAssumes20CAndConvertsBothWays) {
    pnSpeciesIncluded[2] = 1;
    Writable(pfMorD)[1] = 5.0f; // D
    Writable(pfS)[1] = 4.0f;
    Writable(pfMorD)[2] = 0.0f;
    Writable(pfS)[2] = 3.0f;
    bSpeciesByMolarMass = 0;
    // The species were written to their own arrays; packing brings the fit vector in line with
    // them before the command converts both.
    PackParameterVector();
    // One answer is queued for each of the two calls below, as without scans both conversions have
    // to assume a temperature.
    TScript::AnswerBox("", "assuming t = 20 'C", kIdOk);
    TScript::AnswerBox("", "assuming t = 20 'C", kIdOk);
    pWindow->CmFitMAndS();
    // 8.314e7 times 293 is 2.436002e10, while the fixture starts at 2.4374e10, so this value shows
    // that the command set RT itself.
    EXPECT_FLOAT_EQ(fRT, 2.436002e10f);
    EXPECT_EQ(Kinds("box"), std::vector<std::string>{"assuming t = 20 'C"});
    EXPECT_EQ(bSpeciesByMolarMass, 1);
    // Here s is in 1e-13 s and D in 1e-7 cm^2/s, hence the 1e-6: 4e-6 * 2.436002e10 / (0.27 * 5)
    // is about 72178.
    EXPECT_TRUE(pWindow->IsMenuItemChecked(CM_FIT_M_AND_S));
    // M = s 1e-6 RT / ((1 - vbar rho) D)
    EXPECT_NEAR(pfMorD[1], 72178.0f, 1.0f);
    EXPECT_FLOAT_EQ(pfFitVector[1], pfMorD[1]) << "repacked";
    EXPECT_EQ(pfMorD[2], 0.0f) << "a species without M or D stays 0";
    // M and D swap places in the same formula, so a second call with the same RT must return the
    // 5.0 typed at the start.
    pWindow->CmFitMAndS();
    EXPECT_NEAR(pfMorD[1], 5.0f, 1e-5f);
    EXPECT_EQ(bSpeciesByMolarMass, 0);
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_FIT_M_AND_S));
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(FitMAndSTest, WithScansKeepsTheirTemperatureAndZeroesNegativeValues) {
    LoadScans(2, 5);
    // 25 C instead of the fixture's 20 C, so that falling back to the assumed temperature would
    // show in RT.
    fRT = 8.31451e7f * 298.15f;
    // A negative D would give a negative molar mass; the command must store 0 instead.
    Writable(pfMorD)[1] = -3.0f;
    Writable(pfS)[1] = 4.0f;
    PackParameterVector();
    pWindow->CmFitMAndS();
    EXPECT_FLOAT_EQ(fRT, 8.31451e7f * 298.15f);
    EXPECT_TRUE(Kinds("box").empty());
    EXPECT_EQ(pfMorD[1], 0.0f);
}

TEST_F(FitMAndSTest, InTheOptionsMenusOfTheFullAndMStarBuilds) {
    EXPECT_TRUE(pWindow->IsMenuItemChecked(CM_FIT_M_AND_S)) << "species by M at start";
    // The menu is replaced within the same window, so the item is looked up anew after each
    // AssignMenu.
    pWindow->AssignMenu(MENU_MSTAR);
    EXPECT_TRUE(pWindow->HasMenuItem(CM_FIT_M_AND_S));
    pWindow->AssignMenu(MENU_LSGRAMP);
    EXPECT_FALSE(pWindow->HasMenuItem(CM_FIT_M_AND_S));
}

class DiscreteModelCommandsTest : public TModelCommandsTest {
  protected:
    // A pointer to member is applied to the raw pointer, since the standard smart pointers have no
    // ->* operator. This lets the tests below keep commands in tables.
    void Run(void (TXLAWindow::*pCommand)()) { (pWindow.get()->*pCommand)(); }
};

// Choosing the current model again: no reset, no box, the parameters and their flags kept; only the
// external loading cell asks its oil volume again.
TEST_F(DiscreteModelCommandsTest, ChoosingTheCurrentModelAgainChangesNothing) {
    // The number beside each command only labels failures. The external loading cell is not in the
    // table because its input box would break the check for an empty transcript.
    struct {
        void (TXLAWindow::*pCommand)();
        const char* pszName;
    } const kCommands[] = {
        {&TXLAWindow::CmLinearLammEquation, "280"},        {&TXLAWindow::CmAlternativeGeometry, "282"},
        {&TXLAWindow::CmElectrophoresisLamm, "291"},       {&TXLAWindow::CmMonomerDimerModel, "197"},
        {&TXLAWindow::CmMonomerTrimerModel, "229"},        {&TXLAWindow::CmSelfAssociation124Model, "228"},
        {&TXLAWindow::CmSelfAssociation148Model, "520"},   {&TXLAWindow::CmHeteroAssociationModel, "267"},
        {&TXLAWindow::CmNonidealSingleSpecies, "227"},     {&TXLAWindow::CmNonidealMultipleSpecies, "893"},
        {&TXLAWindow::CmZoneCentrifugationSpecies, "246"}, {&TXLAWindow::CmDiscreteSpecies, "198"},
    };
    LoadScans(1, 5); // Fit M and s on the way in needs no temperature box
    for (const auto& c : kCommands) {
        // Each pass starts from the default model, otherwise the first Run would depend on the
        // command of the pass before.
        ResetAll();
        ResetHere();
        Run(c.pCommand);
        // The first Run really changes the model and may write to the transcript; only what the
        // second one shows counts.
        TScript::ClearTranscript();
        // The marks are set after the first Run, as selecting a new model may seed or clear these
        // slots. 1.25 and 0.75 are exact in binary, so they can be compared with EXPECT_EQ.
        Writable(pfFitVector)[1] = 1.25f;
        Writable(pnFitVectorFlags)[1] = 1;
        Writable(pfFitVector)[9] = 0.75f;
        // Cleared just before the second Run, so a reset by that call would show as a nonzero
        // flag.
        bDataChanged = 0;
        Run(c.pCommand);
        EXPECT_EQ(pfFitVector[1], 1.25f) << c.pszName;
        EXPECT_EQ(pnFitVectorFlags[1], 1) << c.pszName;
        EXPECT_EQ(pfFitVector[9], 0.75f) << c.pszName;
        EXPECT_EQ(bDataChanged, 0) << c.pszName << ": no reset";
        EXPECT_TRUE(TScript::Records().empty()) << c.pszName << "\n" << TScript::TranscriptText();
    }
}

TEST_F(DiscreteModelCommandsTest, ExternalLoadingCellAsksTheOilVolumeEachTimeAndCancelSetsZero) {
    TScript::AnswerInput("0.05");
    pWindow->CmExternalLoadingCell();
    EXPECT_EQ(bExternalLoadingCell, 1);
    EXPECT_EQ(bModelDiscreteSpecies, 1);
    EXPECT_EQ(bClaverieAlgorithm, 1);
    EXPECT_EQ(bAutoFEAlgorithm, 0);
    EXPECT_EQ(bMovingHatAlgorithm, 0);
    EXPECT_TRUE(pWindow->IsMenuItemChecked(CM_EXTERNAL_LOADING_CELL));
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_DISCRETE_SPECIES));
    EXPECT_FLOAT_EQ(fOilVolume, 0.05f);
    TScript::CancelInput();
    // Marks the vector between the two choices: only the oil volume may change in the second one,
    // from 0.05 to 0.
    Writable(pfFitVector)[1] = 1.25f;
    pWindow->CmExternalLoadingCell();
    EXPECT_EQ(fOilVolume, 0.0f);
    EXPECT_EQ(bExternalLoadingCell, 1) << "the model stays";
    EXPECT_EQ(pfFitVector[1], 1.25f);
    // One record for each choice proves that the question is repeated although the model is
    // already current.
    const auto inputs = TScript::Records("input");
    ASSERT_EQ(inputs.size(), 2u) << TScript::TranscriptText();
    EXPECT_NE(inputs[0].sText.find("enter volume of oil used in run [ml]"), std::string::npos) << inputs[0].sText;
    EXPECT_NE(TScript::TranscriptText().find("EXTERNAL LOADING GEOMETRY"), std::string::npos);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(DiscreteModelCommandsTest, LightScatteringAndEquilibriumDataAreRefusedWithTheModelKept) {
    // Each case points to the data flag that makes the command refuse, so one loop serves both
    // kinds of data.
    struct {
        void (TXLAWindow::*pCommand)();
        char* pData;
        const char* pszText;
    } const kCases[] = {
        {&TXLAWindow::CmLinearLammEquation, &bDlsData, "this model is not implemented for DLS data"},
        {&TXLAWindow::CmExternalLoadingCell, &bDlsData, "this model is not implemented for DLS data"},
        {&TXLAWindow::CmElectrophoresisLamm, &bDlsData, "this model is not implemented for DLS data"},
        {&TXLAWindow::CmMonomerDimerModel, &bDlsData, "this model is not implemented for DLS data"},
        {&TXLAWindow::CmSelfAssociation124Model, &bDlsData, "this model is not implemented for DLS data"},
        {&TXLAWindow::CmHeteroAssociationModel, &bDlsData, "this model is not implemented for DLS data"},
        {&TXLAWindow::CmNonidealSingleSpecies, &bDlsData, "this model is not implemented for DLS data"},
        {&TXLAWindow::CmNonidealMultipleSpecies, &bDlsData, "this model is not implemented for DLS data"},
        {&TXLAWindow::CmNonidealSingleSpecies, &bEquilibriumData,
         "this model is not implemented for equilibrium data"},
        {&TXLAWindow::CmNonidealMultipleSpecies, &bEquilibriumData,
         "this model is not implemented for equilibrium data"},
    };
    for (const auto& c : kCases) {
        ResetAll();
        TScript::ClearTranscript();
        *c.pData = 1;
        // Written after ResetAll, so that the checks below can tell a refused command from one
        // that seeded its parameters first.
        Writable(pfFitVector)[1] = 1.25f;
        Writable(pnFitVectorFlags)[1] = 1;
        TScript::AnswerBox("ERROR", c.pszText, kIdOk);
        Run(c.pCommand);
        *c.pData = 0;
        // The data flag is already cleared here, so the ASSERT below can leave the test without
        // passing it on to the next case.
        EXPECT_EQ(bModelDiscreteSpecies, 1) << c.pszText;
        EXPECT_EQ(pfFitVector[1], 1.25f);
        EXPECT_EQ(pnFitVectorFlags[1], 1);
        const auto boxes = TScript::Records("box");
        // The size must be asserted before boxes[0] is read; with no box the index would be out of
        // range.
        ASSERT_EQ(boxes.size(), 1u) << TScript::TranscriptText();
        EXPECT_EQ(boxes[0].sText, c.pszText);
        EXPECT_EQ(boxes[0].sOwner, "main");
        EXPECT_EQ(SoundsOf("info.wav"), 1);
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    }
}

TEST_F(DiscreteModelCommandsTest, DiscreteSpeciesFromTheLinearGeometryResetsAndExcludesEverySpecies) {
    // Starts from another model, because choosing the current one again would leave everything as
    // it is.
    pWindow->CmLinearLammEquation();
    pnSpeciesIncluded[1] = pnSpeciesIncluded[2] = 1;
    Writable(pfFitVector)[9] = 0.4f;
    Writable(pnFitVectorFlags)[5] = 1;
    pWindow->CmDiscreteSpecies();
    EXPECT_EQ(bLinearGeometry, 0);
    EXPECT_EQ(bModelDiscreteSpecies, 1);
    EXPECT_EQ(bAutoFEAlgorithm, 1);
    for (int j = 1; j <= 4; ++j)
        EXPECT_EQ(pnSpeciesIncluded[j], 0) << j;
    // Slot 9 held 0.4 before the command; the whole range 9 to 12 must be zero afterwards.
    for (int k = 9; k <= 12; ++k)
        EXPECT_EQ(pfFitVector[k], 0.0f) << k;
    EXPECT_EQ(pnFitVectorFlags[5], 0);
    EXPECT_TRUE(pWindow->IsMenuItemChecked(CM_DISCRETE_SPECIES));
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_LINEAR_LAMM_EQUATION));
}

TEST_F(DiscreteModelCommandsTest, LeavingTheStokesRadiusModelTurnsRadiiIntoD) {
    bModelDiscreteSpecies = 1;
    bDlsStokesRadii = 1;
    bSpeciesByMolarMass = 0;
    // Radius and vector slot are set together, as both are converted and both are checked below.
    Writable(pfMorD)[1] = Writable(pfFitVector)[1] = 2.5f; // nm
    Writable(pfMorD)[2] = Writable(pfFitVector)[2] = 0.0f;
    pWindow->CmDiscreteSpecies();
    // Stokes-Einstein, D = kT / (6 pi eta r): 2.5 nm at 293.15 K in water of 1.002 cP gives about
    // 8.57e-7 cm^2/s, stored as 8.57.
    EXPECT_NEAR(pfMorD[1], 8.5717f, 5e-4f);
    EXPECT_NEAR(pfFitVector[1], 8.5717f, 5e-4f);
    // A zero radius means no value; dividing by it would give infinity, so it has to stay 0.
    EXPECT_EQ(pfMorD[2], 0.0f);
    EXPECT_EQ(bDlsStokesRadii, 0);
    EXPECT_EQ(pnSpeciesIncluded[1], 0) << "excluded until the dialog includes it";
    // Leaving the cumulants: species 2-4 lose their values.
    bDlsCumulants = 1;
    Writable(pfMorD)[3] = Writable(pfFitVector)[3] = 7.0f;
    pWindow->CmDiscreteSpecies();
    EXPECT_EQ(pfFitVector[3], 0.0f);
    EXPECT_EQ(pfMorD[3], 0.0f);
}

TEST_F(DiscreteModelCommandsTest, SelfAssociationsSeedTheirOligomersFromTheMonomer) {
    pWindow->CmSelfAssociation124Model();
    EXPECT_EQ(bModelMonomerDimerTetramer, 1);
    EXPECT_EQ(bModelDiscreteSpecies, 0);
    // The oligomer masses are multiples of the monomer mass: 2 * 34237 = 68474 in slot 2 and 4 *
    // 34237 = 136948 in slot 12.
    EXPECT_FLOAT_EQ(pfFitVector[1], 34237.0f);
    EXPECT_FLOAT_EQ(pfFitVector[2], 68474.0f);
    EXPECT_FLOAT_EQ(pfFitVector[12], 136948.0f);
    // The oligomer masses follow from the monomer, so they must not be floated on their own.
    EXPECT_EQ(pnFitVectorFlags[2], 0);
    EXPECT_EQ(pnFitVectorFlags[12], 0);
    EXPECT_FLOAT_EQ(pfFitVector[3], 3.155f);
    EXPECT_FLOAT_EQ(pfFitVector[7], 7.4048f);
    EXPECT_FLOAT_EQ(pfFitVector[5], 2.2f);
    EXPECT_FLOAT_EQ(pfFitVector[6], 6.03f);
    EXPECT_FLOAT_EQ(pfFitVector[8], 9.06f);
    EXPECT_EQ(bClaverieAlgorithm, 1);
    EXPECT_EQ(bMovingHatAlgorithm, 0);
    EXPECT_EQ(bFixedTimeStep, 0);
    pWindow->CmSelfAssociation148Model();
    EXPECT_EQ(bModelMonomerDimerTetramer, 0);
    // Slots 2 and 12 still held the dimer and tetramer masses; the new model must overwrite them
    // with 136948 and 273896.
    EXPECT_FLOAT_EQ(pfFitVector[2], 4 * 34237.0f);
    EXPECT_FLOAT_EQ(pfFitVector[12], 8 * 34237.0f);
    // Species given by D switch to M first; the model's monomer mass is kept.
    ResetAll();
    ResetHere();
    // With scans loaded the switch from D to M takes their temperature and opens no box.
    LoadScans(1, 5);
    bSpeciesByMolarMass = 0;
    pWindow->CmSelfAssociation124Model();
    EXPECT_EQ(bSpeciesByMolarMass, 1);
    // The seed mass must come after the conversion; in the other order 34237 would be treated as a
    // D and converted.
    EXPECT_FLOAT_EQ(pfFitVector[1], 34237.0f);
    EXPECT_FLOAT_EQ(pfFitVector[2], 68474.0f);
}

TEST_F(DiscreteModelCommandsTest, HeteroAssociationSeedsTheLoadingComposition) {
    pWindow->CmHeteroAssociationModel();
    EXPECT_EQ(bModel267, 1);
    // 0.133975 solves x = (0.5 - x)^2, since 0.366025 squared is 0.133975: the 1:1 complex formed
    // from 0.5 of each partner at an association constant of 1.
    EXPECT_NEAR(pfFitVector[11], 0.133975f, 1e-6f);
    EXPECT_NEAR(pfConcentration[3], 0.133975f, 1e-6f);
    // Slot 3 holds a molar mass here, twice that of slot 1, while the self-association models keep
    // a different quantity in it.
    EXPECT_FLOAT_EQ(pfFitVector[3], 200000.0f);
    EXPECT_FLOAT_EQ(pfFitVector[1], 100000.0f);
    EXPECT_FLOAT_EQ(pfFitVector[9], 0.5f);
    EXPECT_FLOAT_EQ(pfFitVector[7], 11.0f);
    EXPECT_FLOAT_EQ(pfFitVector[8], 0.0f);
    EXPECT_EQ(bConstantInitialDistribution, 1);
    EXPECT_EQ(bMovingHatAlgorithm, 1);
    EXPECT_EQ(bLinearConcentrations, 0);
}

TEST_F(DiscreteModelCommandsTest, NonidealModelsSeedTheirCoefficientsAndWantD) {
    LoadScans(1, 5);
    Writable(fLog10Ks) = -2.0f;
    Writable(fLog10Kd) = -3.0f;
    // Species 1 is given by M, so the command has to convert it to D before it copies the monomer
    // values.
    Writable(pfMorD)[1] = 72178.0f;
    Writable(pfS)[1] = 4.0f;
    PackParameterVector();
    pWindow->CmNonidealSingleSpecies();
    EXPECT_EQ(bModelNonidealSingle, 1);
    EXPECT_EQ(bSpeciesByMolarMass, 0) << "switched to D";
    EXPECT_FLOAT_EQ(pfFitVector[10], -2.0f);
    EXPECT_FLOAT_EQ(pfFitVector[11], -3.0f);
    EXPECT_FLOAT_EQ(fMonomerS, 4.0f);
    // Compared with pfMorD after the switch, so the copy has to be the converted D and not 72178.
    EXPECT_FLOAT_EQ(fMonomerD, pfMorD[1]);
    for (int k = 1; k <= kFitVectorSlots; ++k)
        EXPECT_EQ(pnFitVectorFlags[k], 0) << k;
    // Entries 0 and 9 are the two ends of a run of ten: entry i goes to slot 25 + i, so 6.5 lands
    // in slot 25 and 0.25 in slot 34.
    Writable(NonidealMultipleParameters)[0] = {1, 6.5f};
    Writable(NonidealMultipleParameters)[9] = {0, 0.25f};
    // Set by hand so that the check below shows the multiple-species command clearing it.
    bNonidealPolynomial = 1;
    pWindow->CmNonidealMultipleSpecies();
    EXPECT_EQ(bModelNonidealMultiple, 1);
    EXPECT_EQ(bModelNonidealSingle, 0);
    EXPECT_EQ(bNonidealPolynomial, 0);
    EXPECT_FLOAT_EQ(pfFitVector[25], 6.5f);
    EXPECT_FLOAT_EQ(pfFitVector[34], 0.25f);
    EXPECT_TRUE(pWindow->IsMenuItemChecked(CM_NONIDEAL_MULTIPLE_SPECIES));
}

TEST_F(DiscreteModelCommandsTest, ElectrophoresisSetsTheBottomAndZoneTheLamella) {
    LoadScans(1, 5);
    pWindow->CmElectrophoresisLamm();
    EXPECT_EQ(bElectrophoresisGeometry, 1);
    EXPECT_FLOAT_EQ(fBottom, 5.9f + 0.4f);
    EXPECT_FLOAT_EQ(pfFitVector[14], 5.9f + 0.4f);
    EXPECT_EQ(bSpeciesByMolarMass, 0);
    // Species 4 is included beforehand to show that the zone model excludes it.
    pnSpeciesIncluded[4] = 1;
    // Arrays must exist before the zone command, so that its change of grid size has something to
    // resize.
    ASSERT_EQ(AllocSimulationArrays(), 1);
    pWindow->CmZoneCentrifugationSpecies();
    EXPECT_EQ(bModelZoneCentrifugation, 1);
    EXPECT_EQ(bModelDiscreteSpecies, 1);
    EXPECT_EQ(pnSpeciesIncluded[4], 0);
    EXPECT_FLOAT_EQ(pfFitVector[23], fLamellaWidth);
    EXPECT_EQ(pnFitVectorFlags[23], 1);
    // The zone model takes the moving hat algorithm in place of Claverie's; the flags exclude each
    // other here.
    EXPECT_EQ(bMovingHatAlgorithm, 1);
    EXPECT_EQ(bClaverieAlgorithm, 0);
    EXPECT_EQ(SimulationArraysSize(), LammSolverState.nGridSizeInUse); // resized to the size in use
    FreeSimulationArrays();
}

// Command 290 loads through Load New Files with the electrophoresis reader (two-number header, intensities as
// pseudo-absorbance), then selects the electrophoresis model.
TEST_F(DiscreteModelCommandsTest, ElectrophoresisDataAreLoadedAndTheirModelSelected) {
    // header: type, (skipped), time, wavelength, replicates; rows: radius, intensity, deviation
    WriteText("00001.RA1", "ep1\nI x 100.0 530 1\n 6.0 100 1\n 6.1 10 1\n 6.2 1 1\n");
    // Intensities ten times those of the first file move the same signal values one point outward.
    WriteText("00002.RA1", "ep2\nI x 200.0 530 1\n 6.0 1000 1\n 6.1 100 1\n 6.2 10 1\n");
    TScript::AnswerOpenFiles({PathOf("00001.RA1"), PathOf("00002.RA1")});
    TScript::AnswerInput("1"); // every file
    TScript::AnswerBox("CHECK TIME STAMP", "no time stamp information available", kIdNo);
    pWindow->CmLoadElectrophoresisData();
    ASSERT_EQ(nScans, 2) << TScript::TranscriptText();
    EXPECT_DOUBLE_EQ(pScanHeaders[1].dTime, 100.0);
    EXPECT_DOUBLE_EQ(pScanHeaders[2].dTime, 200.0);
    // The electrophoresis header carries no rotor speed; the loader fills in 1.
    EXPECT_FLOAT_EQ(pScanHeaders[1].fRotorSpeed, 1.0f);
    ASSERT_EQ(pnScanPoints[1], 3);
    // Intensities 100, 10 and 1 give log10(1000 / 100) = 1, then 2 and 3, which equals the point
    // index.
    for (int k = 1; k <= 3; ++k)
        EXPECT_FLOAT_EQ(ppfSignal[1][k], float(k)) << "log10(1000 / intensity)";
    // rfind with start position 0 matches only at the front, so this tests the prefix and leaves
    // the file part open.
    EXPECT_EQ(pWindow->GetCaption().rfind("ELECTROPHORESIS ANALYSIS -> ", 0), 0u) << pWindow->GetCaption();
    // The load switch lasts for one load only, while the header format below stays set with the
    // loaded scans.
    EXPECT_EQ(bElectrophoresisLoad, 0);
    EXPECT_EQ(bTwoNumberHeader, 1);
    EXPECT_EQ(bElectrophoresisGeometry, 1);
    EXPECT_EQ(LammSolverState.nGridSizeInUse, 200);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// Sedimentation scans loaded by Load New Files after electrophoresis data are read with their own header
// (temperature, rotor speed, time, w2t) and are no electrophoresis data (TModelFilesTest.
// SedimentationScansAfterElectrophoresisDataRunTheirModel runs them).
TEST_F(DiscreteModelCommandsTest, ScansLoadedAfterElectrophoresisDataReadTheirOwnHeader) {
    // Two files written and loaded by the command with every file taken and no time stamps entered.
    auto load = [&](const char* ext, const std::string& a, const std::string& b, void (TXLAWindow::*command)()) {
        const std::string first = std::string("00001.") + ext, second = std::string("00002.") + ext;
        WriteText(first, a);
        WriteText(second, b);
        TScript::AnswerOpenFiles({PathOf(first), PathOf(second)});
        TScript::AnswerInput("1");
        TScript::AnswerBox("CHECK TIME STAMP", "no time stamp information available", kIdNo);
        (pWindow.get()->*command)();
    };
    load("RA1", "ep1\nI x 100.0 530 1\n 6.0 100 1\n 6.1 10 1\n 6.2 1 1\n",
         "ep2\nI x 200.0 530 1\n 6.0 1000 1\n 6.1 100 1\n 6.2 10 1\n", &TXLAWindow::CmLoadElectrophoresisData);
    // Confirms the starting point: without the switch left on, the second load would prove
    // nothing.
    ASSERT_EQ(bTwoNumberHeader, 1);
    // The w2t column agrees with speed and time: (50000 * 2 pi / 60)^2 * 600 s is 1.6449e10, and
    // for 900 s 2.4674e10.
    load("RA2", "velocity\nR 1 20.0 50000 600 1.6449E+10 280 1\n 6.0 0.1\n 6.1 0.5\n 6.2 0.9\n",
         "velocity\nR 1 20.0 50000 900 2.4674E+10 280 1\n 6.0 0.1\n 6.1 0.3\n 6.2 0.9\n", &TXLAWindow::CmLoadNewFiles);
    ASSERT_EQ(nScans, 2) << TScript::TranscriptText();
    EXPECT_DOUBLE_EQ(pScanHeaders[1].dTime, 600.0);
    EXPECT_FLOAT_EQ(pScanHeaders[1].fRotorSpeed, 50000.0f);
    // The signal is taken as written; the intensity conversion would have made log10(1000 / 0.5) =
    // 3.3 of it.
    EXPECT_FLOAT_EQ(ppfSignal[1][2], 0.5f);
    EXPECT_EQ(bTwoNumberHeader, 0);
    EXPECT_EQ(bElectrophoresisData, 0);
    EXPECT_EQ(pWindow->GetCaption().rfind("SEDIMENTATION ANALYSIS -> ", 0), 0u) << pWindow->GetCaption();
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// A refused electrophoresis load keeps the set before with its geometry, grid size and reader: one box names
// the file and the electrophoresis model is not selected over the kept scans.
TEST_F(DiscreteModelCommandsTest, RefusedElectrophoresisLoadKeepsTheSetBefore) {
    LoadScans(3, 20);
    // The state is recorded before the load, so the checks hold for whatever values LoadScans
    // sets.
    const float bottom = fBottom;
    const int gridSize = LammSolverState.nGridSizeInUse;
    const char geometry = bElectrophoresisGeometry, twoNumberHeader = bTwoNumberHeader;
    const char electrophoresis = bElectrophoresisData;
    WriteText("00001.RA1", "ep1\nI x 100.0 530 1\n 6.0 100 1\n 6.1 10 1\n 6.2 1 1\n");
    // A header without data rows. It is the second file, so the refusal comes after a good first
    // one and must still leave the old set untouched.
    WriteText("00002.RA1", "ep2\nI x 200.0 530 1\n");
    TScript::AnswerOpenFiles({PathOf("00001.RA1"), PathOf("00002.RA1")});
    TScript::AnswerInput("1");
    TScript::AnswerBox("LOAD ERROR", PathOf("00002.RA1"), kIdOk);
    pWindow->CmLoadElectrophoresisData();
    EXPECT_EQ(TScript::Records("box").size(), 1u) << TScript::TranscriptText();
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    EXPECT_EQ(nScans, 3);
    EXPECT_EQ(fBottom, bottom);
    EXPECT_EQ(LammSolverState.nGridSizeInUse, gridSize);
    EXPECT_EQ(bElectrophoresisGeometry, geometry);
    EXPECT_EQ(bTwoNumberHeader, twoNumberHeader);
    EXPECT_EQ(bElectrophoresisData, electrophoresis);
    // The switch has to be cleared on the failing path too, or the next ordinary load would be
    // taken for electrophoresis.
    EXPECT_EQ(bElectrophoresisLoad, 0);
}

// Command 530 evaluates the non-interacting species by Faxen's approximate solution of the Lamm equation for
// one Run: c = c0/2 exp(-2 w^2 s t) erfc((2 w^2 s t - 2 ln(r/m)) / (2 sqrt(eps 2 w^2 s t))), eps = 2D/(w^2 s m^2).
TEST_F(DiscreteModelCommandsTest, FaxenSimulationEvaluatesFaxensSolutionForOneRun) {
    LoadScans(2, 40);
    const double rpm = 50000, omega = rpm * 2 * M_PI / 60;
    // Speed, time and w2t are set to agree with each other, as the reference below is computed
    // from the same omega and time.
    for (int i = 1; i <= nScans; ++i) {
        pScanHeaders[i].fRotorSpeed = float(rpm);
        pScanHeaders[i].fTemperature = 20.0f;
        pScanHeaders[i].dTime = 1500.0 * i;
        pScanHeaders[i].dOmega2t = omega * omega * pScanHeaders[i].dTime;
        for (int k = 1; k <= 40; ++k)
            ppfRadius[i][k] = 5.95f + 0.02f * float(k); // across the boundary
    }
    // The fit limits span the whole scan, so that every point compared below is computed.
    fFitLeftLim = ppfRadius[1][1];
    fFitRightLim = ppfRadius[1][40];
    pWindow->CmDiscreteSpecies();
    bSpeciesByMolarMass = 0;
    // Inclusion is set after the model command, since selecting the discrete model can exclude all
    // species.
    pnSpeciesIncluded[1] = 1;
    for (int j = 2; j <= 4; ++j)
        pnSpeciesIncluded[j] = 0;
    Writable(pfS)[1] = 4.0f;
    Writable(pfMorD)[1] = 6.0f; // D in 1e-7 cm^2/s
    Writable(pfConcentration)[1] = 0.8f;
    Writable(fBaseline) = 0.0f;
    // Baseline, noise and amplitude fitting are off, so the fit curve is the bare solution at the
    // typed 0.8.
    bFitBaseline = bFitTINoise = bFitRINoise = 0;
    bSolveAmplitudes = 0;
    PackParameterVector();
    bWizardMessages = false;
    pWindow->CmFaxenSimulation();
    EXPECT_EQ(bFaxenApproximation, 0) << "for one Run only";
    EXPECT_EQ(bModelDiscreteSpecies, 1) << "the model stays";
    // Back to cgs units: 4 S is 4e-13 s, and the D of 6 becomes 6e-7 cm^2/s in the next line.
    const double w2s = omega * omega * 4e-13, m = fMeniscus;
    const double eps = 2 * 6e-7 / (w2s * m * m);
    for (int i = 1; i <= nScans; ++i) {
        const double f = 2 * w2s * pScanHeaders[i].dTime;
        // Every third point, from 1 to 40, so both ends of the scan are included.
        for (int k = 1; k <= 40; k += 3) {
            const double r = ppfRadius[i][k];
            const double c = 0.8 / 2 * std::exp(-f) * std::erfc((f - 2 * std::log(r / m)) / (2 * std::sqrt(eps * f)));
            EXPECT_NEAR(ppfFit[i][k], c, 1e-5) << "scan " << i << " r " << r;
        }
    }
    // Far outside the boundary erfc tends to 2 and c to 0.8 exp(-f); at 3000 s f is 0.0658, which
    // gives 0.749.
    EXPECT_GT(ppfFit[2][40], 0.5f) << "the plateau is reached";
    EXPECT_LT(ppfFit[1][1], 0.5f * ppfFit[1][40]) << "a boundary across the scan";
}
