// Command 928: convert a speed-step file into an instrument equilibrium method, or a method into speed steps.
#include <string>

#include "app/file_choosers.h"
#include "app/txla_window.h"
#include "data/text_numbers.h"
#include "numerics/services/paths.h"
#include "numerics/services/services.h"
#include "planning/rotor_speed_profile.h"
#include "platform/services.h"

// Lets ProposeSpeedFileConversion decide from the chosen input which way to convert, then runs one
// of two converters on a confirmed output path. The method direction also needs temperature, cycle
// time and scan counts. A cancelled prompt returns before a converter is called, and the result is
// opened only when the converter reports success.
void TXLAWindow::CmConvertSpeedFile() {
    std::string input = szProgramFolder + "speedsteps.txt";
    if (!ChooseSaveFile(this, input, "input file", nullptr)) return;
    const TSpeedFileConversion proposal = ProposeSpeedFileConversion(input);
    std::string output = proposal.sOutput;
    bool converted;
    if (proposal.bToMethod) {
        if (!ChooseSaveFile(this, output, "output file", nullptr)) return;
        float temperature = 20.f, cycle = 90.f, maxScans = 1.f, finalScans = 0.f;
        if (!AskFloat(temperature, temperature, true, "temperature (C)", "create EQU method")) return;
        if (!AskFloat(cycle, cycle, true, "scan cycle time (sec)", "create EQU method")) return;
        if (!AskFloat(maxScans, maxScans, true, "max # of scans per step", "create EQU method")) return;
        if (!AskFloat(finalScans, finalScans, true, "# of final scans", "CALCULATE MINIMUM TIME TO EQ"))
            return;
        // The final scan count goes before the maximum per step, the reverse of the order asked
        // above. Both are integers, so a swap would compile unnoticed.
        converted = ConvertSpeedStepsToEQU(input.c_str(), output.c_str(), cycle, TruncateToInt(temperature),
                                           TruncateToInt(finalScans), TruncateToInt(maxScans));
    } else {
        if (!ChooseSaveFile(this, output, "output file", nullptr)) return;
        converted = ConvertEQUToSpeedSteps(input.c_str(), output.c_str());
    }
    // show the converted file in the desktop's text viewer
    if (converted) OpenWithDesktop(output);
}
