// Boxes, input dialogs, dialogs from tables and file dialogs, through the scripted mode.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QTimer>

#include <cstdlib>

#include "platform/dialogs.h"
#include "platform/internal.h"
#include "platform/script_gtest.h"

namespace {

// Checks what the dialog calls return and leave behind when their answers come from a queue
// instead of a person. A test queues answers with TScript, runs the real call, then compares the
// returned id and text with the transcript in TScript::Records and the list in TScript::Failures.
// The queue is strictly ordered, so answers must be queued in the order in which the windows will
// ask, including boxes opened from inside a dialog. TLammBox, built from the kControls table,
// carries the dialog tests and writes to a TBuffer. The on-screen, filter and fatal-box tests
// stand outside this fixture because they need no script, or start their own.
class TDialogsTest : public TScriptedTest {
  protected:
    // Runs f with failures collected instead of failing the test (for checks of unexpected interactions).
    template <class F> void Unscripted(F f) {
        // SetFailureHandler returns the handler it replaces, so the previous one can be put back
        // after f. Failures raised in between are still listed by TScript::Failures(), which is
        // where the tests look for them.
        TScript::TFailureHandler h = TScript::SetFailureHandler(nullptr);
        f();
        TScript::SetFailureHandler(h);
    }
};

} // namespace

// ----- message boxes -----

TEST_F(TDialogsTest, BoxTakesTheScriptedButtonAndIsRecordedUnchanged) {
    // The second argument is matched against part of the box text: "save as default" accepts "save
    // as default setting?".
    TScript::AnswerBox("SET PREFERENCE", "save as default", kIdYes);
    TScript::AnswerBox("ERROR", "", kIdOk);
    EXPECT_EQ(MessageBox(nullptr, "save as default setting?", "SET PREFERENCE", TBoxButtons::YesNo,
                         TBoxIcon::Question),
              kIdYes);
    EXPECT_EQ(MessageBox(nullptr, "\n\aAttention: could not open x", "ERROR", TBoxButtons::Ok,
                         TBoxIcon::Information),
              kIdOk);
    std::vector<TScriptRecord> boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].sOwner, "none");
    EXPECT_EQ(boxes[0].sCaption, "SET PREFERENCE");
    EXPECT_EQ(boxes[0].sDetail, "question yes-no");
    EXPECT_EQ(boxes[0].nId, kIdYes);
    EXPECT_EQ(boxes[1].sText, "\n\aAttention: could not open x"); // the bell stays in the text
    EXPECT_EQ(boxes[1].sDetail, "information ok");
    // The bell character sounds the beep, before the box.
    std::vector<TScriptRecord> all = TScript::Records();
    // The kinds are compared over the whole transcript, which shows order across record types.
    // Only the second text contains \a, so the one beep must stand between the two boxes.
    std::vector<std::string> kinds;
    for (const TScriptRecord& r : all)
        kinds.push_back(r.sKind);
    EXPECT_EQ(kinds, (std::vector<std::string>{"box", "beep", "box"}));
}

