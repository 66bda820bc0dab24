// Scenario runner: a text file of answers, events and expectations around one run of the program.
#include <fstream>
#include <sstream>

#include "platform/internal.h"
#include "platform/scenario.h"
#include "platform/services.h"

namespace {

// A file-dialog answer as the dialog returns it: a relative path lies in the program folder.
std::string InFolder(const std::string& folder, const std::string& path)
{
    // An empty path stays empty instead of turning into the folder itself. The folder must already
    // end in '/', which RunScenarioText sees to: "/p/" and "a.txt" give "/p/a.txt".
    return !path.empty() && path[0] != '/' ? folder + path : path;
}

// Splits a line into words; double-quoted words keep their blanks and take \n \a \t \" \\ escapes.
// A word of the form key="value" keeps its key, '=' and the unescaped value.
bool Tokenize(const std::string& line, std::vector<std::string>& words, std::string& error) {
    words.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        // '\r' counts as a blank, so scenario files with CRLF line ends split like the others.
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        if (i >= line.size()) break;
        std::string w;
        bool bQuoted = false;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            // A quote may open in the middle of a word, and the word goes on after the closing
            // quote. That is how 4="a b" becomes the single word 4=a b.
            if (line[i] == '"') {
                bQuoted = true;
                ++i;
                while (i < line.size() && line[i] != '"') {
                    char c = line[i];
                    if (c == '\\' && i + 1 < line.size()) {
                        char e = line[++i];
                        // An escaped character without a meaning of its own stands for itself,
                        // which is what covers \" and \\; \r is accepted too.
                        c = e == 'n' ? '\n' : e == 'a' ? '\a' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
                    }
                    w += c;
                    ++i;
                }
                if (i >= line.size()) {
                    error = "unterminated quoted text";
                    return false;
                }
                ++i; // closing quote
            } else {
                w += line[i++];
            }
        }
        (void)bQuoted;
        // Reached for "" as well, so an empty quoted text counts as a word, and the word counts
        // checked by the caller stay right.
        words.push_back(w);
    }
    return true;
}

// Turns text such as "Ctrl+Shift+F5" into a key code and modifier bits by stripping modifier
// prefixes from the left and looking up what remains. Names match without regard to case. On
// false, mods may already hold the bits of the prefixes read so far, so callers must use the
// results only on true.
bool ParseKey(const std::string& text, unsigned& key, unsigned& mods) {
    key = 0;
    mods = 0;
    std::string rest = text;
    for (;;) {
        std::size_t plus = rest.find('+');
        // A '+' at the very end is not a separator. The loop stops there, and since "+" alone
        // matches nothing below, the plus key has to be written as "Plus".
        if (plus == std::string::npos || plus + 1 >= rest.size()) break;
        std::string m = rest.substr(0, plus);
        if (EqualsNoCase(m, "Ctrl"))
            mods |= kModControl;
        else if (EqualsNoCase(m, "Alt"))
            mods |= kModAlt;
        else if (EqualsNoCase(m, "Shift"))
            mods |= kModShift;
        else
            return false;
        rest = rest.substr(plus + 1);
    }
    static const std::pair<const char*, unsigned> kNames[] = {
        {"Escape", kKeyEscape}, {"Return", kKeyReturn},     {"Enter", kKeyReturn},  {"Space", kKeySpace},
        {"Tab", kKeyTab},       {"Back", kKeyBack},         {"Left", kKeyLeft},     {"Right", kKeyRight},
        {"Up", kKeyUp},         {"Down", kKeyDown},         {"Home", kKeyHome},     {"End", kKeyEnd},
        {"PageUp", kKeyPageUp}, {"PageDown", kKeyPageDown}, {"Insert", kKeyInsert}, {"Delete", kKeyDelete},
        {"Plus", kKeyPlus},     {"Minus", kKeyMinus},
    };
    for (const auto& [name, code] : kNames)
        if (EqualsNoCase(rest, name)) {
            key = code;
            return true;
        }
    // Needs at least two characters, so a lone "F" falls through to the letter case below. "F5"
    // gives n = 5 and kKeyF1 + 4, which relies on the function key codes being consecutive.
    if (rest.size() >= 2 && (rest[0] == 'F' || rest[0] == 'f')) {
        int n = std::atoi(rest.c_str() + 1);
        if (n >= 1 && n <= 12) {
            key = kKeyF1 + unsigned(n - 1);
            return true;
        }
    }
    if (rest.size() == 1) {
        char c = rest[0];
        // Accelerator tables hold letters in upper case, so "Ctrl+l" must give the same key as
        // "Ctrl+L".
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            key = unsigned(c);
            return true;
        }
    }
    return false;
}

