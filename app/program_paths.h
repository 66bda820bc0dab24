// Building the fixed paths of the program (numerics/services/paths.h) from the program folder.
#pragma once

#include <string>

// The program folder (ending in '/') and the three settings files in it.
void SetProgramFolder(const std::string& programFolder);

// All other paths. Creates the temp folder when missing ("could not create <path>", caption "ERROR",
// no owner, when that fails; start-up goes on) and "tolvex.ini" holding the program folder (one line,
// no line break) when missing, so that the first open dialog starts in the program folder.
void SetupProgramPaths();
