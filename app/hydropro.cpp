// Calculator / start HydroPro. HydroPro is started directly (never through a shell) from its copy in a new
// results folder, which is the child's working directory; the program's own working directory stays.
#include "app/hydropro.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "app/txla_window.h"
#include "numerics/services/paths.h"
#include "numerics/services/services.h"
#include "platform/dialogs.h"
#include "platform/services.h"

// The same name serves three places: the check in the program folder, the copy in the results
// folder and the command in the batch file. A change here reaches them together.
std::string szHydroProExecutable = "hydropro7cmsd.exe";
std::string szHydroProDownloadAddress = "https://www.tolvex.org/hydropro/download/";
std::string szHydroProGuideAddress = "https://www.tolvex.org/hydropro/guide/";
std::string szHydroProPaperAddress = "https://www.tolvex.org/hydropro/reference/";

// The questions write their answers straight into this object, so a run given up halfway keeps the
// answers entered so far, and the next run offers them as its starting values.
THydroProParameters HydroProParameters;

namespace {

constexpr const char* kParametersCaption = "HYDROPRO parameters";

// Copies from to to (overwriting, keeping the permissions); a failure shows its box.
bool CopyOrSay(TXLAWindow* window, const std::string& from, const std::string& to) {
    // With an error_code argument copy_file reports a failed copy through ec instead of throwing
    // filesystem_error, so a failure becomes a box and a false result that ends the command.
    std::error_code ec;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    if (!ec) return true;
    MessageBox(window, "could not copy " + from + " to " + to, "ERROR", TBoxButtons::Ok, TBoxIcon::Error);
    return false;
}

bool WriteOrSay(TXLAWindow* window, const std::string& path, const std::string& text) {
    // Binary mode writes the line ends exactly as they stand in text, without translation on
    // Windows.
    std::ofstream file(path, std::ios::binary);
    if (file) file << text;
    // The text may still sit in the stream's buffer after the insertion. Flushing before the test
    // makes a failed write, such as on a full disk, count as failure too.
    if (file && file.flush()) return true;
    MessageBox(window, "could not open " + path + " for writing", "ERROR");
    return false;
}

bool Ask(float& value, const char* prompt) {
    // value goes in both as the target and as the number offered first. A zero result from
    // AskFloat is passed on as false, which the caller takes as the wish to stop.
    return AskFloat(value, value, true, prompt, kParametersCaption) != 0;
}

void Explain(TXLAWindow* window, const char* text) {
    MessageBox(window, text, "ATTENTION");
}

} // namespace

