// Do-nothing stand-ins for menu commands and window handlers that are not written yet.
// Delete a line here when its real definition is added in its own folder.
#include "app/txla_window.h"

// Planning tool.
void TXLAWindow::CmLoadRotorSpeedProfile() {}
void TXLAWindow::CmLoadParameterFile() {}
void TXLAWindow::CmSaveResultsFiles() {}
void TXLAWindow::CmSaveParameterFiles() {}
void TXLAWindow::CmKivaParameters() {}
void TXLAWindow::CmRunSpeedProfile() {}
void TXLAWindow::CmRunConstantSpeed() {}
void TXLAWindow::CmOptimizeSpeedProfile() {}
void TXLAWindow::CmWexalSimulatedScans() {}

