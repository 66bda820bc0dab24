// Paths, folders, file times, starting programs, sounds, clipboard and printing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>

#include "platform/script_gtest.h"
#include "platform/services.h"

namespace {

// The stream is closed on return, so callers can read the file or its times at once. Existing
// content is replaced.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

// For tests that need the scripted mode. Tests that start real programs or play real sounds use
// plain TEST and call TScript::End first.
class TServicesTest : public TScriptedTest {};

} // namespace

// The folder keeps its closing slash and the extension its dot, so joining the parts gives back
// the path. A dot in a folder name, or one that begins the file name, starts no extension.
TEST(PathTest, SplitAndJoin) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
        const char* ext;
    } cases[] = {
        {"/data/run 1/cell2.IP1", "/data/run 1/", "cell2", ".IP1"},
        {"speedsteps.txt", "", "speedsteps", ".txt"},
        {"/data/list", "/data/", "list", ""},
        {"/data/~tmppars.ip1", "/data/", "~tmppars", ".ip1"},
        {"/data/.hidden", "/data/", ".hidden", ""},
        {"/a.b/c", "/a.b/", "c", ""},
        {"/data/sounds/error.wav", "/data/sounds/", "error", ".wav"},
    };
    for (const Case& c : cases) {
        TPathParts p = SplitPath(c.path);
        EXPECT_EQ(p.sFolder, c.folder) << c.path;
        EXPECT_EQ(p.sName, c.name) << c.path;
        EXPECT_EQ(p.sExtension, c.ext) << c.path;
        EXPECT_EQ(JoinPath(p), c.path) << c.path;
    }
    // A sound variant: the name grows, folder and extension stay.
    TPathParts v = SplitPath("/p/sounds/error.wav");
    // "error" becomes "error2", and joining gives error2.wav.
    v.sName += "2";
    EXPECT_EQ(JoinPath(v), "/p/sounds/error2.wav");
    // JoinPath supplies the slash and the dot where the parts lack them.
    EXPECT_EQ(JoinPath(TPathParts{"/p", "x", "dat"}), "/p/x.dat");
    // One slash separates the two, whether or not the folder already ends in one.
    EXPECT_EQ(JoinFolder("/p", "temp"), "/p/temp");
    EXPECT_EQ(JoinFolder("/p/", "temp"), "/p/temp");
}

// The extension may be given with or without its dot, but it must match in full: .ip10 is not
// .ip1, and the .ip1 of a folder name does not count.
TEST(PathTest, ExtensionsCompareWithoutCase) {
    struct Case {
        const char* path;
        const char* ext;
        bool expected;
    } cases[] = {
        {"a.IP1", ".ip1", true},   {"a.ip1", ".IP1", true}, {"a.Xp", "xp", true},
        {"a.ip10", ".ip1", false}, {"a", ".ip1", false},    {"dir.ip1/a", ".ip1", false},
        {"a.R00", ".r00", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasExtension(c.path, c.ext), c.expected) << c.path << " " << c.ext;
    EXPECT_TRUE(EqualsNoCase("Tolvex.INI", "tolvex.ini"));
    // A name that is merely the beginning of the other is not equal.
    EXPECT_FALSE(EqualsNoCase("tolvex.ini", "tolvex.in"));
}

TEST(FolderTest, CreateOnceAndReportFailure) {
    // Clears what an earlier run left in the working folder; rmdir removes only an empty folder,
    // so the inner entry goes first.
    std::remove("made/inner");
    ::rmdir("made");
    EXPECT_FALSE(FolderExists("made"));
    EXPECT_TRUE(CreateFolder("made/"));
    EXPECT_TRUE(FolderExists("made"));
    EXPECT_TRUE(CreateFolder("made")); // already there
    // Only the last part of a path is created; missing parents make the call fail.
    EXPECT_FALSE(CreateFolder("no/such/parent/x"));
    WriteFile("plainfile", "x");
    EXPECT_FALSE(CreateFolder("plainfile")); // a file of that name is not a folder
    EXPECT_FALSE(FolderExists("plainfile"));
}

// Sets known times, rewrites the file, and sets them again, as a program does that saves a file
// without changing its dates.
TEST(FileTimesTest, RestoredAfterARewrite) {
    WriteFile("scan.ip1", "first");
    TFileTimes t;
    ASSERT_TRUE(GetFileTimes("scan.ip1", t));
    // Starts from the times just read and replaces the two nanosecond values with known ones.
    TFileTimes old = t;
    old.nAccessNs = 1000000000LL * 1000000000LL; // 1e9 s after 1970: 2001-09-09
    // The odd fraction shows that the part below a second survives too; 999999999 whole seconds
    // alone would not.
    old.nModifyNs = 999999999LL * 1000000000LL + 123456789LL;
    ASSERT_TRUE(RestoreFileTimes("scan.ip1", old));
    WriteFile("scan.ip1", "rewritten");
    TFileTimes now;
    ASSERT_TRUE(GetFileTimes("scan.ip1", now));
    // Proves that the rewrite moved the time; otherwise the restore that follows could do nothing
    // and still pass.
    EXPECT_NE(now.nModifyNs, old.nModifyNs);
    ASSERT_TRUE(RestoreFileTimes("scan.ip1", old));
    ASSERT_TRUE(GetFileTimes("scan.ip1", now));
    EXPECT_EQ(now.nAccessNs, old.nAccessNs);
    EXPECT_EQ(now.nModifyNs, old.nModifyNs);
    // A missing file is reported by the return value, for reading and for restoring.
    EXPECT_FALSE(GetFileTimes("missing.ip1", now));
    EXPECT_FALSE(RestoreFileTimes("missing.ip1", old));
}

// Times beyond what 64-bit nanoseconds hold read as the nearer end of that range; the whole seconds stay exact.
// (Times before 1677 the file systems here do not hold.)
TEST(FileTimesTest, TimesOutsideTheNanosecondRangeSaturate) {
    // The limit is 9223372036854775807 ns. 10413792000 s would need about 1.04e19 ns and so reads
    // as the maximum, while 9223372036 s gives 9223372036000000000 ns and still fits.
    const struct {
        long long seconds; // since 1970
        std::int64_t ns;
    } cases[] = {
        {10413792000LL, std::numeric_limits<std::int64_t>::max()},  // 2300-01-01
        {-2147483648LL, -2147483648LL * 1000000000LL},              // 1901-12-13, the earliest many file systems hold
        {9223372036LL, 9223372036LL * 1000000000LL},               // 2262-04-11, the last whole second held
    };
    WriteFile("far.ip1", "x");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        // Access time comes first, modification time second. The system call is used directly, so
        // the test does not depend on RestoreFileTimes to set them.
        struct timespec t[2] = {{time_t(c.seconds), 0}, {time_t(c.seconds), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, "far.ip1", t, 0), 0);
        TFileTimes got;
        ASSERT_TRUE(GetFileTimes("far.ip1", got));
        EXPECT_EQ(got.nModifyNs, c.ns);
        EXPECT_EQ(got.nAccessNs, c.ns);
        // The seconds are not clamped: the first case still reads 10413792000 here.
        EXPECT_EQ(got.nModifySeconds, c.seconds);
    }
}

