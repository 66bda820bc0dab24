// Clipboard, printing, starting programs, file times, folders and paths.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>

#include "platform/internal.h"
#include "platform/services.h"

// Reaches the clipboard, the printer, other programs and the file system through Qt and POSIX
// calls, and offers path and clock helpers. Whatever touches the desktop asks TScript::IsActive()
// first: in the scripted mode it leaves a record and takes its outcome from the script, otherwise
// it goes on to the real service. The clipboard and printing calls need EnsureQt() to succeed
// before they use a Qt object. Reading and waiting on the clock follow the script's virtual clock
// whenever there is one, so timed code runs the same way without real delays. Failures come back
// as return values, with a text only for program starts.
QWidget* WidgetOf(TWindow* window);

// ----- clipboard -----

namespace {

// In the scripted mode a refused clipboard fails every copy (recorded); never otherwise.
bool RefusedByScript() {
    // Callers ask this before they build their own record, so one copy leaves either the refusal
    // or the copied content in the transcript, not both.
    if (!TScript::IsActive() || !script::ClipboardRefused()) return false;
    TScriptRecord r;
    r.sKind = "clipboard";
    r.sDetail = "refused";
    script::Record(r);
    return true;
}

} // namespace

bool CopyTextToClipboard(const std::string& text) {
    if (RefusedByScript()) return false;
    TScriptRecord r;
    r.sKind = "clipboard";
    r.sDetail = "text";
    r.sText = text;
    script::Record(r);
    if (TScript::IsActive()) {
        script::SetClipboardText(text);
        return true;
    }
    if (!EnsureQt()) return false;
    QApplication::clipboard()->setText(ToQt(text));
    return true;
}

// Hundredths of a millimetre divided by 10 give the pixels: 13000 x 9000 becomes 1300 x 900. A
// side below 10 would divide to 0, so each is raised to at least 1.
bool CopyPictureToClipboard(const TPicture& picture, int nWidthHmm, int nHeightHmm) {
    // 10 pixels per millimetre for the PNG; the SVG keeps the same size in pixels.
    int w = std::max(1, nWidthHmm / 10), h = std::max(1, nHeightHmm / 10);
    if (RefusedByScript()) return false;
    TScriptRecord r;
    r.sKind = "clipboard";
    r.sDetail = "picture";
    r.sText = std::to_string(picture.Ops().size()) + " operations, " + std::to_string(nWidthHmm) + " x " +
              std::to_string(nHeightHmm);
    script::Record(r);
    if (TScript::IsActive()) {
        script::SetClipboardPicture(picture);
        return true;
    }
    if (!EnsureQt()) return false;
    QMimeData* data = new QMimeData;
    std::string svg = picture.ToSvg(w, h);
    // QByteArray copies the bytes, so the clipboard data does not depend on the local string.
    data->setData(QStringLiteral("image/svg+xml"), QByteArray(svg.data(), qsizetype(svg.size())));
    // Both forms travel in one QMimeData, which lets the receiving program pick the one it
    // understands; a second call to the clipboard would replace the first form.
    data->setImageData(BitmapToImage(picture.ToBitmap(w, h)));
    QApplication::clipboard()->setMimeData(data); // the clipboard takes over the data
    return true;
}

bool CopyBitmapToClipboard(const TBitmap& bitmap) {
    if (RefusedByScript()) return false;
    TScriptRecord r;
    r.sKind = "clipboard";
    r.sDetail = "bitmap";
    r.sText = std::to_string(bitmap.Width()) + "x" + std::to_string(bitmap.Height());
    script::Record(r);
    if (TScript::IsActive()) {
        script::SetClipboardBitmap(bitmap);
        return true;
    }
    // With an empty bitmap the desktop clipboard keeps what it had.
    if (!EnsureQt() || bitmap.IsEmpty()) return false;
    QApplication::clipboard()->setImage(BitmapToImage(bitmap));
    return true;
}

// ----- printing -----

