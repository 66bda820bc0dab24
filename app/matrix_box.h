// Two generic modal editors for commands that need more than one number or a whole text from the user:
// the matrix entry dialog (a grid of labelled number fields) and the text window.
#pragma once

#include <string>
#include <vector>

#include "platform/dialogs.h"

class TXLAWindow;

// Shows the 1-based matrix[1..nRows][1..nColumns] as a grid of edit fields ("%.4f"), cell (i, j) labelled
// labels[i][j], in dialog 1086 (at most 4 rows), 1097 (5 or 6 rows) or 1096 (7 or more rows), owned by
// pWindow. pszCaption (null: the caption of the last call that gave one) becomes the dialog's caption.
// OK is refused with "Invalid Entry: <label>" (caption "Input Error") for every cell that does not parse; the
// values reach matrix only when every cell parsed. Returns 1 for OK, 0 for Cancel, and 0 without a dialog
// when nRows or nColumns is not positive.
int RunGetMatrixBox(TWindow* pWindow, int nRows, int nColumns, float** matrix,
                    const char* const* const* labels, const char* pszCaption);

// The grid of the matrix dialog: the frame of its row count (1086, 1097 or 1096) with a label and an edit per
// cell. Row i lies at y = 28 (i - 1) + 10; column j's label is w_j = 7 units per character of the column's
// longest label wide, at least 70, its edit 10 units right of the label and 55 wide, and the next column's
// label 60 units further right. Label ids are -(10 i + j), edit ids 1000 - (10 i + j). The frame grows where
// the cells need more room, and its buttons move below the last row.
struct TMatrixLayout {
    std::vector<TControlDef> controls;
    std::vector<std::string> texts; // labels and "%.4f" values, referenced by controls
    std::vector<int> columnWidths;  // w_j, [0..nColumns-1]
    TDialogDef definition;
};
void BuildMatrixLayout(TMatrixLayout& layout, int nRows, int nColumns, float** matrix,
                       const char* const* const* labels);
const TDialogDef& MatrixFrameOf(int nRows);
inline int MatrixEditId(int i, int j) {
    return 1000 - (10 * i + j);
}
inline int MatrixLabelId(int i, int j) {
    return -(10 * i + j);
}

class GetMatrixBox : public TDialog {
  public:
    // layout (not owned) must outlive the dialog.
    GetMatrixBox(TWindow* parent, const TMatrixLayout& layout, int nRows, int nColumns, float** matrix,
                 const char* const* const* labels, const std::string& caption);

    void SetupWindow() override; // the caption
    bool CanClose() override { return ReadValues(); }
    // Parses every cell ("%f"); one box per cell that is not a number. On success the parsed values are
    // copied into the caller's matrix.
    bool ReadValues();

  private:
    int nRows, nColumns;
    float** matrix; // the caller's (not owned)
    const char* const* const* labels;
    std::string sCaption;
};

// Opens a modal text editor holding initialText when bShowInitial is set (else empty); when it is closed,
// the text as it then is (at most nSize - 1 characters, zero-terminated) is copied into pszDestination.
// Returns 1. A cancelled editor hands back nothing and leaves the destination as it was.
int RunTextWindow(char* pszDestination, int nSize, bool bShowInitial, const char* pszInitialText);