TEST_F(TDialogsTest, UnexpectedOrMismatchedBoxFailsWithItsCaptionAndText) {
    // With bQueue false the row's answerCaption and answerButton are not used. The result column
    // is then the value the box falls back to, chosen by its button set.
    struct Case {
        const char* name;
        bool bQueue;
        const char* answerCaption;
        int answerButton;
        TBoxButtons buttons;
        int result; // what the program gets: Cancel, No, or OK where that is all there is
    } cases[] = {
        {"nothing queued, yes/no", false, "", 0, TBoxButtons::YesNo, kIdNo},
        {"nothing queued, ok/cancel", false, "", 0, TBoxButtons::OkCancel, kIdCancel},
        {"nothing queued, ok", false, "", 0, TBoxButtons::Ok, kIdOk},
        {"other caption", true, "LOAD FILES", kIdYes, TBoxButtons::YesNo, kIdNo},
        {"button the box lacks", true, "EQ TEST", kIdCancel, TBoxButtons::YesNo, kIdNo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TScript::ClearTranscript();
        // The count is taken just before the box opens, so the later check asks for exactly one
        // new failure, whatever earlier rows have left in the list.
        std::size_t before = TScript::Failures().size();
        if (c.bQueue) TScript::AnswerBox(c.answerCaption, "", c.answerButton);
        int got = 0;
        Unscripted([&] { got = MessageBox(nullptr, "erase currently loaded data?", "EQ TEST", c.buttons); });
        EXPECT_EQ(got, c.result);
        std::vector<std::string> f = TScript::Failures();
        ASSERT_EQ(f.size(), before + 1);
        EXPECT_NE(f.back().find("EQ TEST"), std::string::npos) << f.back();
        EXPECT_NE(f.back().find("erase currently loaded data?"), std::string::npos) << f.back();
        if (c.bQueue && std::string(c.answerCaption) != "EQ TEST") {
            EXPECT_EQ(TScript::PendingAnswers(), 1); // a mismatched answer stays for the next box
        }
        // Empties the queue so that a leftover answer cannot reach the next row. The LOAD FILES
        // answer with kIdYes fits this yes/no box and is taken by it. The loop ends only when the
        // queue is empty, so a new row with another mismatched caption needs a box here that takes
        // its answer.
        while (TScript::PendingAnswers() > 0)
            Unscripted([] { MessageBox(nullptr, "", "LOAD FILES", TBoxButtons::YesNo); });
    }
}

TEST_F(TDialogsTest, AnswersAreTakenStrictlyInOrder) {
    TScript::AnswerInput("12");
    TScript::AnswerBox("HELP", "", kIdNo);
    int got = 0;
    // The front of the queue is an input answer, and the box does not look past it to the HELP
    // answer behind. Its kIdNo is the fallback, which equals the scripted button, so the failure
    // count is what tells the two apart.
    Unscripted([&] { got = MessageBox(nullptr, "Connect?", "HELP", TBoxButtons::YesNo); });
    EXPECT_EQ(got, kIdNo); // closed: the next answer was meant for an input dialog
    EXPECT_EQ(TScript::Failures().size(), 1u);
    EXPECT_NE(TScript::Failures()[0].find("next answer: input"), std::string::npos);
    // The refused box used up nothing: this dialog takes "12", and the second box then gets its
    // kIdNo from the script, without a failure.
    TInputDialog in(nullptr, "enter float", "", "", 15);
    EXPECT_EQ(in.Execute(), kIdOk);
    EXPECT_EQ(MessageBox(nullptr, "Connect?", "HELP", TBoxButtons::YesNo), kIdNo);
}

TEST_F(TDialogsTest, BoxOwnerIsNamedInTheRecord) {
    TFrameWindow frame(nullptr, "main");
    TScript::AnswerBox("ERROR", "", kIdOk);
    MessageBox(&frame, "x", "ERROR");
    EXPECT_EQ(TScript::Records("box").at(0).sOwner, "main");
    // A window with a parent is recorded as "window", not under its own caption; the frame without
    // a parent was recorded as "main".
    TFrameWindow child(&frame, "child");
    TScript::AnswerBox("ERROR", "", kIdOk);
    MessageBox(&child, "x", "ERROR");
    EXPECT_EQ(TScript::Records("box").at(1).sOwner, "window");
}

// ----- one-line input -----

TEST_F(TDialogsTest, InputDialogTextOrCancel) {
    TScript::AnswerInput("0.25");
    TScript::CancelInput();
    TScript::AnswerInput("a text that is longer than fifteen");
    TInputDialog a(nullptr, "enter float", "meniscus", "0.500000", 15);
    EXPECT_EQ(a.Execute(), kIdOk);
    EXPECT_EQ(a.GetText(), "0.25");
    TInputDialog b(nullptr, "enter float", "bottom", "7.2", 15);
    EXPECT_EQ(b.Execute(), kIdCancel);
    EXPECT_EQ(b.GetText(), "7.2"); // Cancel leaves the text
    TInputDialog c(nullptr, "enter float", "", "", 15);
    EXPECT_EQ(c.Execute(), kIdOk);
    // The cut falls after the space that follows "is": 14 characters up to the s, plus that space,
    // make 15. The trailing space is kept, not trimmed.
    EXPECT_EQ(c.GetText(), "a text that is "); // the field holds at most 15 characters
    std::vector<TScriptRecord> in = TScript::Records("input");
    ASSERT_EQ(in.size(), 3u);
    // An input record holds the title in sCaption, the prompt in sText and the text first offered
    // in sDetail. The answer "0.25" is not in these fields.
    EXPECT_EQ(in[0].sCaption, "enter float");
    EXPECT_EQ(in[0].sText, "meniscus");
    EXPECT_EQ(in[0].sDetail, "0.500000");
}

// ----- dialogs from tables -----

namespace {

// The ids are what the bindings, scripted answers and handlers use; the label and the frame share
// -1 because nothing addresses them. kStyleGroup starts a new radio group, so 404 and 405 exclude
// each other, as do 406 and 407. Moving or dropping that flag would change which buttons clear one
// another.
const TControlDef kControls[] = {
    {TControlKind::Static, -1, "Resolution", 5, 5, 60, 10},
    {TControlKind::Edit, 401, "", 70, 5, 50, 12},
    {TControlKind::Edit, 402, "", 70, 20, 50, 12},
    {TControlKind::CheckBox, 403, "adaptive", 5, 35, 80, 10},
    {TControlKind::GroupBox, -1, "scheme", 5, 50, 120, 40},
    {TControlKind::RadioButton, 404, "moving frame", 10, 60, 80, 10, kStyleGroup},
    {TControlKind::RadioButton, 405, "static grid", 10, 72, 80, 10},
    {TControlKind::RadioButton, 406, "linear", 130, 60, 60, 10, kStyleGroup},
    {TControlKind::RadioButton, 407, "log", 130, 72, 60, 10},
    {TControlKind::Edit, 408, "", 70, 95, 50, 12, kStyleDisabled},
    {TControlKind::PushButton, 410, "defaults", 5, 110, 40, 14},
    {TControlKind::DefPushButton, kIdOk, "OK", 60, 110, 40, 14},
    {TControlKind::PushButton, kIdCancel, "Cancel", 110, 110, 40, 14},
};
const TDialogDef kDialog{631, "LAMM EQUATION PARAMETERS", 200, 130, kControls};

// Holds the variables behind the controls. The dialog writes back to them after OK, so a TBuffer
// must outlive the TLammBox bound to it.
struct TBuffer {
    std::string sResolution = "200";
    std::string sTolerance = "0.001";
    bool bAdaptive = true;
    bool bMovingFrame = true;
    bool bStaticGrid = false;
};

// A dialog that counts its setup calls and close checks and logs the command ids it receives, so
// that tests can see which hooks ran and in what order.
class TLammBox : public TDialog {
  public:
    // Ties controls to the caller's variables; BindCheck serves the radio buttons as well as the
    // check box. Controls 406, 407 and 408 are not bound, so their state does not reach the
    // buffer.
    TLammBox(TWindow* parent, TBuffer& b) : TDialog(parent, kDialog) {
        BindEdit(401, b.sResolution);
        BindEdit(402, b.sTolerance);
        BindCheck(403, b.bAdaptive);
        BindCheck(404, b.bMovingFrame);
        BindCheck(405, b.bStaticGrid);
    }
    void SetupWindow() override { ++nSetups; }
    // Refuses to close while the resolution is not a positive whole number. atoi gives 0 for
    // "abc", so that entry is refused, while "120" passes. The refusal opens a box owned by this
    // dialog, and a scripted test must queue an answer for it.
    bool CanClose() override {
        ++nChecks;
        if (std::atoi(GetControlText(401).c_str()) <= 0) {
            MessageBox(this, "Invalid Entry", "Input Error");
            return false;
        }
        return true;
    }
    // Logs the id first, then acts on it: 410 puts "100" into the resolution field, and 403 makes
    // field 408 enabled exactly while the check box is set.
    void EvCommand(int id) override {
        commands.push_back(id);
        if (id == 410) SetControlText(401, "100");
        if (id == 403) EnableControl(408, IsChecked(403));
    }
    int nSetups = 0;
    int nChecks = 0;
    std::vector<int> commands;
};

} // namespace

// On screen the one-number dialog (AskFloat's field of 15 characters) shows the whole value it offers, also
// under a short prompt: the field has room for 15 digits.
TEST(InputDialogOnScreen, TheFieldShowsTheWholeValue) {
    // The dialog has to open for real here; with a script active it would be answered from the
    // queue and there would be no widget to measure.
    ASSERT_FALSE(TScript::IsActive());
    ASSERT_TRUE(EnsureQt());
    for (const char* text : {"355209.375000", "-1.234568e+05", "123456789012345"}) {
        SCOPED_TRACE(text);
        std::string shown;
        int room = 0, need = 0;
        // Queued before Execute, because Execute blocks until the dialog closes; the timer fires
        // inside its modal loop. The captured locals are still alive then, since Execute returns
        // within the same pass of the loop.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            const QLineEdit* e = dlg->findChild<QLineEdit*>();
            ASSERT_NE(e, nullptr);
            shown = FromQt(e->text());
            const QMargins m = e->textMargins();
            // The width left for text is the field's width less the frame on both sides, the text
            // margins and 4 more pixels. A field 120 wide with a frame of 2 and no margins leaves
            // 120 - 4 - 4 = 112.
            room = e->width() - 2 * e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e) - m.left() -
                   m.right() - 4;
            need = e->fontMetrics().horizontalAdvance(e->text());
            dlg->reject();
        });
        TInputDialog dialog(nullptr, "enter float", "M max", text, 15);
        EXPECT_EQ(dialog.Execute(), kIdCancel);
        EXPECT_EQ(shown, text);
        // Shows that the measurement really ran: with room and need both still 0, the comparison
        // below would pass on its own.
        EXPECT_GT(need, 0);
        EXPECT_GE(room, need);
    }
}

