// The parameter report (see parameter_report.h).
#include "app/parameter_report.h"

#include <cstdio>
#include <filesystem>

#include "app/txla_window.h"
#include "data/scan_set.h"
#include "fitting/fit_state.h"
#include "fitting/parameter_store.h"
#include "lamm/lamm_settings.h"
#include "numerics/error_box.h"
#include "numerics/services/sounds.h"
#include "platform/dialogs.h"
#include "platform/services.h"

namespace {

// Turns the current fit parameters into a plain-text report and delivers it to a file or to the
// clipboard. ParametersText does the formatting and changes no state; it reads the named globals,
// but the concentrations straight from pfFitVector, so both callers run UnpackParameterVector
// first. Saving settles the file name and the question about overwriting before it unpacks and
// formats.
std::string Format(const char* pszFormat, double d)
{
    char sz[128];
    std::snprintf(sz, sizeof sz, pszFormat, d);
    return sz;
}

std::string Format2(const char* pszFormat, double a, double b)
{
    char sz[128];
    std::snprintf(sz, sizeof sz, pszFormat, a, b);
    return sz;
}

} // namespace

std::string ParametersText(bool bClipboard)
{
    std::string t;
    for (int i = 1; i <= kSpeciesCount; ++i) {
        if (!pnSpeciesIncluded[i]) continue;
        char sz[64];
        std::snprintf(sz, sizeof sz, "\n\ncomponent %d included:\n", i);
        t += sz;
        t += bSpeciesByMolarMass ? Format("M\t=\t%f g/Mol", pfMorD[i]) : Format("D\t=\t%.3f *10^-7 cm^2/sec", pfMorD[i]);
        t += pnFitMorD[i] ? "\t(floated)\n" : "\t(fixed)\n";
        t += Format("s\t=\t%.3f S", pfS[i]);
        t += pnFitS[i] ? "\t\t\t(floated)" : "\t\t\t(fixed)";
        if (!bClipboard) t += "\n";
    }
    t += "\n\nconcentrations = ";
    // Slot k of the vector belongs to component k - 8, so k = 11 is printed only when component 3
    // is included. A component left out leaves no gap: with 1 and 3 included the line holds two
    // numbers.
    for (int k = 9; k <= 12; ++k)
        if (pnSpeciesIncluded[k - 8]) t += Format("%.3f | ", pfFitVector[k]);
    t += "(first is total, next are fractions)";
    t += Format("\n\nmeniscus at \t%1.4f cm", fMeniscus);
    t += bFitMeniscus ? "\t\t(floated)\n" : "\t\t(fixed)\n";
    t += Format("bottom at \t%1.4f cm", fBottom);
    t += bFitBottom ? "\t\t(floated)\n" : "\t\t(fixed)\n\n";
    t += Format("baseline at \t%1.5f OD", fBaseline);
    if (bFloatBaseline || bFitBaseline)
        t += "\t\t(floated)\n";
    else
        t += bClipboard ? "\t\t(fitxed)\n" : "\t\t(fixed)\n";
    if (bFitTINoise) t += bClipboard ? "\t\ttime independent baseline fitted\n" : "\t\t(time independently fitted)";
    t += Format2("\nfitted from %1.4f to %1.4f cm\n", fFitLeftLim, fFitRightLim);
    t += bExperimentalInitialDistribution ? "with experimental initial distribution"
                                          : "with constant initial distribution";
    t += Format("\nsimulation start time %f sec", SedimentationStartTime()); // 0 while the offset is off
    t += bFitStartTime ? "\t\t(floated)\n" : "\t\t(fixed)\n";
    char sz[160];
    // The sum of squares is worked back from the rmsd and the point count: rmsd 0.01 with 400
    // points prints SSR=0.04.
    std::snprintf(sz, sizeof sz, "\nrmsd=%f (n=%.0f,SSR=%f)\n", double(fCurrentRmsd), double(fRmsdPoints),
                  double(fCurrentRmsd) * double(fCurrentRmsd) * double(fRmsdPoints));
    t += sz;
    return t;
}

void SaveParametersText(TXLAWindow*, std::string& path)
{
    // The scan names count from 1. The new extension replaces the old one: report.txt with a first
    // scan ending in .ra1 becomes report.ra1. This comes before the existence test so that the
    // question names the file really written.
    if (nScans > 0 && ppszScanFileNames && ppszScanFileNames[1]) {
        std::filesystem::path p(path);
        p.replace_extension(std::filesystem::path(ppszScanFileNames[1]).extension());
        path = p.string();
    }
    // Opening for reading tells whether the file exists and leaves its content alone; mode "w"
    // would empty it before the user has answered.
    if (std::FILE* existing = std::fopen(path.c_str(), "r")) {
        std::fclose(existing);
        PlayInfoSound();
        char szQuestion[600];
        std::snprintf(szQuestion, sizeof szQuestion, "file %s already exists!\nOverwrite?", path.c_str());
        if (MessageBox(nullptr, szQuestion, "ERROR", TBoxButtons::YesNo) != kIdYes) {
            MessageBox(nullptr, "parameters not saved", "ERROR");
            return;
        }
    }
    ShowWaitCursor();
    UnpackParameterVector();
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        const std::string text = "could not open " + path;
        ShowError(text.c_str(), 0);
        ShowArrowCursor();
        return;
    }
    const std::string text = ParametersText(false);
    std::fputs(text.c_str(), file);
    std::fclose(file);
    ShowArrowCursor();
}

int CopyParametersText(TXLAWindow*)
{
    UnpackParameterVector();
    return CopyTextToClipboard(ParametersText(true)) ? 1 : 0;
}
