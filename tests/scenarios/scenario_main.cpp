// Runs one scenario file against the real program in the scripted mode.
//
// Before the scenario is read, "${PROGRAM_FOLDER}" in its text is replaced by the program folder
// (ending in '/'), so that expectations can name paths that the program writes, and "${TEST_DATA}" by the
// folder of the test data (ending in '/'), so that a scenario can copy real scans into its folder. The random generators
// start from a fixed seed instead of the clock, so that a scenario (an optimisation among them) runs the
// same way every time.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/txla_app.h"
#include "numerics/random.h"
#include "platform/scenario.h"

namespace {

unsigned int FixedSeed()
{
    return 20261214u;
}

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with)
{
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <scenario file> <program folder>\n", argv[0]);
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    std::ostringstream text;
    text << file.rdbuf();
    SetTimeSeedSource(&FixedSeed);
    std::string folder = argv[2];
    if (folder.empty() || folder.back() != '/') folder += '/';

    const TScenarioResult result =
        RunScenarioText(ReplaceAll(ReplaceAll(text.str(), "${PROGRAM_FOLDER}", folder), "${TEST_DATA}",
                                   std::string(TOLVEX_TESTDATA_DIR) + "/"),
                        &OwlMain, folder);
    std::printf("%s: %s (exit code %d)\n%s", argv[1], result.bPassed ? "passed" : "FAILED", result.nExitCode,
                result.sReport.c_str());
    std::fflush(stdout);  // the report stays readable even when a leak check ends the process
    return result.bPassed ? 0 : 1;
}
