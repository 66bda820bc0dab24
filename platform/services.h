// System services: clipboard (write only), printing, sounds, starting programs, files and paths.
//
//   CopyTextToClipboard("1\t2\n");
//   PlayWaveFile(pathOfHi, false);                            // asynchronous: replaces a playing sound
//   TStartResult r = StartProgram("wexal", {"--sedfr", dataPath});   // argument list, no shell
//   if (!r.bStarted) MessageBox(pMain, r.sError, "ERROR");
//   TFileTimes t; GetFileTimes(path, t); ...rewrite...; RestoreFileTimes(path, t);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dc.h"
#include "platform/types.h"

class TWindow;
class TFrameWindow;

// ----- clipboard (write only) -----

bool CopyTextToClipboard(const std::string& text);
// A picture as SVG and PNG, sized in 0.01 mm (13000 x 9000: 130 mm x 90 mm).
bool CopyPictureToClipboard(const TPicture& picture, int nWidthHmm = 13000, int nHeightHmm = 9000);
bool CopyBitmapToClipboard(const TBitmap& bitmap);

// ----- printing -----

// What to print: one page is drawn by PrintPage into the printer's context.
class TPrintout {
  public:
    explicit TPrintout(const std::string& title) : sTitle(title) {}
    virtual ~TPrintout() = default;
    const std::string& GetTitle() const { return sTitle; }
    virtual bool HasPage(int nPage) { return nPage == 1; }
    // dc: the printer's context (text mapping: device pixels); rcPage: the printable page in pixels.
    virtual void PrintPage(TDC& dc, int nPage, const TRect& rcPage) = 0;

  private:
    std::string sTitle;
};

class TPrinter {
  public:
    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;
    // Shows the print dialog (owned by owner) when bPrompt, then prints the pages of printout.
    // False on Cancel or when no printer could be used.
    bool Print(TWindow* owner, TPrintout& printout, bool bPrompt = true);
    // The printer set-up dialog.
    bool Setup(TWindow* owner);

  private:
    struct CImpl;
    CImpl* pImpl;
};

// ----- the clock -----

// Milliseconds of a monotonic clock (arbitrary origin). In the scripted mode a virtual clock that only
// TScript::AdvanceClock and WaitMilliseconds move.
std::int64_t MonotonicMilliseconds();
// Returns once the clock has advanced by nMs (a busy wait; the virtual clock simply advances).
void WaitMilliseconds(std::int64_t nMs);

// ----- sounds -----

// Plays a wave file: asynchronously (a new sound replaces a playing one) or, with bWait, to its end.
// A missing or unreadable file plays nothing.
void PlayWaveFile(const std::string& path, bool bWait);

// ----- starting programs -----

struct TStartResult {
    bool bStarted = false; // the program was started
    int nExitCode = -1;    // the exit code when waited for
    std::string sError;    // why it could not be started
};

// Starts a program with an argument list (never through a shell); a program name without '/' is
// looked up in PATH. bWait: waits without time-out and reports the exit code.
TStartResult StartProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::string& workingFolder = "", bool bWait = false);
// Opens a document or a web address with the desktop's opener (xdg-open).
TStartResult OpenWithDesktop(const std::string& pathOrUrl);

// ----- files, folders and paths -----

struct TFileTimes {
    std::int64_t nAccessNs = 0; // nanoseconds since 1970-01-01 UTC
    std::int64_t nModifyNs = 0;
    std::int64_t nChangeNs = 0; // status change; read only (creation times cannot be set here)
    std::int64_t nModifySeconds = 0; // whole seconds of the modification, exact at any date; read only
};
// A time outside what 64-bit nanoseconds hold (before 1677-09-21 or after 2262-04-11) reads as the nearer
// end of that range, INT64_MIN or INT64_MAX.
bool GetFileTimes(const std::string& path, TFileTimes& times);
// Sets access and modification time back to the given ones (after the file was rewritten).
bool RestoreFileTimes(const std::string& path, const TFileTimes& times);

bool FolderExists(const std::string& path);
// Creates one folder (its parent must exist); true when it was created or already existed.
bool CreateFolder(const std::string& path);

struct TPathParts {
    std::string sFolder;    // with its trailing '/', empty when the path has none
    std::string sName;      // the name without extension
    std::string sExtension; // with its dot (".xp"), empty when none
};
TPathParts SplitPath(const std::string& path);
std::string JoinPath(const TPathParts& parts);
// folder + '/' (when missing) + name
std::string JoinFolder(const std::string& folder, const std::string& name);

// Case-insensitive comparisons, for file extensions and names where the program asks for it.
bool EqualsNoCase(const std::string& a, const std::string& b);
// True when path ends in ext (with its dot: ".IP1"), compared without regard to case.
bool HasExtension(const std::string& path, const std::string& ext);
