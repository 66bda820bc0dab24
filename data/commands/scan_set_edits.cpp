// The scan-set edits as the menu commands run them.
#include "data/commands/scan_set_edits.h"

#include <string>

#include "data/file_list.h"
#include "data/scan_set.h"
#include "numerics/services/sounds.h"
#include "planning/rotor_speed_profile.h"
#include "platform/dialogs.h"
#include "platform/window.h"

// Each save brackets its data-layer write with the wait and arrow cursors. The three that get a
// TScanEditResult back pass it here only after the arrow returns, so the refusal box never opens
// under a wait cursor; an empty sRefusal means there is nothing to tell.
void ShowEditRefusal(const TScanEditResult& result) {
    if (result.sRefusal.empty()) return;
    PlayInfoSound();
    MessageBox(nullptr, result.sRefusal, "ERROR");
}

void SaveAlignedScans(const std::string& chosenPath) {
    ShowWaitCursor();
    WriteAlignedScans(chosenPath);
    ShowArrowCursor();
}

void SaveRawDataRenamed(TWindow* pWindow, const std::string& chosenPath) {
    ShowWaitCursor();
    // The writer calls this back with the path in question; any answer but Yes, including closing
    // the box, returns false.
    const TScanEditResult result = WriteRawDataRenamed(chosenPath, [pWindow](const std::string& path) {
        return MessageBox(pWindow, "file " + path + " already exists!\nOverwrite?", "ERROR", TBoxButtons::YesNo,
                          TBoxIcon::Question) == kIdYes;
    });
    ShowArrowCursor();
    ShowEditRefusal(result);
}

void SaveRawDataPrefixed(TWindow*, const std::string& chosenPath) {
    ShowWaitCursor();
    const TScanEditResult result = WriteRawDataPrefixed(chosenPath);
    ShowArrowCursor();
    ShowEditRefusal(result);
}

void WriteRotorStretchShiftedScans(TWindow*, float m, const std::string& outputPath, bool bMaintainField,
                                   bool bRenameScans) {
    ShowWaitCursor();
    const TScanEditResult result = WriteStretchShiftedScans(m, outputPath, bMaintainField, bRenameScans);
    // Runs after the scans are written and only if bChanged is set, so a refused edit writes no
    // speedsteps.txt; without a loaded profile the scans are still written.
    if (result.bChanged && bMaintainField && pRotorSpeedProfile)
        pRotorSpeedProfile->ScaleSpeedsForRotorStretch(RotorStretchReferenceRadius(), m,
                                                       (FolderOfPath(outputPath) + "speedsteps.txt").c_str());
    ShowArrowCursor();
    ShowEditRefusal(result);
}
