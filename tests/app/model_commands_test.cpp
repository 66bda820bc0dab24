// The discrete-species model commands and Fit M and s.
#include <cmath>

#include "model_commands_fixture.h"
#include "numerics/hydro/hydro.h"

class FitMAndSTest : public TModelCommandsTest {};

TEST_F(FitMAndSTest, WithoutScansAssumes20CAndConvertsBothWays) {
    pnSpeciesIncluded[2] = 1;
    pfMorD[1] = 5.0f; // D
    pfS[1] = 4.0f;
    pfMorD[2] = 0.0f;
    pfS[2] = 3.0f;
    bSpeciesByMolarMass = 0;
    PackParameterVector();
    TScript::AnswerBox("", "assuming t = 20 'C", kIdOk);
    TScript::AnswerBox("", "assuming t = 20 'C", kIdOk);
    pWindow->CmFitMAndS();
    EXPECT_FLOAT_EQ(fRT, 2.436002e10f);
    EXPECT_EQ(Kinds("box"), std::vector<std::string>{"assuming t = 20 'C"});
    EXPECT_EQ(bSpeciesByMolarMass, 1);
    EXPECT_TRUE(pWindow->IsMenuItemChecked(CM_FIT_M_AND_S));
    // M = s 1e-6 RT / ((1 - vbar rho) D)
    EXPECT_NEAR(pfMorD[1], 72178.0f, 1.0f);
    EXPECT_FLOAT_EQ(pfFitVector[1], pfMorD[1]) << "repacked";
    EXPECT_EQ(pfMorD[2], 0.0f) << "a species without M or D stays 0";
    pWindow->CmFitMAndS();
    EXPECT_NEAR(pfMorD[1], 5.0f, 1e-5f);
    EXPECT_EQ(bSpeciesByMolarMass, 0);
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_FIT_M_AND_S));
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(FitMAndSTest, WithScansKeepsTheirTemperatureAndZeroesNegativeValues) {
    LoadScans(2, 5);
    fRT = 8.31451e7f * 298.15f;
    pfMorD[1] = -3.0f;
    pfS[1] = 4.0f;
    PackParameterVector();
    pWindow->CmFitMAndS();
    EXPECT_FLOAT_EQ(fRT, 8.31451e7f * 298.15f);
    EXPECT_TRUE(Kinds("box").empty());
    EXPECT_EQ(pfMorD[1], 0.0f);
}

TEST_F(FitMAndSTest, InTheOptionsMenusOfTheFullAndMStarBuilds) {
    EXPECT_TRUE(pWindow->IsMenuItemChecked(CM_FIT_M_AND_S)) << "species by M at start";
    pWindow->AssignMenu(MENU_MSTAR);
    EXPECT_TRUE(pWindow->HasMenuItem(CM_FIT_M_AND_S));
    pWindow->AssignMenu(MENU_LSGRAMP);
    EXPECT_FALSE(pWindow->HasMenuItem(CM_FIT_M_AND_S));
}
