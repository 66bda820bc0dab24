// GoogleTest support for the scripted mode (include only from tests).
//
//   class TMyTest : public TScriptedTest {};
//   TEST_F(TMyTest, AsksBeforeSaving) {
//       TScript::AnswerBox("SET PREFERENCE", "save as default setting?", kIdNo);
//       ...
//   }
//
// Every unexpected interaction becomes a test failure with its caption and text; at the end of each
// test, answers that nobody asked for fail the test as well.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/script.h"

class TScriptedTest : public ::testing::Test {
  protected:
    // The program folder seen by the code under test; defaults to the working folder.
    virtual std::string ProgramFolder() const { return std::string(); }

    void SetUp() override {
        TScript::Begin(ProgramFolder());
        pOldHandler = TScript::SetFailureHandler(&ReportFailure);
    }
    void TearDown() override {
        EXPECT_EQ(TScript::PendingAnswers(), 0) << "answers left unused:\n"
                                                << TScript::PendingAnswersText() << "\ntranscript:\n"
                                                << TScript::TranscriptText();
        TScript::SetFailureHandler(pOldHandler);
        TScript::End();
    }

  private:
    static void ReportFailure(const std::string& text) {
        ADD_FAILURE() << "unexpected interaction: " << text;
    }
    TScript::TFailureHandler pOldHandler = nullptr;
};
