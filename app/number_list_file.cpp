/*
 * Loads the whole file into a string first, so values is touched only after a successful read.
 */
#include "app/number_list_file.h"

#include <string>

#include "numerics/cvector.h"
#include "numerics/number_text.h"

bool ReadNumberListFile(const std::string& path, CVector& values)
{
    std::string text;
    if (!ReadWholeFile(path.c_str(), text)) return false; // a folder is refused
    values.ReadText(text);
    return true;
}