struct TPrinter::CImpl {
    // Made by the first real Print or Setup and then kept, so that choices from the set-up dialog
    // still hold for later prints.
    std::unique_ptr<QPrinter> pPrinter;
};

TPrinter::TPrinter() : pImpl(new CImpl) {}
TPrinter::~TPrinter() {
    delete pImpl;
}

// Asks first, if bPrompt is set, then draws pages from 1 upwards until HasPage says no. The first
// missing page ends the job, so a printout must number its pages without gaps and return false at
// some point.
bool TPrinter::Print(TWindow* owner, TPrintout& printout, bool bPrompt) {
    if (TScript::IsActive()) {
        TScriptRecord r;
        r.sKind = "print";
        r.sOwner = script::OwnerName(owner);
        r.sCaption = printout.GetTitle();
        bool ok = true;
        // Without a prompt no scripted answer is used up. With one, a missing answer counts as
        // Cancel, because bCancel is looked at only after Take has succeeded.
        if (bPrompt) {
            TAnswer a;
            ok = script::Take(
                     {TAnswerKind::Print}, "print dialog \"" + script::Escape(printout.GetTitle()) + "\"",
                     [](const TAnswer&) { return true; }, a) &&
                 !a.bCancel;
        }
        if (ok) {
            // A recording printer: an A4 page at 300 dpi.
            const TRect page{0, 0, 2480, 3508};
            TPictureDC dc;
            for (int p = 1; printout.HasPage(p); ++p)
                printout.PrintPage(dc, p, page);
        dc.FlushLines();
            script::SetLastPrintedPage(dc.Close());
        }
        r.nId = ok ? kIdOk : kIdCancel;
        script::Record(r);
        return ok;
    }
    if (!EnsureQt()) return false;
    if (!pImpl->pPrinter) pImpl->pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrinter& printer = *pImpl->pPrinter;
    printer.setDocName(ToQt(printout.GetTitle()));
    if (bPrompt) {
        QPrintDialog dlg(&printer, WidgetOf(owner));
        // The loop below prints every page the printout has and reads no range from the dialog, so
        // the choice is not offered.
        dlg.setOption(QAbstractPrintDialog::PrintPageRange, false);
        if (ExecModal(dlg) != QDialog::Accepted) return false;
    }
    std::unique_ptr<CRasterDevice> device = std::make_unique<CRasterDevice>(&printer, nullptr, nullptr);
    CDeviceDC dc(std::move(device));
    // Read after the dialog, so the paper and resolution chosen there count. Only the size is
    // used: Qt places the origin at the corner of the printable area, hence a page starting at 0,
    // 0.
    QRect pr = printer.pageLayout().paintRectPixels(printer.resolution());
    TRect page{0, 0, pr.width(), pr.height()};
    for (int p = 1; printout.HasPage(p); ++p) {
        // The printer already stands on its first page; a call for page 1 would put out a blank
        // sheet ahead of it.
        if (p > 1) printer.newPage();
        printout.PrintPage(dc, p, page);
        dc.FlushLines();
    }
    return true;
}

// Works on the same QPrinter as Print. In the scripted mode it also takes the same kind of answer,
// so the queued print answers must be in the order in which the two are called.
bool TPrinter::Setup(TWindow* owner) {
    if (TScript::IsActive()) {
        TAnswer a;
        bool ok =
            script::Take(
                {TAnswerKind::Print}, "printer set-up dialog", [](const TAnswer&) { return true; }, a) &&
            !a.bCancel;
        TScriptRecord r;
        r.sKind = "print-setup";
        r.nId = ok ? kIdOk : kIdCancel;
        script::Record(r);
        return ok;
    }
    if (!EnsureQt()) return false;
    if (!pImpl->pPrinter) pImpl->pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPageSetupDialog dlg(pImpl->pPrinter.get(), WidgetOf(owner));
    return ExecModal(dlg) == QDialog::Accepted;
}

// ----- starting programs -----

