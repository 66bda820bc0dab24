// The matrix entry dialog and the text window, in the scripted mode.
#include <cstring>
#include <string>

#include "app/matrix_box.h"
#include "numerics/nrutil.h"
#include "platform/script_gtest.h"

namespace {

// Drives the matrix dialog and the text window without a user: a test queues its answers with
// TScript, calls the function that consumes them, then checks the return value, the caller's data
// and the transcript records. Make builds the matrix and its labels with indices from 1, and
// Labels hands the label table to the call under test.
class TMatrixBoxTest : public TScriptedTest {
  protected:
    void TearDown() override {
        // free_matrix needs the bounds that matrix was given, so nRows and nColumns must still
        // describe m here. A test that frees m itself sets it to nullptr, which keeps it from
        // being freed twice.
        if (m) free_matrix(m, 1, nRows, 1, nColumns);
        TScriptedTest::TearDown();
    }
    // An nRows x nColumns matrix with values 10 i + j and labels "r<i>c<j>".
    void Make(int rows, int columns) {
        // Call this while m is null, since the pointer is overwritten and not freed here.
        nRows = rows;
        nColumns = columns;
        m = matrix(1, rows, 1, columns);
        // One extra row and column let the indices run from 1; row 0 and column 0 stay empty.
        names.assign(std::size_t(rows + 1), std::vector<std::string>(std::size_t(columns + 1)));
        rowPointers.assign(std::size_t(rows + 1),
                           std::vector<const char*>(std::size_t(columns + 1), nullptr));
        labelRows.assign(std::size_t(rows + 1), nullptr);
        for (int i = 1; i <= rows; ++i) {
            for (int j = 1; j <= columns; ++j) {
                m[i][j] = float(10 * i + j);
                names[std::size_t(i)][std::size_t(j)] = "r" + std::to_string(i) + "c" + std::to_string(j);
                // The pointer stays valid while this string is not modified. All strings exist
                // before the loop, so no resize moves them.
                rowPointers[std::size_t(i)][std::size_t(j)] = names[std::size_t(i)][std::size_t(j)].c_str();
            }
            // This points into the row's own buffer, so a later change of a rowPointers entry
            // shows through Labels() at once.
            labelRows[std::size_t(i)] = rowPointers[std::size_t(i)].data();
        }
    }
    const char* const* const* Labels() const { return labelRows.data(); }

