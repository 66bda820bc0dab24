// The buffer mismatch command 552 and its dialogs 572/575: what they show, the signal's sign, the close check
// with its info sound, the boxes of the compatibility check (refused model, interference note, Component 4,
// fixed signal of a continuous model), the c(s,ff0) refusal, the assumed temperature without scans, and the
// menu item with the fluorescence item inserted before it.
#include "lamm_variants/commands/buffer_sed_dialog.h"
#include "tests/support/store_access.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "app/menu_state.h"
#include "app/program_paths.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "lamm_variants/buffer_mismatch.h"
#include "numerics/error_box.h"
#include "numerics/hydro/solvent.h"
#include "numerics/serial_fit_state.h"
#include "numerics/services/paths.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "numerics/services/sounds.h"
#include "resources/command_ids.h"
#include "tests/app/app_fixture.h"

class BufferSedDialogTest : public TProgramFolderTest {
  protected:
    void SetUp() override {
        TProgramFolderTest::SetUp();
        bDisclaimerAccepted = true;
        SetupProgramPaths();
        pWindow = std::make_unique<TXLAWindow>(nullptr, kMainWindowTitle);
        pOldHandler = SetErrorBoxHandler(ApplicationErrorBox);
        AllocParameterStore();
        ResetModelFlagState();
        bModelDiscreteSpecies = 1;
        bSpeciesByMolarMass = 0;
        bBufferMismatch = 0;
        bFitBufferSignal = 1;
        bFitTINoise = bFitRINoise = 0;
        bInterferenceData = 1;
        BufferMismatchModel = TBufferMismatchRecord{};
        fRT = 8.31451e7f * 293.15f;
        // the info and error sounds are recorded
        std::filesystem::create_directories(PathOf("sounds"));
        WriteText("sounds/info.wav", "RIFF");
        WriteText("sounds/error.wav", "RIFF");
        bSoundWas = bSoundOn;
        bSoundOn = true;
        CountSoundVariants();
        TScript::ClearTranscript();
    }
    void TearDown() override {
        bSoundOn = bSoundWas;
        ForgetSoundVariants();
        BufferMismatchModel = TBufferMismatchRecord{};
        bBufferMismatch = 0;
        bInterferenceData = 0;
        ResetModelFlagState();
        SetErrorBoxHandler(pOldHandler);
        pWindow.reset();
        TProgramFolderTest::TearDown();
    }
    // The command with dialog 572 (or 575) answered by fields and button, then the answers that follow.
    void Run(const std::map<int, std::string>& fields, int button = kIdOk,
             const std::function<void()>& thenAnswers = {}) {
        TScript::AnswerDialog(bSpeciesByMolarMass ? 575 : 572, fields, button);
        if (thenAnswers) thenAnswers();
        pWindow->Find(CM_BUFFER_SEDIMENTATION);
    }
    // The check mark of 552; the planning tool's menu has no such item, there the model's switch stands for it.
    bool CheckMark() const {
        return pWindow->HasMenuItem(CM_BUFFER_SEDIMENTATION) ? pWindow->IsMenuItemChecked(CM_BUFFER_SEDIMENTATION)
                                                              : bBufferMismatch != 0;
    }
    static void AnswerNoScans() { TScript::AnswerBox("", "assuming t = 20 'C", kIdOk); }
    std::map<int, std::string> Shown() const {
        const auto dialogs = TScript::Records("dialog");
        return dialogs.empty() ? std::map<int, std::string>{} : DialogControls(dialogs.back());
    }
    // The index of the first record of a kind (and text part), or -1.
    static int IndexOf(const std::string& kind, const std::string& part = "") {
        const auto all = TScript::Records();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].sKind == kind && (all[i].sText + all[i].sCaption).find(part) != std::string::npos) return int(i);
        return -1;
    }
    std::unique_ptr<TXLAWindow> pWindow;
    ErrorBoxHandler pOldHandler = nullptr;
    bool bSoundWas = false;
};

TEST_F(BufferSedDialogTest, ShowsTheModelAndCancelChangesNothing) {
    Run({}, kIdCancel);
    const auto dialogs = TScript::Records("dialog");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].sCaption, "Buffer Mismatch");
    const std::map<int, std::string> expected = {
        {553, "0"}, {556, "86.000 "}, {557, "0"}, {558, "0.2100 "}, {560, "30.000 "}, {561, "1"},
        {562, "0"}, {563, "0.1000 "}, {565, "1.000 "}, {567, "0"}, {568, "200.000 "}, {570, "0.1000 "}};
    const auto shown = Shown();
    for (const auto& [id, text] : expected)
        EXPECT_EQ(shown.at(id), text) << id;
    EXPECT_EQ(bBufferMismatch, 0);
    EXPECT_FALSE(CheckMark());
    EXPECT_TRUE(TScript::Records("box").empty());

    // by molar mass: dialog 575 with Mb in the D rows
    bSpeciesByMolarMass = 1;
    TScript::ClearTranscript();
    Run({}, kIdCancel);
    EXPECT_EQ(Shown().at(556), "60.000 ");
    EXPECT_EQ(Shown().at(568), "100.000 ");
    EXPECT_DOUBLE_EQ(BufferMismatchModel.dBufferD, 86);
}

