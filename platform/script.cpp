// The scripted headless mode: queued answers and events, and the transcript.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <sstream>

#include "platform/internal.h"
#include "platform/polling.h"
#include "platform/thread.h"

namespace {

// Everything the scripted mode knows, in one object, so Begin and End can reset it with a single
// assignment. Tests fill the queues through TScript. The program side empties them through
// script::Take, NextEvent and KeyDue, and adds to records and failures. Access it only with gMutex
// held.
struct CScriptState {
    bool bActive = false;
    std::string sProgramFolder;
    std::deque<TAnswer> answers;
    // Delivered first in, first out by NextEvent, independently of the answers queue: no order
    // between an event and an answer is stored.
    std::deque<TScriptEvent> events;
    std::deque<TScriptRecord> records; // grows by blocks: a long run records tens of thousands
    // Kept apart from the "failure" records, so ClearTranscript does not lose them.
    std::vector<std::string> failures;
    std::vector<std::pair<long, unsigned>> keys; // poll count at which a key is reported
    std::vector<std::string> failingPrograms;
    bool bRealPrograms = false;
    bool bClipboardRefused = false;
    // The one member that survives Begin and End; both copy it out before the reset and put it
    // back.
    TScript::TFailureHandler pHandler = nullptr;
    std::string sClipboardText;
    TPicture clipboardPicture;
    TBitmap clipboardBitmap;
    TPicture lastPrinted;
    std::int64_t nClockMs = 0; // the virtual monotonic clock
};

// Guards gState. It is recursive because Take runs the caller's accept function with the lock
// held, and that function may call back into this code on the same thread.
std::recursive_mutex gMutex;
CScriptState gState;
// Stays true across Begin/End pairs, since a handler registered with atexit cannot be removed and
// a second registration would print the transcript twice.
bool gAtExitRegistered = false;

// The records, a line each (gMutex held).
std::string RecordLines() {
    std::string text;
    for (const TScriptRecord& r : gState.records) {
        text += r.Line();
        text += '\n';
    }
    return text;
}

// A fatal error box ends the process; the transcript is written to stderr so that a death test
// can see what was shown.
void DumpTranscriptAtExit() {
    // After End bActive is false, so a run that was closed properly prints nothing here; output
    // appears only when the process exits in the middle of a script.
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    if (!gState.bActive) return;
    const std::string text = RecordLines();
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

// Names used in failure texts and in PendingAnswersText. The switch has no default, so a compiler
// can warn when a new kind is added without a name.
const char* KindName(TAnswerKind k) {
    switch (k) {
    case TAnswerKind::Box:
        return "box";
    case TAnswerKind::Input:
        return "input";
    case TAnswerKind::OpenFiles:
        return "open files";
    case TAnswerKind::SaveFile:
        return "save file";
    case TAnswerKind::FileCancel:
        return "file dialog cancel";
    case TAnswerKind::Dialog:
        return "dialog";
    case TAnswerKind::Print:
        return "print";
    case TAnswerKind::TextEditor:
        return "text editor";
    }
    return "?";
}

} // namespace

// Keeps a text on one line and its quotes unambiguous: a, quote, newline becomes a\"\n in the
// output. Bytes other than the six handled here pass through unchanged, so UTF-8 text stays
// readable.
std::string script::Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\a':
            out += "\\a";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// One line for an answer still in the queue. The sign ~ in a box's text marks a part to be found,
// not the whole text, as in: box caption="ERROR" text~"disk" button=1.
std::string TAnswer::Describe() const {
    std::ostringstream o;
    o << KindName(kind);
    switch (kind) {
    case TAnswerKind::Box:
        o << " caption=\"" << script::Escape(sCaption) << "\" text~\"" << script::Escape(sText)
          << "\" button=" << nButton;
        break;
    case TAnswerKind::Input:
    case TAnswerKind::TextEditor:
        if (bCancel)
            o << " cancel";
        else
            o << " \"" << script::Escape(sText) << "\"";
        break;
    case TAnswerKind::OpenFiles:
        for (const std::string& p : paths)
            o << " \"" << script::Escape(p) << "\"";
        break;
    case TAnswerKind::SaveFile:
        o << " \"" << script::Escape(sText) << "\"";
        break;
    case TAnswerKind::FileCancel:
        break;
    case TAnswerKind::Dialog:
        o << " " << nDialogId << " button=" << nButton;
        for (const auto& [id, v] : fields)
            o << " " << id << "=\"" << script::Escape(v) << "\"";
        break;
    case TAnswerKind::Print:
        o << (bCancel ? " cancel" : " ok");
        break;
    }
    return o.str();
}

// Fields that are empty or zero are left out, so a "quit" record with exit code 0 prints as just
// "quit". Code that must tell a zero from a field never set has to know the record kind; the line
// alone does not show it.
std::string TScriptRecord::Line() const {
    std::string o = sKind;
    if (!sOwner.empty()) o += " owner=" + sOwner;
    if (!sCaption.empty()) o += " caption=\"" + script::Escape(sCaption) + "\"";
    if (!sText.empty()) o += " text=\"" + script::Escape(sText) + "\"";
    if (!sDetail.empty()) o += " detail=\"" + script::Escape(sDetail) + "\"";
    if (nId != 0) o += " id=" + std::to_string(nId);
    // Both coordinates are printed as soon as one is not zero: x 0 and y 5 give at=(0,5), while 0
    // and 0 give nothing.
    if (x != 0 || y != 0) o += " at=(" + std::to_string(x) + "," + std::to_string(y) + ")";
    return o;
}

// ----- TScript -----

void TScript::Begin(const std::string& programFolder) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    TFailureHandler handler = gState.pHandler;
    // Drops whatever an earlier script left: answers, events, records, failures, clipboard and
    // clock. Answers and events must therefore be queued after Begin, not before it.
    gState = CScriptState();
    gState.pHandler = handler;
    gState.bActive = true;
    gState.sProgramFolder = programFolder;
    // The folder ends with exactly the slash callers need to append a relative path: "/tmp/run"
    // becomes "/tmp/run/". An empty folder stays empty, because adding a slash would turn it into
    // the root.
    if (!gState.sProgramFolder.empty() && gState.sProgramFolder.back() != '/') gState.sProgramFolder += '/';
    if (!gAtExitRegistered) {
        gAtExitRegistered = true;
        std::atexit(&DumpTranscriptAtExit);
    }
}