namespace {

// Decides a start from the script. With bHandled true the result is final; with false, when real
// starts are allowed and this program is not set to fail, the result is still empty and the caller
// must start the program itself.
TStartResult ScriptedStart(const std::string& program, const std::vector<std::string>& args, const char* how,
                           bool& bHandled) {
    TScriptRecord r;
    r.sKind = "start";
    r.sText = program;
    for (const std::string& a : args)
        r.sText += "\n" + a;
    r.sDetail = how;
    TStartResult res;
    bHandled = !script::RealProgramStarts();
    // Checked first, so a chosen program can fail even while the others are really started.
    if (script::ProgramStartFails(program)) {
        bHandled = true;
        res.sError = "could not start " + program;
    } else if (bHandled) {
        res.bStarted = true;
        res.nExitCode = 0;
    }
    r.nId = res.bStarted ? 1 : 0;
    script::Record(r);
    return res;
}

} // namespace

TStartResult StartProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::string& workingFolder, bool bWait) {
    if (TScript::IsActive()) {
        bool bHandled = false;
        TStartResult res = ScriptedStart(program, args, bWait ? "wait" : "nowait", bHandled);
        if (bHandled) return res;
    }
    TStartResult res;
    QStringList qargs;
    for (const std::string& a : args)
        qargs << ToQt(a);
    if (!bWait) {
        qint64 pid = 0;
        // A detached program is not followed any further, so nExitCode keeps its -1.
        res.bStarted = QProcess::startDetached(ToQt(program), qargs, ToQt(workingFolder), &pid);
        if (!res.bStarted) res.sError = "could not start " + program;
        return res;
    }
    QProcess proc;
    if (!workingFolder.empty()) proc.setWorkingDirectory(ToQt(workingFolder));
    // The child writes straight to this program's own output; otherwise its text would pile up
    // unread in QProcess.
    proc.setProcessChannelMode(QProcess::ForwardedChannels);
    proc.start(ToQt(program), qargs);
    if (!proc.waitForStarted(-1)) {
        res.sError = "could not start " + program + ": " + FromQt(proc.errorString());
        return res;
    }
    res.bStarted = true;
    proc.waitForFinished(-1);
    // exitCode() means something only after a normal exit. A crash therefore gives -1 together
    // with bStarted true, which tells it apart from a failed start.
    res.nExitCode = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
    return res;
}

TStartResult OpenWithDesktop(const std::string& pathOrUrl) {
    if (TScript::IsActive()) {
        bool bHandled = false;
        TStartResult res = ScriptedStart("xdg-open", {pathOrUrl}, "desktop", bHandled);
        if (bHandled) return res;
    }
    // Does not wait, so bStarted tells that xdg-open ran, not that it could open the document.
    return StartProgram("xdg-open", {pathOrUrl}, "", false);
}

// ----- file times, folders, paths -----

bool GetFileTimes(const std::string& path, TFileTimes& times) {
    struct stat st;
    // On failure times stays untouched. stat follows symbolic links, as does the utimensat call in
    // RestoreFileTimes, so both work on the link's target.
    if (::stat(path.c_str(), &st) != 0) return false;
    // nanoseconds since 1970 in 64 bits reach from 1677 to 2262: a time beyond saturates at the nearer end
    auto ns = [](const struct timespec& t) {
        std::int64_t v = 0;
        // Either step can overflow: 9223372037 s is already too large once multiplied, while
        // 9223372036 s still fits and goes over only when 900000000 ns are added.
        if (__builtin_mul_overflow(std::int64_t(t.tv_sec), std::int64_t(1000000000), &v) ||
            __builtin_add_overflow(v, std::int64_t(t.tv_nsec), &v))
            return t.tv_sec < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
        return v;
    };
    times.nAccessNs = ns(st.st_atim);
    times.nModifyNs = ns(st.st_mtim);
    times.nChangeNs = ns(st.st_ctim);
    times.nModifySeconds = std::int64_t(st.st_mtim.tv_sec);
    return true;
}

