// The reference meniscus of the buffer-mismatch model on the main window, through the user's path: the
// buffer-mismatch dialog (command 552) switches it on and sets its distance below the meniscus; the paint
// draws it as a magenta line at its radius, the printout as a line, the pointer highlights it; a drag with
// the left button or a Shift double click with Enter moves it, and the next Run simulates the reference
// sector from there; a reloaded parameter backup draws it too. Scans of one species (4.5 S) with the
// meniscus at 6.0 cm, on a client of 1000 x 700 pixels.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "display/commands/marker_moves.h"
#include "display/commands/mouse_selection.h"
#include "app/printing.h"
#include "display/commands/paint.h"
#include "display/commands/pointer_readouts.h"
#include "display/commands/panel_overlays.h"
#include "display/commands/screen_buttons.h"
#include "display/display_state.h"
#include "distributions/discrete_evaluation.h"
#include "fitting/buffer_mismatch_model.h"
#include "fitting/commands/best_params_file.h"
#include "fitting/fit_limits.h"
#include "fitting/model_settings.h"
#include "fitting/run_state.h"
#include "lamm_variants/buffer_sedimentation.h"
#include "platform/dc.h"
#include "plot/winplot.h"
#include "resources/command_ids.h"
#include "tests/app/synthetic_fit_fixture.h"
#include "tests/support/store_access.h"

namespace {

constexpr uint32_t kMagenta = 0xFF00FFu;      // crMismatchMeniscus as a pixel
constexpr uint32_t kMagentaHover = 0x960096u; // its highlight under the pointer

class MismatchMeniscusTest : public TSyntheticFitTest {
  protected:
    void SetUp() override {
        TSyntheticFitTest::SetUp();
        if (IsSkipped()) return;
        LoadSyntheticScans("tolvex_mismatch_meniscus", {6, 151, 0.008, 4.5, 6.1550e-7, 0.003, 11});
        if (HasFatalFailure()) return;
        ASSERT_NE(pDataPlot, nullptr);
        ASSERT_TRUE(pWindow->Resize(1000, 700));
        bShowDisclaimerText = 0;
        bWizardMessages = true; // the residuals wizard comments on each Run
        bModelDiscreteSpecies = 1;
        bSpeciesByMolarMass = 1;
        for (int k = 1; k <= 4; ++k)
            pnSpeciesIncluded[k] = k == 1;
        Writable(pfS)[1] = 4.5f;
        Writable(pfMorD)[1] = 66000.0f;
        Writable(pfConcentration)[1] = 1.0f;
        for (int k = 1; k <= 4; ++k)
            Writable(pnFitConcentration)[k] = Writable(pnFitMorD)[k] = Writable(pnFitS)[k] = 0; // the model of the data: nothing solved
        SetDefaultMeniscusBottomLimits();
        PackParameterVector();
        Painted(); // the client size for the marker columns
    }
    void TearDown() override {
        for (uint8_t& b : abMarkerGrab)
            b = 0;
        bMarkerDragging = bMarkerMovePending = bMarkedRadiusShown = 0;
        bPendingMeniscusOrBottom = bPendingMismatchMeniscus = bPendingFitLimit = 0;
        fMarkedRadius = 0;
        nXorMarkerLastX = 0;
        RemoveConfirmButtons(nullptr);
        bMarkersShownNormal = 1;
        BufferMismatchModel = TBufferMismatchRecord{};
        bBufferMismatch = 0;
        bFitBufferSignal = 1;
        TSyntheticFitTest::TearDown();
    }

