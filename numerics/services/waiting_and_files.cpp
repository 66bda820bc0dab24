// The busy wait and the file-exists test.
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "numerics/services/services.h"
#include "platform/services.h"

void Delay(float fSeconds)
{
    if (fSeconds <= 0.0f) return;
    WaitMilliseconds(static_cast<std::int64_t>(fSeconds * 1000.0f));  // truncated
}

// A folder is not a file (fopen opens folders for reading on this system).
bool FileExists(const std::string& path)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return false;
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    std::fclose(f);
    return true;
}