bool RestoreFileTimes(const std::string& path, const TFileTimes& times) {
    auto ts = [](std::int64_t ns) {
        struct timespec t;
        t.tv_sec = time_t(ns / 1000000000LL);
        t.tv_nsec = long(ns % 1000000000LL);
        // Division rounds towards zero, but utimensat wants nanoseconds from 0 to 999999999. For
        // -1500000000 it gives -1 s and -500000000 ns, which becomes -2 s and 500000000 ns.
        if (t.tv_nsec < 0) {
            t.tv_nsec += 1000000000L;
            t.tv_sec -= 1;
        }
        return t;
    };
    // utimensat expects the access time first, then the modification time.
    struct timespec t[2] = {ts(times.nAccessNs), ts(times.nModifyNs)};
    return ::utimensat(AT_FDCWD, path.c_str(), t, 0) == 0;
}

bool FolderExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateFolder(const std::string& path) {
    if (path.empty()) return false;
    std::string p = path;
    // Drops trailing slashes, "data//" to "data", but leaves "/" itself whole.
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    if (::mkdir(p.c_str(), 0777) == 0) return true;
    // errno is tested before FolderExists, whose stat could overwrite it. EEXIST also comes up for
    // a plain file of that name, which must not pass as a folder.
    return errno == EEXIST && FolderExists(p);
}

// Cuts without losing a character: folder, name and extension put together again give the path, so
// JoinPath undoes it.
TPathParts SplitPath(const std::string& path) {
    TPathParts parts;
    std::size_t slash = path.rfind('/');
    std::string file = path;
    if (slash != std::string::npos) {
        parts.sFolder = path.substr(0, slash + 1);
        file = path.substr(slash + 1);
    }
    std::size_t dot = file.rfind('.');
    // Only the last dot after the last slash counts: "a.b/run.tar.gz" gives "a.b/", "run.tar" and
    // ".gz". A leading dot belongs to the name, so ".profile" has no extension.
    if (dot != std::string::npos && dot != 0) {
        parts.sName = file.substr(0, dot);
        parts.sExtension = file.substr(dot);
    } else {
        parts.sName = file;
    }
    return parts;
}

// Adds a missing slash or dot: "data", "run" and "xp" give "data/run.xp".
std::string JoinPath(const TPathParts& parts) {
    std::string folder = parts.sFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::string ext = parts.sExtension;
    if (!ext.empty() && ext.front() != '.') ext = "." + ext;
    return folder + parts.sName + ext;
}

std::string JoinFolder(const std::string& folder, const std::string& name) {
    // Adding the slash here would turn a relative name into one at the root.
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // std::tolower is undefined for negative values, which a plain char above 127 can be.
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (std::tolower(x) != std::tolower(y)) return false;
    }
    return true;
}

// Compares with the last extension alone, so ".tar.gz" matches no path, and an empty ext matches
// paths that have none. ext may lack its dot: "IP1" fits "a/run.ip1".
bool HasExtension(const std::string& path, const std::string& ext) {
    std::string e = SplitPath(path).sExtension;
    std::string want = !ext.empty() && ext.front() != '.' ? "." + ext : ext;
    return EqualsNoCase(e, want);
}

// ----- the clock -----

std::int64_t MonotonicMilliseconds() {
    std::int64_t nVirtual = 0;
    if (script::VirtualClock(nVirtual)) return nVirtual;
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

void WaitMilliseconds(std::int64_t nMs) {
    if (nMs <= 0) return;
    std::int64_t nVirtual = 0;
    // Only the return value matters here; it tells whether to move the virtual clock instead of
    // waiting.
    if (script::VirtualClock(nVirtual)) {
        TScript::AdvanceClock(nMs);
        return;
    }
    // On the full-resolution clock: whole milliseconds of two readings could end the wait early.
    using Clock = std::chrono::steady_clock;
    // For example, readings at 10.9 ms and 12.0 ms truncate to 10 and 12 and look like 2 ms,
    // though only 1.1 ms have passed.
    const Clock::time_point tEnd = Clock::now() + std::chrono::milliseconds(nMs);
    while (Clock::now() < tEnd) {
    }
}