    // Command 552 with its dialog (575: species by molar mass) answered by fields; the note on interference
    // data comes once, when the model is first switched on.
    void BufferMismatchDialog(const std::map<int, std::string>& fields) {
        TScript::AnswerDialog(575, fields, kIdOk);
        const auto on = fields.find(553);
        if (!bBufferMismatch && on != fields.end() && on->second == "1" &&
            !BufferMismatchModel.bBufferNoteShown)
            TScript::AnswerBox("Attention",
                               "Note: buffer sedimentation model is intended only for interference data",
                               kIdOk);
        pWindow->SendCommand(CM_BUFFER_SEDIMENTATION);
        ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    }
    // What dialog 575 shows in control nId when it is opened next (then cancelled).
    std::string DialogShows(int nId) {
        TScript::AnswerDialog(575, {}, kIdCancel);
        pWindow->SendCommand(CM_BUFFER_SEDIMENTATION);
        const std::string text = TScript::Records("dialog").back().sText;
        const std::string key = std::to_string(nId) + "=";
        const std::size_t at = text.find(key);
        if (at == std::string::npos) return "<none>";
        return text.substr(at + key.size(), text.find('\n', at) - at - key.size());
    }
    TBitmap Painted() {
        Repaint(pWindow.get());
        pWindow->UpdateWindow();
        return pWindow->GrabImage();
    }
    // Device column of radius r: floor(logical x x client width / 1400), logical x = r x scale + offset.
    int DeviceColumn(float r) const {
        return int(std::floor((double(r) * pDataPlot->fXScale + pDataPlot->fXOffset) * 1000.0 / 1400.0));
    }
    // A row in the middle of the data panel (which a fit's information pushes down).
    static int DataRow() {
        int y0 = 0, y1 = 0;
        MarkerBandRows(1, false, y0, y1);
        return (y0 + y1) / 2;
    }
    // The column the pointer finds a marker at: the logical x truncated first.
    int PointerColumn(float r) const {
        return int(
            std::floor(std::trunc(double(r) * pDataPlot->fXScale + pDataPlot->fXOffset) * 1000.0 / 1400.0));
    }
    // Columns of the image in which the colour covers most of the data panel's height.
    static std::vector<int> LineColumns(const TBitmap& image, uint32_t colour) {
        int y0 = 0, y1 = 0;
        MarkerBandRows(1, false, y0, y1);
        std::vector<int> columns;
        for (int x = 0; x < image.Width(); ++x) {
            int n = 0;
            for (int y = y0; y < y1; ++y)
                n += image.Pixel(x, y) == colour;
            if (n > (y1 - y0) * 4 / 5) columns.push_back(x);
        }
        return columns;
    }
    static std::vector<int> ColumnsWith(const TBitmap& image, uint32_t colour) {
        int y0 = 0, y1 = 0;
        MarkerBandRows(1, false, y0, y1);
        std::vector<int> columns;
        for (int x = 0; x < image.Width(); ++x)
            for (int y = y0; y < y1; ++y)
                if (image.Pixel(x, y) == colour) {
                    columns.push_back(x);
                    break;
                }
        return columns;
    }
    // The columns of the vertical lines the printout draws over the data panel.
    std::vector<int> PrintedLineColumns() {
        TScript::AnswerBox("Printing", "print with last best-fit information?", kIdNo);
        TPictureDC dc;
        bPrinting = 1;
        pWindow->Paint(dc, true, TRect{0, 0, 1000, 700});
        bPrinting = 0;
        const TPicture page = dc.Close();
        int y0 = 0, y1 = 0;
        MarkerBandRows(1, false, y0, y1);
        std::vector<int> columns;
        const std::vector<TDrawOp>& ops = page.Ops();
        for (std::size_t k = 1; k < ops.size(); ++k)
            if (ops[k - 1].kind == TDrawOpKind::MoveTo && ops[k].kind == TDrawOpKind::LineTo &&
                ops[k - 1].a == ops[k].a && ops[k - 1].b == y0 && ops[k].b == y1)
                columns.push_back(ops[k].a);
        return columns;
    }
    // Run; the rmsd of its fit. With bMisfitNearMeniscus the residuals wizard is to say that the residuals
    // near the meniscus stand out.
    double Run(bool bMisfitNearMeniscus) {
        TScript::ClearTranscript();
        if (bMisfitNearMeniscus)
            TScript::AnswerBox("Help Wizard",
                               "Residuals close to meniscus are significantly larger than elsewhere", kIdOk);
        pWindow->SendCommand(CM_RUN);
        EXPECT_EQ(bFitAvailable, 1) << TScript::TranscriptText();
        EXPECT_EQ(TScript::PendingAnswers(), 0) << "the wizard points at the meniscus";
        return ScanSetRmsd();
    }
    // Adds to the scans the signal of a buffer mismatch (0.6 of a component of 1 S and Mb 800, so 3.0e-6
    // cm^2/s) whose reference meniscus lies kDataDifference below the meniscus, simulated by the model
    // itself; the model is then off again. Its boundaries leave both menisci inside the fit range, so the
    // reference meniscus shapes the signal there.
    void AddBufferMismatchToData() {
        TBufferMismatchRecord& m = BufferMismatchModel;
        m.bMeniscusMismatch = 1;
        m.dMeniscusDifference = kDataDifference;
        m.dBufferSignal = 0.6;
        m.dBufferS = 1.0;
        m.dBufferM = 800;
        m.dBufferSignalSign = -1; // "subtracting" a signal of the opposite sign adds it
        m.bSubtractBufferFromData = 1;
        bBufferMismatch = 1;
        SetupBufferSedimentation(pWindow.get());
        BufferMismatchModel = TBufferMismatchRecord{};
        bBufferMismatch = 0;
        BuildRadialGrid();
        TScript::ClearTranscript();
    }
    static constexpr double kDataDifference = 0.05; // the data's reference meniscus at 5.95 cm
    static constexpr double kNoise = 0.003;
    float RadiusAt(int x) const { return PlotXOfColumn(*pWindow, *pDataPlot, x); }
    static std::string Shown(double difference) {
        char text[32];
        std::snprintf(text, sizeof text, "%.4f ", difference);
        return text;
    }
};

} // namespace

