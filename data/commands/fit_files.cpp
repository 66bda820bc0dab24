// The fit and noise files with the questions and refusals in boxes.
#include "data/commands/fit_files.h"

#include <string>

#include "app/txla_window.h"
#include "data/commands/scan_set_edits.h"
#include "fitting/parameter_store.h"
#include "numerics/services/services.h"
#include "numerics/services/sounds.h"
#include "platform/dialogs.h"

namespace {

// The boxes of the writers: the overwrite question (info sound, caption "ERROR") with its refusal, and the
// three questions of the noise of a light-scattering fit (caption "SAVE DLS DATA").
TFitFileQuestions BoxQuestions() {
    TFitFileQuestions ask;
    // The writer supplies both texts. A Yes returns true at once; any other answer shows the
    // refusal in a second box and returns false, so the writer has nothing left to report about
    // the file.
    ask.mayOverwrite = [](const std::string& question, const std::string& refusal) {
        PlayInfoSound();
        if (MessageBox(nullptr, question, "ERROR", TBoxButtons::YesNo) == kIdYes) return true;
        MessageBox(nullptr, refusal, "ERROR");
        return false;
    };
    // The three questions depend on each other: a No to the first returns the untouched defaults
    // of TDlsFitNoise, and the second answer picks the wording of the third.
    ask.dlsNoise = [] {
        TDlsFitNoise noise;
        if (MessageBox(nullptr, "add noise?", "SAVE DLS DATA", TBoxButtons::YesNo) != kIdYes) return noise;
        noise.bAdd = true;
        noise.bField =
            MessageBox(nullptr, "add noise to field autocorrelation?", "SAVE DLS DATA", TBoxButtons::YesNo) == kIdYes;
        float value = 0.f;
        // The level is stored just when AskFloat returns true; otherwise fLevel keeps its default
        // while bAdd and bField keep the answers already given.
        if (AskFloat(value, 0.f, true,
                     noise.bField ? "level of noise in field autocorrelation:"
                                  : "level of noise in intensity autocorrelation:",
                     "SAVE DLS DATA"))
            noise.fLevel = value;
        return noise;
    };
    return ask;
}

} // namespace

void SaveFittedScans(const std::string& chosenPath, bool bAsPseudoAbsorbance) {
    ShowWaitCursor();
    WriteFittedScans(chosenPath, bAsPseudoAbsorbance, BoxQuestions());
    ShowArrowCursor();
}

void SaveResidualScans(const std::string& chosenPath) {
    ShowWaitCursor();
    // The result is held back until the arrow cursor is restored, so a refusal box never opens
    // under the wait cursor.
    const TScanEditResult result = WriteResidualScans(chosenPath, BoxQuestions());
    ShowArrowCursor();
    ShowEditRefusal(result);
}

void SaveTINoiseFile(const std::string& chosenPath) {
    // The global fit flag is an integer; the comparison hands the writer a plain bool, and its
    // refusal is shown by the same helper as for the scan edits.
    ShowEditRefusal(WriteTINoiseFile(chosenPath, bFitTINoise != 0, BoxQuestions()));
}

void SaveRINoiseFile(const std::string& chosenPath) {
    ShowEditRefusal(WriteRINoiseFile(chosenPath, bFitRINoise != 0, BoxQuestions()));
}

void SubtractTINoiseFromEqFile(TXLAWindow* pWindow, const std::string& inputPath, const std::string& outputPath) {
    const TNoiseSubtraction result = SubtractTINoiseFromScanFile(inputPath, outputPath, bFitTINoise != 0);
    // The subtraction reports through three separate texts. The refusal is wrapped in a
    // TScanEditResult so that ShowEditRefusal can show it; the load error and the missing-data
    // text are shown when they are not empty.
    ShowEditRefusal(TScanEditResult{false, result.sRefusal});
    if (!result.sLoadError.empty()) {
        PlayInfoSound();
        MessageBox(pWindow, result.sLoadError, "LOAD ERROR");
    }
    if (!result.sNoData.empty()) MessageBox(pWindow, result.sNoData, "ERROR");
}
