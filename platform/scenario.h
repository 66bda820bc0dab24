// Scenario runner: drives the real program in the scripted mode from a small text file and checks
// what it showed and wrote.
//
// A scenario file holds one statement per line; '#' starts a comment line. Texts are in double
// quotes with \n, \a, \t, \" and \\ escapes. Paths in file statements and
// file-dialog answers are relative to the program folder (an answer starting with '/' is taken as it is).
//
//   file "tolvex.ini" "contents"         create a file in the program folder before the start ("{folder}"
//                                        in the contents stands for the program folder, with its '/')
//   copy "/source/path" "data/x.RA4"    copy a file into the program folder before the start
//   folder "temp"                        create a folder before the start
//   answer box "CAPTION" "text part" yes|no|ok|cancel
//   answer input "text" | answer input cancel
//   answer open "path" ["path" ...] | answer save "path" | answer file cancel
//   answer dialog 302 ok|cancel|<button id> [<control id>="value" ...]
//   answer print ok|cancel
//   command 934                          run a menu command in the message loop
//   key Ctrl+R | key Alt+F | key F1 | key Escape | key A
//   drop "path" ["path" ...]
//   mouse ldown|lup|ldouble|rdown|rup|rdouble|move|leave 500 200 [Ctrl|Shift|Ctrl+Shift]   client pixels (leave: any)
//   resize 1400 1000                     the client size
//   f1-over-menu 937                     F1 held over the open menu with this item highlighted
//   timer 13
//   keypress-after-polls 100 [R]         a key press (Escape unless given) at the 100th poll
//   expect box "CAPTION" "text part"      some box with this caption whose text contains the part
//   expect no box "CAPTION"
//   expect record <kind> "text part" [2] some (or exactly 2) records of the kind whose text contains the
//                                         part (kind played-text: a text of a picture played on the window)
//   expect command 213 handled|unhandled [2]   some (or exactly 2) runs of command 213 (menu or accelerator)
//   expect caption "text"                 the main window's caption at the end
//   expect menu <id> checked|unchecked|present|absent
//   expect file "path" exists|absent
//   expect file "path" equals "contents"
//   expect file "path" contains "text"
//   expect file "path" same-as "other path"   both exist with the same bytes
//   expect folder "path" exists|absent
//   expect exit <code>
//   step "name"                          the lines after it up to the next step form one step of a journey
//
// Expectations before the first step are checked when the program has ended. Those of a step are
// checked when the loop has delivered the step's events: over what the step recorded (boxes, records,
// commands), the files and folders at that moment, and the window as painted afresh then:
//   expect shown "text part"             some text of that paint contains the part
//   expect not shown "text part"         none does
//   expect caption "text"                the caption then
// (menu and exit expectations only come before the first step).
//
// Commands, keys, drops and timers become events of the message loop in file order; the loop ends
// when they run out (exit code 0) or when the program posts quit.
#pragma once

#include <string>
#include <vector>

#include "platform/script.h"

using TProgramEntry = int (*)(int argc, char** argv);

struct TScenarioResult {
    bool bPassed = false;
    int nExitCode = 0;
    std::string sReport; // each failed expectation or parse error on a line, then the transcript
    std::vector<TScriptRecord> records; // everything the run recorded, in order
};

// Runs entry (the program's main) with argv[0] inside programFolder, which must exist and is where
// the file statements work. The scripted mode is begun and ended by the runner.
TScenarioResult RunScenario(const std::string& scenarioPath, TProgramEntry entry,
                            const std::string& programFolder);
// The same with the scenario text given directly.
TScenarioResult RunScenarioText(const std::string& scenarioText, TProgramEntry entry,
                                const std::string& programFolder);