TEST_F(TDialogsTest, DialogTransfersInAndOutOnOk) {
    TBuffer buf;
    // Only 401 and 405 are answered, so the other controls keep what was transferred in from the
    // buffer: the tolerance stays "0.001". Setting 405 clears 404, and both changes reach the
    // buffer on OK.
    TScript::AnswerDialog(631, {{401, "350"}, {405, "1"}}, kIdOk);
    TLammBox box(nullptr, buf);
    EXPECT_EQ(box.Execute(), kIdOk);
    EXPECT_EQ(box.nSetups, 1);
    EXPECT_EQ(buf.sResolution, "350");
    EXPECT_EQ(buf.sTolerance, "0.001");
    EXPECT_TRUE(buf.bStaticGrid);
    EXPECT_FALSE(buf.bMovingFrame); // the radio group is exclusive
    EXPECT_TRUE(buf.bAdaptive);
    std::vector<TScriptRecord> d = TScript::Records("dialog");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].nId, 631);
    EXPECT_EQ(d[0].sCaption, "LAMM EQUATION PARAMETERS");
    // The record lists controls as id=value lines with the state after the answer was applied, so
    // 401 shows 350 and not the initial 200.
    EXPECT_NE(d[0].sText.find("401=350\n"), std::string::npos);
    EXPECT_NE(d[0].sText.find("404=0\n405=1\n406=0\n407=0\n"), std::string::npos); // two separate groups
}

