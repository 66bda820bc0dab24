// The commands of "Convert DLS Data To TOLVEX format" (DLS Tools): each asks for the export and the output
// file and for the constants its export lacks, then calls its converter (data/dls_converters.h). Cancel or No
// anywhere ends the command without a file; a conversion that cannot be made names the export in
// "could not convert %s" ("MAKE DLS DATA").
#include <string>
#include <vector>

#include "app/help.h"
#include "app/menu_state.h"
#include "app/txla_window.h"
#include "data/dls_converters.h"
#include "data/file_list.h"
#include "data/scan_set.h"
#include "numerics/services/services.h"
#include "platform/dialogs.h"
#include "platform/services.h"

namespace {

// One title for the question, the number prompts and the failure box, so the steps of a conversion
// read as one dialogue.
constexpr const char* kCaption = "MAKE DLS DATA";
constexpr const char* kViscosityPrompt = "absolute viscosity of solvent (Poise)";
constexpr const char* kSolventIndexPrompt = "refractive index of solvent";
constexpr const char* kLaserPrompt = "laser wavelength (nm)";
constexpr const char* kAnglePrompt = "scattering angle (degrees)";
constexpr const char* kTemperaturePrompt = "temperature (C)";
constexpr const char* kTimePrompt = "time (sec)";

// The dialogue of one conversion command; every step returns false when the user ends the command.
class CDlsConversionDialogue {
  public:
    // The window is borrowed. Each command makes its own object on the stack and chains the steps
    // with &&, so the first false skips all later prompts and the conversion; exports and output
    // carry the chosen paths from step to step.
    explicit CDlsConversionDialogue(TXLAWindow* window) : window_(window) {}

