#include "app/pending/data_command_services.h"

char bLsgTakeDefaults = 0;
char bMStarTransformActive = 0;

void StartMStarTransform(TXLAWindow*) {}
