/*
 * Builds the input text for a HydroPro run, picks an unused folder name for its results and
 * condenses the results text for display. The three functions share no state, and each returns a
 * string: starting the program, creating the folder and reading or writing the files are left to
 * the caller.
 */
#include "numerics/hydro/hydropro_files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

const char* const kHydroProReference =
    "\n\nHydroPro computes the hydrodynamic properties of rigid macromolecules from their atomic-level "
    "structure; please cite its publication when you use its results.";

namespace {

// The buffer suffices for the formats used here: the largest float has 39 digits before the point,
// and at most 5 follow it.
std::string Printf(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

} // namespace

std::string HydroProInputText(const std::string& name, const THydroProParameters& p, int nNsig) {
    std::string text = name + "\n" + name + "\n" + name + ".pdb\n";
    text += Printf("%1.2f", p.fAer) + ",\t\t!AER, radius of atomic elements\n";
    // The NSIG value comes from the argument; p.fNsig is not read here.
    text += std::to_string(nNsig) + ",\t\t!NSIG\n";
    if (nNsig != -1) {
        text += Printf("%.2f", p.fSigMin) + ",\t\t!NSIG\n";
        text += Printf("%.2f", p.fSigMax) + ",\t\t!NSIG\n";
    }
    text += Printf("%.1f", p.fTemperature) + ",\t\t!Temperature (K)\n";
    text += Printf("%.5f", p.fViscosity) + ",\t\t!Solvent viscosity (Poise)\n";
    text += Printf("%.1f", p.fMolarMass) + ",\t\t!Mw (Da)\n";
    text += Printf("%.4f", p.fVbar) + ",\t\t!vbar (ml/g)\n";
    text += Printf("%.5f", p.fDensity) + ",\t\t!Solvent density (g/ml)\n";
    text += "0,\n0,\n0,\n0,\n*" + std::string(19, ' ');
    return text;
}

std::string HydroProResultsFolder(const std::string& base, const std::string& name) {
    std::string folder = base + name;
    // Only the name is chosen. Until the caller creates the folder, a second call returns the same
    // one.
    while (std::filesystem::exists(folder))
        folder += "_";
    return folder;
}

std::string HydroProResultsText(const std::string& results) {
    auto line = [&](std::size_t from) {
        std::size_t end = results.find_first_of("\r\n", from);
        // A last line without a line break runs to the end of the text.
        if (end == std::string::npos) end = results.size();
        return results.substr(from, std::min<std::size_t>(end - from, 999));
    };
    std::vector<std::string> errors;
    // The search resumes just behind the three asterisks, so a second group on the same line adds
    // its own, shorter entry.
    for (std::size_t at = results.find("***"); at != std::string::npos; at = results.find("***", at + 3))
        errors.push_back(line(at));
    std::string text;
    if (!errors.empty()) {
        text = "Error Messages:\n";
        for (const std::string& e : errors)
            text += e + "\n";
        text += "\n\n";
    }
    const std::size_t s = results.find("Sedimentation coefficient:");
    if (s != std::string::npos) text += line(s);
    text +=
        "\n\n(Compare experimental s-values at the same conditions, \ni.e. transform experimental s-values "
        "from Tolvex to s20w \n[see Tolvex Calculator function]\nif you used standard conditions in "
        "HYDROPRO)";
    text += kHydroProReference;
    return text;
}