    // Closing the box counts as No, because only kIdYes continues.
    bool Question(const char* text) {
        return MessageBox(window_, text, kCaption, TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes;
    }
    // The export file(s): "select data file" with the proposed name and its extension.
    bool Export(const char* proposed, const char* extension, bool multiple = false) {
        // The proposed name is a pattern such as "*.csv" and serves as both label and pattern of
        // the first filter. On success the chosen paths stay in exports, which holds at least one
        // entry; without multiple selection the commands use just the first.
        TFileDialogRequest request;
        request.sTitle = "select data file";
        request.sInitialFolder = szDataDirectory;
        request.sProposedName = proposed;
        request.sDefaultExtension = extension;
        request.bMultiSelect = multiple;
        request.filters = {{std::string(proposed), proposed}, {"All Files (*.*)", "*.*"}};
        return RunOpenFileDialog(window_, request, exports) && !exports.empty();
    }
    // The output file ("00001.dlsdat" proposed).
    bool Output(bool singleFile) {
        // This only picks the path and leaves it in output; the converter does the writing.
        // singleFile changes nothing but the dialog's title.
        TFileDialogRequest request;
        request.sTitle = singleFile ? "select filename for saving tolvex formatted data file"
                                    : "select filename for saving formatted data files";
        request.sInitialFolder = szDataDirectory;
        request.sProposedName = "00001.dlsdat";
        request.sDefaultExtension = "dlsdat";
        return RunSaveFileDialog(window_, request, output);
    }
    bool Ask(float& value, float proposed, const char* prompt) {
        // A result of 0 means the user cancelled, which ends the chain in the calling command.
        return AskFloatInWindow(window_, value, proposed, true, prompt, kCaption) != 0;
    }
    // A wavelength asked in nm, handed on in m.
    bool AskWavelength(float& metres, float proposedNm, const char* prompt) {
        // The answer goes into a local first, so a cancelled prompt leaves metres as it was. An
        // answer of 660 is handed on as 6.6e-7.
        float nm = proposedNm;
        if (!Ask(nm, proposedNm, prompt)) return false;
        metres = float(double(nm) * 1e-9);
        return true;
    }
    bool AskChannels(int& channels, float proposed) {
        float value = proposed;
        if (!Ask(value, proposed, "# of channels")) return false;
        // The range is tested before the cast because converting a float outside the range of int
        // is undefined. 161 stays 161 and 20.7 becomes 20, while negative values, values above a
        // million and NaN, which fails both comparisons, become 0.
        channels = value >= 0 && value <= 1e6f ? int(value) : 0;
        return true;
    }
    // The converter's result: a conversion that failed is named in a box.
    void Report(int result, const std::string& exportPath) {
        // Only a positive result counts as success; zero and negative ones bring up the box.
        if (result > 0) return;
        MessageBox(window_, "could not convert " + exportPath, kCaption);
    }
    // Valid only after the asking overload has returned true, since front() of an empty vector is
    // undefined. The commands keep to this because that overload stands earlier in the same &&
    // chain.
    const std::string& Export() const { return exports.front(); }

    std::vector<std::string> exports;
    std::string output;

  private:
    TXLAWindow* window_;
};

} // namespace

void TXLAWindow::CmConvertDlsDynamics() {
    CDlsConversionDialogue d(this);
    // These match the proposals in the prompts below, and each is overwritten by the user's answer
    // before the converter sees it. The wavelength starts at 0 because it is held in metres and
    // set by AskWavelength.
    float viscosity = 0.01002f, index = 1.333f, wavelength = 0, angle = 90, temperature = 20;
    if (d.Question("needs data of Wyatt DLS (Dynamics 7.0.2.7.)") && d.Export("*.csv", "csv") && d.Output(false) &&
        d.Ask(viscosity, 0.01002f, kViscosityPrompt) && d.Ask(index, 1.333f, kSolventIndexPrompt) &&
        d.AskWavelength(wavelength, 660, kLaserPrompt)) {
        // This box offers no choice; its answer is the prompt that follows, where the wavelength
        // can be corrected.
        MessageBox(this,
                   "are you sure about the wavelengt? (DynaPro used to have 825 nm laser, but Wyatt Dynapro "
                   "Nanostar (WDPN-04) has 660 nm laser)",
                   kCaption);
        // The second prompt proposes the first answer turned back into nm: 6.6e-7 m times 1e9
        // shows about 660 again. The product is computed before the call, so passing the same
        // variable as the target does no harm.
        if (d.AskWavelength(wavelength, wavelength * 1e9f, kLaserPrompt) && d.Ask(angle, 90, kAnglePrompt) &&
            d.Ask(temperature, 20, kTemperaturePrompt))
            d.Report(ConvertDlsWyattExport(d.Export().c_str(), d.output.c_str(), temperature, index, viscosity,
                                           angle, wavelength),
                     d.Export());
    }
    // Placed outside the chain so that the menus are refreshed after a cancel as well as after a
    // conversion.
    UpdateMenusForDataKind(this);
}

void TXLAWindow::CmConvertDlsPS99v6() {
    CDlsConversionDialogue d(this);
    // The requested export holds autocorrelation coefficients only, so solvent, laser, angle and
    // temperature all have to come from the user.
    float viscosity = 0.01002f, index = 1.333f, wavelength = 0, angle = 90, temperature = 20;
    if (d.Question("needs data of Protein Solutions (Dynamics Version 6.2.05), exported by right-clicking in the "
                   "correlation graph, select autocorrelation coefficients only") &&
        d.Export("*.dat", "txt") && d.Output(false) && d.Ask(viscosity, 0.01002f, kViscosityPrompt) &&
        d.Ask(index, 1.333f, kSolventIndexPrompt) && d.AskWavelength(wavelength, 824.7f, kLaserPrompt) &&
        d.Ask(angle, 90, kAnglePrompt) && d.Ask(temperature, 20, kTemperaturePrompt))
        d.Report(ConvertDlsPS99v6Export(d.Export().c_str(), d.output.c_str(), temperature, index, viscosity, angle,
                                        wavelength),
                 d.Export());
    UpdateMenusForDataKind(this);
}

void TXLAWindow::CmConvertDlsPS99v526() {
    CDlsConversionDialogue d(this);
    // No temperature, angle or wavelength is asked or passed here; the export is requested with
    // its parameter settings included, and only the solvent constants and the channel count are
    // added.
    float viscosity = 0.01002f, index = 1.333f;
    int channels = 0;
    if (d.Question("needs data of Protein Solutions 99 (Version 5.26.38), exported as 'this experiment only', with "
                   "autocorrelation coefficients, parameter settings, and cumulants data log") &&
        d.Export("*.txt", "txt") && d.Output(false) && d.Ask(viscosity, 0.01002f, kViscosityPrompt) &&
        d.Ask(index, 1.333f, kSolventIndexPrompt) && d.AskChannels(channels, 161)) {
        // Asked inside the block, not in the chain, because No is a valid answer here: it turns
        // timeCourse off and the conversion still runs.
        const bool timeCourse = d.Question("load entire time-course?");
        d.Report(ConvertDlsPS99v526Export(d.Export().c_str(), d.output.c_str(), index, viscosity, channels,
                                          timeCourse),
                 d.Export());
    }
    UpdateMenusForDataKind(this);
}

void TXLAWindow::CmConvertDlsPS99v5() {
    if (OfferHelpInsteadOfCommand(this)) return;
    // Asks for the same constants as the 5.26 command but has no time-course choice. The converter
    // takes the index before the viscosity although the prompts run the other way, so keep the
    // argument order when editing; both are floats and a swap would compile.
    CDlsConversionDialogue d(this);
    float viscosity = 0.01002f, index = 1.333f;
    int channels = 0;
    if (d.Question("needs data of Protein Solutions 99 (Version 5.20.05), exported with options:\nanalysis "
                   "results, autocorrelation coefficients, all measurements, ASCII text, include headers") &&
        d.Export("*.txt", "txt") && d.Output(false) && d.Ask(viscosity, 0.01002f, kViscosityPrompt) &&
        d.Ask(index, 1.333f, kSolventIndexPrompt) && d.AskChannels(channels, 161))
        d.Report(ConvertDlsPS99v5Export(d.Export().c_str(), d.output.c_str(), index, viscosity, channels),
                 d.Export());
}

void TXLAWindow::CmConvertDlsPSv4() {
    CDlsConversionDialogue d(this);
    // The only command that needs both the optical constants and a channel count, with 20 proposed
    // where the other channel prompts propose 161. The count is asked last, so a cancel there
    // still ends the command before anything is converted.
    float viscosity = 0.01002f, index = 1.333f, wavelength = 0, angle = 90, temperature = 20;
    int channels = 0;
    if (d.Question("needs data of Protein Solutions Dynamics Version 4, exported with options:\nanalysis results, "
                   "autocorrelation coefficients, all measurements, ASCII text, include headers, results summary") &&
        d.Export("*.txt", "txt") && d.Output(false) && d.Ask(viscosity, 0.01002f, kViscosityPrompt) &&
        d.Ask(index, 1.333f, kSolventIndexPrompt) && d.AskWavelength(wavelength, 824.7f, kLaserPrompt) &&
        d.Ask(angle, 90, kAnglePrompt) && d.Ask(temperature, 20, kTemperaturePrompt) && d.AskChannels(channels, 20))
        d.Report(ConvertDlsPSv4Export(d.Export().c_str(), d.output.c_str(), temperature, index, viscosity, angle,
                                      wavelength, channels),
                 d.Export());
    UpdateMenusForDataKind(this);
}

void TXLAWindow::CmConvertDlsAlv() {
    if (OfferHelpInsteadOfCommand(this)) return;
    // No constants are asked: the converter gets just the two paths.
    CDlsConversionDialogue d(this);
    if (d.Question("needs data of ALV-5000/E V.2.0.6.2 (6/99), exported with File->Save As...->Datatype:  ALV-5000 "
                   "Data (ASCII)") &&
        d.Export("*.asc", "asc") && d.Output(true))
        d.Report(ConvertDlsAlvExport(d.Export().c_str(), d.output.c_str()), d.Export());
    UpdateMenusForDataKind(this);
}

void TXLAWindow::CmConvertDlsBic() {
    if (OfferHelpInsteadOfCommand(this)) return;
    CDlsConversionDialogue d(this);
    // Several exports may be chosen, and the output dialog then serves only to pick a folder: the
    // file name given there is not used.
    if (!d.Export("*.dat", "dat", true) || !d.Output(true)) return;
    // every export under its own stem in the folder of the chosen output; the first failure ends the command
    const std::string folder = FolderOfPath(d.output);
    for (const std::string& path : d.exports) {
        // With "d:/out/00001.dlsdat" chosen as output, the exports run1.dat and run2.dat are
        // written as run1.dlsdat and run2.dlsdat in d:/out.
        const std::string target = folder + SplitPath(path).sName + ".dlsdat";
        // Files converted before the failing one stay on disk, and the box names the export that
        // stopped the loop.
        if (!ConvertDlsBicExport(path.c_str(), target.c_str())) {
            d.Report(0, path);
            return;
        }
    }
}

void TXLAWindow::CmConvertDlsBicDos() {
    CDlsConversionDialogue d(this);
    // Opens straight with the file dialog, without a question about the format, and converts from
    // the two paths alone.
    if (d.Export("*.dat", "dat") && d.Output(true))
        d.Report(ConvertDlsBicDosExport(d.Export().c_str(), d.output.c_str()), d.Export());
    UpdateMenusForDataKind(this);
}

void TXLAWindow::CmConvertDlsPhotoCor() {
    CDlsConversionDialogue d(this);
    // The runtime report is converted without further prompts; the question is there so the user
    // can stop when the export is of another kind.
    if (d.Question("needs data of PhotoCor (Version 0.3), exported as 'PhotoCor Runtime Report' txt file") &&
        d.Export("*.txt", "txt") && d.Output(false))
        d.Report(ConvertDlsPhotoCorExport(d.Export().c_str(), d.output.c_str()), d.Export());
    UpdateMenusForDataKind(this);
}

void TXLAWindow::CmConvertDlsTwoColumn() {
    CDlsConversionDialogue d(this);
    // Two columns carry only times and correlation values, so every other quantity is asked. The
    // proposed unit of 1e-6 reads the first column as microseconds, and the proposed 808.3 nm
    // reaches the converter as 8.083e-7 m.
    float unit = 1e-6f, baseline = 100000, temperature = 20, time = 1, countRate = 1, index = 1.333f,
          viscosity = 0.01002f, angle = 90, wavelength = 0;
    if (d.Question("needs two-column ASCII data of intensity autocorrelation g(2)") && d.Export("*.txt", "txt") &&
        d.Output(true) && d.Ask(unit, 1e-6f, "unit of correlation times (*sec)") &&
        d.Ask(baseline, 100000, "measured baseline countrate") && d.Ask(temperature, 20, kTemperaturePrompt) &&
        d.Ask(time, 1, kTimePrompt) && d.Ask(countRate, 1, "count rate (cps)") &&
        d.Ask(index, 1.333f, "refractive index") && d.Ask(viscosity, 0.01002f, kViscosityPrompt) &&
        d.Ask(angle, 90, kAnglePrompt) && d.AskWavelength(wavelength, 808.3f, "wavelength (nm)"))
        d.Report(ConvertDlsTwoColumnExport(d.Export().c_str(), d.output.c_str(), unit, baseline, temperature, time,
                                           countRate, index, viscosity, angle, wavelength),
                 d.Export());
    UpdateMenusForDataKind(this);
}

void TXLAWindow::CmConvertDlsTwoColumnG2() {
    CDlsConversionDialogue d(this);
    // Unlike the g(2) command, this one asks for no time unit, baseline or count rate: the prompt
    // fixes the times to microseconds and the values to g(2)-1. The proposals, 173 degrees and
    // 632.8 nm, the helium-neon line, fit the instrument named in the question.
    float temperature = 25, time = 1, index = 1.333f, viscosity = 0.01002f, angle = 173, wavelength = 0;
    if (d.Question("needs two-column ASCII data of intensity autocorrelation g(2)-1 versus "
                   "time[microseconds]\nFrom Malvern Zetasizer NanoS output delete first two lines.") &&
        d.Export("*.txt", "txt") && d.Output(true) && d.Ask(temperature, 25, kTemperaturePrompt) &&
        d.Ask(time, 1, kTimePrompt) && d.Ask(index, 1.333f, "refractive index") &&
        d.Ask(viscosity, 0.01002f, kViscosityPrompt) && d.Ask(angle, 173, kAnglePrompt) &&
        d.AskWavelength(wavelength, 632.8f, "wavelength (nm)"))
        d.Report(ConvertDlsTwoColumnG2Export(d.Export().c_str(), d.output.c_str(), temperature, time, index,
                                             viscosity, angle, wavelength),
                 d.Export());
    UpdateMenusForDataKind(this);
}

void TXLAWindow::CmConvertDlsCdData() {
    MessageBox(this, "not implemented yet", "Format CD DATA", TBoxButtons::YesNo);
    UpdateMenusForDataKind(this);
}
