#include "app/pending/data_command_services.h"

char bElectrophoresisLoad = 0;
char bLsgTakeDefaults = 0;
char bMStarTransformActive = 0;

void RedrawDataPanel(TXLAWindow*) {}
void ShowRotorSpeedPlot(TXLAWindow*) {}
void ShowDataRange(TXLAWindow*) {}
void StartMStarTransform(TXLAWindow*) {}
void TmpSaveBestParams() {}
bool ReloadTmpBestParams(const std::string&) { return false; }
void SaveParametersText(const std::string&) {}
void RunFitMAndSCommand(TXLAWindow*) {}
void RunLsGsCommand(TXLAWindow*) {}