TEST(ProgramStartTest, ArgumentsPassUnchangedAndFailuresAreReported) {
    // Leaves the scripted mode, in which starts are recorded and not run.
    TScript::End();
    // An argument with blanks, quotes and shell characters reaches the program as one argument.
    const std::string tricky = "a b;'c' \"d\" $(e) > f";
    // With sh -c, the argument after the command text becomes $0, so the second "sh" is a filler
    // and tricky arrives as $1. The final true waits for the program, so started.txt is complete
    // when it is read.
    TStartResult r = StartProgram("sh", {"-c", "printf '%s' \"$1\" > started.txt", "sh", tricky}, "", true);
    ASSERT_TRUE(r.bStarted) << r.sError;
    EXPECT_EQ(r.nExitCode, 0);
    std::ifstream f("started.txt");
    std::string got((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, tricky);
    EXPECT_FALSE(std::ifstream("f").good()); // no shell saw the redirection

    // A program that ran and returned 3 counts as started; its code is reported separately.
    TStartResult exitCode = StartProgram("sh", {"-c", "exit 3"}, "", true);
    EXPECT_TRUE(exitCode.bStarted);
    EXPECT_EQ(exitCode.nExitCode, 3);

    TStartResult missing = StartProgram("/no/such/program", {}, "", true);
    EXPECT_FALSE(missing.bStarted);
    EXPECT_FALSE(missing.sError.empty());
    // The failure is known to the caller even when it does not wait for the program.
    EXPECT_FALSE(StartProgram("/no/such/program", {"x"}, "", false).bStarted);
}

TEST_F(TServicesTest, ScriptedStartsAreRecordedNotRun) {
    // Makes the start of this one program fail; the other two succeed.
    TScript::FailProgramStart("firefox");
    TStartResult a = StartProgram("wexal", {"--sedfr", "/tmp/x dat"});
    TStartResult b = StartProgram("firefox", {"http://example.org"});
    TStartResult c = OpenWithDesktop("/tmp/notes.txt");
    EXPECT_TRUE(a.bStarted);
    EXPECT_FALSE(b.bStarted);
    EXPECT_TRUE(c.bStarted);
    std::vector<TScriptRecord> s = TScript::Records("start");
    ASSERT_EQ(s.size(), 3u);
    // Program and arguments are joined by line breaks, so the blank inside the path cannot be
    // taken for a separator.
    EXPECT_EQ(s[0].sText, "wexal\n--sedfr\n/tmp/x dat");
    EXPECT_EQ(s[0].sDetail, "nowait");
    // The start that failed is recorded as well, with id 0.
    EXPECT_EQ(s[1].nId, 0);
    // Opening a document is recorded as a start of xdg-open, told apart by the detail "desktop".
    EXPECT_EQ(s[2].sText, "xdg-open\n/tmp/notes.txt");
    EXPECT_EQ(s[2].sDetail, "desktop");
}

// PlayWaveFile gives nothing back to check, so the test passes if no call crashes or hangs.
TEST(SoundTest, MissingAndMalformedFilesPlayNothing) {
    TScript::End();
    WriteFile("bad.wav", "RIFF....WAVEnot a wave");
    PlayWaveFile("no such sound.wav", true);
    PlayWaveFile("bad.wav", true);
    PlayWaveFile("no such sound.wav", false);
    // A valid, very short PCM file: played when a sound device exists, silently skipped otherwise.
    std::string wav = "RIFF";
    // Wave files store numbers with the low byte first.
    auto le32 = [](std::uint32_t v) {
        return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    auto le16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // In unsigned 8-bit samples 0x80 is the middle, hence silence; 80 of them at 8000 per second
    // last 10 ms.
    std::string data(80, '\x80');
    // The 36 counts WAVE (4), the format chunk (8 + 16) and the header of the data chunk (8). With
    // 80 samples the field holds 116, which is the file without its first 8 bytes.
    wav += le32(36 + std::uint32_t(data.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(8000) +
           le32(8000) + le16(1) + le16(8) + "data" + le32(std::uint32_t(data.size())) + data;
    WriteFile("click.wav", wav);
    PlayWaveFile("click.wav", true);
    PlayWaveFile("click.wav", false);
    PlayWaveFile("click.wav", false); // replaces the one before
    SUCCEED();
}

// The second argument tells whether the call waits: true is recorded as sync, false as async.
TEST_F(TServicesTest, SoundsAreRecordedInTheScriptedMode) {
    PlayWaveFile("/p/sounds/hi.wav", false);
    PlayWaveFile("/p/sounds/bye.wav", true);
    std::vector<TScriptRecord> s = TScript::Records("sound");
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].sText, "/p/sounds/hi.wav");
    EXPECT_EQ(s[0].sDetail, "async");
    EXPECT_EQ(s[1].sDetail, "sync");
}

// Text, picture and bitmap are read back separately, and each copy leaves one record, in the order
// of the calls.
TEST_F(TServicesTest, ClipboardKeepsWhatWasCopied) {
    EXPECT_TRUE(CopyTextToClipboard("1\t2\n3\t4\n"));
    EXPECT_EQ(TScript::ClipboardText(), "1\t2\n3\t4\n");
    TPictureDC rec;
    rec.SetWindowExt(1400, 1000);
    rec.TextOut(10, 10, "c(s)");
    TPicture pic = rec.Close();
    EXPECT_TRUE(CopyPictureToClipboard(pic));
    EXPECT_EQ(TScript::ClipboardPicture().Texts(), std::vector<std::string>{"c(s)"});
    EXPECT_TRUE(CopyBitmapToClipboard(TBitmap(4, 3)));
    EXPECT_EQ(TScript::ClipboardBitmap().Width(), 4);
    std::vector<TScriptRecord> c = TScript::Records("clipboard");
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].sDetail, "text");
    EXPECT_EQ(c[1].sDetail, "picture");
    EXPECT_EQ(c[2].sText, "4x3");
}

