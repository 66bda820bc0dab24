// The matrix entry dialog and the text window.
#include "app/matrix_box.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "numerics/services/services.h"
#include "resources/resources.h"

namespace {

std::string sMatrixCaption = "matrix"; // the caption of the last call that gave one

constexpr int kRowPitch = 28, kRowTop = 10, kRowHeight = 18;
constexpr int kFirstLabelX = 25, kEditGap = 10, kEditWidth = 55, kColumnGap = 60;

// The edits start with this text and OK reads it back, so even an untouched cell returns rounded
// to four decimals: 1.23456 comes back as 1.2346.
std::string FormatValue(float fValue) {
    char sz[64];
    std::snprintf(sz, sizeof sz, "%.4f", double(fValue));
    return sz;
}

// The number of a cell, read as every number field is (ReadNumberField): "4,5" is refused, not read as 4.
bool ParseCell(const std::string& text, float& fValue) {
    return ReadNumberField(text.c_str(), fValue);
}

} // namespace

const TDialogDef& MatrixFrameOf(int nRows) {
    if (nRows <= 4) return DIALOG_1086;
    if (nRows <= 6) return DIALOG_1097;
    return DIALOG_1096;
}

// Works in three passes: column widths, then texts, then controls. The controls point into
// layout.texts, so the texts must neither change nor move while the controls or the definition are
// in use.
void BuildMatrixLayout(TMatrixLayout& layout, int nRows, int nColumns, float** matrix,
                       const char* const* const* labels) {
    const TDialogDef& frame = MatrixFrameOf(nRows);
    layout.columnWidths.assign(std::size_t(nColumns), 70);
    for (int j = 1; j <= nColumns; ++j)
        for (int i = 1; i <= nRows; ++i) {
            // A label missing at any level counts as empty. Up to 10 characters keep the minimum
            // of 70; 12 characters widen the column to 84.
            const int nChars = labels && labels[i] && labels[i][j] ? int(std::strlen(labels[i][j])) : 0;
            layout.columnWidths[std::size_t(j - 1)] =
                std::max(layout.columnWidths[std::size_t(j - 1)], 7 * nChars);
        }
    // Texts first, so that the pointers into them stay put.
    layout.texts.clear();
    layout.texts.reserve(std::size_t(2 * nRows * nColumns));
    for (int i = 1; i <= nRows; ++i)
        for (int j = 1; j <= nColumns; ++j) {
            // Label and value alternate, row by row, so a cell's texts sit at k and k + 1 as long
            // as the control loop below runs in the same order.
            layout.texts.push_back(labels && labels[i] && labels[i][j] ? labels[i][j] : "");
            layout.texts.push_back(FormatValue(matrix[i][j]));
        }
    layout.controls.clear();
    int nRight = frame.cx, nBottom = 0, k = 0;
    for (int i = 1; i <= nRows; ++i) {
        const int y = (i - 1) * kRowPitch + kRowTop;
        int x = kFirstLabelX;
        for (int j = 1; j <= nColumns; ++j) {
            const int w = layout.columnWidths[std::size_t(j - 1)];
            // The ids stay distinct up to 10 columns; column 11 of row 1 would share 10 * 1 + 11 =
            // 21 with column 1 of row 2.
            layout.controls.push_back({TControlKind::Static, MatrixLabelId(i, j),
                                       layout.texts[std::size_t(k)].c_str(), x, y, w, kRowHeight});
            layout.controls.push_back({TControlKind::Edit, MatrixEditId(i, j),
                                       layout.texts[std::size_t(k + 1)].c_str(), x + w + kEditGap, y,
                                       kEditWidth, kRowHeight, 0, 100});
            k += 2;
            // With w = 70 the first label starts at 25, its edit at 105 and the next label at 220.
            x += w + kEditGap + kColumnGap + kEditWidth;
        }
        nRight = std::max(nRight, x);
        nBottom = y + kRowHeight;
    }
    // The frame's own controls; its buttons below the cells.
    int nButtonTop = 0;
    for (const TControlDef& c : frame.controls)
        if (c.nId == kIdOk || c.nId == kIdCancel) nButtonTop = std::max(nButtonTop, c.y);
    // The buttons move only when the last row comes closer than 8 units to the lower one or passes
    // it. Ten rows end at 9 * 28 + 10 + 18 = 280, so a button top of 200 moves down by 88, and the
    // frame grows by as much.
    const int nShift = std::max(0, nBottom + 8 - nButtonTop);
    for (TControlDef c : frame.controls) {
        if (c.nId == kIdOk || c.nId == kIdCancel) c.y += nShift;
        layout.controls.push_back(c);
    }
    layout.definition = TDialogDef{frame.nId, frame.pszCaption, nRight, frame.cy + nShift, layout.controls};
}