// The dialog's switches decide whether the magenta line is painted and printed; its meniscus difference puts
// it that far below the meniscus (red).
TEST_F(MismatchMeniscusTest, TheDialogDrawsTheReferenceMeniscusBelowTheMeniscus) {
    struct Case {
        const char* pszName;
        std::map<int, std::string> fields;
        float fReference; // 0: no line
    } cases[] = {
        {"model and meniscus mismatch on", {{553, "1"}, {562, "1"}, {563, "0.05"}}, 5.95f},
        {"another difference", {{553, "1"}, {562, "1"}, {563, "0.0300"}}, 5.97f},
        {"no meniscus mismatch", {{553, "1"}, {562, "0"}, {563, "0.05"}}, 0},
        {"model off", {{553, "0"}, {562, "1"}, {563, "0.05"}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        BufferMismatchDialog(c.fields);
        const TBitmap image = Painted();
        const std::vector<int> expected =
            c.fReference ? std::vector<int>{DeviceColumn(c.fReference)} : std::vector<int>{};
        EXPECT_EQ(LineColumns(image, kMagenta), expected);
        EXPECT_EQ(LineColumns(image, 0xFF0000u), std::vector<int>{DeviceColumn(fMeniscus)}) << "the meniscus";
        const std::vector<int> printed = PrintedLineColumns();
        EXPECT_EQ(std::count(printed.begin(), printed.end(), DeviceColumn(5.95f)) +
                      std::count(printed.begin(), printed.end(), DeviceColumn(5.97f)),
                  c.fReference ? 1 : 0);
        EXPECT_EQ(std::count(printed.begin(), printed.end(), DeviceColumn(fMeniscus)), 1);
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    }
}

// The dialog with the meniscus mismatch and a reference buffer, after a Run: its reference meniscus 0.1 cm
// below the meniscus, beyond the data's range, is shown inside the plot's frame (the full range takes it in),
// never beside the frame, and the window is painted afresh, with the fit information in its band.
TEST_F(MismatchMeniscusTest, TheReferenceMeniscusStandsInsideThePlotAndTheWindowIsPaintedAfresh) {
    Run(false);
    Painted();
    ASSERT_LT(5.9f, pDataPlot->fXMin) << "the reference meniscus lies beyond the data's range";
    BufferMismatchDialog({{553, "1"}, {562, "1"}, {563, "0.1"}, {567, "1"}});
    EXPECT_LE(pDataPlot->fXMin, 5.9f) << "the full range takes the reference meniscus in";
    EXPECT_TRUE(pWindow->IsInvalid()) << "the whole window is painted afresh";
    const TBitmap image = Painted();
    const std::vector<int> magenta = LineColumns(image, kMagenta);
    ASSERT_EQ(magenta.size(), 1u);
    EXPECT_EQ(magenta[0], DeviceColumn(5.9f));
    EXPECT_GE(magenta[0], DeviceColumn(pDataPlot->fXMin)) << "inside the frame";
    bool bBand = false;
    for (const TScriptRecord& r : TScript::Records("text"))
        bBand = bBand || r.sText.rfind("rmsd=", 0) == 0;
    EXPECT_TRUE(bBand) << "the fit information in its band";

    // The Run of the model: its buffer signal is solved over the fitting limits only, so its fit curves are
    // drawn there and step nowhere beyond them.
    bWizardMessages = false;
    pWindow->SendCommand(CM_RUN);
    ASSERT_EQ(bFitAvailable, 1) << TScript::TranscriptText();
    const double left = double(fFitLeftLim) * pDataPlot->fXScale + pDataPlot->fXOffset;
    const double right = double(fFitRightLim) * pDataPlot->fXScale + pDataPlot->fXOffset;
    int points = 0, outside = 0;
    for (const std::unique_ptr<TPicture>& picture : DataOverlayPictures(false))
        for (const TDrawOp& op : picture->Ops())
            for (const TPoint& pt : op.points) {
                ++points;
                outside += pt.x < left - 2 || pt.x > right + 2;
            }
    EXPECT_GT(points, 100);
    EXPECT_EQ(outside, 0) << "fit points beyond the fitting limits";

    // Zoomed in on the data, the reference meniscus beyond the range is not drawn at all.
    pDataPlot->SetRange(6.05f, 7.1f, pDataPlot->fYMin, pDataPlot->fYMax);
    pDataPlot->Render();
    EXPECT_TRUE(LineColumns(Painted(), kMagenta).empty());
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// The pointer over the line highlights it dashed in dark magenta; moving away draws it plain again. Without
// the meniscus mismatch nothing stands there to highlight or grab.
TEST_F(MismatchMeniscusTest, ThePointerHighlightsAndGrabsOnlyAShownReferenceMeniscus) {
    BufferMismatchDialog({{553, "1"}, {562, "1"}, {563, "0.05"}});
    Painted();
    const int x = PointerColumn(5.95f);
    pWindow->EvMouseMove(0, TPoint{x, DataRow()});
    TBitmap image = pWindow->GrabImage();
    EXPECT_EQ(ColumnsWith(image, kMagentaHover), std::vector<int>{PointerColumn(5.95f)});
    EXPECT_EQ(bMarkersShownNormal, 0);
    pWindow->EvMouseMove(0, TPoint{PointerColumn(6.5f), DataRow()});
    EXPECT_EQ(bMarkersShownNormal, 1);
    image = pWindow->GrabImage();
    EXPECT_TRUE(ColumnsWith(image, kMagentaHover).empty()) << "plain again";
    EXPECT_EQ(LineColumns(image, kMagenta), std::vector<int>{DeviceColumn(5.95f)});

    BufferMismatchDialog({{562, "0"}});
    Painted();
    pWindow->EvMouseMove(0, TPoint{x, DataRow()});
    EXPECT_TRUE(ColumnsWith(pWindow->GrabImage(), kMagentaHover).empty());
    EXPECT_EQ(bMarkersShownNormal, 1);
    pWindow->EvLButtonDown(0, TPoint{x, DataRow()});
    EXPECT_EQ(bMarkerDragging, 0) << "an undrawn reference meniscus is not grabbed";
    EXPECT_EQ(abMarkerGrab[kMarkerMismatchMeniscus], 0);
}

// Moving the line with the mouse (drag and Enter) or by a Shift double click and Enter changes the model's
// meniscus difference: the dialog shows it, the line is painted there, and the next Run simulates the
// reference sector from there. The data hold a buffer mismatch with the reference meniscus at 5.95 cm: a Run
// with the line placed there fits them to the noise, a Run with it elsewhere does not, and the residuals
// wizard points at the meniscus region.
TEST_F(MismatchMeniscusTest, AMovedReferenceMeniscusIsWhatTheNextRunSimulates) {
    AddBufferMismatchToData();
    BufferMismatchDialog(
        {{553, "1"}, {562, "1"}, {563, "0.08"}, {560, "0.6"}, {561, "0"}, {556, "800"}, {558, "1.0"}});
    ASSERT_EQ(bBufferMismatch, 1);
    const double misplaced = Run(true);
    struct Case {
        const char* pszName;
        float fTo;
        bool bDrag; // else a Shift double click
        bool bOnDataMeniscus;
    } cases[] = {{"dragged onto the data's reference meniscus", 5.95f, true, true},
                 // beside it, and off the meniscus bound at 5.98 cm (which a click there grabs first)
                 {"Shift double click beside it", 5.97f, false, false},
                 {"dragged back", 5.95f, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        Painted();
        const int from = PointerColumn(float(6.0 - BufferMismatchModel.dMeniscusDifference));
        const int to = PointerColumn(c.fTo);
        if (c.bDrag) {
            pWindow->EvLButtonDown(0, TPoint{from, DataRow()});
            ASSERT_EQ(abMarkerGrab[kMarkerMismatchMeniscus], 1);
            pWindow->EvMouseMove(0, TPoint{to, DataRow()});
            pWindow->EvLButtonUp(0, TPoint{to, DataRow()});
        } else {
            pWindow->EvLButtonDblClk(kModLButton | kModShift, TPoint{to, DataRow()});
            ASSERT_EQ(bPendingMismatchMeniscus, 1);
        }
        const float R = fMarkedRadius;
        EXPECT_NEAR(R, c.fTo, 0.002f);
        pWindow->EvChar(kKeyReturn, 1, 0);
        EXPECT_EQ(bMarkerMovePending, 0);
        EXPECT_NEAR(BufferMismatchModel.dMeniscusDifference, 6.0 - double(R), 1e-6);
        EXPECT_EQ(DialogShows(563), Shown(6.0 - double(R)));
        EXPECT_EQ(LineColumns(Painted(), kMagenta), std::vector<int>{DeviceColumn(R)});

        const double rmsd = Run(!c.bOnDataMeniscus);
        if (c.bOnDataMeniscus) {
            EXPECT_NEAR(rmsd, kNoise, 0.1 * kNoise);
            EXPECT_GT(misplaced, 1.8 * rmsd);
        } else {
            EXPECT_GT(rmsd, 1.8 * kNoise);
        }
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    }
}

// Reloading the backup of the parameters with the meniscus mismatch on draws the reference meniscus at once,
// in its own colour at its own column.
TEST_F(MismatchMeniscusTest, AReloadedBackupDrawsTheReferenceMeniscus) {
    BufferMismatchDialog({{553, "1"}, {562, "1"}, {563, "0.04"}});
    ASSERT_FALSE(szTmpParsPath.empty());
    TmpSaveBestParams(pWindow.get(), 0);
    BufferMismatchDialog({{553, "0"}});
    EXPECT_TRUE(LineColumns(Painted(), kMagenta).empty());
    ASSERT_EQ(ReloadTmpBestParams(pWindow.get(), szTmpParsPath), 1) << TScript::TranscriptText();
    EXPECT_EQ(LineColumns(pWindow->GrabImage(), kMagenta), std::vector<int>{DeviceColumn(5.96f)});
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}