// Accepts a button name in either case or a numeric control id. 0 means "no button": a word such
// as "12x" gives it, and so does "0" itself, so callers refuse a 0.
int ParseButton(const std::string& w) {
    if (EqualsNoCase(w, "ok")) return kIdOk;
    if (EqualsNoCase(w, "cancel")) return kIdCancel;
    if (EqualsNoCase(w, "yes")) return kIdYes;
    if (EqualsNoCase(w, "no")) return kIdNo;
    char* end = nullptr;
    long v = std::strtol(w.c_str(), &end, 10);
    return end && *end == 0 && !w.empty() ? int(v) : 0;
}

// The whole word must be a decimal number: "-5" passes, "5x" does not. On failure v keeps its old
// value. The empty word needs its own test because strtol stops at the terminator there, just as
// it does after a complete number.
bool ParseInt(const std::string& w, int& v) {
    char* end = nullptr;
    long x = std::strtol(w.c_str(), &end, 10);
    if (w.empty() || !end || *end != 0) return false;
    v = int(x);
    return true;
}

// Reads in binary mode so that comparisons see the exact bytes. An empty file is a success with
// empty contents; false means that the file could not be opened.
bool ReadWhole(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    out = s.str();
    return true;
}

// One "expect" line, collected during parsing and judged later by Holds. It has at least one word,
// since the parser takes "expect" only with something after it; Holds relies on that when it reads
// x[0].
struct CExpectation {
    int nLine = 0;
    int nStep = 0;                  // 0: checked when the program has ended; else the step it closes
    std::vector<std::string> words; // after "expect"
};

