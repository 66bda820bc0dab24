// The application's error box and the keyboard polling of long computations, in the scripted mode.
#include <cstdio>
#include <cstdlib>

#include "numerics/error_box.h"
#include "numerics/polling.h"
#include "numerics/services/services.h"
#include "platform/script_gtest.h"
#include "platform/window.h"

// Runs each test with the user interface services installed on top of the scripted base. Tests
// queue box answers or key presses first, then make the call and compare its return value and the
// transcript records with what was expected.
class ErrorBoxTest : public TScriptedTest {
protected:
    void SetUp() override
    {
        TScriptedTest::SetUp();
        InstallUserInterfaceServices();
    }
    void TearDown() override
    {
        // Both hooks are process-wide, so they are cleared while the scripted base is still up;
        // otherwise they would stay installed after this fixture ends.
        SetErrorBoxHandler(nullptr);
        SetKeyPollHook(nullptr);
        TScriptedTest::TearDown();
    }
};

TEST_F(ErrorBoxTest, NonFatalErrorShowsOwnerlessErrorBoxAndReturns)
{
    TScript::AnswerBox("Error", "", kIdOk);
    ShowError("\n\aAttention: could not open /no/such/file", 0);
    const auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sOwner, "none");
    EXPECT_EQ(boxes[0].sCaption, "Error");
    EXPECT_EQ(boxes[0].sText, "\n\aAttention: could not open /no/such/file");  // unchanged, bell kept
    EXPECT_EQ(boxes[0].sDetail, "error ok") << "an error, not an information";
    EXPECT_FALSE(IsQuitPosted());
}

namespace {
// Runs in the child of the death test after the fatal box: shows what the scripted mode saw.
void PrintTranscript() { std::fprintf(stderr, "%s", TScript::TranscriptText().c_str()); }
} // namespace

TEST_F(ErrorBoxTest, FatalErrorShowsTheBoxPostsQuitAndEndsTheRunWithCodeZero)
{
    // The statement runs in a child process whose records the parent cannot read, so an exit
    // handler prints the transcript to stderr, where the pattern is matched. The pattern wants the
    // box before the quit, with any lines between. If ShowError returned, the child would not exit
    // and the test would fail.
    EXPECT_EXIT(
        {
            TScript::AnswerBox("Error", "allocation failure", kIdOk);
            std::atexit(&PrintTranscript);
            ShowError("allocation failure in vector()", 1);
            std::fprintf(stderr, "the failed computation went on\n");
        },
        ::testing::ExitedWithCode(0), "caption=\"Error\" text=\"allocation failure in vector\\(\\)\"(.|\n)*quit");
}

class KeyPollingTest : public ErrorBoxTest {};

TEST_F(KeyPollingTest, KeyPressedReportsAKeyAtThePollWhereItArrives)
{
    EXPECT_FALSE(KeyPressed());  // nothing pending
    // With 3, the two next polls find nothing, the third reports the key and the fourth is false
    // again.
    TScript::PressKeyAfterPolls(3);
    EXPECT_FALSE(KeyPressed());
    EXPECT_FALSE(KeyPressed());
    EXPECT_TRUE(KeyPressed());
    EXPECT_FALSE(KeyPressed());  // one press is reported once
}

TEST_F(KeyPollingTest, InterruptRequestedNeedsAWindowAndConsumesTheKeyStopFlag)
{
    TFrameWindow window(nullptr, "main");
    // Set directly, without a scripted key, so the true result below can come only from this flag.
    bKeyPressSeen = true;
    EXPECT_FALSE(InterruptRequested(nullptr));
    EXPECT_TRUE(bKeyPressSeen);  // untouched without a window
    EXPECT_TRUE(InterruptRequested(&window));
    EXPECT_FALSE(bKeyPressSeen);
    EXPECT_FALSE(InterruptRequested(&window));
}

TEST_F(KeyPollingTest, KeyReadersGiveTheCharacterAndEchoDrawsItsCode)
{
    TFrameWindow window(nullptr, "main");
    EXPECT_EQ(ReadKeyAndEcho(&window), -1);
    EXPECT_TRUE(TScript::Records("text").empty());

    // Key 'R' without shift types 'r', whose decimal code 114 is the text drawn at (5, 5).
    TScript::PressKeyAfterPolls(1, 'R');
    EXPECT_EQ(ReadKeyAndEcho(&window), 'r');  // the character the key types
    const auto texts = TScript::Records("text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].sText, "114");
    EXPECT_EQ(texts[0].x, 5);
    EXPECT_EQ(texts[0].y, 5);

    // Neither a character nor the -1 of ReadKeyAndEcho, so any write would show.
    int nChar = -7;
    EXPECT_FALSE(ReadKeyPressed(nChar));
    EXPECT_EQ(nChar, -7);  // untouched without a key
    TScript::PressKeyAfterPolls(1, kKeySpace);
    EXPECT_TRUE(ReadKeyPressed(nChar));
    EXPECT_EQ(nChar, ' ');
}
