// Restore Time and w^2t Entries: times and w^2t of every scan rebuilt from the file time stamps around one
// reference scan, for data whose recorded elapsed times are wrong but whose files were saved as the scans
// were taken.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/help.h"
#include "app/txla_window.h"
#include "data/file_list.h"
#include "data/scan_set.h"
#include "data/scan_time_stamps.h"
#include "numerics/error_box.h"
#include "numerics/services/services.h"
#include "platform/dialogs.h"

namespace {

constexpr const char* kCaption = "FIX TIME AND W2T";

std::string ReferenceQuestion(int r, const std::string& path, double recordedTime) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "using #%d (", r);
    std::string text = buffer + path;
    std::snprintf(buffer, sizeof buffer, ") as reference for t (%f), w^2t", recordedTime);
    return text + buffer;
}

} // namespace

void TXLAWindow::CmRestoreTimeAndW2t() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (nScans < 2) return;
    if (bSpeedProfileActive) {
        ShowError("sorry - this function is not for variable rotor speeed data", 0);
        return;
    }
    BuildFileList(0);
    const std::vector<std::string> paths = FileListPaths();
    FreeFileList();
    const int N = int(paths.size());
    if (N != nScans) return;
    int r = 1;
    while (MessageBox(this, ReferenceQuestion(r, paths[r - 1], pScanHeaders[pnScanOrder[r]].dRecordedTime),
                      kCaption, TBoxButtons::YesNo, TBoxIcon::Question) != kIdYes) {
        float answer = 0.f;
        if (!AskFloatInWindow(this, answer, float(r), true, "pick file #", kCaption)) return;
        const double picked = std::floor(std::fabs(double(answer)));
        r = picked > double(N) ? N : int(picked);
        if (r == 0) return;
    }
    if (!RestoreTimesFromFileStamps(r)) return;
    if (MessageBox(this, "save new data?", "", TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes)
        CmSaveRawDataSet();
}
