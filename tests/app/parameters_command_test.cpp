// The Parameters command: the decision list, the fill and read-back of the dialog and the steps after OK.
#include <cmath>
#include <map>

#include "display/display_state.h"
#include "fitting/commands/fit_runner.h"
#include "app/parameters_command.h"
#include "display/commands/screen_buttons.h"
#include "fitting/fit_info.h"
#include "fitting/fit_state.h"
#include "params_fixture.h"
#include "tests/support/store_access.h"

namespace {

// Each row sets model flags and names the dialog resource they must lead to. Several rows set a
// general flag together with a more special one, so the table also fixes the precedence: a
// reordered decision list fails here even when each single decision is still right.
TEST_F(TParamsTest, DecisionListChoosesTheResourceOfTheModelFlags) {
    // The name is printed when a row fails; the function runs on the state left by ResetAll, so a
    // row states only its difference from that state.
    struct Row {
        const char* pszName;
        std::function<void()> select;
        int nResource;
    };
    // The row "discrete by M" changes nothing and expects 306, so the reset state is the discrete
    // model by molar mass. The first rows set flags on top of that state, while the later ones
    // name their model through Select; with an empty list no model is left and the resource is 0.
    const Row rows[] = {
        {"exponential equilibrium by M", [] { bEqExponentialModel = 1; }, 306},
        {"exponential equilibrium by D", [] { bEqExponentialModel = 1, bSpeciesByMolarMass = 0; }, 400},
        {"discrete by M", [] {}, 306},
        {"zone by M", [] { bModelZoneCentrifugation = 1; }, 316},
        {"buffer mismatch by M", [] { bBufferMismatch = 1; }, 574},
        {"electrophoresis", [] { bSpeciesByMolarMass = 0, bElectrophoresisGeometry = 1; }, 322},
        {"zone by D", [] { bSpeciesByMolarMass = 0, bModelZoneCentrifugation = 1; }, 317},
        {"DLS radii", [] { bSpeciesByMolarMass = 0, bDlsStokesRadii = 1; }, 339},
        {"DLS cumulants", [] { bSpeciesByMolarMass = 0, bDlsCumulants = 1; }, 891},
        {"buffer mismatch by D", [] { bSpeciesByMolarMass = 0, bBufferMismatch = 1; }, 573},
        {"discrete by D", [] { bSpeciesByMolarMass = 0; }, 400},
        {"monomer-dimer by D", [] { Select({&bModelMonomerDimer}), bSpeciesByMolarMass = 0; }, 307},
        {"monomer-dimer by M", [] { Select({&bModelMonomerDimer}); }, 308},
        {"1-4-8", [] { Select({&bModelMonomerTetramerOctamer}); }, 330},
        {"1-2-4", [] { Select({&bModelMonomerDimerTetramer}); }, 331},
        {"nonideal single", [] { Select({&bModelNonidealSingle}); }, 325},
        {"nonideal multiple", [] { Select({&bModelNonidealMultiple}); }, 892},
        {"monomer-trimer by D", [] { Select({&bModelMonomerTrimer}), bSpeciesByMolarMass = 0; }, 309},
        {"monomer-trimer by M", [] { Select({&bModelMonomerTrimer}); }, 310},
        {"c(v)",
         [] {
             Select({&bModelContinuous, &bModelElectrophoresisCofV});
         },
         328},
        {"c(s,ff0) discrete",
         [] {
             // The general size-and-shape flag is on as well, and alone it would give 596, so the
             // discrete variant has to be decided first to reach 599.
             Select({&bModelContinuous, &bModelCofSff0Discrete, &bModelCofSff0});
         },
         599},
        {"c(s,ff0)",
         [] {
             Select({&bModelContinuous, &bModelCofSff0});
         },
         596},
        {"bimodal",
         [] {
             Select({&bModelContinuous, &bModelBimodalFf0});
         },
         340},
        {"bimodal discrete",
         [] {
             Select({&bModelContinuous, &bModelBimodalFf0Discrete});
         },
         871},
        {"hybrid",
         [] {
             Select({&bModelContinuous, &bModelHybridCsLsg});
         },
         951},
        {"fixed f/f0 vbar",
         [] {
             Select({&bModelContinuous, &bModelFixedFf0FloatVbar});
         },
         604},
        {"f(M)",
         [] {
             // The scaling law flag is on too, which by itself leads to 873; f(M) has to win over
             // it to give 888.
             Select({&bModelContinuous, &bModelFofM, &bModelScalingLaw});
         },
         888},
        {"scaling law",
         [] {
             Select({&bModelContinuous, &bModelScalingLaw});
         },
         873},
        {"worm-like chain",
         [] {
             Select({&bModelContinuous, &bModelWormlikeChain});
         },
         605},
        {"conformational change",
         [] {
             Select({&bModelContinuous, &bModelConformationalChange});
         },
         329},
        {"c(s) + discrete D",
         [] {
             Select({&bModelContinuous, &bModelCofSDiscrete});
         },
         337},
        {"c(s) + discrete M",
         [] {
             Select({&bModelContinuous, &bModelCofSDiscrete2});
         },
         338},
        {"M(s) table",
         [] {
             Select({&bModelContinuous, &bModelCofSWithMsTable});
         },
         588},
        {"nonideal c(s)",
         [] {
             Select({&bModelContinuous, &bModelNonidealCofS});
         },
         586},
        {"invariant D",
         [] {
             // The c(s) flag set here would lead to 320, so invariant D must be looked at before
             // plain c(s).
             Select({&bModelContinuous, &bModelInvariantD, &bModelCofS});
         },
         336},
        {"rods",
         [] {
             Select({&bModelContinuous, &bModel521});
         },
         332},
        {"area fractions",
         [] {
             Select({&bModelContinuous, &bVanHoldeWeischet, &bAreaFractionExtrapolation});
         },
         324},
        {"ls-g* discrete",
         [] {
             // Without the first of the two ls-g* flags this would be the plain ls-g* dialog, 319.
             // The electrophoresis and zone rows below depend on the same order, with 323 and 327.
             Select({&bModelContinuous, &bModelLsgStarDiscrete, &bModelLsgStar});
         },
         538},
        {"ls-g*(v)",
         [] {
             Select({&bModelContinuous, &bModelLsgStar, &bModelElectrophoresisLsg});
         },
         323},
        {"zone ls-g*",
         [] {
             Select({&bModelContinuous, &bModelLsgStar, &bModelZoneLsg});
         },
         327},
        {"ls-g*",
         [] {
             Select({&bModelContinuous, &bModelLsgStar});
         },
         319},
        {"zone c(s)",
         [] {
             // The zone flag turns the c(s) dialog 320 into 326, so it has to be tested before the
             // plain c(s) decision of the next row.
             Select({&bModelContinuous, &bModelCofS, &bModelZoneCofS});
         },
         326},
        {"c(s)",
         [] {
             Select({&bModelContinuous, &bModelCofS});
         },
         320},
        {"c(Mb) invariant D",
         [] {
             Select({&bModelContinuous, &bModelCofMInvariantD});
         },
         321},
        {"DLS I(D)",
         [] {
             Select({&bModelContinuous, &bModelDlsID});
         },
         334},
        {"DLS I(Rh)",
         [] {
             Select({&bModelContinuous, &bModelDlsIRh});
         },
         333},
        {"DLS I(Rh,t)",
         [] {
             Select({&bModelContinuous, &bModelDlsIRhTime});
         },
         335},
        {"c(M)", [] { Select({&bModelContinuous}); }, 311},
        {"A + B <-> AB", [] { Select({&bModel267}); }, 318},
        {"equilibrium A + B <-> AB", [] { Select({&bEqModel523}); }, 318},
        {"no model flag", [] { Select({}); }, 0},
    };
    // The flags are globals, so ResetAll must come before each selection; otherwise a flag of an
    // earlier row could still decide the resource of a later one.
    for (const Row& r : rows) {
        ResetAll();
        r.select();
        EXPECT_EQ(ParamsBoxResourceForModel(), r.nResource) << r.pszName;
    }
    ResetAll();
    bBufferMismatch = 0;
}

TEST_F(TParamsTest, WithoutAModelFlagNoDialogIsShownAndTheReadBackStillRuns) {
    Select({});
    Writable(fMeniscus) = 6.3f;
    PackParameterVector();
    // A stale text is put into the meniscus field of the transfer buffer. If the fill were skipped
    // when there is no dialog, the read-back would turn the meniscus into 9 instead of keeping
    // 6.3.
    pWindow->ParamsBoxTransfer.Text(435) = "9";
    pWindow->CmParameters();
    EXPECT_TRUE(TScript::Records("dialog").empty());
    EXPECT_EQ(bParametersConfirmed, 1);
    EXPECT_FLOAT_EQ(fMeniscus, 6.3f); // the buffer was filled from the store and read back
}

// The dialog is cancelled, which is enough here: the texts are filled in before the answer is
// taken, so Shown can read them without anything being stored.
TEST_F(TParamsTest, FillFormatsTheGridLimitsByTheirSizeAndTheCellAndTolerance) {
    struct Case {
        float fMin, fMax;
        const char* pszMin;
        const char* pszMax;
    };
    fLammTolerance = 0.01f;
    // Small limits are shown with one decimal and large ones with none: 20 becomes "20.0" and
    // 10000 becomes "10000".
    for (const Case c : {Case{0, 20, "0.0", "20.0"}, Case{10000, 50000, "10000", "50000"}}) {
        ResetAll();
        Select({&bModelContinuous, &bModelCofS});
        // A continuous model keeps its grid limits in the slots of species 1: the minimum where M
        // or D 1 would be, the maximum where s1 would be. They appear in fields 406 and 407.
        Writable(pfMorD)[1] = c.fMin;
        Writable(pfS)[1] = c.fMax;
        Writable(fMeniscus) = 6.1f;
        PackParameterVector();
        TScript::AnswerDialog(320, {}, kIdCancel);
        pWindow->CmParameters();
        EXPECT_EQ(Shown(406), c.pszMin);
        EXPECT_EQ(Shown(407), c.pszMax);
        EXPECT_EQ(Shown(435), "6.1000");
        EXPECT_EQ(Shown(438), "1.000");
    }
}

TEST_F(TParamsTest, CancelAfterEditingSMaxChangesNothing) {
    Select({&bModelContinuous, &bModelCofS});
    Writable(pfS)[1] = 15.0f;
    PackParameterVector();
    // The snapshot is taken after packing and runs from index 0 through index kFitVectorSlots,
    // hence the + 1. Comparing the whole vector also catches a change in a slot that has nothing
    // to do with the edited field.
    const std::vector<float> vector(pfFitVector, pfFitVector + kFitVectorSlots + 1);
    TScript::AnswerDialog(320, {{407, "30"}}, kIdCancel);
    pWindow->CmParameters();
    EXPECT_EQ(bParametersConfirmed, 0);
    // The maximum of the grid is held twice, as fGridMax and as pfS[1]. Both must still be 15
    // after 30 was typed and cancelled.
    EXPECT_FLOAT_EQ(fGridMax, 15.0f);
    EXPECT_FLOAT_EQ(pfS[1], 15.0f);
    EXPECT_EQ(std::vector<float>(pfFitVector, pfFitVector + kFitVectorSlots + 1), vector);
}

TEST_F(TParamsTest, OkReadsTheEntriesBackAndPacksThem) {
    Writable(fMeniscus) = 6.0f;
    Writable(fBottom) = 7.2f;
    PackParameterVector();
    // Field 406 ends in slot 1 of the fit vector, 407 in slot 5 and 437 in slot 14. The numbers
    // differ from each other, so two swapped slots would be noticed.
    TScript::AnswerDialog(306, {{406, "66000"}, {407, "5.5"}, {437, "7.25"}}, kIdOk);
    // The window is brought up to date first, and the assertion makes sure of it; only then does
    // an invalid window after the command prove that the command asked for the repaint.
    pWindow->UpdateWindow();
    ASSERT_FALSE(pWindow->IsInvalid());
    pWindow->CmParameters();
    EXPECT_EQ(bParametersConfirmed, 1);
    EXPECT_TRUE(pWindow->IsInvalid()) << "the markers are drawn again where the entries put them";
    EXPECT_FLOAT_EQ(pfFitVector[1], 66000.0f);
    EXPECT_FLOAT_EQ(pfFitVector[5], 5.5f);
    EXPECT_FLOAT_EQ(pfFitVector[14], 7.25f);
    EXPECT_EQ(bDataChanged, 1);
    EXPECT_EQ(Kinds("dialog").size(), 1u);
}

TEST_F(TParamsTest, HybridDialogGivesItsBorrowedControlsBack) {
    Select({&bModelContinuous, &bModelHybridCsLsg});
    // The option starts on, so that the 0 entered in field 411 is a real change. Switching it off
    // must also clear the fit flag, although the dialog answer checks 418.
    bContinuousModelOption = 1;
    PackParameterVector();
    SeedGridRange();
    UnpackParameterVector();
    // Field 411 carries the option and 412 the threshold in this dialog, controls that otherwise
    // belong to species 2. After OK the two entries must reach their own variables, and the
    // species slots must be filled from the discrete component.
    TScript::AnswerDialog(951, {{411, "0"}, {412, "25"}, {418, "1"}}, kIdOk);
    pWindow->CmParameters();
    EXPECT_FLOAT_EQ(fHybridLsgThreshold, 25.0f);
    EXPECT_EQ(bContinuousModelOption, 0);
    EXPECT_EQ(bFitDiscreteComponentS, 0); // cleared with the option
    // Without the option the discrete component lives in slots 10 and 6: they hold the component the dialog
    // showed (443, 438), not the threshold or the option that fields 412 and 411 showed meanwhile.
    EXPECT_FLOAT_EQ(pfConcentration[2], fDiscreteComponentM);
    EXPECT_FLOAT_EQ(pfS[2], fDiscreteComponentS);
    EXPECT_NE(pfConcentration[2], 25.0f);
    EXPECT_EQ(pnFitS[2], 0);
}

// The nonideal single species' dialog shows its two concentration-dependence switches in the fit boxes of s2
// (411) and of M or D 4 (424): the switches take the boxes' states, the fit flags keep theirs.
TEST_F(TParamsTest, NonidealSingleDialogGivesItsBorrowedControlsBack) {
    Select({&bModelNonidealSingle});
    bNonidealPolynomial = bNonidealCsCl = 0;
    PackParameterVector();
    // The fit flags are remembered before the first dialog and compared after each pass, because a
    // switch read back into its borrowed box would overwrite exactly these two.
    const int nFitS2 = pnFitS[2], nFitMorD4 = pnFitMorD[4];
    // Both switches start at 0, so going through 1 and then 0 makes each pass a change and covers
    // setting as well as clearing.
    for (int on : {1, 0}) {
        TScript::AnswerDialog(325, {{411, std::to_string(on)}, {424, std::to_string(on)}}, kIdOk);
        pWindow->CmParameters();
        EXPECT_EQ(bNonidealPolynomial, on);
        EXPECT_EQ(bNonidealCsCl, on);
        EXPECT_EQ(pnFitS[2], nFitS2);
        EXPECT_EQ(pnFitMorD[4], nFitMorD4);
    }
    bNonidealPolynomial = bNonidealCsCl = 0;
}

// The area-fraction dialog shows disjoint scan groups with "slide frame" (416) clear and the fit information on;
// checking 416 makes the groups slide by one scan, checking 445 keeps the fit information off during its fits.
TEST_F(TParamsTest, AreaFractionDialogSlidesTheGroupsAndSwitchesTheFitInformation) {
    Select({&bModelContinuous, &bVanHoldeWeischet, &bAreaFractionExtrapolation});
    Writable(fMeniscus) = 6.0f;
    Writable(fBottom) = 7.2f;
    PackParameterVector();
    SeedGridRange();
    EXPECT_EQ(bAreaFractionDisjointGroups, 1);
    // Field 416 is the inverse of its variable: checked means sliding, so
    // bAreaFractionDisjointGroups becomes 0. Field 445 is stored as it is, checked giving 1.
    TScript::AnswerDialog(324, {{416, "1"}, {445, "1"}}, kIdOk);
    pWindow->CmParameters();
    EXPECT_EQ(bAreaFractionDisjointGroups, 0);
    EXPECT_EQ(bAreaFractionFitInfoOff, 1);
    // An OK without edits has to leave both states alone. This guards the inversion of 416, which
    // must be applied in the fill and in the read-back; applied on one side only, each OK would
    // flip the groups.
    TScript::AnswerDialog(324, {}, kIdOk); // shown as they are, they stay
    pWindow->CmParameters();
    EXPECT_EQ(Shown(416), "1");
    EXPECT_EQ(Shown(445), "1");
    EXPECT_EQ(bAreaFractionDisjointGroups, 0);
    EXPECT_EQ(bAreaFractionFitInfoOff, 1);
    TScript::AnswerDialog(324, {{416, "0"}, {445, "0"}}, kIdOk);
    pWindow->CmParameters();
    EXPECT_EQ(bAreaFractionDisjointGroups, 1);
    EXPECT_EQ(bAreaFractionFitInfoOff, 0);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();

    // Switched off, the progress of a fit writes no fit information.
    LoadScans(2, 20);
    // The counter is static so that the lambda below can use it without a capture.
    static int nLines = 0;
    // The services are shared by the whole program, so the set in use is kept here and put back at
    // the end; otherwise later fits would go on calling the counter of this test.
    const FitInfoServices before = GetFitInfoServices();
    FitInfoServices counting = before;
    counting.pfnDrawFitInfo = [](TXLAWindow*) { ++nLines; };
    counting.pfnRedrawDuringFit = nullptr;
    SetFitInfoServices(counting);
    // One pass with the information off expects no line, the other expects at least one. The
    // second pass shows that the zero of the first comes from the switch and not from a fit
    // progress that never writes. The progress is restarted so that both passes begin alike.
    for (const char off : {char(1), char(0)}) {
        bAreaFractionFitInfoOff = off;
        nLines = 0;
        RestartFitProgress();
        ShowFitProgress(pWindow.get());
        EXPECT_EQ(nLines == 0, off == 1) << int(off);
    }
    SetFitInfoServices(before);
}

TEST_F(TParamsTest, MultipleNonidealSpeciesAskExtinctionsOnlyForLoadedSpecies) {
    Select({&bModelNonidealMultiple});
    PackParameterVector();
    // Two extinction answers are queued and exactly two inputs must be recorded, so a question for
    // a further species would fail the count. The 0.5 of field 443 reaches the parameter with
    // index 2 and slot 27 of the fit vector; the check in 411 becomes the fit flag of the
    // parameter with index 3.
    TScript::AnswerDialog(892, {{443, "0.5"}, {426, "0"}, {411, "1"}}, kIdOk);
    TScript::AnswerInput("1.1");
    TScript::AnswerInput("1.2");
    pWindow->CmParameters();
    const auto inputs = TScript::Records("input");
    // The size is asserted, not just expected, because the lines below index the records.
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].sText, "extinction species 1:");
    EXPECT_EQ(inputs[0].sCaption, "NONIDEAL COMPONENT 1");
    EXPECT_EQ(inputs[1].sCaption, "NONIDEAL COMPONENT 2");
    EXPECT_FLOAT_EQ(NonidealMultipleParameters[2].fValue, 0.5f);
    EXPECT_EQ(NonidealMultipleParameters[3].bFit, 1);
    EXPECT_FLOAT_EQ(pfNonidealExtinction[2], 1.2f);
    EXPECT_FLOAT_EQ(pfFitVector[27], 0.5f);
}

