// List files and the file list.
#include "data/file_list.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "data/scan_set.h"
#include "numerics/error_box.h"
#include "numerics/number_text.h"
#include "numerics/services/services.h"
#include "numerics/services/sounds.h"
#include "platform/dialogs.h"
#include "platform/services.h"

int nListLinesPerEntry = 1;

namespace {

// The caller owns the buffer and must release it with delete[], as ReplacePath does.
char* NewPathBuffer(const std::string& path) {
    char* buffer = new char[path.size() + 1];
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return buffer;
}

// Replaces stored path i by path.
void ReplacePath(int i, const std::string& path) {
    // The old buffer can go first because the callers pass a string of their own, not the stored
    // characters.
    delete[] ppszFileListPaths[i];
    ppszFileListPaths[i] = NewPathBuffer(path);
}

// The position of the extension's dot in the name part of path, npos when the name has none.
size_t ExtensionDot(const std::string& path) {
    size_t nameStart = path.find_last_of("/\\");
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    size_t dot = path.rfind('.');
    // A dot in a folder name does not count: "/run.1/scan" has its last dot before the name and
    // yields npos.
    return dot == std::string::npos || dot < nameStart ? std::string::npos : dot;
}

} // namespace

std::string FolderOfPath(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string WithoutTrailingSeparator(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string WithTrailingSeparator(const std::string& folder) {
    if (folder.empty()) return folder;
    std::string f = folder;
    // Stopping at one character keeps the root "/" from becoming empty. "/data//" is first cut to
    // "/data" and then gets a single '/'.
    while (f.size() > 1 && (f.back() == '/' || f.back() == '\\'))
        f.pop_back();
    if (f.back() != '/' && f.back() != '\\') f += '/';
    return f;
}

std::string FileNameOfPath(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string StemOfPath(const std::string& path) {
    const std::string name = FileNameOfPath(path);
    // The folder is already removed, so a dot in a folder name cannot be mistaken for the start of
    // the extension.
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string ExtensionOfPath(const std::string& path) {
    const std::string name = FileNameOfPath(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

bool IsProgramFileName(const std::string& name) {
    const std::string stem = StemOfPath(name), extension = ExtensionOfPath(name);
    for (const char* own : {"list", "list_corr", "timestampanalysis", "~tmppars", "sdist", "notes", "fitparams"})
        if (EqualsNoCase(stem, own)) return true;
    return EqualsNoCase(extension, ".not") || extension == ".~p";
}

std::vector<std::string> NamesByStride(const std::vector<std::string>& vNames, int n) {
    // A stride of 0 would never advance the loop below. With n = 2, five names leave the 1st, 3rd
    // and 5th.
    if (n < 1) n = 1;
    std::vector<std::string> kept;
    for (size_t k = 0; k < vNames.size(); k += size_t(n))
        kept.push_back(vNames[k]);
    return kept;
}

void ParseListText(std::string text, ScanSelection& selection, int& nStride) {
    // Text mode: a carriage return before a line feed is dropped.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    // Both results are reset first, so a text without a usable folder line gives an empty
    // selection and not the caller's old one.
    selection = ScanSelection();
    nStride = 1;
    static const char kNewForm[] = "newformat n=";
    const size_t nKey = sizeof(kNewForm) - 1;
    // The length test comes first so that the comparison never reads past a short text; letter
    // case in the key is ignored.
    bool bNewForm = text.size() >= nKey;
    for (size_t k = 0; bNewForm && k < nKey; ++k)
        bNewForm = std::tolower(static_cast<unsigned char>(text[k])) == kNewForm[k];
    if (bNewForm) {
        size_t end = text.find('\n', nKey);
        // At most four characters are read as the number, so "newformat n=12345" gives 1234. Text
        // that is no number gives 0 and is raised to 1 below.
        std::string number = text.substr(nKey, std::min<size_t>(4, (end == std::string::npos ? text.size() : end) - nKey));
        nStride = std::atoi(number.c_str());
        if (nStride < 1) nStride = 1;
        // The key line is removed so that the folder is the first line in both forms.
        text.erase(0, end == std::string::npos ? text.size() : end + 1);
    } else {
        std::replace(text.begin(), text.end(), '_', '.');
    }
    // Comments: from a "%" through its line break (or to the end of the text on the last line).
    for (;;) {
        size_t percent = text.find('%');
        if (percent == std::string::npos || percent == 0) break;
        size_t end = text.find('\n', percent);
        // Taking the line break along means that a comment on a line of its own leaves no empty
        // line, which would end the list of names early: "/data", "%note", "1.RA4" becomes
        // "/data", "1.RA4".
        text.erase(percent, end == std::string::npos ? std::string::npos : end - percent + 1);
    }
    // Lines up to the first empty one: the folder, then the names.
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line.empty()) return;
    selection.sFolder = line;
    // An empty line ends the names, and whatever follows it is ignored.
    while (std::getline(lines, line) && !line.empty())
        selection.vNames.push_back(line);
}

bool ReadListSelection(const std::string& path, ScanSelection& selection, int& nStride, std::string* problem) {
    std::string text;
    // Parsing starts only after a successful read, which is what leaves the caller's selection and
    // stride unchanged on failure.
    if (!ReadWholeFile(path.c_str(), text, problem)) return false;
    text.resize(std::strlen(text.c_str())); // the text ends at a zero byte
    ParseListText(text, selection, nStride);
    return true;
}

std::string ListFileText(const ScanSelection& selection, int nStride) {
    // All names are written with the stride beside them; thinning happens only when
    // TakeListSelection applies NamesByStride.
    std::string text = "newformat n=" + std::to_string(nStride) + "\n" + selection.sFolder + "\n";
    for (const std::string& name : selection.vNames)
        text += name + "\n";
    return text;
}

bool ReadListFile(TWindow* owner, const std::string& path) {
    ScanSelection selection;
    int nStride = 1;
    return ReadListSelection(path, selection, nStride) && TakeListSelection(owner, selection, nStride);
}

bool TakeListSelection(TWindow* owner, const ScanSelection& selection, int nStride) {
    szDataDirectory = WithTrailingSeparator(selection.sFolder);
    // The loaded set stays: the load of the list releases it once its files are read.
    std::vector<std::string> names = NamesByStride(selection.vNames, nStride);
    // The limit applies to the names left after the stride, so a longer list can still be accepted
    // with a larger stride.
    if (int(names.size()) > kMaxScans) {
        PlayErrorSound();
        MessageBox(owner, "too many scans selected", "LOAD ERROR");
        return false;
    }
    std::vector<std::string> paths;
    // Without names the folder line is a full file path: "/data/run1/1.RA4" becomes the only
    // entry, and the data directory is set again, to "/data/run1/". If that line is empty too, the
    // file list ends up empty and the result is still true.
    if (names.empty()) {
        if (!selection.sFolder.empty()) paths.push_back(selection.sFolder); // the folder line is the file
        szDataDirectory = FolderOfPath(selection.sFolder);
    } else {
        for (const std::string& name : names)
            paths.push_back(szDataDirectory + FileNameOfPath(name));
    }
    SetFileList(paths);
    return true;
}

bool WriteListCorrFile() {
    // The test for at least one entry also protects the read of path 1 below.
    if (nFileListCount < 1 || nFileListCount != nScans) return false;
    std::string first = ppszFileListPaths[1];
    std::string folder = FolderOfPath(first);
    size_t dot = ExtensionDot(first);
    // The extension of the first path is reused with its dot: "/data/1.RA4" leads to
    // "/data/list_corr.RA4". Without an extension the file is just "list_corr".
    std::string path = folder + "list_corr" + (dot == std::string::npos ? std::string() : first.substr(dot));
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        std::string message = "\n\aAttention: could not open " + path;
        ShowError(message.c_str(), 0);
        return false;
    }
    std::string bare = folder;
    // A root folder of one character is left as it is.
    if (bare.size() > 1 && (bare.back() == '/' || bare.back() == '\\')) bare.pop_back();
    std::fprintf(file, "newformat n=1\n%s\n", bare.c_str());
    for (int i = 1; i <= nScans; ++i)
        std::fprintf(file, "%s\n", FileNameOfPath(ppszFileListPaths[i]).c_str());
    // Buffered output may reach the disk only on closing, so a failed close counts as a failed
    // write.
    return std::fclose(file) == 0;
}

void BuildFileList(int nExcluded) {
    std::vector<std::string> paths;
    std::string folder = WithTrailingSeparator(szDataDirectory);
    for (int k = 1; k <= nScans; ++k) {
        // Without an order array the load order is used. The exclusion compares load indices,
        // which start at 1, so 0 leaves nothing out.
        int i = pnScanOrder ? pnScanOrder[k] : k;
        if (i == nExcluded) continue;
        paths.push_back(folder + FileNameOfPath(ppszScanFileNames && ppszScanFileNames[i] ? ppszScanFileNames[i] : ""));
    }
    SetFileList(paths);
}

void SetFileListCell(int nCell) {
    if (nCell < 0 || nCell > 8) return;
    for (int i = 1; i <= nFileListCount; ++i) {
        std::string path = ppszFileListPaths[i];
        size_t dot = ExtensionDot(path);
        // At least one character must follow the dot, otherwise the digit would overwrite the dot
        // itself. For cell 3, "scan.RA1" becomes "scan.RA3".
        if (dot == std::string::npos || dot + 1 >= path.size()) continue;
        path.back() = char('0' + nCell);
        ReplacePath(i, path);
    }
}

void SetFileListDirectoryNumber(int n) {
    for (int i = 1; i <= nFileListCount; ++i) {
        std::string path = ppszFileListPaths[i];
        std::string folder = FolderOfPath(path);
        std::string name = FileNameOfPath(path);
        // With the separator gone, the next search finds the one before the last folder:
        // "/data/run3/x.RA1" is cut to "/data/" and ends as "/data/7/x.RA1". A bare "x.RA1"
        // becomes "7/x.RA1".
        if (!folder.empty()) folder.pop_back(); // the trailing separator
        size_t slash = folder.find_last_of("/\\");
        folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
        ReplacePath(i, folder + std::to_string(n) + "/" + name);
    }
}

void SetFileListFolder(const std::string& folder) {
    std::string f = WithTrailingSeparator(folder);
    for (int i = 1; i <= nFileListCount; ++i)
        ReplacePath(i, f + FileNameOfPath(ppszFileListPaths[i]));
}

bool FileListFilesExist() {
    // An empty list passes, as there is no path to fail.
    for (int i = 1; i <= nFileListCount; ++i)
        if (!FileExists(ppszFileListPaths[i])) return false; // a folder is no scan file
    return true;
}

void SetFileList(const std::vector<std::string>& vPaths) {
    // The old list is released before the new one is built, and an empty argument therefore just
    // clears it.
    FreeFileList();
    if (vPaths.empty()) return;
    nFileListCount = int(vPaths.size());
    // One extra element lets the paths run from 1; element 0 is set to null and holds no path.
    ppszFileListPaths = new char*[vPaths.size() + 1];
    ppszFileListPaths[0] = nullptr;
    for (size_t k = 0; k < vPaths.size(); ++k)
        ppszFileListPaths[k + 1] = NewPathBuffer(vPaths[k]);
}

std::vector<std::string> FileListPaths() {
    // The result holds copies, so it stays valid when the stored list is edited or replaced
    // afterwards.
    std::vector<std::string> paths;
    for (int i = 1; i <= nFileListCount; ++i)
        paths.push_back(ppszFileListPaths[i]);
    return paths;
}