    int nRows = 0, nColumns = 0;
    float** m = nullptr;
    std::vector<std::vector<std::string>> names;
    std::vector<std::vector<const char*>> rowPointers;
    std::vector<const char* const*> labelRows;
};

TEST_F(TMatrixBoxTest, FrameFollowsTheRowCountAndSizesMustBePositive) {
    struct Case {
        int nRows;
        int nDialog;
    };
    // The sizes lie on both sides of each change of frame: 4 rows still take 1086, 5 and 6 take
    // 1097, and 7 takes 1096.
    for (const Case c :
         {Case{2, 1086}, Case{4, 1086}, Case{5, 1097}, Case{6, 1097}, Case{7, 1096}, Case{9, 1096}}) {
        Make(c.nRows, 4);
        TScript::AnswerDialog(c.nDialog, {}, kIdCancel);
        EXPECT_EQ(RunGetMatrixBox(nullptr, c.nRows, 4, m, Labels(), "grid"), 0) << c.nRows;
        free_matrix(m, 1, nRows, 1, nColumns);
        m = nullptr;
    }
    Make(2, 2);
    // No answer is queued for these two calls. The record count stays at the six of the loop,
    // which shows that neither opened a dialog.
    EXPECT_EQ(RunGetMatrixBox(nullptr, 0, 2, m, Labels(), "grid"), 0);
    EXPECT_EQ(RunGetMatrixBox(nullptr, 2, -1, m, Labels(), "grid"), 0);
    EXPECT_TRUE(TScript::Records("dialog").size() == 6);
}

TEST_F(TMatrixBoxTest, ShowsValuesWithFourDecimalsInColumnsOfTheirLabelsWidth) {
    Make(2, 3);
    names[1][2] = "a label of 21 letters";
    // The longer text may move the string's buffer, so its pointer is taken again; labelRows needs
    // no update.
    rowPointers[1][2] = names[1][2].c_str();
    TMatrixLayout layout;
    BuildMatrixLayout(layout, 2, 3, m, Labels());
    // The 21 characters at 7 units each give 147. The four-character labels would need 28 but get
    // 70.
    EXPECT_EQ(layout.columnWidths, (std::vector<int>{70, 147, 70}));
    TScript::AnswerDialog(1086, {}, kIdOk);
    ASSERT_EQ(RunGetMatrixBox(nullptr, 2, 3, m, Labels(), "set meniscus+limits"), 1);
    const TScriptRecord r = TScript::Records("dialog").at(0);
    EXPECT_EQ(r.sCaption, "set meniscus+limits");
    EXPECT_NE(r.sText.find("989=11.0000\n"), std::string::npos) << r.sText; // edit of cell (1,1)
    EXPECT_NE(r.sText.find("977=23.0000\n"), std::string::npos) << r.sText; // edit of cell (2,3)
    EXPECT_FLOAT_EQ(m[2][3], 23.0f);
}

TEST_F(TMatrixBoxTest, RefusesTextThatIsNoNumberAndCancelKeepsTheMatrix) {
    Make(2, 2);
    // A single call uses up this whole queue: a refused OK brings the error box and then the
    // dialog again, until the cancel ends it with 0.
    TScript::AnswerDialog(1086, {{MatrixEditId(1, 1), "5.5"}, {MatrixEditId(2, 2), "abc"}}, kIdOk);
    TScript::AnswerBox("Input Error", "Invalid Entry: r2c2", kIdOk);
    // a decimal comma is refused as every number field refuses it, not read as 4
    TScript::AnswerDialog(1086, {{MatrixEditId(1, 2), "4,5"}, {MatrixEditId(2, 2), "7"}}, kIdOk);
    TScript::AnswerBox("Input Error", "Invalid Entry: r1c2", kIdOk);
    TScript::AnswerDialog(1086, {}, kIdCancel);
    EXPECT_EQ(RunGetMatrixBox(nullptr, 2, 2, m, Labels(), nullptr), 0);
    EXPECT_FLOAT_EQ(m[1][1], 11.0f); // the cell that parsed did not reach the caller
    EXPECT_FLOAT_EQ(m[2][2], 22.0f);
    EXPECT_FLOAT_EQ(m[1][2], 12.0f);
    const auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].sText, "Invalid Entry: r2c2"); // the message of every refused number field
    EXPECT_EQ(boxes[1].sText, "Invalid Entry: r1c2");

    TScript::AnswerDialog(1086, {{MatrixEditId(1, 1), "5.5"}, {MatrixEditId(2, 2), "-1e-3"}}, kIdOk);
    EXPECT_EQ(RunGetMatrixBox(nullptr, 2, 2, m, Labels(), nullptr), 1);
    EXPECT_FLOAT_EQ(m[1][1], 5.5f);
    EXPECT_FLOAT_EQ(m[2][2], -1e-3f);
    // Without a caption of its own the dialog keeps the last one given.
    EXPECT_EQ(TScript::Records("dialog").back().sCaption, TScript::Records("dialog").front().sCaption);
}

TEST_F(TMatrixBoxTest, TextWindowHandsBackAtMostSizeMinusOneCharacters) {
    // Room for five characters and the terminator, so the seven letters of "MKVLAGG" come back as
    // "MKVLA".
    char sz[6];
    std::strcpy(sz, "keep");
    TScript::AnswerTextEditor("MKVLAGG");
    EXPECT_EQ(RunTextWindow(sz, 6, false, nullptr), 1);
    EXPECT_STREQ(sz, "MKVLA");
    TScript::AnswerTextEditor("AG");
    RunTextWindow(sz, 6, true, "start");
    EXPECT_STREQ(sz, "AG");
    EXPECT_EQ(TScript::Records("text-editor").size(), 2u);
    TScript::CancelTextEditor();
    // After a cancel the buffer keeps the "AG" of the call before; the "start" passed here does
    // not reach it.
    RunTextWindow(sz, 6, true, "start");
    EXPECT_STREQ(sz, "AG");
}

} // namespace
