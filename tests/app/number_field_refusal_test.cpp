// One rule and one message for every number the user types: a dialog field, the matrix box, a number question
// and the integer question refuse a decimal comma, a number run on into letters and an empty text alike, with the box "Invalid Entry: <field or prompt>" captioned
// "Input Error", and open again with the text as the user left it; Cancel then leaves the value as it was.
#include <functional>
#include <string>

#include "app/matrix_box.h"
#include "fitting/model_flags.h"
#include "numerics/services/services.h"
#include "params_fixture.h"
#include "platform/dialogs.h"

namespace {

class NumberFieldRefusalTest : public TParamsTest {};

// The text control nId showed in dialog record r.
std::string ShownIn(const TScriptRecord& r, int nId) {
    const std::string key = std::to_string(nId) + "=";
    const std::size_t at = r.sText.find(key);
    if (at == std::string::npos) return "<none>";
    const std::size_t end = r.sText.find('\n', at);
    return r.sText.substr(at + key.size(), end - at - key.size());
}

struct TFieldKind {
    const char* pszName;
    int nDialog;         // the dialog that holds the field; 0 for a question
    int nField;          // its edit
    int nCancels;        // a question: the Cancels that end the command after the refusal
    const char* pszText; // the refusal expected
    std::function<void()> arrange;
    std::function<void()> run;   // the user's command (or the question)
    std::function<float()> value; // what the field sets
};

TEST_F(NumberFieldRefusalTest, EveryKindOfNumberFieldRefusesBadTextAlikeAndKeepsItsValue) {
    int nAnswered = 7;
    const TFieldKind kinds[] = {
        {"s max of the c(s) dialog", 320, 407, 0, "Invalid Entry: s max",
         [] {
             Select({&bModelContinuous, &bModelCofS});
             PackParameterVector();
             SeedGridRange(1.0f, 10.0f);
             UnpackParameterVector();
         },
         [this] { pWindow->CmParameters(); }, [] { return fGridMax; }},
        {"the meniscus cell of the matrix box", 1086, MatrixEditId(1, 1), 0, "Invalid Entry: meniscus",
         [] {
             Writable(fMeniscus) = 6.1f;
             Writable(fBottom) = 7.2f;
         },
         [this] { pWindow->CmSetMeniscusBottomLimits(); }, [] { return fMeniscus; }},
        {"a number question", 0, 0, 2, "Invalid Entry: enter upper limit (0 for auto default)",
         [] {
             bElectrophoresisGeometry = 1;
             Writable(fMeniscus) = 6.1f;
             fMaxMeniscus = 6.3f;
             fMinMeniscus = 5.9f;
         },
         [this] { pWindow->CmSetMeniscusBottomLimits(); }, [] { return fMaxMeniscus; }},
        {"the integer question", 0, 0, 1, "Invalid Entry: load every n'th file:", [] {},
         [this, &nAnswered] { AskIntInWindow(pWindow.get(), nAnswered, 1, "load every n'th file:", "LOAD FILES"); },
         [&nAnswered] { return float(nAnswered); }},
    };
    for (const TFieldKind& kind : kinds) {
        for (const char* pszTyped : {"0,003", "2,5", "4,5", "12abc", ""}) {
            SCOPED_TRACE(std::string(kind.pszName) + " with \"" + pszTyped + "\"");
            ResetAll();
            bElectrophoresisGeometry = 0;
            nAnswered = 7;
            kind.arrange();
            const float fBefore = kind.value();
            TScript::ClearTranscript();
            if (kind.nDialog) {
                std::map<int, std::string> typed = {{kind.nField, pszTyped}};
                if (kind.nDialog == 866) typed[857] = "1"; // its fields are checked while its model is ticked
                TScript::AnswerDialog(kind.nDialog, typed, kIdOk);
                TScript::AnswerBox(kInputErrorCaption, kind.pszText, kIdOk);
                TScript::AnswerDialog(kind.nDialog, {}, kIdCancel);
            } else {
                TScript::AnswerInput(pszTyped);
                TScript::AnswerBox(kInputErrorCaption, kind.pszText, kIdOk);
                for (int n = 0; n < kind.nCancels; ++n) // the command's next question is cancelled too
                    TScript::CancelInput();
            }
            kind.run();

            const auto boxes = TScript::Records("box");
            ASSERT_EQ(boxes.size(), 1u) << TScript::TranscriptText();
            EXPECT_EQ(boxes[0].sCaption, "Input Error");
            EXPECT_EQ(boxes[0].sText, kind.pszText);
            if (kind.nDialog) {
                const auto dialogs = TScript::Records("dialog");
                ASSERT_EQ(dialogs.size(), 2u) << "open again after the refusal";
                EXPECT_EQ(ShownIn(dialogs[1], kind.nField), pszTyped) << "the text as the user left it";
                EXPECT_EQ(boxes[0].sOwner, "dialog " + std::to_string(kind.nDialog));
            } else {
                const auto inputs = TScript::Records("input");
                ASSERT_GE(inputs.size(), 2u) << "asked again after the refusal";
                EXPECT_EQ(inputs[1].sText, inputs[0].sText);
                EXPECT_EQ(inputs[1].sDetail, pszTyped) << "the text as the user left it";
                EXPECT_EQ(TScript::Records("beep").size(), 1u) << "the beep of a refused question stays";
            }
            EXPECT_EQ(kind.value(), fBefore);
            EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
        }
    }
    bElectrophoresisGeometry = 0;
}

} // namespace
