// The scripted headless mode: tests queue the answers the user would give and read back a transcript
// of everything the program showed or did. Nothing waits for a person; an interaction that the
// script did not expect is reported as a failure (with its caption and text) and answered with
// Cancel (or No, or OK where that is the only button), so a test fails instead of hanging.
//
//   TScript::Begin(scratchFolder);                           // also the program folder from now on
//   TScript::AnswerDialog(302, {}, kIdOk);                   // "agree"
//   TScript::AnswerBox("SET PREFERENCE", "save as default", kIdYes);
//   TScript::QueueCommand(934);                              // events for TApplication::Run's loop
//   TScript::PressKeyAfterPolls(100);                        // a key press at the 100th poll
//   ... run the program or the code under test ...
//   EXPECT_EQ(TScript::Records("box").at(0).sCaption, "ERROR");
//   EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
//   TScript::End();
//
// Answers are consumed strictly in the order they were queued: each interaction takes the next one
// and fails when its kind (or caption/text, dialog id) does not match. A dialog whose close check
// keeps it open takes the next answer for the same dialog.
//
// Record kinds and their fields (sOwner: "none", "main", "dialog <id>"):
//   box           sOwner, sCaption, sText (unchanged, "\a" kept), sDetail "<icon> <buttons>", nId result
//   beep          -
//   input         sOwner, sCaption (title), sText (prompt), sDetail (initial text), nId result
//   open-file     sCaption (title), sDetail (initial folder), sText (chosen paths, "\n"-separated), nId
//   save-file     sCaption, sDetail (proposed name), sText (chosen path), nId
//   dialog        sOwner, sCaption, nId (dialog id), sText ("id=value" per control, "\n"-separated), x
//   (result) text-editor   sCaption, sText (result text), nId print         sCaption (printout title), nId
//   sound         sText (path), sDetail "async"/"sync"
//   clipboard     sDetail "text"/"picture"/"bitmap", sText (text, or "<n> operations", or "<w>x<h>")
//   start         sText (program and arguments, one per line), sDetail ("wait", "nowait", "desktop"), nId (1
//   started) text          sText (text drawn on a window), x, y (logical position as given), sOwner (window)
//   menu          sDetail ("assign", "check", "uncheck", "enable", "disable", "insert", "delete"), nId, sText
//   accelerators  nId (table id)
//   caption       sText (new caption), sOwner
//   icon          nId, sDetail "large"/"small"
//   cursor        sDetail "wait"/"arrow"
//   timer         sDetail "set"/"kill"/"tick", nId (timer id), x (period ms)
//   key           nId (key code), x (poll count at which it was reported)
//   command       nId (command id sent by the script), sDetail "handled"/"unhandled"
//   quit          nId (exit code)
//   final         when the scripted message loop ends: sCaption (main window caption), nId (exit code),
//                 sText (menu items, one line each: "<id> checked|unchecked enabled|disabled")
//   failure       sText (what was not expected)
#pragma once

#include <cstdint>

#include <map>
#include <functional>
#include <string>
#include <vector>

#include "platform/dc.h"
#include "platform/types.h"

struct TScriptRecord {
    std::string sKind;
    std::string sOwner;
    std::string sCaption;
    std::string sText;
    std::string sDetail;
    int nId = 0;
    int x = 0;
    int y = 0;
    double dWallSeconds = 0; // real time of the record, on the steady clock (not part of Line)
    std::string Line() const; // one readable line (control characters escaped as \n, \a, \t)
};

// Leave: the pointer left the client area (x, y and the modifiers are not used).
enum class TMouseEvent { LButtonDown, LButtonUp, LButtonDblClk, RButtonDown, RButtonUp, RButtonDblClk, Move, Leave };

class TScript {
  public:
    // Switches the layer into the scripted mode with an empty script and transcript.
    // programFolder (when given) is what GetProgramFolder returns until End.
    static void Begin(const std::string& programFolder = "");
    static void End();
    static bool IsActive();

