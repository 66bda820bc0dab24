/*
 * Keeps the installed hooks and the log folder in two file-level globals with no lock around them,
 * which is why both are set before solver threads start reading them.
 */
#include "lamm/lamm_services.h"

#include <cstdio>
#include <string>

#include "numerics/error_box.h"

namespace {

LammServices gServices;
std::string gLogFolder = "temp";

} // namespace

void SetLammServices(const LammServices& services) {
    gServices = services;
}

const LammServices& GetLammServices() {
    return gServices;
}

void SetLammLogFolder(const std::string& folder) {
    gLogFolder = folder;
}

std::string LammLogPath(const char* fileName) {
    // An empty folder gives the bare file name, so a path relative to the working directory;
    // "temp" and "temp/" give the same path.
    if (gLogFolder.empty()) return fileName;
    if (gLogFolder.back() == '/') return gLogFolder + fileName;
    return gLogFolder + "/" + fileName;
}

bool AppendLammLog(const std::string& path, const char* text, bool bTruncate) {
    std::FILE* f = std::fopen(path.c_str(), bTruncate ? "w" : "a");
    if (!f) {
        std::string msg = "\n\aAttention: could not open " + path + " to write debugging info";
        ShowError(msg.c_str(), 0);
        return false;
    }
    std::fputs(text, f);
    std::fclose(f);
    return true;
}