TEST_F(BufferSedDialogTest, NegativeSignalMeansExcessInTheReference) {
    Run({{553, "1"}, {560, "-5"}}, kIdOk, AnswerNoScans);
    const TBufferMismatchRecord& m = BufferMismatchModel;
    EXPECT_DOUBLE_EQ(m.dBufferSignal, 5);
    EXPECT_DOUBLE_EQ(m.dBufferSignalSign, -1);
    EXPECT_EQ(m.bBufferExcessInReference, 1);
    EXPECT_EQ(m.bBufferExcessInSample, 0);
    EXPECT_EQ(bBufferMismatch, 1);
    EXPECT_TRUE(CheckMark());
    // the buffer takes slot 4: included, its concentration floats, its M (or D) and s do not
    EXPECT_EQ(pnSpeciesIncluded[4], 1);
    EXPECT_EQ(pnFitMorD[4], 0);
    EXPECT_EQ(pnFitS[4], 0);
    TScript::ClearTranscript();
    Run({}, kIdCancel);
    EXPECT_EQ(Shown().at(560), "-5.000 ");
    EXPECT_EQ(Shown().at(553), "1");

    // switching off through the dialog: no check mark, the slot is free again
    TScript::ClearTranscript();
    Run({{553, "0"}, {560, "7"}}, kIdOk, AnswerNoScans);
    EXPECT_EQ(bBufferMismatch, 0);
    EXPECT_DOUBLE_EQ(BufferMismatchModel.dBufferSignalSign, 1);
    EXPECT_FALSE(CheckMark());
    EXPECT_EQ(pnSpeciesIncluded[4], 0);
}

TEST_F(BufferSedDialogTest, WithoutScansTwentyDegreesAreAssumed) {
    bSpeciesByMolarMass = 1;
    Run({{556, "60"}, {558, "0.21"}}, kIdOk, AnswerNoScans);
    const auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sOwner, "none");
    EXPECT_EQ(boxes[0].sCaption, "");
    EXPECT_FLOAT_EQ(fRT, 2.436002e10f);
    EXPECT_NEAR(BufferMismatchModel.dBufferD, 85.26, 0.005);
}

TEST_F(BufferSedDialogTest, InvalidEntriesKeepTheDialogOpenAfterTheInfoSound) {
    const struct {
        int nControl;
        const char* pszText;
    } kInvalid[] = {{556, "-1"}, {568, "-0.5"}, {556, "abc"}, {558, "x"}, {560, ""},
                    {563, "?"},  {565, "s/r"},  {570, "nan"}};
    for (const auto& c : kInvalid) {
        SCOPED_TRACE(std::to_string(c.nControl) + " = " + c.pszText);
        TScript::ClearTranscript();
        TScript::AnswerDialog(572, {{553, "1"}, {c.nControl, c.pszText}}, kIdOk);
        TScript::AnswerBox("Input Error", "Invalid Entry", kIdOk);
        TScript::AnswerDialog(572, {}, kIdCancel); // still open
        pWindow->Find(CM_BUFFER_SEDIMENTATION);
        const auto boxes = TScript::Records("box");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].sText.rfind("Invalid Entry: ", 0), 0u) << "names the field: " << boxes[0].sText;
        EXPECT_EQ(boxes[0].sOwner, "dialog 572");
        const int sound = IndexOf("sound", "info");
        ASSERT_GE(sound, 0);
        EXPECT_LT(sound, IndexOf("box", "Invalid Entry")) << "the info sound comes first";
        EXPECT_EQ(bBufferMismatch, 0);
        EXPECT_DOUBLE_EQ(BufferMismatchModel.dBufferD, 86);
        EXPECT_EQ(TScript::PendingAnswers(), 0);
    }
    // a negative s and a negative signal are numbers
    Run({{558, "-0.1"}, {560, "-1"}}, kIdOk, AnswerNoScans);
    EXPECT_DOUBLE_EQ(BufferMismatchModel.dBufferS, -0.1);
}

