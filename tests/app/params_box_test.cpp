// The model-parameter dialog: its transfer buffer, its 47 resources and its close check.
#include <set>
#include <string>

#include "app/params_box.h"
#include "data/scan_file.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "numerics/services/paths.h"
#include "platform/script_gtest.h"
#include "resources/resources.h"

namespace {

// Scripts the parameter dialog and checks what it does with its transfer buffer. A test queues
// dialog answers in TScript, builds a TParamsBox on the buffer, runs Execute and then compares the
// buffer, the controls and the transcript with what it expects. Answers have to be queued before
// Execute, because the dialog takes them while it runs. The model flags, the model settings and
// bDlsData are globals that can steer the close check, so SetUp and TearDown both reset them to
// keep tests independent of their order.
class TParamsBoxTest : public TScriptedTest {
  protected:
    void SetUp() override {
        TScriptedTest::SetUp();
        ResetModelFlagState();
        ResetModelSettings();
        bDlsData = 0;
        InitParamsBoxBuffer(buffer);
        // Each edit gets a number because OK refuses an empty one even when the resource hides it,
        // as the case "empty hidden field" below shows. A test can then change just the fields it
        // is about.
        for (int nControl : kParamsBoxOrder)
            if (ParamsBoxControlIsEdit(nControl)) buffer.Text(nControl) = "1.0";
        buffer.Text(437) = "2.0"; // the bottom right of the meniscus
    }
    void TearDown() override {
        ResetModelFlagState();
        ResetModelSettings();
        bDlsData = 0;
        TScriptedTest::TearDown();
    }
    TParamsBoxTransfer buffer;
};

TEST_F(TParamsBoxTest, BufferStartsWithTheInitialStatesInItsOrder) {
    TParamsBoxTransfer fresh;
    InitParamsBoxBuffer(fresh);
    EXPECT_EQ(kParamsBoxOrder[0], 401);
    EXPECT_EQ(kParamsBoxOrder[28], 429);
    // Control 455 sits at index 31, in the middle of the order, and 454 comes last. The index is
    // therefore not simply the id minus 401: for 455 that would give 54. Code that walks the
    // fields has to go through kParamsBoxOrder.
    EXPECT_EQ(kParamsBoxOrder[31], 455);
    EXPECT_EQ(kParamsBoxOrder[54], 454);
    // With 55 entries in the order, a set of 55 shows that no id occurs twice, so no two fields
    // stand for the same control.
    EXPECT_EQ(std::set<int>(kParamsBoxOrder.begin(), kParamsBoxOrder.end()).size(), 55u);
    // The four components have the same seven controls each, so a component's column starts at 401
    // + 7 * j: 401, 408, 415 and 422. Only the third control of the first four in a column starts
    // switched off.
    for (int j = 0; j < 4; ++j) {
        EXPECT_TRUE(fresh.State(401 + 7 * j));
        EXPECT_TRUE(fresh.State(402 + 7 * j));
        EXPECT_FALSE(fresh.State(403 + 7 * j));
        EXPECT_TRUE(fresh.State(404 + 7 * j));
    }
    EXPECT_FALSE(fresh.State(429));
    EXPECT_TRUE(fresh.State(430));
    EXPECT_TRUE(fresh.State(431));
    EXPECT_FALSE(fresh.State(455));
    EXPECT_TRUE(fresh.State(441));
    for (int id = 444; id <= 454; ++id)
        EXPECT_FALSE(fresh.State(id)) << id;
    for (int nControl : kParamsBoxOrder)
        EXPECT_EQ(fresh.Text(nControl), "");
}

TEST_F(TParamsBoxTest, StatesAndTextsOfAllControlsRoundTripInTheirOrder) {
    // Every control gets a value of its own (edits a long number that must not be cut), the dialog shows
    // them, the script changes none, and OK hands the same values back.
    std::map<int, std::string> shown;
    for (std::size_t k = 0; k < kParamsBoxOrder.size(); ++k) {
        const int id = kParamsBoxOrder[k];
        // The index k is appended to the text so that two swapped edits would be noticed. The
        // bottom starts with 2234567 and the meniscus with 1234567, which keeps the pair
        // acceptable whatever k adds to the last decimals.
        if (ParamsBoxControlIsEdit(id)) // the bottom (437) right of the meniscus (435), as the close check wants
            buffer.Text(id) = shown[id] = (id == 437 ? "2234567.123456789" : "1234567.123456789") + std::to_string(k);
        else
            buffer.State(id) = k % 3 == 0, shown[id] = k % 3 == 0 ? "1" : "0";
    }
    // The copy is taken before Execute because OK writes the controls back into the same buffer;
    // comparing the buffer with itself afterwards would prove nothing.
    const TParamsBoxTransfer before = buffer;
    TScript::AnswerDialog(306, {}, kIdOk);
    TParamsBox box(nullptr, 306, buffer);
    ASSERT_EQ(box.Execute(), kIdOk);
    std::string expected;
    // The map hands out its entries by ascending id, so the dialog record is expected in id order,
    // with 455 last, and not in the order of kParamsBoxOrder.
    for (const auto& [id, value] : shown)
        expected += std::to_string(id) + "=" + value + "\n";
    EXPECT_EQ(TScript::Records("dialog").at(0).sText, expected);
    // State and text are compared for every control, so a check box must not pick up a text and an
    // edit must not change its state.
    for (std::size_t k = 0; k < kParamsBoxOrder.size(); ++k) {
        EXPECT_EQ(buffer.fields[k].bState, before.fields[k].bState) << kParamsBoxOrder[k];
        EXPECT_EQ(buffer.fields[k].sText, before.fields[k].sText) << kParamsBoxOrder[k];
    }
    // Entries come back in the controls' own fields.
    TScript::AnswerDialog(320, {{406, "-2"}, {434, "1"}, {455, "1"}}, kIdOk);
    // The second box starts from the values the first one handed back, so the long numbers in 435
    // and 437 still satisfy the close check and just the three scripted entries change.
    TParamsBox box2(nullptr, 320, buffer);
    ASSERT_EQ(box2.Execute(), kIdOk);
    EXPECT_EQ(buffer.Text(406), "-2");
    EXPECT_TRUE(buffer.State(434));
    EXPECT_TRUE(buffer.State(455));
}

TEST_F(TParamsBoxTest, EachResourceShowsItsCaptionAndExactlyItsListedControls) {
    struct Case {
        int nId;
        const char* pszCaption;
        std::map<int, std::string> probes; // control -> its label (check box text or the edit's label)
    };
    const Case cases[] = {
        {306, "noninteracting species model", {{401, "Component 1"}, {403, "M"}, {422, "Comp. 4/Buffer"}}},
        {400, "noninteracting species model", {{410, "D"}, {450, "c1 nonideal"}}},
        {322,
         "constant force in linear geometry (electrophoresis model) with v (um/sec)",
         {{404, "v"}, {436, "Length"}}},
        {339, "Discrete Stokes Radii", {{402, "I tot"}, {403, "R"}, {432, "Baseline"}}},
        {891, "Cumulant Analysis", {{410, "mu2/S^4  (F^2)"}, {417, "mu3/S^6 (F^3)"}}},
        {892,
         "Non-Ideal Sedimentation of Mulitple Species s=s0(1-ks*c), D0=D(1+kd*c) [no backdiffusion]",
         {{442, "cload 2 (weight)"}, {445, "s3"}, {424, "with synthetic boundary "}}},
        {320,
         "Continuous Sedimentation Coefficient Distribution c(s)",
         {{405, "resolution"}, {413, "confidence level (F-ratio)"}, {426, "buffer viscosity (Poise)"}}},
        {888,
         "c(M) for ideal sedimentation with general scaling law s=Ks*M^bs",
         {{425, "calibrate"}, {409, "no diffusional deconvolution (i.e., ls-g*(s))"}, {406, "M min"}}},
        {596, "Continuous c(s,ff0)", {{419, "2d reg"}, {446, "plot s-R"}}},
        {324, "direct boundary van Holde-Weischet", {{405, "gofs resolution"}, {420, "#scans for g*(s)"}}},
    };
    // This pass looks at the dialog definitions without opening a box. The second pass below
    // builds a box for every resource and asks the controls themselves.
    for (const Case& c : cases) {
        const TDialogDef* pDef = ParamsBoxDialog(c.nId);
        ASSERT_NE(pDef, nullptr) << c.nId;
        EXPECT_STREQ(pDef->pszCaption, c.pszCaption);
        for (const auto& [id, label] : c.probes) {
            bool bFound = false;
            // A check box carries its own text, whereas the label of an edit is a separate control
            // with the id ParamsLabelId(id). The probe has to search for whichever of the two
            // holds the words.
            const int nLabelId = ParamsBoxControlIsEdit(id) ? ParamsLabelId(id) : id;
            for (const TControlDef& cd : pDef->controls)
                if (cd.nId == nLabelId) {
                    EXPECT_STREQ(cd.pszText, label.c_str()) << c.nId << " " << id;
                    bFound = true;
                }
            EXPECT_TRUE(bFound) << c.nId << " " << id;
        }
    }
    // Over all 47: the caption, every control 401-455 present once, and visible exactly when listed.
    EXPECT_EQ(ParamsBoxResources().size(), 47u);
    std::set<int> ids;
    for (const TParamsBoxDef& r : ParamsBoxResources()) {
        ids.insert(r.nId);
        std::set<int> listed;
        for (const TParamsControlDef& c : r.controls)
            if (c.nId != kParamsMofsText) listed.insert(c.nId);
        // Cancel is queued for each box so that the Execute at the end of the round has an answer
        // and leaves none behind for the next resource. Caption and visibility are checked before
        // that call, so they must be settled once the box is built.
        TScript::AnswerDialog(r.nId, {}, kIdCancel);
        TParamsBox box(nullptr, r.nId, buffer);
        EXPECT_EQ(box.GetCaption(), r.pszCaption);
        for (int id = 401; id <= 455; ++id) {
            ASSERT_TRUE(box.HasControl(id)) << r.nId << " " << id;
            // Controls that a resource does not list exist all the same but are hidden, so the
            // buffer can exchange all 55 fields with any of the resources.
            EXPECT_EQ(box.IsControlVisible(id), listed.count(id) == 1) << r.nId << " " << id;
        }
        for (const TParamsControlDef& c : r.controls) {
            // Check boxes have no separate label and an edit may be listed with an empty one; in
            // both cases there is no label control to look for.
            if (c.nId == kParamsMofsText || !ParamsBoxControlIsEdit(c.nId) || !c.pszLabel[0]) continue;
            EXPECT_TRUE(box.IsControlVisible(ParamsLabelId(c.nId))) << r.nId << " " << c.nId;
        }
        box.Execute();
    }
    // Together with the 47 resources counted above, 47 distinct ids mean that no resource id is
    // used twice.
    EXPECT_EQ(ids.size(), 47u);
    EXPECT_EQ(ids,
              (std::set<int>{306, 400, 574, 573, 316, 317, 322, 339, 891, 307, 308, 309, 310, 330, 331, 325,
                             892, 318, 320, 311, 321, 326, 328, 329, 332, 333, 334, 335, 336, 337, 338, 586,
                             588, 596, 599, 340, 871, 604, 605, 873, 888, 951, 319, 323, 327, 538, 324}));
}

TEST_F(TParamsBoxTest, DialogForTheMsTableNamesTheRealFile) {
    // The path is set before the box is built, as the dialog text is put together from it and does
    // not come fixed from the resource.
    szMofsPath = "/opt/prog/mofs.dat";
    TScript::AnswerDialog(588, {}, kIdCancel);
    TParamsBox box(nullptr, 588, buffer);
    box.Execute();
    EXPECT_EQ(box.GetControlText(kParamsMofsText), "M(s) (kDa/S) in /opt/prog/mofs.dat");
}

// Each case is one attempt to close with OK. A refusal must show its message, keep the dialog open
// and leave the buffer alone until the script cancels; a case without a caption must close at
// once.
TEST_F(TParamsBoxTest, CloseCheckRefusesInItsOrderWithTheDialogOpen) {
    struct Case {
        const char* pszName;
        int nResource;
        void (*setUp)();
        // Entries are typed over the prepared values, so an edit not named here holds 1.0, or 2.0
        // for the bottom. The same id can mean different things: 413 is the confidence level in
        // resource 320 but belongs to the column of component 2 in 306.
        std::map<int, std::string> entries;
        const char* pszCaption; // nullptr: accepted
        const char* pszText;
    };
    // The meniscus has to be strictly smaller than the bottom: 7.3 against 7.18 is refused, and so
    // is 7.2 against 7.2. With electrophoresis geometry 6.0 and 1.2 are accepted, because 437 is
    // then a length and the comparison does not apply.
    const Case cases[] = {
        {"DLS discrete, R and s of component 2 floated although not included",
         339,
         [] { bDlsData = 1; },
         {{408, "0"}, {410, "1"}, {411, "1"}},
         "Parameter Error",
         "linear dependent floating parameters for modeling DLS data"},
        {"c(s) with invariant D and D = 0",
         336,
         [] { bModelDiscreteSpecies = 0, bModelContinuous = 1, bModelInvariantD = 1; },
         {{419, "0"}},
         "Parameter Error",
         "diffusion coefficient must be positive"},
        {"c(s) with invariant D and a decimal comma: no number, not a D of 0",
         336,
         [] { bModelDiscreteSpecies = 0, bModelContinuous = 1, bModelInvariantD = 1; },
         {{419, "0,003"}},
         "Input Error",
         "Invalid Entry: D (1e-7cm^2/s)"},
        {"text in the meniscus", 320, [] {}, {{435, "abc"}}, "Input Error", "Invalid Entry: Meniscus"},
        {"a decimal comma in the meniscus (never read as 5)", 320, [] {}, {{435, "5,9"}}, "Input Error",
         "Invalid Entry: Meniscus"},
        {"negative confidence level", 320, [] {}, {{413, "-0.5"}}, "Input Error",
         "Invalid Entry: confidence level (F-ratio)"},
        {"text in M max", 311, [] {}, {{407, "M"}}, "Input Error", "Invalid Entry: M max"},
        {"text in the M of species 1: M of four species, told by its column", 306, [] {}, {{406, "abc"}},
         "Input Error", "Invalid Entry: M (Component 1)"},
        {"text in the s of species 2", 306, [] {}, {{414, "s2"}}, "Input Error", "Invalid Entry: s (Component 2)"},
        {"empty hidden field", 306, [] {}, {}, "Input Error", "Invalid Entry"},
        {"meniscus right of the bottom",
         320,
         [] {},
         {{435, "7.3"}, {437, "7.18"}},
         "Parameter Error",
         "meniscus (7.3000 cm) must be smaller than bottom (7.1800 cm)"},
        {"meniscus at the bottom",
         306,
         [] {},
         {{435, "7.2"}, {437, "7.2"}},
         "Parameter Error",
         "meniscus (7.2000 cm) must be smaller than bottom (7.2000 cm)"},
        {"electrophoresis: 437 is the cell's length",
         322,
         [] { bElectrophoresisGeometry = 1; },
         {{435, "6.0"}, {437, "1.2"}},
         nullptr,
         nullptr},
        {"negative s min", 320, [] {}, {{406, "-3"}}, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // The flags are cleared before c.setUp() runs, since otherwise a case would inherit the
        // model of the one before it, for example invariant D, and be refused for the wrong
        // reason.
        ResetModelFlagState();
        bDlsData = 0;
        bElectrophoresisGeometry = 0;
        c.setUp();
        // The buffer is filled anew for each case because an accepted dialog writes its entries
        // into it.
        InitParamsBoxBuffer(buffer);
        for (int nControl : kParamsBoxOrder)
            if (ParamsBoxControlIsEdit(nControl)) buffer.Text(nControl) = "1.0";
        buffer.Text(437) = "2.0"; // the bottom right of the meniscus
        // The case is recognised by its name, so renaming it in the table means renaming it here
        // too. Control 443 is hidden in resource 306, which is why the expected message names no
        // field.
        if (std::string(c.pszName) == "empty hidden field") buffer.Text(443) = "";
        TScript::ClearTranscript();
        TScript::AnswerDialog(c.nResource, c.entries, kIdOk);
        // A refused OK returns to the dialog, so the script needs three answers in this order: OK,
        // the message box, then Cancel to get out.
        if (c.pszCaption) {
            TScript::AnswerBox(c.pszCaption, c.pszText, kIdOk);
            TScript::AnswerDialog(c.nResource, {}, kIdCancel);
        }
        TParamsBox box(nullptr, c.nResource, buffer);
        EXPECT_EQ(box.Execute(), c.pszCaption ? kIdCancel : kIdOk);
        if (c.pszCaption) {
            const TScriptRecord b = TScript::Records("box").at(0);
            EXPECT_EQ(b.sText, c.pszText); // an invalid entry names its field (a hidden one: none)
            // The message belongs to the dialog and not to a window behind it.
            EXPECT_EQ(b.sOwner, "dialog " + std::to_string(c.nResource));
            EXPECT_EQ(TScript::Records("dialog").size(), 2u); // still open after the refusal
            EXPECT_EQ(buffer.Text(435), "1.0");               // Cancel leaves the buffer
        }
    }
    // TearDown does not clear this flag by name, so the test does it after the last case.
    bElectrophoresisGeometry = 0;
}

} // namespace