TEST_F(TDialogsTest, CloseCheckKeepsTheDialogOpenForTheNextAnswer) {
    TBuffer buf;
    // The first OK fails the close check, which opens the "Input Error" box before the dialog asks
    // for its next answer. The box answer must therefore be queued between the two dialog answers.
    // With "120" the second check passes, which makes nChecks 2.
    TScript::AnswerDialog(631, {{401, "abc"}}, kIdOk);
    TScript::AnswerBox("Input Error", "Invalid Entry", kIdOk);
    TScript::AnswerDialog(631, {{401, "120"}}, kIdOk);
    TLammBox box(nullptr, buf);
    EXPECT_EQ(box.Execute(), kIdOk);
    EXPECT_EQ(box.nChecks, 2);
    EXPECT_EQ(buf.sResolution, "120");
    std::vector<TScriptRecord> boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sOwner, "dialog 631");
}

TEST_F(TDialogsTest, CancelLeavesTheBufferAndOtherButtonsReachTheHandler) {
    TBuffer buf;
    TScript::AnswerDialog(631, {{402, "5"}, {403, "0"}}, 410); // "defaults" button, dialog stays open
    TScript::AnswerDialog(631, {}, kIdCancel);
    TLammBox box(nullptr, buf);
    EXPECT_EQ(box.Execute(), kIdCancel);
    EXPECT_EQ(buf.sTolerance, "0.001");
    EXPECT_TRUE(buf.bAdaptive);
    // The answer also changed edit 402, but that sends no command to the handler, and neither does
    // the closing Cancel.
    EXPECT_EQ(box.commands, (std::vector<int>{403, 410})); // the check box changed, as a click would
    EXPECT_EQ(box.GetControlText(401), "100");
    EXPECT_FALSE(box.IsControlEnabled(408));
    // Cancel closes the dialog without asking CanClose, so an invalid entry cannot keep the user
    // from leaving.
    EXPECT_EQ(box.nChecks, 0);
}