// Whether expectation x holds over records (those of one step when step is set: its records, then
// from shownFrom the texts of the window painted afresh at its end); bKnown is cleared when x cannot be
// used there.
bool Holds(const std::vector<std::string>& x, const std::vector<TScriptRecord>& records, std::size_t shownFrom,
           bool step, const std::string& folder, int exitCode, bool& bKnown) {
    // Callers look at bKnown before the result, so the value of ok does not matter once bKnown is
    // cleared.
    bool ok = false;
    bKnown = true;
    if (x[0] == "box" && x.size() == 3) {
        for (const TScriptRecord& r : records)
            ok = ok ||
                 (r.sKind == "box" && r.sCaption == x[1] && r.sText.find(x[2]) != std::string::npos);
    } else if (x[0] == "no" && x.size() == 3 && x[1] == "box") {
        // Starts true and is falsified by a matching box, so it holds when there are no records at
        // all.
        ok = true;
        for (const TScriptRecord& r : records)
            ok = ok && !(r.sKind == "box" && r.sCaption == x[2]);
    } else if (x[0] == "record" && (x.size() == 3 || x.size() == 4)) {
        // "record <kind> "text part" [<count>]": some (or exactly count) such records.
        int count = -1;
        // A count of -1 stands for "no count given", so a written count must not be negative. A
        // count of 0 is useful: it demands that no such record exists.
        bKnown = x.size() == 3 || (ParseInt(x[3], count) && count >= 0);
        int found = 0;
        for (const TScriptRecord& r : records)
            found += r.sKind == x[1] && r.sText.find(x[2]) != std::string::npos;
        ok = count < 0 ? found > 0 : found == count;
    } else if (x[0] == "command" && (x.size() == 3 || x.size() == 4)) {
        // "command <id> handled|unhandled [<count>]": some (or exactly count) such command records.
        int id = 0, count = -1;
        bKnown = ParseInt(x[1], id) && (x[2] == "handled" || x[2] == "unhandled") &&
                 (x.size() == 3 || (ParseInt(x[3], count) && count >= 0));
        int found = 0;
        for (const TScriptRecord& r : records) found += r.sKind == "command" && r.nId == id && r.sDetail == x[2];
        ok = count < 0 ? found > 0 : found == count;
    } else if (x[0] == "caption" && x.size() == 2) {
        // Each matching record overwrites ok, so the last one decides. Within a step that is the
        // latest repaint, and after the run it is the final record.
        for (const TScriptRecord& r : records)
            if (r.sKind == (step ? "checkpoint-paint" : "final")) ok = r.sCaption == x[1];
    } else if ((x[0] == "shown" && x.size() == 2) || (x[0] == "not" && x.size() == 3 && x[1] == "shown")) {
        // A text of the window as painted afresh at the end of the step.
        bKnown = step;
        bool found = false;
        // Starts at the repaint, so texts painted earlier in the step do not count. x.back() is
        // the sought text in both the "shown" and the "not shown" form.
        for (std::size_t k = shownFrom; k < records.size(); ++k)
            found = found || ((records[k].sKind == "text" || records[k].sKind == "played-text") &&
                              records[k].sText.find(x.back()) != std::string::npos);
        ok = x[0] == "shown" ? found : !found;
    } else if (x[0] == "menu" && x.size() == 3) {
        // The menu as the message loop left it: lines "<id> checked|unchecked enabled|disabled".
        int id = 0;
        // The menu state is read from the "final" record, so this expectation can be used only
        // outside a step.
        bKnown = !step && ParseInt(x[1], id) &&
                 (x[2] == "checked" || x[2] == "unchecked" || x[2] == "present" || x[2] == "absent");
        bool present = false, checked = false;
        for (const TScriptRecord& r : records) {
            if (r.sKind != "final") continue;
            std::istringstream lines(r.sText);
            std::string l;
            while (std::getline(lines, l)) {
                std::istringstream f(l);
                int lid = 0;
                std::string state;
                // The line "646 checked enabled" gives lid 646 and state "checked"; the third word
                // is not read. If an id occurs more than once, its last line decides.
                if (f >> lid >> state && lid == id) {
                    present = true;
                    checked = state == "checked";
                }
            }
        }
        // Both "checked" and "unchecked" require the item to be present, so a missing item
        // satisfies neither of them.
        ok = x[2] == "checked"     ? present && checked
             : x[2] == "unchecked" ? present && !checked
             : x[2] == "present"   ? present
                                   : !present;
    } else if (x[0] == "file" && x.size() >= 3) {
        std::string contents;
        // On some platforms a folder can be opened like a file, hence the extra test: a folder of
        // that name does not count as an existing file.
        bool exists = ReadWhole(folder + x[1], contents) && !FolderExists(folder + x[1]);
        if (x[2] == "exists" && x.size() == 3)
            ok = exists;
        else if (x[2] == "absent" && x.size() == 3)
            ok = !exists;
        else if (x[2] == "equals" && x.size() == 4)
            ok = exists && contents == x[3];
        else if (x[2] == "contains" && x.size() == 4)
            ok = exists && contents.find(x[3]) != std::string::npos;
        else if (x[2] == "same-as" && x.size() == 4) {
            std::string other;
            ok = exists && ReadWhole(folder + x[3], other) && contents == other;
        } else
            bKnown = false;
    } else if (x[0] == "folder" && x.size() == 3) {
        bool exists = FolderExists(folder + x[1]);
        ok = x[2] == "exists" ? exists : x[2] == "absent" ? !exists : false;
        bKnown = x[2] == "exists" || x[2] == "absent";
    } else if (x[0] == "exit" && x.size() == 2) {
        int code = 0;
        bKnown = ParseInt(x[1], code);
        ok = !step && exitCode == code;
    // The exit code is known only after the entry function has returned; within a step the caller
    // passes a mere 0 for it.
    bKnown = bKnown && !step;
    } else {
        bKnown = false;
    }
    return ok;
}

// Quotes and escapes each word with a blank before it, so a message reads like the scenario line:
// not met: expect "box" "Title" "part".
std::string ExpectationText(const std::vector<std::string>& x) {
    std::string text;
    for (const std::string& s : x)
        text += " \"" + script::Escape(s) + "\"";
    return text;
}

} // namespace