GetMatrixBox::GetMatrixBox(TWindow* parent, const TMatrixLayout& layout, int nRows, int nColumns,
                           float** matrix, const char* const* const* labels, const std::string& caption)
    : TDialog(parent, layout.definition), nRows(nRows), nColumns(nColumns), matrix(matrix), labels(labels),
      sCaption(caption) {}

void GetMatrixBox::SetupWindow() {
    TDialog::SetupWindow();
    SetCaption(sCaption);
}

bool GetMatrixBox::ReadValues() {
    // Parsed into a copy: the caller's matrix changes only when every cell is a number, so a Cancel after a
    // refused OK leaves it as it was.
    std::vector<float> values(std::size_t(nRows * nColumns));
    // The loop goes on after a bad cell, so one attempt reports every one of them.
    bool bAllParsed = true;
    for (int i = 1; i <= nRows; ++i)
        for (int j = 1; j <= nColumns; ++j) {
            std::string text = GetControlText(MatrixEditId(i, j));
            if (text.size() > 100) text.resize(100);
            // Row by row and zero-based: with 4 columns, cell (2, 3) lies at 1 * 4 + 2 = 6.
            float& fCell = values[std::size_t((i - 1) * nColumns + (j - 1))];
            if (!ParseCell(text, fCell)) {
                const char* pszLabel = labels && labels[i] && labels[i][j] ? labels[i][j] : "";
                MessageBox(this, InvalidEntryMessage(pszLabel), kInputErrorCaption, TBoxButtons::Ok);
                bAllParsed = false;
            }
        }
    if (!bAllParsed) return false;
    for (int i = 1; i <= nRows; ++i)
        for (int j = 1; j <= nColumns; ++j)
            matrix[i][j] = values[std::size_t((i - 1) * nColumns + (j - 1))];
    return true;
}

int RunGetMatrixBox(TWindow* pWindow, int nRows, int nColumns, float** matrix,
                    const char* const* const* labels, const char* pszCaption) {
    // Leaves before the caption is stored, so an empty grid does not alter the remembered one.
    if (nRows <= 0 || nColumns <= 0) return 0;
    if (pszCaption) sMatrixCaption = pszCaption;
    // Declared before the box, so it is destroyed after it, as the dialog needs.
    TMatrixLayout layout;
    BuildMatrixLayout(layout, nRows, nColumns, matrix, labels);
    GetMatrixBox box(pWindow, layout, nRows, nColumns, matrix, labels, sMatrixCaption);
    return box.Execute() == kIdOk ? 1 : 0;
}

int RunTextWindow(char* pszDestination, int nSize, bool bShowInitial, const char* pszInitialText) {
    std::string text;
    const std::string initial = bShowInitial && pszInitialText ? pszInitialText : "";
    if (RunTextEditor(nullptr, "text window", initial, text) && pszDestination && nSize > 0) {
        // Room is kept for the terminator: nSize = 10 takes at most 9 characters, and longer text
        // is cut.
        const std::size_t n = std::min(text.size(), std::size_t(nSize - 1));
        std::memcpy(pszDestination, text.data(), n);
        pszDestination[n] = '\0';
    }
    return 1;
}