// Wipes the transcript, failures and clipboard too, so a test must read its results before calling
// this.
void TScript::End() {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    TFailureHandler handler = gState.pHandler;
    gState = CScriptState();
    gState.pHandler = handler;
}

bool TScript::IsActive() {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    return gState.bActive;
}

void TScript::AdvanceClock(std::int64_t nMs) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    // Zero and negative steps are ignored, which keeps the virtual clock from ever running
    // backwards.
    if (nMs > 0) gState.nClockMs += nMs;
}

namespace script {
// Returns false outside the scripted mode and leaves nMs untouched, so the caller can tell that it
// has to use another clock.
bool VirtualClock(std::int64_t& nMs) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    if (!gState.bActive) return false;
    nMs = gState.nClockMs;
    return true;
}
} // namespace script

namespace {
void PushAnswer(const TAnswer& a) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    gState.answers.push_back(a);
}
void PushEvent(const TScriptEvent& e) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    gState.events.push_back(e);
}
} // namespace

void TScript::AnswerBox(const std::string& caption, const std::string& textPart, int nButtonId) {
    TAnswer a;
    a.kind = TAnswerKind::Box;
    a.sCaption = caption;
    a.sText = textPart;
    a.nButton = nButtonId;
    PushAnswer(a);
}

void TScript::AnswerInput(const std::string& text) {
    TAnswer a;
    a.kind = TAnswerKind::Input;
    a.sText = text;
    PushAnswer(a);
}

void TScript::CancelInput() {
    TAnswer a;
    a.kind = TAnswerKind::Input;
    a.bCancel = true;
    PushAnswer(a);
}

void TScript::AnswerOpenFiles(const std::vector<std::string>& paths) {
    TAnswer a;
    a.kind = TAnswerKind::OpenFiles;
    a.paths = paths;
    PushAnswer(a);
}

void TScript::AnswerSaveFile(const std::string& path) {
    TAnswer a;
    a.kind = TAnswerKind::SaveFile;
    a.sText = path;
    PushAnswer(a);
}

// A kind of its own rather than a flag on OpenFiles or SaveFile, so one queued cancel can serve
// either dialog when the caller of Take lists this kind as well.
void TScript::CancelFileDialog() {
    TAnswer a;
    a.kind = TAnswerKind::FileCancel;
    a.bCancel = true;
    PushAnswer(a);
}

void TScript::AnswerDialog(int nDialogId, const std::map<int, std::string>& fields, int nButtonId) {
    TAnswer a;
    a.kind = TAnswerKind::Dialog;
    a.nDialogId = nDialogId;
    a.fields = fields;
    a.nButton = nButtonId;
    PushAnswer(a);
}

void TScript::AnswerPrint(bool bOk) {
    TAnswer a;
    a.kind = TAnswerKind::Print;
    // The flag is stored inverted: bOk true gives bCancel false, which Describe shows as "print
    // ok".
    a.bCancel = !bOk;
    PushAnswer(a);
}

void TScript::AnswerTextEditor(const std::string& text) {
    TAnswer a;
    a.kind = TAnswerKind::TextEditor;
    a.sText = text;
    PushAnswer(a);
}