// Parses the whole text first, then runs the program once. "file", "copy" and "folder" lines act
// on the disk at once, while answers and events are queued in TScript for the run. Step
// expectations are judged by checkpoints queued among the events, the others after entry returns.
// A line that cannot be used prevents the run, but the files already written stay.
TScenarioResult RunScenarioText(const std::string& scenarioText, TProgramEntry entry,
                                const std::string& programFolder) {
    TScenarioResult result;
    std::string folder = programFolder;
    // Paths are built by plain concatenation from here on. An empty folder stays empty, so that
    // names remain relative to the working directory instead of landing in the root.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::string report;
    // The report doubles as the verdict: a single line added here makes the scenario fail.
    auto problem = [&report](int line, const std::string& text) {
        report += "line " + std::to_string(line) + ": " + text + "\n";
    };

    // Must come before the parsing loop, which already hands answers and events to TScript.
    TScript::Begin(folder);
    std::vector<CExpectation> expectations;
    std::vector<std::string> steps; // names of the steps, from step 1
    // The checkpoint that ends a step: its expectations over the records since the step before.
    auto endStep = [&](int step) {
        // step is copied because the parameter is gone once endStep returns. The rest is captured
        // by reference, so report, steps and expectations must outlive the queued checkpoints;
        // TScript::End() is called while they still exist.
        TScript::QueueCheckpoint([&, step] {
            const std::vector<TScriptRecord> all = TScript::Records();
            std::size_t from = 0, shown = 0;
            for (std::size_t k = 0; k < all.size(); ++k) {
                // The last "checkpoint" record marks the end of the step before; in the first step
                // there is none and from stays 0. With a checkpoint at index 4 and the repaint at
                // 9, from is 5, and the repaint lies at 9 - 5 = 4 in the slice passed to Holds.
                if (all[k].sKind == "checkpoint") from = k + 1;
                if (all[k].sKind == "checkpoint-paint") shown = k;
            }
            const std::vector<TScriptRecord> records(all.begin() + std::ptrdiff_t(from), all.end());
            const std::string where = "step \"" + steps[std::size_t(step - 1)] + "\": ";
            for (const CExpectation& e : expectations) {
                if (e.nStep != step) continue;
                bool bKnown = true;
                const bool ok = Holds(e.words, records, shown - from, true, folder, 0, bKnown);
                if (!bKnown)
                    problem(e.nLine, where + "cannot use expectation:" + ExpectationText(e.words));
                else if (!ok)
                    problem(e.nLine, where + "not met: expect" + ExpectationText(e.words));
            }
        });
    };
    std::istringstream in(scenarioText);
    std::string line;
    int nLine = 0;
    bool bParseOk = true;
    while (std::getline(in, line)) {
        ++nLine;
        std::vector<std::string> w;
        std::string error;
        if (!Tokenize(line, w, error)) {
            problem(nLine, error);
            // Parsing goes on after a bad line, so one report names all the lines that cannot be
            // used.
            bParseOk = false;
            continue;
        }
        if (w.empty() || w[0][0] == '#') continue;
        const std::string& verb = w[0];
        bool ok = true;
        if (verb == "file" && w.size() == 3) {
            // Lets a file hold the real location of the run: with the folder "/tmp/r/", the text
            // "dir={folder}x" is written as "dir=/tmp/r/x".
            std::string contents = w[2];
            for (std::string::size_type at; (at = contents.find("{folder}")) != std::string::npos;)
                contents.replace(at, 8, folder);
            std::ofstream f(folder + w[1], std::ios::binary);
            f << contents;
            ok = bool(f);
        } else if (verb == "copy" && w.size() == 3) {
            // The source path is taken as written, so a relative one starts at the working
            // directory; only the target lies in the program folder.
            std::ifstream from(w[1], std::ios::binary);
            std::ofstream to(folder + w[2], std::ios::binary);
            to << from.rdbuf();
            ok = from && to;
        } else if (verb == "folder" && w.size() == 2) {
            ok = CreateFolder(folder + w[1]);
        } else if (verb == "answer" && w.size() >= 2) {
            const std::string& kind = w[1];
            if (kind == "box" && w.size() == 5 && ParseButton(w[4]) != 0)
                TScript::AnswerBox(w[2], w[3], ParseButton(w[4]));
            else if (kind == "input" && w.size() == 3)
                w[2] == "cancel" ? TScript::CancelInput() : TScript::AnswerInput(w[2]);
            else if (kind == "open" && w.size() >= 3) {
                std::vector<std::string> paths;
                // An "open" answer may name several files, and each relative one is placed in the
                // program folder on its own.
                for (std::size_t k = 2; k < w.size(); ++k)
                    paths.push_back(InFolder(folder, w[k]));
                TScript::AnswerOpenFiles(paths);
            } else if (kind == "save" && w.size() == 3)
                TScript::AnswerSaveFile(InFolder(folder, w[2]));
            else if (kind == "file" && w.size() == 3 && w[2] == "cancel")
                TScript::CancelFileDialog();
            else if (kind == "print" && w.size() == 3)
                TScript::AnswerPrint(w[2] == "ok");
            else if (kind == "dialog" && w.size() >= 4) {
                int id = 0;
                int button = ParseButton(w[3]);
                std::map<int, std::string> fields;
                ok = ParseInt(w[2], id) && button != 0;
                // Each further word is id=value. From 12="a=b" the tokenizer makes 12=a=b; the
                // split at the first '=' gives control 12 the text "a=b". A repeated id keeps its
                // last value, and one bad word discards the whole answer.
                for (std::size_t k = 4; ok && k < w.size(); ++k) {
                    std::size_t eq = w[k].find('=');
                    int cid = 0;
                    ok = eq != std::string::npos && ParseInt(w[k].substr(0, eq), cid);
                    if (ok) fields[cid] = w[k].substr(eq + 1);
                }
                if (ok) TScript::AnswerDialog(id, fields, button);
            } else
                ok = false;
        } else if (verb == "command" && w.size() == 2) {
            int id = 0;
            ok = ParseInt(w[1], id);
            if (ok) TScript::QueueCommand(id);
        } else if (verb == "key" && w.size() == 2) {
            unsigned key = 0, mods = 0;
            ok = ParseKey(w[1], key, mods);
            if (ok) TScript::QueueKey(key, mods);
        } else if (verb == "mouse" && (w.size() == 4 || w.size() == 5)) {
            static const std::map<std::string, TMouseEvent> kinds = {
                {"ldown", TMouseEvent::LButtonDown},   {"lup", TMouseEvent::LButtonUp},
                {"ldouble", TMouseEvent::LButtonDblClk}, {"rdown", TMouseEvent::RButtonDown},
                {"rup", TMouseEvent::RButtonUp},       {"rdouble", TMouseEvent::RButtonDblClk},
                {"move", TMouseEvent::Move},           {"leave", TMouseEvent::Leave}};
            int x = 0, y = 0;
            unsigned mods = 0;
            const auto kind = kinds.find(w[1]);
            // kind is dereferenced further down only when ok is set, so the check against end()
            // has to be part of this condition.
            ok = kind != kinds.end() && ParseInt(w[2], x) && ParseInt(w[3], y);
            if (ok && w.size() == 5) {
                // The added '+' gives every part a terminator: "ctrl+shift" becomes "ctrl+shift+"
                // and is consumed as "ctrl", then "shift". An empty part, as in "ctrl+", is
                // refused.
                std::string rest = w[4] + "+";
                for (std::size_t at; ok && (at = rest.find('+')) != std::string::npos; rest.erase(0, at + 1)) {
                    const std::string part = rest.substr(0, at);
                    if (EqualsNoCase(part, "ctrl"))
                        mods |= kModControl;
                    else if (EqualsNoCase(part, "shift"))
                        mods |= kModShift;
                    else
                        ok = false;
                }
            }
            if (ok) TScript::QueueMouse(kind->second, x, y, mods);
        } else if (verb == "resize" && w.size() == 3) {
            int cx = 0, cy = 0;
            ok = ParseInt(w[1], cx) && ParseInt(w[2], cy) && cx > 0 && cy > 0;
            if (ok) TScript::QueueResize(cx, cy);
        } else if (verb == "f1-over-menu" && w.size() == 2) {
            int id = 0;
            ok = ParseInt(w[1], id);
            if (ok) TScript::QueueMenuHelpKey(id);
        } else if (verb == "drop" && w.size() >= 2) {
            // Dropped paths are passed on as written, without the program folder in front, unlike
            // the answers to file dialogs.
            TScript::QueueDrop(std::vector<std::string>(w.begin() + 1, w.end()));
        } else if (verb == "timer" && w.size() == 2) {
            int id = 0;
            ok = ParseInt(w[1], id);
            if (ok) TScript::QueueTimer(unsigned(id));
        } else if (verb == "keypress-after-polls" && (w.size() == 2 || w.size() == 3)) {
            int n = 0;
            // Escape is the key when the line names none.
            unsigned key = kKeyEscape, mods = 0;
            ok = ParseInt(w[1], n) && (w.size() == 2 || ParseKey(w[2], key, mods));
            if (ok) TScript::PressKeyAfterPolls(n, key);
        } else if (verb == "step" && w.size() == 2) {
            // A new step closes the one before it. Its checkpoint is queued here, behind the
            // events of that step and ahead of those of the new one, so the position of the line
            // in the scenario matters.
            if (!steps.empty()) endStep(int(steps.size()));
            steps.push_back(w[1]);
        } else if (verb == "expect" && w.size() >= 2) {
            // The number of steps so far is the step the expectation belongs to. Before the first
            // "step" line it is 0, so expectations about the end of the run must stand above all
            // steps.
            expectations.push_back(
                CExpectation{nLine, int(steps.size()), std::vector<std::string>(w.begin() + 1, w.end())});
        } else {
            ok = false;
        }
        if (!ok) {
            problem(nLine, "cannot use: " + line);
            bParseOk = false;
        }
    }

    // No later "step" line closes the last step, so it is closed here, after all its events are
    // queued.
    if (!steps.empty()) endStep(int(steps.size()));

    if (bParseOk) {
        std::string argv0 = folder + "tolvex";
        // The entry function takes char* arguments as main does, so the name goes into a writable,
        // zero-terminated buffer, and argv ends with a null pointer.
        std::vector<char> arg0(argv0.begin(), argv0.end());
        arg0.push_back(0);
        char* argv[] = {arg0.data(), nullptr};
        result.nExitCode = entry(1, argv);

        result.records = TScript::Records();
        const std::vector<TScriptRecord>& records = result.records;
        for (const CExpectation& e : expectations) {
            // Expectations of a step are left to its checkpoint; judging them here would apply
            // them to the records of the whole run.
            if (e.nStep != 0) continue;
            bool bKnown = true;
            const bool ok = Holds(e.words, records, records.size(), false, folder, result.nExitCode, bKnown);
            if (!bKnown)
                problem(e.nLine, "cannot use expectation:" + ExpectationText(e.words));
            else if (!ok)
                problem(e.nLine, "not met: expect" + ExpectationText(e.words));
        }
        // Meeting every expectation is not enough: a failure noted by TScript, an answer nobody
        // asked for or an event never delivered also fails the scenario.
        for (const std::string& f : TScript::Failures())
            report += "unexpected interaction: " + f + "\n";
        if (TScript::PendingAnswers() > 0) report += "answers left unused:\n" + TScript::PendingAnswersText();
        if (TScript::PendingEvents() > 0)
            report += std::to_string(TScript::PendingEvents()) + " events left undelivered\n";
    }
    // Has to be decided before the transcript is appended, as the full text is never empty.
    result.bPassed = report.empty();
    result.sReport = report + "transcript:\n" + TScript::TranscriptText();
    if (!bParseOk) result.records = TScript::Records();
    // Comes last because the records, the transcript and the pending counts above are all read
    // from TScript.
    TScript::End();
    return result;
}

// Reads the scenario from a file and leaves the rest to RunScenarioText. If the file cannot be
// read, the program is not run, TScript is not touched, and the result carries only the message.
TScenarioResult RunScenario(const std::string& scenarioPath, TProgramEntry entry,
                            const std::string& programFolder) {
    std::string text;
    if (!ReadWhole(scenarioPath, text)) {
        TScenarioResult r;
        r.sReport = "cannot read " + scenarioPath + "\n";
        return r;
    }
    return RunScenarioText(text, entry, programFolder);
}