TEST_F(TDialogsTest, ControlsAndTheirStates) {
    TBuffer buf;
    TLammBox box(nullptr, buf);
    EXPECT_TRUE(box.HasControl(401));
    EXPECT_FALSE(box.HasControl(999));
    EXPECT_FALSE(box.IsControlEnabled(408)); // created disabled
    box.ShowControl(402, false);
    EXPECT_FALSE(box.IsControlVisible(402));
    // Execute is not called in this test, so the buffer has to be copied into the controls by
    // hand. The controls themselves exist from construction on, as the checks above show.
    box.TransferIn();
    EXPECT_EQ(box.GetControlText(401), "200");
    EXPECT_TRUE(box.IsChecked(404));
    box.SetCheck(405, true);
    EXPECT_FALSE(box.IsChecked(404));
    EXPECT_EQ(box.GetControlText(999), ""); // a missing control reads empty and ignores writes
    box.SetControlText(999, "x");
    EXPECT_EQ(box.OwnerName(), "dialog 631");
}

TEST_F(TDialogsTest, DialogAnswerForAnotherDialogOrControlFails) {
    TBuffer buf;
    // The answer names dialog 302 while 631 opens. The dialog then returns kIdCancel, and the
    // failure names the dialog that was actually opened.
    TScript::AnswerDialog(302, {}, kIdOk);
    TLammBox box(nullptr, buf);
    int got = 0;
    Unscripted([&] { got = box.Execute(); });
    EXPECT_EQ(got, kIdCancel);
    ASSERT_EQ(TScript::Failures().size(), 1u);
    EXPECT_NE(TScript::Failures()[0].find("dialog 631"), std::string::npos);
    TScript::ClearTranscript();
    // Starts the script afresh, so that the unused answer for 302 no longer stands in front of the
    // next one and the failure count starts again from zero. It runs with failures collected
    // because that answer is still pending.
    Unscripted([] { TScript::Begin(); });
    TScript::AnswerDialog(631, {{499, "1"}}, kIdCancel);
    Unscripted([&] { box.Execute(); });
    ASSERT_EQ(TScript::Failures().size(), 1u);
    EXPECT_NE(TScript::Failures()[0].find("no control 499"), std::string::npos);
}

// ----- file dialogs and the text editor -----

