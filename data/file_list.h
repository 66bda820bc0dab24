// List files and the file list.
//
// A list file names a folder and scan files in it, so that a selection can be loaded again:
//
//   newformat n=2          (new form: the stride n; of the names only the 1st, (1+n)-th, ... are used)
//   /data/run1             the folder, without its trailing separator
//   00001.RA4              one name (with extension, no folder) per line
//   00002.RA4
//
// The old form has no first line, always the stride 1, and every "_" in it (also in the folder) reads as ".".
// In both forms a "%" starts a comment that is removed together with its line break.
//
// The file list (nFileListCount, ppszFileListPaths in data/scan_set.h) holds the full paths of the scans that
// LoadFileListData and ReloadScanSet load; it is rebuilt from the loaded scans before every reload and edited
// in place by the serial fits and the rotor-stretch undo. Releasing the scan set does not touch it.
#pragma once

#include <string>
#include <vector>

class TWindow;

// A selection of scan files: the folder and the file names in it, as the multi-select file dialog, a list file
// or an experiment file gives them. A dialog that returns one file gives its full path as sFolder and no name.
struct ScanSelection {
    std::string sFolder;
    std::vector<std::string> vNames;
};

// The stride of the last selection ("load every n'th file:" or the list file's "newformat n="); 1 = all.
extern int nListLinesPerEntry;

// The names of vNames kept by the stride n (the 1st, (1+n)-th, (1+2n)-th, ...); n < 1 counts as 1.
std::vector<std::string> NamesByStride(const std::vector<std::string>& vNames, int n);

// Parses the text of a list file into the selection and the stride (see the format above). A comment on the
// last line without a final line break is removed to the end of the text.
void ParseListText(std::string text, ScanSelection& selection, int& nStride);

// Reads the list file at path (its text ends at a zero byte) into the selection and the stride; false, with
// both unchanged, when the path names a folder or the file cannot be read (ReadWholeFile's reason in *problem).
bool ReadListSelection(const std::string& path, ScanSelection& selection, int& nStride,
                       std::string* problem = nullptr);

// The text of a list file in the new form for the selection and the stride.
std::string ListFileText(const ScanSelection& selection, int nStride);

// Reads a list file into szDataDirectory and the file list; the loaded scan set stays (the caller loads the
// list next, which releases it once the files are read). An unreadable file is ignored silently. More than
// kMaxScans names after the stride play the error sound and show "too many scans selected" ("LOAD ERROR", owned
// by owner), leaving the old file list. Returns true when a new file list was made. The scan count is not
// changed: that of the list is kept in the file list only.
bool ReadListFile(TWindow* owner, const std::string& path);
// The same for a list already read (ReadListSelection).
bool TakeListSelection(TWindow* owner, const ScanSelection& selection, int nStride);

// Writes the file list as "list_corr" + extension of its first path, in that path's folder: "newformat n=1",
// the folder without its trailing separator, and one "name.ext" per line. Nothing is written when the list
// and the scan set differ in size; a file that cannot be created shows "\n\aAttention: could not open %s"
// (ShowError, not fatal). Returns true when the file was written.
bool WriteListCorrFile();

// Rebuilds the file list from the loaded scans in time order (the folder is szDataDirectory), leaving out the
// scan with the load index nExcluded (0: none).
void BuildFileList(int nExcluded);

// Puts the cell digit (0..8) as the last character of the extension of every stored path; other cells leave
// the list unchanged.
void SetFileListCell(int nCell);

// Replaces the last folder of every stored path by the decimal number n (run3/x.RA1 -> 7/x.RA1).
void SetFileListDirectoryNumber(int n);

// Gives every stored path the folder (name and extension stay).
void SetFileListFolder(const std::string& folder);

// True when every stored path can be opened for reading.
bool FileListFilesExist();

// Replaces the file list by the given paths.
void SetFileList(const std::vector<std::string>& vPaths);

// The stored paths, 1..nFileListCount in order.
std::vector<std::string> FileListPaths();

// Path helpers shared by the loaders: the folder of a path with its trailing '/' (empty when none), a folder
// with exactly one trailing '/' (empty stays empty), a folder without it, and the name with extension after
// the last '/' or '\'.
std::string FolderOfPath(const std::string& path);
std::string WithTrailingSeparator(const std::string& folder);
// The folder without its trailing '/' ("/" stays).
std::string WithoutTrailingSeparator(std::string folder);
std::string FileNameOfPath(const std::string& path);
// The name of a path without its extension, and its extension with the dot (empty when the name has none).
std::string StemOfPath(const std::string& path);
std::string ExtensionOfPath(const std::string& path);

// True for a file that this program writes beside the data and that is never a scan, whatever its extension
// (often the scans' own): the list files "list" and "list_corr", the time-stamp report "timestampanalysis",
// the saved parameters "~tmppars", the distribution vector "sdist", the notes "notes" and the fit report
// "fitparams" (names without regard to case), and under the old file-name convention the notes ".not" and
// the saved parameters ".~p". name may carry a folder.
bool IsProgramFileName(const std::string& name);
