#include "app/number_list_file.h"

#include <fstream>
#include <sstream>

#include "numerics/cvector.h"

bool ReadNumberListFile(const std::string& path, CVector& values)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream text;
    text << file.rdbuf();
    values.ReadText(text.str());
    return true;
}