// Runs the steps in order and leaves at the first refusal or failure. Nothing is undone on the way
// out: a results folder already made stays, with the copies in it.
void TXLAWindow::CmStartHydroPro() {
    // The two parts are joined without a separator, so szProgramFolder must end with one.
    const std::string exe = szProgramFolder + szHydroProExecutable;

    // 1. the executable in the program folder
    if (!FileExists(exe)) {
        MessageBox(this,
                   "Could not find HydroPro file \"" + szHydroProExecutable + "\" in folder " +
                       szProgramFolder + ".\nPlease locate this file!",
                   "ERROR", TBoxButtons::Ok, TBoxIcon::Error);
        // The name without its extension makes the filter: "hydropro7cmsd.exe" gives
        // "hydropro7cmsd.*".
        const std::string stem = SplitPath(szHydroProExecutable).sName;
        TFileDialogRequest request;
        request.sTitle = "please locate the file \"" + szHydroProExecutable + "\"";
        request.filters = {{"hydropro (" + stem + ".*)", stem + ".*"}};
        request.sInitialFolder = szProgramFolder;
        request.sDefaultExtension = "exe";
        std::vector<std::string> chosen;
        // Without a chosen file the command ends whether or not the download page is opened,
        // because the executable has to be in place before the command is started again.
        if (!RunOpenFileDialog(this, request, chosen) || chosen.empty()) {
            if (MessageBox(
                    this,
                    "Do you want to download the HydroPro executable from the HydroPro web site?\nPlease "
                    "save it into the folder " +
                        szProgramFolder + " before restarting this function.",
                    "no HYDROPRO file", TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes)
                OpenWithDesktop(szHydroProDownloadAddress);
            return;
        }
        // The chosen file is stored under the configured name, whatever it was called before. The
        // later copy into the results folder reads it from there, and the next run finds it
        // without asking.
        if (!CopyOrSay(this, chosen.front(), exe)) return;
    }

    // 2. and 3. citation and the note on the structure
    if (MessageBox(
            this,
            "HydroPro is an outside program with its own authors.\nPlease cite the HydroPro publication "
            "when you use its results. Agreed?",
            "HYDROPRO", TBoxButtons::YesNo, TBoxIcon::Question) != kIdYes)
        return;
    Explain(this,
            "Please select the pdb structure file.\nNote that the structure should describe exactly the "
            "same molecule that was studied in the experiment. \nIf there are, for example, missing loops "
            "in the pdb file, then they should be added in hypothetical conformations. \nThis may be done "
            "both in extremely extended and compact forms, \nsuch that the results reflect estimates for "
            "the upper and lower limits of the theoretical s-values.");

    // 4. the structure file
    std::string structure = szProgramFolder + "teststruct.pdb";
    // A teststruct.pdb in the program folder takes precedence: when it exists, no file dialog
    // appears and it becomes the structure of the run.
    if (!FileExists(structure)) {
        TFileDialogRequest request;
        request.sTitle = "please select the pdb file";
        request.filters = {{"pdb files (pdb.*)", "*.pdb;pdb.*"}};
        request.sInitialFolder = szProgramFolder;
        request.sDefaultExtension = "pdb";
        std::vector<std::string> chosen;
        if (!RunOpenFileDialog(this, request, chosen) || chosen.empty() || !FileExists(chosen.front()))
            return;
        structure = chosen.front();
    }
    // The bare name ties the run together: it goes into the results folder's name, the copied
    // structure, the input text and the path of the results file. sExtension carries its own dot,
    // as the copy below adds none.
    const TPathParts parts = SplitPath(structure);
    const std::string name = parts.sName;

    // 5. and 6. a new results folder with copies of the executable and the structure
    const std::string hydroFolder = szProgramFolder + "HydroPro";
    // The common parent has to exist before the folder of this run can be made inside it.
    if (!CreateFolder(hydroFolder)) return;
    const std::string folder = HydroProResultsFolder(hydroFolder + "/", name);
    if (!CreateFolder(folder)) return;
    const std::string exeCopy = folder + "/" + szHydroProExecutable;
    // This copy, not the one in the program folder, is what gets started at step 12.
    if (!CopyOrSay(this, exe, exeCopy)) return;
    if (!CopyOrSay(this, structure, folder + "/" + name + parts.sExtension)) return;

    // 7. the user guide and the publication
    if (MessageBox(this, "Do you want to open the HydroPro user guide?", "no HYDROPRO file",
                   TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes)
        OpenWithDesktop(szHydroProGuideAddress);
    if (MessageBox(this, "Do you want to open the HydroPro publication?", "no HYDROPRO file",
                   TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes)
        OpenWithDesktop(szHydroProPaperAddress);

    // 8. the parameters
    THydroProParameters& p = HydroProParameters;
    Explain(this, "Next, enter the radius of the atomic elements (AER, in Angstrom).\nThe HydroPro manual "
                  "recommends 3.2 A for globular proteins, about 2.8 A for nucleic acids and 3.0 A for "
                  "nucleoprotein complexes;\nabout 1.8 A is the minimum (no hydration), 5.0 A exceptionally "
                  "large.");
    if (!Ask(p.fAer, "AER (Angstrom)")) return;
    Explain(this,
            "Next, enter NSIG, the number of minibead radii: greater than 2, typically 5 to 8,\nor -1 to "
            "let HydroPro choose the extreme radii.");
    if (!Ask(p.fNsig, "NSIG")) return;
    // The conversion drops the fraction: 6.7 becomes 6.
    int nNsig = static_cast<int>(p.fNsig);
    // -1 leaves the choice of radii to HydroPro, so the two radius questions are skipped and p
    // keeps its earlier SIGMIN and SIGMAX.
    if (nNsig != -1) {
        Explain(this,
                "Next, enter SIGMIN and SIGMAX, the smallest and the largest minibead radius.\nHydroPro "
                "works with at most 2000 minibeads; their number should be about 200 to 400.\nHydroPro's "
                "messages appear in its own window.");
        if (!Ask(p.fSigMin, "SIGMIN") || !Ask(p.fSigMax, "SIGMAX")) return;
        // Raises smaller entries to 2, so 1 or 0 becomes 2 while 6 stays. Only the local number
        // changes; p.fNsig keeps what was typed and is offered again next time.
        nNsig = std::max(nNsig, 2);
    }
    Explain(this, "Next, enter the temperature in K. For example, enter 293.15 in order to predict values at "
                  "standard conditions.");
    if (!Ask(p.fTemperature, "temperature (K)")) return;
    Explain(this,
            "Next, enter the solvent density in g/ml. For example, enter 0.99823 in order to predict values "
            "at standard conditions.");
    if (!Ask(p.fDensity, "solvent density (g/ml)")) return;
    Explain(this,
            "Next, enter the solvent viscosity in Poise. For example, enter 0.01002 in order to predict "
            "values at standard conditions.");
    if (!Ask(p.fViscosity, "solvent viscosity (Poise)")) return;
    Explain(this,
            "Next, enter the molecular weight in Da.  \nAlternatively you may give the value: -1.0, and "
            "HydroPro will calculate it from the sequence given in the pdb file");
    if (!Ask(p.fMolarMass, "molecular weight (Da)")) return;
    Explain(this,
            "Next, enter the partial-specific volume (ml/g).  \nAlternatively you may give the value: -1.0, "
            "and HydroPro will calculate it from the sequence given in the pdb file");
    if (!Ask(p.fVbar, "partial-specific volume (ml/g)")) return;

    // 9. to 11. the input file, the hand-over and the batch file
    if (!WriteOrSay(this, folder + "/hydropro.dat", HydroProInputText(name, p, nNsig))) return;
    MessageBox(
        this,
        "Tolvex now hands over to HydroPro, which computes the hydrodynamic properties of the structure." +
            std::string(kHydroProReference) + "\nResults files will be saved in folder " + folder + " .",
        "ATTENTION", TBoxButtons::Ok, TBoxIcon::Error);
    // The batch file names the executable without a path, which fits the results folder as current
    // folder. If it cannot be written, the run ends before HydroPro is started.
    if (!WriteOrSay(this, folder + "/hydropro.bat",
                    "echo starting hydropro\n" + szHydroProExecutable +
                        "\n@ping 127.0.0.1 -n 4 -w 1000 > nul\nexit\n"))
        return;

    // 12. HydroPro itself, in the results folder, waited for
    const TStartResult started = StartProgram(exeCopy, {}, folder, true);
    // bStarted tells only whether the program came up. A calculation that fails later is noticed
    // by its missing results file below.
    if (!started.bStarted) {
        MessageBox(this, "cannot start HYDROPRO", "ERROR", TBoxButtons::Ok, TBoxIcon::Error);
        return;
    }

    // 13. to 16. the results
    const std::string resultsPath = folder + "/" + name + ".res";
    std::ifstream file(resultsPath, std::ios::binary);
    if (!file) {
        MessageBox(this, "ERROR - no results file created", "ERROR", TBoxButtons::Ok, TBoxIcon::Error);
        return;
    }
    OpenWithDesktop(resultsPath);
    std::ostringstream text;
    // Reads the whole file in one go. An empty file sets the fail state of text, but str() still
    // returns an empty string.
    text << file.rdbuf();
    MessageBox(this, HydroProResultsText(text.str()), "HYDROPRO RESULTS");
}