TEST_F(TParamsTest, MeniscusFloatedTheFirstTimeAsksItsLimitsOnce) {
    Writable(fMeniscus) = 6.0f;
    Writable(fBottom) = 7.2f;
    PackParameterVector();
    // Field 434 floats the meniscus, which brings up the limits dialog 1086 after the main one. In
    // the second run the meniscus is still floated, but bMeniscusFitWarned is already set, so only
    // 306 gets an answer.
    TScript::AnswerDialog(306, {{434, "1"}}, kIdOk);
    TScript::AnswerDialog(1086, {}, kIdOk);
    pWindow->CmParameters();
    TScript::AnswerDialog(306, {}, kIdOk);
    pWindow->CmParameters();
    int nMatrix = 0;
    // Both runs also record dialog 306, so only the records of 1086 are counted.
    for (const TScriptRecord& r : TScript::Records("dialog"))
        nMatrix += r.nId == 1086;
    EXPECT_EQ(nMatrix, 1);
    EXPECT_EQ(bMeniscusFitWarned, 1);
    EXPECT_EQ(bFitMeniscus, 1);
}

// A floated meniscus typed outside its range (the range markers drawn on the screen count as asked) is never
// moved to the range's edge without a word: the range is asked for, offered around the start, and a range
// still excluding the typed start (the question cancelled) is widened to hold it.
TEST_F(TParamsTest, AFloatedMeniscusTypedOutsideItsRangeAsksForTheRangeAndKeepsTheStart) {
    // All cases type the start 5.95 against the range 5.98 to 6.02. The offered range is the start
    // plus and minus 0.02, giving 5.93 to 5.97. After a cancelled question only the violated edge
    // moves: the minimum drops to 5.95 and the maximum stays at 6.02.
    struct Case {
        const char* name;
        std::map<int, std::string> limits; // the range dialog's answer
        int button;
        float min, max;
    } cases[] = {
        {"the range offered, around the start, confirmed", {}, kIdOk, 5.93f, 5.97f},
        {"a new range holding the start", {{988, "5.9"}, {987, "6.1"}}, kIdOk, 5.9f, 6.1f},
        {"range question cancelled: widened to the start", {}, kIdCancel, 5.95f, 6.02f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The meniscus has to be set before the default limits, which are laid around it.
        Writable(fMeniscus) = 6.0f, Writable(fBottom) = 7.2f, fFitLeftLim = 6.05f, fFitRightLim = 7.1f;
        bUserFitLimits = 0;
        SetDefaultMeniscusBottomLimits(); // 5.98 .. 6.02, as after a load
        // With the first-time question marked as already asked, dialog 1086 can only come from the
        // start lying outside its range.
        bMeniscusFitWarned = 1;
        Writable(bFitMeniscus) = 1;
        PackParameterVector();
        TScript::ClearTranscript();
        TScript::AnswerDialog(306, {{434, "1"}, {435, "5.95"}}, kIdOk);
        TScript::AnswerDialog(1086, c.limits, c.button);
        pWindow->CmParameters();
        int nMatrix = 0;
        for (const TScriptRecord& r : TScript::Records("dialog"))
            nMatrix += r.nId == 1086;
        EXPECT_EQ(nMatrix, 1) << TScript::TranscriptText();
        EXPECT_FLOAT_EQ(fMeniscus, 5.95f);
        // The limits come from float arithmetic around the start, so they are compared with a
        // small tolerance.
        EXPECT_NEAR(fMinMeniscus, c.min, 1e-6f);
        EXPECT_NEAR(fMaxMeniscus, c.max, 1e-6f);
    }
    // A start inside its range asks nothing more.
    TScript::ClearTranscript();
    // This relies on the last case of the loop, which leaves the meniscus floated with the range
    // 5.95 to 6.02; 5.96 lies inside it. A case added at the end with another range would change
    // what is tested here.
    TScript::AnswerDialog(306, {{435, "5.96"}}, kIdOk);
    pWindow->CmParameters();
    EXPECT_EQ(TScript::Records("dialog").size(), 1u) << TScript::TranscriptText();
    EXPECT_FLOAT_EQ(fMeniscus, 5.96f);
}

TEST_F(TParamsTest, EquilibriumDataSwitchOffTINoise) {
    bEquilibriumData = 1;
    ShowNoiseButtons();
    // The button must exist before the command, or finding a null pointer afterwards would prove
    // nothing about its removal.
    ASSERT_NE(pRemoveNoiseButton, nullptr);
    // Checking 431 asks for time independent noise. The command answers with a message box and
    // clears the flag again, so the entry does not survive the OK.
    TScript::AnswerDialog(306, {{431, "1"}}, kIdOk);
    TScript::AnswerBox("", "switching off TI noise - not implemented for sed eq data", kIdOk);
    pWindow->CmParameters();
    EXPECT_EQ(bFitTINoise, 0);
    EXPECT_EQ(TScript::Records("box").at(0).sOwner, "main");
    EXPECT_EQ(pRemoveNoiseButton, nullptr) << "the noise buttons are removed";
    EXPECT_EQ(pRestoreNoiseButton, nullptr);
}

TEST_F(TParamsTest, Vbar20FollowsVbarByTheTemperatureOfTheScans) {
    // At 4.0 degrees the user is asked before VBAR20 is set; at 20.3 no box is expected and the
    // value follows by itself. Both ways must end with the two values equal.
    for (const float fTemperature : {4.0f, 20.3f}) {
        ResetAll();
        Select({&bModelContinuous, &bModelCofS});
        LoadScans(2, 5);
        for (int i = 1; i <= 2; ++i)
            pScanHeaders[i].fTemperature = fTemperature;
        PackParameterVector();
        SeedGridRange();
        // A value of its own is given to VBAR20 after the setup, so the command has something to
        // replace.
        fVbar20 = 0.70f;
        TScript::AnswerDialog(320, {}, kIdOk);
        if (fTemperature < 10.0f)
            TScript::AnswerBox("SETTING VBAR PARAMETERS", "set VBAR20 equal to VBAR(4.00C)?", kIdYes);
        pWindow->CmParameters();
        EXPECT_FLOAT_EQ(fVbar20, fVbar) << fTemperature;
        // Each pass loads its own scans, so the set of this temperature is freed before the next
        // one.
        FreeScanSet();
    }
}

TEST_F(TParamsTest, LogGridWithSMinZeroIsSwitchedOffAndTheDialogOpensAgain) {
    Select({&bModelContinuous, &bModelCofS});
    PackParameterVector();
    SeedGridRange();
    // A logarithmic grid cannot start at 0, since log 0 has no finite value. The first OK enters
    // just that pair, the box reports it, and the second dialog shows 424 cleared and is accepted
    // unchanged.
    TScript::AnswerDialog(320, {{406, "0"}, {424, "1"}}, kIdOk);
    TScript::AnswerBox(
        "", "smin = 0 is incompatible with log spacing of grid\n - switching off - please cconfirm", kIdOk);
    TScript::AnswerDialog(320, {}, kIdOk);
    pWindow->CmParameters();
    EXPECT_EQ(Shown(424), "0");
    EXPECT_EQ(bLogGrid, 0);
    // The box has no owner because it comes after the dialog was closed; the refusals made while a
    // dialog is open name that dialog as their owner.
    EXPECT_EQ(TScript::Records("box").at(0).sOwner, "none");
}

TEST_F(TParamsTest, SizeAndShapeWithAnEmptyFrictionalRangeIsReported) {
    Select({&bModelContinuous, &bModelCofSff0});
    PackParameterVector();
    SeedGridRange();
    // The minimum 2 lies above the maximum 1.5, which is reported through the error list, and the
    // dialog is answered again with 1 and 2. One entry in the list shows that the second pair was
    // accepted.
    TScript::AnswerDialog(596, {{412, "2"}, {414, "1.5"}, {428, "10"}}, kIdOk);
    TScript::AnswerDialog(596, {{412, "1"}, {414, "2"}}, kIdOk);
    pWindow->CmParameters();
    ASSERT_EQ(vErrors.size(), 1u);
    EXPECT_EQ(vErrors[0], "Error in bCofSff0: ff0max must be larger than ff0min");
}

// Fields of the continuous models' dialogs that no distribution can be computed from are refused at OK,
// naming the field with the text typed, with the dialog still open: a negative resolution (a grid needs two
// points), grid limits reversed or equal (a grid of one value) and a buffer viscosity of 0 (no sedimentation,
// no diffusion). The values entered next are taken; the store never holds the refused ones.
TEST_F(TParamsTest, ContinuousFieldsNoAnalysisCanUseAreRefusedNamingTheField) {
    // Each case holds the dialog, the fields typed and the box that must refuse them. The limits
    // are compared strictly, so 5 against 5 is refused like 15 against 0, and a resolution of 1 is
    // refused because it gives fewer than two points.
    const struct {
        const char* pszName;
        int nResource;
        std::map<int, std::string> entered;
        const char *pszCaption, *pszText;
    } cases[] = {
        {"c(s) resolution -5", 320, {{405, "-5"}}, "Parameter Error", "resolution (-5): the grid needs at least 2 points"},
        {"c(s) resolution 1", 320, {{405, "1"}}, "Parameter Error", "resolution (1): the grid needs at least 2 points"},
        {"c(s) reversed", 320, {{406, "15"}, {407, "0"}}, "Parameter Error", "s min (15) must be smaller than s max (0)"},
        {"c(M) reversed", 311, {{406, "500000"}, {407, "10000"}}, "Parameter Error",
         "M min (500000) must be smaller than M max (10000)"},
        {"c(s) s min = s max", 320, {{406, "5"}, {407, "5"}}, "Parameter Error", "s min (5) must be smaller than s max (5)"},
        {"c(s) viscosity 0", 320, {{426, "0"}}, "Input Error", "Invalid Entry: buffer viscosity (Poise)"},
        {"c(s) viscosity -0.01", 320, {{426, "-0.01"}}, "Input Error", "Invalid Entry: buffer viscosity (Poise)"},
        {"c(M) viscosity 0", 311, {{426, "0.000"}}, "Input Error", "Invalid Entry: buffer viscosity (Poise)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        ResetAll();
        Select({&bModelContinuous});
        // The continuous flag alone leads to the c(M) dialog 311; the c(s) flag on top of it leads
        // to 320.
        if (c.nResource == 320) bModelCofS = 1;
        PackParameterVector();
        SeedGridRange(1.0f, 10.0f);
        UnpackParameterVector();
        const float fViscosityBefore = fBufferViscosity;
        TScript::ClearTranscript();
        TScript::AnswerDialog(c.nResource, c.entered, kIdOk);
        TScript::AnswerBox(c.pszCaption, c.pszText, kIdOk);
        // The second answer fills in all four fields, because the dialog stays open with the
        // refused text still in it. An entry left out here could be refused again.
        TScript::AnswerDialog(c.nResource, {{405, "80"}, {406, "1"}, {407, "12"}, {426, "0.01002"}}, kIdOk);
        pWindow->CmParameters();
        // No answer may be left over: a pending one would mean that the box or the second round of
        // the dialog never came.
        EXPECT_EQ(TScript::PendingAnswers(), 0) << TScript::TranscriptText();
        const auto boxes = TScript::Records("box");
        ASSERT_EQ(boxes.size(), 1u) << TScript::TranscriptText();
        EXPECT_EQ(boxes[0].sText, c.pszText);
        // The owner proves that the box was shown from inside the open dialog, before anything was
        // read back into the store.
        EXPECT_EQ(boxes[0].sOwner, "dialog " + std::to_string(c.nResource));
        EXPECT_EQ(SoundsOf("error.wav"), 1);
        EXPECT_EQ(TScript::Records("dialog").size(), 2u) << "still open after the refusal";
        EXPECT_FLOAT_EQ(fGridResolution, 80.0f);
        EXPECT_FLOAT_EQ(fGridMin, 1.0f);
        EXPECT_FLOAT_EQ(fGridMax, 12.0f);
        // The viscosity typed in the second round is 0.01002 and must match the value from before
        // the dialog, so neither the refused 0 nor the refused -0.01 is left behind.
        EXPECT_FLOAT_EQ(fBufferViscosity, fViscosityBefore);
        EXPECT_GT(fBufferViscosity, 0.0f);
    }
}

TEST_F(TParamsTest, NonidealFirstComponentAsksItsCoefficients) {
    bSpeciesByMolarMass = 0;
    AllocParameterStore();
    // Checking 450 starts a fixed sequence: the input for ks, its fit question, the input for kd,
    // its fit question, then the signal. The answers are queued in that order.
    TScript::AnswerDialog(400, {{450, "1"}}, kIdOk);
    TScript::AnswerInput("-2");
    TScript::AnswerBox("NONIDEAL COMPONENT 1", "fit ks?", kIdYes);
    TScript::AnswerInput("-3");
    TScript::AnswerBox("NONIDEAL COMPONENT 1", "fit kd?", kIdNo);
    TScript::AnswerInput("3.3");
    pWindow->CmParameters();
    const auto inputs = TScript::Records("input");
    ASSERT_EQ(inputs.size(), 3u);
    EXPECT_EQ(inputs[0].sText, "log10(ks/(mg/ml)):");
    EXPECT_EQ(inputs[1].sText, "log10(kd/(mg/ml)):");
    EXPECT_EQ(inputs[2].sText, "Signal per mg/ml:");
    for (const TScriptRecord& r : inputs)
        EXPECT_EQ(r.sCaption, "NONIDEAL COMPONENT 1");
    EXPECT_EQ(bModelFlag172, 1);
    // The logarithm is stored as typed, so slot 20 holds -2 and not 0.01. The Yes and No of the
    // two questions become the flags of slots 20 and 21.
    EXPECT_FLOAT_EQ(pfFitVector[20], -2.0f);
    EXPECT_EQ(pnFitVectorFlags[20], 1);
    EXPECT_FLOAT_EQ(pfFitVector[21], -3.0f);
    EXPECT_EQ(pnFitVectorFlags[21], 0);
    EXPECT_NEAR(dSignalPerMgMl, 3.3, 1e-6);
    EXPECT_EQ(bNonidealRepulsive, 1);
    // The signal factor is a global, so it is set back to 1 for the tests that follow.
    dSignalPerMgMl = 1.0;
}

TEST_F(TParamsTest, CloseCheckPlaysTheErrorSoundAndKeepsTheDialogOpen) {
    TScript::AnswerDialog(306, {{435, "abc"}}, kIdOk);
    TScript::AnswerBox("Input Error", "Invalid Entry", kIdOk);
    // The refused text leaves the dialog open, so it needs a second answer. Cancel ends it, and
    // the command must then count as not confirmed.
    TScript::AnswerDialog(306, {}, kIdCancel);
    pWindow->CmParameters();
    EXPECT_EQ(SoundsOf("error.wav"), 1);
    EXPECT_EQ(TScript::Records("box").at(0).sOwner, "dialog 306");
    EXPECT_EQ(bParametersConfirmed, 0);
}

TEST_F(TParamsTest, HelpModeOffersTheTopicOfTheCommand) {
    pWindow->bHelpMode = true;
    TScript::AnswerBox("HELP", "#320\nConnect?", kIdNo);
    pWindow->CmParameters();
    EXPECT_FALSE(pWindow->bHelpMode);
    // Help mode lasts for one command: the first call cleared it, so it has to be switched on
    // again for the second. Each command offers its own topic number and returns without opening
    // its dialog.
    pWindow->bHelpMode = true;
    TScript::AnswerBox("HELP", "#321\nConnect?", kIdNo);
    pWindow->CmSetMeniscusBottomLimits();
    EXPECT_TRUE(TScript::Records("dialog").empty());
}

} // namespace

namespace {

TEST_F(TParamsTest, BimodalDialogWithADiscreteSpeciesFeedsItsSlots) {
    Select({&bModelContinuous, &bModelBimodalFf0Discrete});
    PackParameterVector();
    SeedGridRange();
    // Field 438 is the s value of the discrete species and goes to slot 17, with 418 as its fit
    // flag; 445 gives the flag of slot 16. One flag is set and the other cleared, so an exchange
    // of the two would show.
    TScript::AnswerDialog(871, {{418, "1"}, {445, "0"}, {443, "45000"}, {438, "3.5"}}, kIdOk);
    pWindow->CmParameters();
    EXPECT_EQ(Shown(443), "45000");
    EXPECT_FLOAT_EQ(fDiscreteComponentS, 3.5f);
    EXPECT_FLOAT_EQ(pfFitVector[17], 3.5f);
    EXPECT_EQ(pnFitVectorFlags[17], 1);
    EXPECT_EQ(pnFitVectorFlags[16], 0);
}

TEST_F(TParamsTest, UpdateRepaintsAndOffersHelpInHelpMode) {
    // Outside help mode the command must stay silent. The same call in help mode opens the help
    // question, here without a topic number, and ends the mode.
    pWindow->CmUpdate();
    EXPECT_TRUE(TScript::Records("box").empty());
    pWindow->bHelpMode = true;
    TScript::AnswerBox("HELP", "Connect?", kIdNo);
    pWindow->CmUpdate();
    EXPECT_FALSE(pWindow->bHelpMode);
}

} // namespace
