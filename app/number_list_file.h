// Reading the number-list settings files without a message for a missing file.
#pragma once

#include <string>

class CVector;

// Fills the empty vector values from the number-list file at path (CVector's format). False, with
// values unchanged and no message, when the file cannot be opened.
bool ReadNumberListFile(const std::string& path, CVector& values);
