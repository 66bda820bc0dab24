/*
 * Supplies the definition that the command list requires for one handler; its empty body makes
 * that command do nothing.
 */
#include "app/txla_window.h"
void TXLAWindow::CmMinimizeTimeToEquilibrium() {}