TEST_F(BufferSedDialogTest, ModelsThatRefuseTheBuffer) {
    // c(s,ff0): no dialog
    bModelCofSff0 = 1;
    TScript::AnswerBox("ERROR", "c(s,ff0) model does not work in buffer mismatch mode", kIdOk);
    pWindow->Find(CM_BUFFER_SEDIMENTATION);
    EXPECT_TRUE(TScript::Records("dialog").empty());
    EXPECT_GE(IndexOf("sound", "info"), 0);
    EXPECT_LT(IndexOf("sound", "info"), IndexOf("box"));
    bModelCofSff0 = 0;

    // c(s) with a discrete species: switched off again, no check mark
    bModelDiscreteSpecies = 0;
    bModelContinuous = bModelCofSDiscrete = 1;
    bFitTINoise = bFitRINoise = 1;
    Run({{553, "1"}}, kIdOk, [] {
        AnswerNoScans();
        TScript::AnswerBox("Attention",
                           "buffer sedimentation model is incompatible with this model\nswitching buffer sedimentation off",
                           kIdOk);
    });
    EXPECT_EQ(bBufferMismatch, 0);
    EXPECT_FALSE(CheckMark());

    // in a quiet batch the check (from the reload of the parameter file) switches off without a box
    bBufferMismatch = 1;
    bQuietBatch = 1;
    TScript::ClearTranscript();
    EXPECT_FALSE(CheckBufferSedimentationCompatibility(pWindow.get()));
    bQuietBatch = 0;
    EXPECT_EQ(bBufferMismatch, 0);
    EXPECT_TRUE(TScript::Records("box").empty());
}

TEST_F(BufferSedDialogTest, NotesOfTheCompatibilityCheck) {
    // absorbance data: the note once per program run; Component 4 gives way
    bInterferenceData = 0;
    Writable(pfMorD)[4] = 20000;
    Writable(pfS)[4] = 3;
    Run({{553, "1"}}, kIdOk, [] {
        AnswerNoScans();
        TScript::AnswerBox("Attention", "Note: buffer sedimentation model is intended only for interference data",
                           kIdOk);
        TScript::AnswerBox("Attention",
                           "Note: Component 4 of non-interacting model cannot be used with buffer sedimentation "
                           "model.\nSwitching off Component 4.",
                           kIdOk);
    });
    EXPECT_EQ(bBufferMismatch, 1);
    EXPECT_FLOAT_EQ(pfMorD[4], 0);
    EXPECT_FLOAT_EQ(pfS[4], 0);
    Run({{553, "0"}}, kIdOk, AnswerNoScans);
    Run({{553, "1"}}, kIdOk, AnswerNoScans); // no note the second time
    EXPECT_EQ(bBufferMismatch, 1);

    // a continuous model with a fixed signal and not both noises: the signal floats
    Run({{553, "0"}}, kIdOk, AnswerNoScans);
    bModelDiscreteSpecies = 0;
    bModelContinuous = bModelCofS = 1;
    bFitTINoise = 1;
    Run({{553, "1"}, {561, "0"}}, kIdOk, [] {
        AnswerNoScans();
        TScript::AnswerBox("Attention",
                           "fixed buffer concentration in c(s) only implemented with TI and RI noise - floating c now",
                           kIdOk);
    });
    EXPECT_EQ(bFitBufferSignal, 1);
    EXPECT_EQ(bBufferMismatch, 1);
}

TEST_F(BufferSedDialogTest, MenuItemAndTheFluorescenceItemBeforeIt) {
    if (iUserInterfaceMode != 0 || iLsgRampMenu != 0 || iMStarMenu != 0) GTEST_SKIP() << "the item is in MENU_1";
    EXPECT_EQ(pWindow->GetMenuItemText(CM_BUFFER_SEDIMENTATION), "Corrections for &Buffer Sedimentation");
    const int nScansWas = nScans;
    const char bFluorescenceWas = bFluorescenceData;
    nScans = 2;
    bFluorescenceData = 1;
    UpdateMenusForDataKind(pWindow.get());
    EXPECT_TRUE(bVodAduduItemShown) << "915 goes in before 552";
    EXPECT_EQ(pWindow->GetMenuItemText(CM_VODADUDU), "VodAdudu");
    int nInserts = 0;
    for (const TScriptRecord& r : TScript::Records("menu"))
        if (r.sDetail == "insert" && r.nId == CM_VODADUDU) ++nInserts;
    EXPECT_EQ(nInserts, 1);
    bFluorescenceData = 0;
    UpdateMenusForDataKind(pWindow.get());
    EXPECT_FALSE(pWindow->HasMenuItem(CM_VODADUDU));
    nScans = nScansWas;
    bFluorescenceData = bFluorescenceWas;
}