    // ----- answers -----
    // A box whose caption equals caption and whose text contains textPart (empty: any text).
    static void AnswerBox(const std::string& caption, const std::string& textPart, int nButtonId);
    static void AnswerInput(const std::string& text); // OK with this text
    static void CancelInput();
    static void AnswerOpenFiles(const std::vector<std::string>& paths);
    static void AnswerSaveFile(const std::string& path);
    static void CancelFileDialog(); // open or save
    // Dialog nDialogId: sets the controls (edit text; "1"/"0" for check boxes and radio buttons),
    // then presses nButtonId (kIdOk, kIdCancel or another push button).
    static void AnswerDialog(int nDialogId, const std::map<int, std::string>& fields, int nButtonId = kIdOk);
    static void AnswerPrint(bool bOk);
    static void AnswerTextEditor(const std::string& text);
    static void CancelTextEditor();

    // ----- events for the message loop of TApplication::Run, delivered in order -----
    static void QueueCommand(int nCommandId);
    static void QueueKey(unsigned nKey, unsigned fModifiers = 0); // accelerator, else EvKeyDown (+ EvChar)
    static void QueueDrop(const std::vector<std::string>& paths);
    static void QueueTimer(unsigned nTimerId); // one tick of a set timer
    static void QueueMouse(TMouseEvent kind, int x, int y, unsigned fModifiers = 0);
    static void QueueResize(int clientWidth, int clientHeight);
    static void QueueClose(); // the close box of the main window
    // F1 held over the open menu whose highlighted item is nCommandId: EvEnterIdle of the main window (source
    // kIdleSourceMenu, F1 down); when it asks for the choice the item's command runs ("command" record).
    static void QueueMenuHelpKey(int nCommandId);
    // A point between events: the loop records "checkpoint-paint" (with the window's caption), paints the
    // whole window afresh (its texts become records), calls check and records "checkpoint".
    static void QueueCheckpoint(std::function<void()> check);

    // ----- the clock -----
    // MonotonicMilliseconds (platform/services.h) reads a virtual clock in the scripted mode, starting at 0
    // at Begin; only this and WaitMilliseconds move it, so no test waits in real time.
    static void AdvanceClock(std::int64_t nMs);

    // ----- the polling point -----
    // PollKeyPress reports a key press (nKey) on its nPolls-th pass from now: the key reaches that pass as
    // the press and release events of a keyboard (with Qt up), as a person's key does; LastPolledChar then
    // gives the character the key types (lower-case letters, digits, Escape, Return, Space, Tab, Back). A
    // wait for a key (WaitForKeyPress) takes the next queued key press at once.
    static void PressKeyAfterPolls(long nPolls, unsigned nKey = kKeyEscape);

    // ----- programs -----
    // By default programs are not started: the start is recorded and reported as successful
    // (exit code 0). These change that.
    static void FailProgramStart(const std::string& program); // starts of this program fail
    static void AllowRealProgramStarts(bool bAllow);

    // ----- transcript -----
    static std::vector<TScriptRecord> Records();
    static std::vector<TScriptRecord> Records(const std::string& kind);
    static std::string TranscriptText(); // all records, one line each
    static void ClearTranscript();
    static std::vector<std::string> Failures();
    static int PendingAnswers(); // answers not yet consumed
    static std::string PendingAnswersText();
    static int PendingEvents(); // queued events not yet delivered
    static int PendingKeyPresses(); // key presses of PressKeyAfterPolls not yet reported

    // Called with the text of each unexpected interaction (in addition to the "failure" record).
    typedef void (*TFailureHandler)(const std::string& text);
    static TFailureHandler SetFailureHandler(TFailureHandler handler);

    // While refused, the clipboard cannot be opened: every copy fails, is recorded as "clipboard" with the
    // detail "refused", and leaves the contents below unchanged.
    static void RefuseClipboard(bool bRefuse);
    // The last clipboard contents and the last printed page.
    static std::string ClipboardText();
    static TPicture ClipboardPicture();
    static TBitmap ClipboardBitmap();
    static TPicture LastPrintedPage();
};