TEST_F(TDialogsTest, FileDialogsReturnPathsUncutOrCancel) {
    // The path is 6 + 300 + 9 = 315 characters long, so a cut at a fixed buffer of 260, for
    // example, would show in the comparison.
    std::string longPath = "/data/" + std::string(300, 'x') + "/run1.ip1";
    TScript::AnswerOpenFiles({"/data/a.ip1", "/data/b.ip1"});
    TScript::AnswerSaveFile(longPath);
    TScript::CancelFileDialog();
    TFileDialogRequest req;
    req.sTitle = "select files to fit";
    req.filters = {{"All AUC Files (*.IP*;*.RA*)", "*.IP*;*.RA*"}, {"All Files (*.*)", "*.*"}};
    req.bMultiSelect = true;
    std::vector<std::string> paths;
    ASSERT_TRUE(RunOpenFileDialog(nullptr, req, paths));
    EXPECT_EQ(paths, (std::vector<std::string>{"/data/a.ip1", "/data/b.ip1"}));
    std::string path = "/old/name.txt";
    TFileDialogRequest save;
    save.sTitle = "save fitted data as";
    // The proposed name is a copy, so the first call can overwrite path while the second still
    // proposes the old name.
    save.sProposedName = path;
    ASSERT_TRUE(RunSaveFileDialog(nullptr, save, path));
    EXPECT_EQ(path, longPath);
    std::string kept = "/old/name.txt";
    EXPECT_FALSE(RunSaveFileDialog(nullptr, save, kept));
    EXPECT_EQ(kept, "/old/name.txt");
    std::vector<TScriptRecord> r = TScript::Records("save-file");
    // The cancelled dialog is recorded too; its record differs by carrying kIdCancel as its id.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].sDetail, "/old/name.txt");
    EXPECT_EQ(r[1].nId, kIdCancel);
}

TEST_F(TDialogsTest, SingleFileDialogRefusesSeveralPaths) {
    TScript::AnswerOpenFiles({"/a", "/b"});
    TFileDialogRequest req;
    req.sTitle = "load rotor speed profile";
    std::vector<std::string> paths;
    // Starts as true so that the check below proves the call returned false. bMultiSelect is left
    // at its default, which is what makes two paths too many.
    bool ok = true;
    Unscripted([&] { ok = RunOpenFileDialog(nullptr, req, paths); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(TScript::Failures().size(), 1u);
}

TEST_F(TDialogsTest, TextEditor) {
    TScript::AnswerTextEditor("MKVLA\nGGT");
    TScript::CancelTextEditor();
    std::string text = "before";
    ASSERT_TRUE(RunTextEditor(nullptr, "protein sequence", "", text));
    EXPECT_EQ(text, "MKVLA\nGGT");
    // A cancelled editor leaves the variable alone, so it still holds the text accepted by the
    // first call, line break included.
    EXPECT_FALSE(RunTextEditor(nullptr, "protein sequence", "", text));
    EXPECT_EQ(text, "MKVLA\nGGT");
}

TEST_F(TDialogsTest, BeepIsRecorded) {
    MessageBeep();
    EXPECT_EQ(TScript::Records("beep").size(), 1u);
}

// ----- what a file dialog's filter lets through -----

TEST(FileFilterTest, PatternsMatchWithoutRegardToCase) {
    QString patterns = CaseInsensitivePatterns("*.IP*;*.ra*;*list*.*");
    // The patterns go in separated by semicolons and come back separated by spaces, one for each
    // pattern given.
    QStringList each = patterns.split(QLatin1Char(' '));
    ASSERT_EQ(each.size(), 3);
    auto matches = [&each](const char* name) {
        // The converted wildcard has to match the whole name, and one matching pattern is enough.
        // "run.Ra3" passes through the second pattern, while "ip1" fails because each pattern
        // requires a dot.
        for (const QString& p : each)
            if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(p)).match(name).hasMatch())
                return true;
        return false;
    };
    struct Case {
        const char* name;
        bool expected;
    } cases[] = {{"run.IP1", true},  {"run.ip2", true}, {"run.Ra3", true}, {"LIST_corr.ip1", true},
                 {"run.txt", false}, {"ip1", false},    {"run.xp", false}};
    for (const Case& c : cases)
        EXPECT_EQ(matches(c.name), c.expected) << c.name;
}

// ----- a fatal error box ends the process -----

TEST(FatalBoxDeathTest, TranscriptReachesStderrWhenTheProcessEnds) {
    // In this style googletest runs the test binary again for the child process instead of going
    // on from a plain fork, which matters once other threads may exist. The check needs both exit
    // code 0 and the box line on stderr; the parentheses in the expected text are escaped because
    // it is a regular expression.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TScript::Begin();
            TScript::AnswerBox("Error", "", kIdOk);
            MessageBox(nullptr, "allocation failure in vector()", "Error", TBoxButtons::Ok,
                       TBoxIcon::Information);
            PostQuitMessage(0);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "box owner=none caption=\"Error\" text=\"allocation failure in vector\\(\\)\"");
}
