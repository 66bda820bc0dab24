// The busy wait and the file-exists test.
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "numerics/services/services.h"

void Delay(float fSeconds)
{
    if (fSeconds <= 0.0f) return;
    using Clock = std::chrono::steady_clock;
    const long long nWaitMs = static_cast<long long>(fSeconds * 1000.0f);  // truncated
    const Clock::time_point tStart = Clock::now();
    while (std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - tStart).count() < nWaitMs) {
    }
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