void TScript::CancelTextEditor() {
    TAnswer a;
    a.kind = TAnswerKind::TextEditor;
    a.bCancel = true;
    PushAnswer(a);
}

void TScript::QueueCommand(int nCommandId) {
    TScriptEvent e;
    e.kind = TScriptEventKind::Command;
    e.nId = nCommandId;
    PushEvent(e);
}

void TScript::QueueKey(unsigned nKey, unsigned fModifiers) {
    TScriptEvent e;
    e.kind = TScriptEventKind::Key;
    // nId carries the key code here, the command id for Command and MenuHelpKey, and the timer id
    // for Timer; kind tells the reader which it is.
    e.nId = int(nKey);
    e.fModifiers = fModifiers;
    PushEvent(e);
}

void TScript::QueueDrop(const std::vector<std::string>& paths) {
    TScriptEvent e;
    e.kind = TScriptEventKind::Drop;
    e.paths = paths;
    PushEvent(e);
}

void TScript::QueueTimer(unsigned nTimerId) {
    TScriptEvent e;
    e.kind = TScriptEventKind::Timer;
    e.nId = int(nTimerId);
    PushEvent(e);
}

void TScript::QueueMouse(TMouseEvent kind, int x, int y, unsigned fModifiers) {
    TScriptEvent e;
    e.kind = TScriptEventKind::Mouse;
    e.mouse = kind;
    e.x = x;
    e.y = y;
    e.fModifiers = fModifiers;
    PushEvent(e);
}

void TScript::QueueResize(int clientWidth, int clientHeight) {
    TScriptEvent e;
    e.kind = TScriptEventKind::Resize;
    // For a Resize event x and y hold the client width and height, not a position.
    e.x = clientWidth;
    e.y = clientHeight;
    PushEvent(e);
}

// The function is stored and runs only when the loop reaches this event, so anything it captures
// by reference must live until then.
void TScript::QueueCheckpoint(std::function<void()> check) {
    TScriptEvent e;
    e.kind = TScriptEventKind::Checkpoint;
    e.check = std::move(check);
    PushEvent(e);
}

void TScript::QueueMenuHelpKey(int nCommandId) {
    TScriptEvent e;
    e.kind = TScriptEventKind::MenuHelpKey;
    e.nId = nCommandId;
    PushEvent(e);
}

void TScript::QueueClose() {
    TScriptEvent e;
    e.kind = TScriptEventKind::Close;
    PushEvent(e);
}

void TScript::PressKeyAfterPolls(long nPolls, unsigned nKey) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    // The relative count is turned into an absolute one: with 40 polls done, nPolls 100 makes the
    // key due at poll 140. Values below 1 count as 1, so the key is never due before the next
    // poll.
    gState.keys.emplace_back(PollCount() + (nPolls < 1 ? 1 : nPolls), nKey);
}

void TScript::FailProgramStart(const std::string& program) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    gState.failingPrograms.push_back(program);
}

void TScript::RefuseClipboard(bool bRefuse) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    gState.bClipboardRefused = bRefuse;
}

void TScript::AllowRealProgramStarts(bool bAllow) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    gState.bRealPrograms = bAllow;
}

std::vector<TScriptRecord> TScript::Records() {
    // Done before taking the lock: Record needs gMutex, so a flush that waited for another
    // thread's record while this thread held the lock would never finish.
    FlushWorkerDrawing(); // the texts the workers drew
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    return std::vector<TScriptRecord>(gState.records.begin(), gState.records.end());
}

std::vector<TScriptRecord> TScript::Records(const std::string& kind) {
    FlushWorkerDrawing(); // the texts the workers drew
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    std::vector<TScriptRecord> out;
    // Matches the whole kind name, case included, and keeps the order of recording; an unknown
    // kind gives an empty list.
    for (const TScriptRecord& r : gState.records)
        if (r.sKind == kind) out.push_back(r);
    return out;
}

std::string TScript::TranscriptText() {
    FlushWorkerDrawing(); // the texts the workers drew
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    return RecordLines();
}

void TScript::ClearTranscript() {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    // Only the records go. Queued answers and events, the failure list and the clipboard stay as
    // they are.
    gState.records.clear();
}

std::vector<std::string> TScript::Failures() {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    return gState.failures;
}

int TScript::PendingAnswers() {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    return int(gState.answers.size());
}

std::string TScript::PendingAnswersText() {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    std::string text;
    for (const TAnswer& a : gState.answers)
        text += a.Describe() + "\n";
    return text;
}

int TScript::PendingKeyPresses() {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    return int(gState.keys.size());
}

int TScript::PendingEvents() {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    return int(gState.events.size());
}

// Returns the previous handler so the caller can restore it later. A null handler sends failures
// to stderr instead.
TScript::TFailureHandler TScript::SetFailureHandler(TFailureHandler handler) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    TFailureHandler old = gState.pHandler;
    gState.pHandler = handler;
    return old;
}