namespace {
// The title given here is the caption of the print record.
class TWindowPrintout : public TPrintout {
  public:
    TWindowPrintout() : TPrintout("Tolvex Printout") {}
    void PrintPage(TDC& dc, int nPage, const TRect& rcPage) override {
        // The client area (1000 x 700) scaled isotropically onto the page.
        dc.SetMapMode(TMapMode::Isotropic);
        dc.SetWindowExt(1000, 700);
        dc.SetViewportExt(rcPage.Width(), rcPage.Height());
        dc.TextOut(10, 10, "page " + std::to_string(nPage));
        // Kept so that a test can tell whether PrintPage was called at all.
        page = rcPage;
    }
    TRect page;
};
} // namespace

TEST_F(TServicesTest, PrintingRecordsOnePageOrNothingOnCancel) {
    // The answers are used in order: the first Print is accepted, the second cancelled.
    TScript::AnswerPrint(true);
    TScript::AnswerPrint(false);
    TPrinter printer;
    TWindowPrintout out;
    EXPECT_TRUE(printer.Print(nullptr, out));
    EXPECT_FALSE(out.page.IsEmpty());
    EXPECT_EQ(TScript::LastPrintedPage().Texts(), std::vector<std::string>{"page 1"});
    // A fresh object, so its empty page proves that a cancelled print draws nothing.
    TWindowPrintout second;
    EXPECT_FALSE(printer.Print(nullptr, second));
    EXPECT_TRUE(second.page.IsEmpty());
    std::vector<TScriptRecord> p = TScript::Records("print");
    // The cancelled print leaves a record too, with kIdCancel as its id.
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].sCaption, "Tolvex Printout");
    EXPECT_EQ(p[1].nId, kIdCancel);
}