std::string TScript::ClipboardText() {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    return gState.sClipboardText;
}

TPicture TScript::ClipboardPicture() {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    return gState.clipboardPicture;
}

TBitmap TScript::ClipboardBitmap() {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    return gState.clipboardBitmap;
}

TPicture TScript::LastPrintedPage() {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    return gState.lastPrinted;
}

// ----- internals -----

void script::Record(TScriptRecord r) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    // Outside the scripted mode records are dropped, so callers can record without asking first.
    if (!gState.bActive) return;
    gState.records.push_back(std::move(r));
    // The time is taken while the lock is still held, so among records added here a later one
    // never has an earlier time, even with several threads recording.
    gState.records.back().dWallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Adds the text to both the failure list and the transcript, then reports it. It returns normally,
// so the caller must still give the program some answer.
void script::Fail(const std::string& text) {
    TScript::TFailureHandler handler = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(gMutex);
        gState.failures.push_back(text);
        TScriptRecord r;
        r.sKind = "failure";
        r.sText = text;
        gState.records.push_back(r);
        // Copied under the lock but called after it is released, so the handler does not block
        // other threads and may itself use TScript freely.
        handler = gState.pHandler;
    }
    if (handler)
        handler(text);
    else
        std::fprintf(stderr, "scripted mode: unexpected interaction: %s\n", text.c_str());
}

// Hands over the front answer if its kind is listed and accept agrees. It never searches further
// back, which is what enforces the queue order. On a mismatch it returns false, leaves answer
// untouched and keeps the front answer queued, so the next interaction is tested against the same
// one.
bool script::Take(std::initializer_list<TAnswerKind> kinds, const std::string& what,
                  const std::function<bool(const TAnswer&)>& accept, TAnswer& answer) {
    std::string problem;
    {
        std::lock_guard<std::recursive_mutex> lock(gMutex);
        if (gState.answers.empty()) {
            problem = what + " (no answer queued)";
        } else {
            const TAnswer& next = gState.answers.front();
            bool bKind = false;
            for (TAnswerKind k : kinds)
                bKind = bKind || k == next.kind;
            // The kind is tested first, so accept only sees answers of the listed kinds and need
            // not check for others.
            if (bKind && accept(next)) {
                // The copy must come before pop_front, because next refers to the element that
                // pop_front destroys.
                answer = next;
                gState.answers.pop_front();
                return true;
            }
            problem = what + " (next answer: " + next.Describe() + ")";
        }
    }
    // Called outside the locked block so that the failure handler runs without gMutex.
    Fail(problem);
    return false;
}

// Removes the event before it is handled, so PendingEvents does not count the one being delivered.
// With an empty queue it returns false and leaves ev as it was.
bool script::NextEvent(TScriptEvent& ev) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    if (gState.events.empty()) return false;
    ev = gState.events.front();
    gState.events.pop_front();
    return true;
}

// Reports at most one key a call, and each key once. The search follows the order of queuing, not
// of due counts: with keys due at 140 and 120, a call at 150 gives the first, the next call the
// second.
bool script::KeyDue(long nPollCount, unsigned& nKey) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    for (auto it = gState.keys.begin(); it != gState.keys.end(); ++it) {
        // Less-or-equal rather than equal, so a key whose exact count was passed without a call is
        // still reported later.
        if (it->first <= nPollCount) {
            nKey = it->second;
            gState.keys.erase(it);
            return true;
        }
    }
    return false;
}

// Compares the full string exactly as given to FailProgramStart. An entry is not used up, so every
// later start of that program fails until Begin or End.
bool script::ProgramStartFails(const std::string& program) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    for (const std::string& p : gState.failingPrograms)
        if (p == program) return true;
    return false;
}

bool script::RealProgramStarts() {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    return gState.bRealPrograms;
}

bool script::ClipboardRefused() {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    return gState.bClipboardRefused;
}

// Text, picture and bitmap are stored separately; setting one leaves the other two. The refused
// flag is not looked at here, so the caller has to ask ClipboardRefused before storing.
void script::SetClipboardText(const std::string& s) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    gState.sClipboardText = s;
}

void script::SetClipboardPicture(const TPicture& p) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    gState.clipboardPicture = p;
}

void script::SetClipboardBitmap(const TBitmap& b) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    gState.clipboardBitmap = b;
}

void script::SetLastPrintedPage(const TPicture& p) {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    gState.lastPrinted = p;
}

std::string script::OwnerName(TWindow* owner) {
    return owner ? owner->OwnerName() : std::string("none");
}

// An empty result means no override: either the scripted mode is off or Begin was given no folder.
std::string script::ProgramFolderOverride() {
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    return gState.bActive ? gState.sProgramFolder : std::string();
}
