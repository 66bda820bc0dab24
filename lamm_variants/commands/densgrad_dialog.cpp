#include "lamm_variants/commands/densgrad_dialog.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/model_reset.h"
#include "app/txla_window.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "lamm/lamm_settings.h"
#include "lamm_variants/inhomogeneous_solvent.h"
#include "numerics/error_box.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/hydro/solvent.h"
#include "numerics/services/paths.h"
#include "numerics/services/services.h"
#include "resources/command_ids.h"
#include "resources/resources.h"

namespace {

constexpr double kWaterCompressibility = 4.591e-4; // per MPa

constexpr const char* kTruncationNote =
    "make sure Lamm equation option 'dynamically truncate grid' \nis not used "
    "when macromolecular flotation near meniscus can occur";
constexpr const char* kCosoluteNote = "this is only implemented for regular Lamm equation models\nlike "
                                      "discrete noninteracting species (boundary "
                                      "and analytical zone centrifugation)\nc(s) and c(M) distributions";
constexpr const char* kCompressibleNote =
    "this is only implemented for regular Lamm equation models and ls-g*(s)\nlike discrete noninteracting "
    "species (boundary and analytical zone centrifugation)\nc(s) and c(M) distributions";

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// An open-file dialog for a coefficient file; true with the chosen path.
bool AskCoefficientFile(TXLAWindow* window, const char* title, std::string& path) {
    TFileDialogRequest request;
    request.sTitle = title;
    request.filters = {{"dat files (*.dat*)", "*.dat*"}, {"All Files (*.*)", "*.*"}};
    std::vector<std::string> paths;
    if (!RunOpenFileDialog(window, request, paths) || paths.empty()) return false;
    path = paths.front();
    return true;
}

// A chosen coefficient file is taken only when its relation holds at the loading; otherwise the box names the
// file and what is wrong, and the file and coefficients in force stay.
bool ChosenCoefficientFileHolds(TCoefficientFile file, const std::string& path) {
    int count = 0;
    double* a = ReadCheckedCoefficientFile(file, path, InhomogeneousSolvent.dCosoluteLoading, &count);
    const bool holds = a != nullptr;
    std::free(a);
    return holds;
}

// The same for the density or viscosity file, whose coefficients replace those in force; false when the file
// was refused.
bool LoadChosenCoefficientFile(TCoefficientFile file, const std::string& path, std::string& pathInForce,
                               double*& coefficients, int& count) {
    int n = 0;
    double* a = ReadCheckedCoefficientFile(file, path, InhomogeneousSolvent.dCosoluteLoading, &n);
    if (!a) return false;
    std::free(coefficients);
    coefficients = a;
    count = n;
    pathInForce = path;
    return true;
}

// The density or viscosity relation of the solution at the loading: the file in force is read when none is
// loaded; coefficients that fail at this loading are released (the relation is then water's). What is wrong
// is named only when bSay: the confirmation chose the cosolute, its loading or the model just now; a later
// confirmation that changes none of them has been told already and shows nothing.
void CoefficientsInForce(TCoefficientFile file, const std::string& path, double*& coefficients, int& count,
                         bool bSay) {
    const double loading = InhomogeneousSolvent.dCosoluteLoading;
    std::string fault;
    if (!coefficients) {
        coefficients = ReadCoefficientFileChecked(file, path, loading, &count, fault);
        if (!coefficients && bSay) ShowError(fault.c_str(), 0);
        return;
    }
    fault = CoefficientFileFault(file, path, coefficients, count, loading);
    if (fault.empty()) return;
    if (bSay) ShowError(fault.c_str(), 0);
    std::free(coefficients);
    coefficients = nullptr;
    count = 0;
}

// A molar mass follows its species' s and D through the Svedberg relation M = s RT / ((1 - vbar rho) D): with
// s scaled by sFactor, D by dFactor and the buoyancy changed, M is scaled by sFactor / dFactor x (buoyancy
// before) / (buoyancy after). Taken directly, not through D, so that a species whose s is 0 (an equilibrium
// species) keeps its M.
double MolarMassFactor(double sFactor, double dFactor, double buoyancyBefore, double buoyancyAfter) {
    return sFactor / dFactor * buoyancyBefore / buoyancyAfter;
}

// The solvent of fields 842 and 843 (density g/ml, viscosity Pa s): the model's while it is on; before, the
// buffer in force, so that switching the model on and off again leaves the buffer as it was.
float ShownSolventDensity() {
    const TInhomogeneousSolvent& is = InhomogeneousSolvent;
    return is.bInhomogeneousSolvent ? is.fSolventDensity : fBufferDensity;
}
float ShownSolventViscosity() {
    const TInhomogeneousSolvent& is = InhomogeneousSolvent;
    return is.bInhomogeneousSolvent ? is.fSolventViscosity : fBufferViscosity * fWaterViscosity20;
}

// The apparent vbar of case 2 as field 845 shows it: the one in force while the cosolute model is on (a
// fitted one included), else the one entered before, else fVbar.
float ShownCosoluteVbar() {
    const TInhomogeneousSolvent& is = InhomogeneousSolvent;
    if (is.bInhomogeneousSolvent && is.bSedimentingCosolute) return is.fSolventVbar;
    return is.fCosoluteVbar != 0 ? is.fCosoluteVbar : fVbar;
}

void FillTransfer(TDensgradTransfer& t) {
    const TInhomogeneousSolvent& is = InhomogeneousSolvent;
    t.bUseModel = is.bInhomogeneousSolvent != 0;
    t.sVbar = Format("%.4f", fVbar);
    t.bFitVbar = is.bFitSolventVbar != 0;
    t.bCompressible = is.bCompressibleSolvent != 0;
    t.sCompressibility = Format("%.4f", 1e4 * is.dSolventCompressibility);
    t.sDensity = Format("%.6f", ShownSolventDensity());
    t.sViscosity = Format("%.4f", 10 * double(ShownSolventViscosity()));
    t.bCosolute = is.bSedimentingCosolute != 0;
    t.sCosoluteVbar = Format("%.4f", ShownCosoluteVbar());
    t.sLoading = Format("%.3f", is.dCosoluteLoading);
    t.bIdeal = !is.bNonidealCosolute;
    t.sCosoluteS = Format("%.3f", is.dCosoluteS);
    t.sCosoluteD = Format("%.2f", 1e7 * is.dCosoluteD);
    t.bNonideal = is.bNonidealCosolute != 0;
    t.sDNonidPath = szDNonidPath;
    t.sSNonidPath = szSNonidPath;
    t.bCsCl = is.bCosoluteCsCl != 0;
    t.sGridSize = std::to_string(is.nCosoluteGridSetting);
    t.bPlot = is.bPlotCosoluteData != 0;
    t.bSave = is.bSaveCosoluteData != 0;
    t.sDensityPath = szDensityTablePath;
    t.sViscosityPath = szViscosityTablePath;
    t.bAddWaterCompressibility = is.bAddWaterCompressibilityChoice != 0;
    t.bLoadD = t.bLoadS = t.bLoadDensity = t.bLoadViscosity = false;
    t.sTempFolder = szTempFolder;
}

// The value of a number field; a text that is not a number >= 0 (possible while the model switch is clear,
// when the dialog closes without its check) keeps the value in force.
float Number(const std::string& text, float current) {
    return IsNonNegativeNumber(text.c_str()) ? TextToFloat(text.c_str()) : current;
}

// A field that shows value in pszFormat: the value with all its digits unless its text was changed (a fitted
// vbar, a viscosity of more digits than the field shows).
float ShownField(const std::string& text, const char* pszFormat, float value) {
    return text == Format(pszFormat, value) ? value : Number(text, value);
}
float VbarField(const std::string& text, float current) {
    return ShownField(text, "%.4f", current);
}

// Steps 2 to 8: the settings from the block, the coefficient files asked for.
void ApplyTransfer(TXLAWindow* window, const TDensgradTransfer& t) {
    TInhomogeneousSolvent& is = InhomogeneousSolvent;
    const bool bWasCosoluteInUse = is.bSedimentingCosolute && is.bInhomogeneousSolvent;
    const bool bWasCosolute = is.bSedimentingCosolute != 0;
    const double previousLoading = is.dCosoluteLoading;
    // the values the fields showed, taken with all their digits where their text is unchanged
    const float fShownDensity = ShownSolventDensity(), fShownViscosity = ShownSolventViscosity();
    const float fShownCosoluteVbar = ShownCosoluteVbar();
    SetModelValue(fVbar, VbarField(t.sVbar, fVbar)); // where the model keeps it (slot 3 of c(s)), and fVbarRho
    is.bFitSolventVbar = t.bFitVbar;

    is.bCompressibleSolvent = t.bCompressible;
    is.bSedimentingCosolute = is.bDynamicCosoluteGradient = t.bCosolute;
    is.dSolventCompressibility =
        double(Number(t.sCompressibility, float(is.dSolventCompressibility * 1e4))) * 1e-4;
    is.fSolventDensity = ShownField(t.sDensity, "%.6f", fShownDensity);
    const float fPoise = ShownField(t.sViscosity, "%.4f", 10 * fShownViscosity);
    if (fPoise != 10 * fShownViscosity) {
        is.fSolventViscosity = fPoise * 0.1f;
        is.fSolventRelViscosity = is.fSolventViscosity / fWaterViscosity20;
    } else if (!is.bInhomogeneousSolvent) { // the buffer in force, taken over as it is
        is.fSolventViscosity = fShownViscosity;
        is.fSolventRelViscosity = fBufferViscosity;
    }
    // The apparent vbar of case 2: the one typed; untouched, the one in force (a fitted one with all its
    // digits), or while none was typed, fVbar (the one just confirmed).
    const bool bCosoluteVbarTyped = t.sCosoluteVbar != Format("%.4f", fShownCosoluteVbar);
    if (bCosoluteVbarTyped) is.fCosoluteVbar = Number(t.sCosoluteVbar, fShownCosoluteVbar);
    const float fApparentVbar = bCosoluteVbarTyped ? is.fCosoluteVbar
                                : bWasCosoluteInUse ? is.fSolventVbar
                                : is.fCosoluteVbar != 0 ? is.fCosoluteVbar
                                                        : fVbar;
    is.fSolventVbar = is.bSedimentingCosolute ? fApparentVbar : fVbar;
    is.dCosoluteLoading = Number(t.sLoading, float(is.dCosoluteLoading));
    is.bNonidealCosolute = t.bNonideal && !t.bIdeal;
    is.dCosoluteS = Number(t.sCosoluteS, float(is.dCosoluteS));
    is.dCosoluteD = double(Number(t.sCosoluteD, float(is.dCosoluteD * 1e7))) * 1e-7;
    is.bCosoluteCsCl = t.bCsCl;

    std::string chosen;
    if (t.bLoadD) {
        if (!AskCoefficientFile(window, "Select NONIDEAL D(c) Data File", chosen)) {
            ShowError("Could Not Open New NONIDEAL D(c) Data File", 0);
            if (!is.bCosoluteCsCl) is.bNonidealCosolute = 0;
        } else if (ChosenCoefficientFileHolds(kCosoluteDCoefficients, chosen)) {
            szDNonidPath = chosen;
        }
    }
    if (t.bLoadS) {
        if (!AskCoefficientFile(window, "Select NONIDEAL s(c) Data File", chosen)) {
            ShowError("Could Not Open New NONIDEAL s(c) Data File", 0);
            if (!is.bCosoluteCsCl) is.bNonidealCosolute = 0;
        } else if (ChosenCoefficientFileHolds(kCosoluteSCoefficients, chosen)) {
            szSNonidPath = chosen;
        }
    }

    // rounded down; a size beyond any allocation stays an int (the cosolute then runs without arrays)
    const float gridValue = Number(t.sGridSize, float(is.nCosoluteGridSetting));
    const int grid = gridValue < 1e8f ? int(gridValue) : 100000000;
    is.nCosoluteGridSize = is.nCosoluteGridSetting = grid;
    is.bPlotCosoluteData = t.bPlot;
    is.bSaveCosoluteData = t.bSave;

    // A choice that was cancelled or refused has had its one box: the setting stays as it was, and the file
    // in force is not read in its place now.
    bool bDensityRefused = false, bViscosityRefused = false;
    if (t.bLoadDensity) {
        bDensityRefused = true;
        if (AskCoefficientFile(window, "Select DENSITY(c) Data File", chosen))
            bDensityRefused = !LoadChosenCoefficientFile(kDensityCoefficients, chosen, szDensityTablePath,
                                                         is.pdDensityCoefficients, is.nDensityCoefficients);
        else
            ShowError("Could Not Open New DENSITY(c) Data File", 0);
    }
    if (t.bLoadViscosity) {
        bViscosityRefused = true;
        if (AskCoefficientFile(window, "Select VISCOSITY(c) Data File", chosen))
            bViscosityRefused =
                !LoadChosenCoefficientFile(kViscosityCoefficients, chosen, szViscosityTablePath,
                                           is.pdViscosityCoefficients, is.nViscosityCoefficients);
        else
            ShowError("Could Not Open New VISCOSITY(c) Data File", 0);
    }
    is.bAddWaterCompressibilityChoice = t.bAddWaterCompressibility;

    if (is.bSedimentingCosolute) {
        // The files the cosolute needs are named when this confirmation chose it (or the model with it) or
        // a new loading; otherwise their state was told when it was chosen.
        const bool bSay = !bWasCosolute || (t.bUseModel && !bWasCosoluteInUse) ||
                          is.dCosoluteLoading != previousLoading;
        if (!bDensityRefused || is.pdDensityCoefficients)
            CoefficientsInForce(kDensityCoefficients, szDensityTablePath, is.pdDensityCoefficients,
                                is.nDensityCoefficients, bSay);
        if (!bViscosityRefused || is.pdViscosityCoefficients)
            CoefficientsInForce(kViscosityCoefficients, szViscosityTablePath, is.pdViscosityCoefficients,
                                is.nViscosityCoefficients, bSay);
        is.bAddWaterCompressibility = is.bAddWaterCompressibilityChoice;
        if (is.bAddWaterCompressibility) is.dSolventCompressibility = kWaterCompressibility;
        const double viscosity = CosoluteSolutionViscosity(is.dCosoluteLoading);
        is.fSolventRelViscosity = float(viscosity / double(fWaterViscosity20));
        is.fSolventViscosity = float(viscosity);
        is.fSolventDensity = float(CosoluteSolutionDensity(is.dCosoluteLoading));
    }
}

// What a Run or Fit computes from that the dialog can change: the species and the parameter vector, vbar and
// buffer, and the solvent model with its coefficient files.
struct TSolventModelState {
    std::vector<float> values;
    std::vector<int> flags;
    std::vector<double> solvent;
    std::vector<std::string> paths;
    bool operator==(const TSolventModelState&) const = default;
};

TSolventModelState CurrentSolventModelState() {
    const TInhomogeneousSolvent& is = InhomogeneousSolvent;
    TSolventModelState state;
    for (int k = 1; k <= kFitVectorSlots; ++k) {
        state.values.push_back(pfFitVector[k]);
        state.flags.push_back(pnFitVectorFlags[k]);
    }
    for (int i = 1; i <= nSpecies; ++i) {
        state.values.push_back(pfS[i]);
        state.values.push_back(pfMorD[i]);
    }
    for (float v : {fVbar, fVbarRho, fBufferDensity, fBufferViscosity, fGridMin})
        state.values.push_back(v);
    state.flags.push_back(bApparentVbar);
    state.solvent = {double(is.bInhomogeneousSolvent), double(is.bCompressibleSolvent),
                     double(is.bSedimentingCosolute), double(is.bDynamicCosoluteGradient),
                     is.dSolventCompressibility, double(is.fSolventDensity), double(is.fSolventViscosity),
                     double(is.fSolventRelViscosity), double(is.fSolventVbar), is.dCosoluteS, is.dCosoluteD,
                     is.dCosoluteLoading, double(is.bNonidealCosolute), double(is.bCosoluteCsCl),
                     double(is.nCosoluteGridSize), double(is.bAddWaterCompressibility),
                     double(is.bStandardConditions), double(is.bFitSolventVbar)};
    for (int k = 1; k <= is.nDensityCoefficients && is.pdDensityCoefficients; ++k)
        state.solvent.push_back(is.pdDensityCoefficients[k]);
    state.solvent.push_back(-1); // separates the two lists
    for (int k = 1; k <= is.nViscosityCoefficients && is.pdViscosityCoefficients; ++k)
        state.solvent.push_back(is.pdViscosityCoefficients[k]);
    state.paths = {szDNonidPath, szSNonidPath};
    return state;
}

// The vbar, the grid and the solvent of a continuous model are no species: the conversions leave them, so
// nothing of them is remembered and put back around the model's time on.
void SwitchOn(TXLAWindow* window) {
    TInhomogeneousSolvent& is = InhomogeneousSolvent;
    is.bInhomogeneousSolvent = 1;
    if (bTruncateGrid && !is.bTruncationNoteShown) {
        is.bTruncationNoteShown = true;
        MessageBox(window, kTruncationNote, "");
    }
    window->CheckMenuItem(CM_INHOMOGENEOUS_SOLVENT, true);
    if (!is.bCaseNoteShown) {
        is.bCaseNoteShown = true;
        MessageBox(window, is.bSedimentingCosolute ? kCosoluteNote : kCompressibleNote, "Attention");
    }
    MessageBox(window, "changing s and D (and M) to standard conditions!", "");
    ConvertToStandardConditions(window);
}

void SwitchOff(TXLAWindow* window) {
    TInhomogeneousSolvent& is = InhomogeneousSolvent;
    is.bInhomogeneousSolvent = 0;
    window->CheckMenuItem(CM_INHOMOGENEOUS_SOLVENT, false);
    if (is.bStandardConditions) {
        MessageBox(window, "changing s and D (and M) back to experimental conditions!", "");
        ConvertToExperimentalConditions(window);
    }
    FreeSolventCoefficients();
    is.bFitSolventVbar = 0;
}

} // namespace

void InitDensgradTransfer(TDensgradTransfer& buffer) {
    buffer = TDensgradTransfer{};
}

TMCDDensgradParamsBox::TMCDDensgradParamsBox(TWindow* parent, TDensgradTransfer& t)
    : TDialog(parent, DIALOG_866) {
    BindCheck(857, t.bUseModel);
    BindEdit(838, t.sVbar);
    BindCheck(839, t.bFitVbar);
    BindCheck(840, t.bCompressible);
    BindEdit(841, t.sCompressibility);
    BindEdit(842, t.sDensity);
    BindEdit(843, t.sViscosity);
    BindCheck(844, t.bCosolute);
    BindEdit(845, t.sCosoluteVbar);
    BindEdit(846, t.sLoading);
    BindCheck(863, t.bIdeal);
    BindEdit(864, t.sCosoluteS);
    BindEdit(865, t.sCosoluteD);
    BindCheck(847, t.bNonideal);
    BindEdit(848, t.sDNonidPath);
    BindEdit(849, t.sSNonidPath);
    BindCheck(850, t.bCsCl);
    BindEdit(851, t.sGridSize);
    BindCheck(852, t.bPlot);
    BindCheck(853, t.bSave);
    BindEdit(854, t.sDensityPath);
    BindEdit(855, t.sViscosityPath);
    BindCheck(856, t.bAddWaterCompressibility);
    BindCheck(858, t.bLoadD);
    BindCheck(859, t.bLoadS);
    BindCheck(860, t.bLoadDensity);
    BindCheck(861, t.bLoadViscosity);
    BindEdit(862, t.sTempFolder);
}

bool TMCDDensgradParamsBox::CanClose() {
    if (!IsChecked(857)) return true;
    for (int id : {838, 841, 842, 843, 845, 846, 864, 865, 851})
        if (!IsNonNegativeNumber(GetControlText(id).c_str())) return false;
    // s and D are scaled by the relative viscosity: 0 would divide by zero.
    if (!(TextToFloat(GetControlText(843).c_str()) > 0)) {
        MessageBox(this, "the solvent viscosity must be above 0 Poise", "Inhomogeneous Solvent Parameters");
        return false;
    }
    return true;
}

void RunDensgradDialog(TXLAWindow* window) {
    TDensgradTransfer& t = window->DensgradTransfer;
    FillTransfer(t);
    TMCDDensgradParamsBox box(window, t);
    if (box.Execute() != kIdOk) return;
    const TSolventModelState before = CurrentSolventModelState();
    const bool wasOn = InhomogeneousSolvent.bInhomogeneousSolvent != 0;
    ApplyTransfer(window, t);
    if (t.bUseModel && !wasOn)
        SwitchOn(window);
    else if (!t.bUseModel && wasOn)
        SwitchOff(window);
    // With the sedimenting cosolute the vbar that floats is the model's own (fSolventVbar, the vbar including
    // solvation); the vbar of the sequence stays fixed.
    const TInhomogeneousSolvent& is = InhomogeneousSolvent;
    bApparentVbar = char(is.bInhomogeneousSolvent && is.bSedimentingCosolute);
    // The fit on screen was made with the values before: it goes, as after a model switch. The solvent's own
    // settings count while the model is (or was) on.
    TSolventModelState after = CurrentSolventModelState();
    if (!wasOn && !is.bInhomogeneousSolvent) {
        after.solvent = before.solvent;
        after.paths = before.paths;
    }
    if (!(after == before)) ClearModelResults(window);
}

// The species of the model (the slots that hold a species' s and M or D; the grid, vbar and solvent of a
// continuous model, a log10 K, ... stay) to standard conditions, and the buffer to water at 20 C. The
// conversion is remembered for its reversal.
void ConvertToStandardConditions(TXLAWindow*) {
    TInhomogeneousSolvent& is = InhomogeneousSolvent;
    TInhomogeneousSolvent::TStandardConversion& c = is.StandardConversion;
    c.bByMass = bSpeciesByMolarMass && !bModelContinuous;
    if (c.bByMass) UnpackParameterVector();
    c.dSFactor = StandardConditionsSFactor();
    c.dDFactor = double(is.fSolventRelViscosity);
    c.fVbarRho = fVbarRho;
    const double buoyancyBefore = 1 - double(fVbarRho);
    const double buoyancyAfter = 1 - double(fVbar) * double(fWaterDensity20);
    c.fMFactor = float(MolarMassFactor(c.dSFactor, c.dDFactor, buoyancyBefore, buoyancyAfter));
    for (int i = 1; i <= nSpecies; ++i) {
        if (HoldsSpeciesMorD(i)) {
            if (c.bByMass)
                SetModelValue(pfMorD[i], pfMorD[i] > 0 ? pfMorD[i] * c.fMFactor : pfMorD[i]);
            else
                SetModelValue(pfMorD[i], pfMorD[i] > 0 ? pfMorD[i] * is.fSolventRelViscosity : 0.0f);
        }
        if (HoldsSpeciesS(i)) SetModelValue(pfS[i], pfS[i] * float(c.dSFactor));
    }
    if (!bModelContinuous) PackParameterVector();
    SetModelValue(fBufferDensity, fWaterDensity20); // and fVbarRho
    SetModelValue(fBufferViscosity, 1.f);
    is.bStandardConditions = 1;
}

// The reverse of the conversion made when the model went on, with its factors whatever the solvent settings
// are now, so that the species come back as they were; the buffer becomes the solvent of the model (with the
// sedimenting cosolute its apparent vbar, a fitted one included, the vbar). A molar mass follows the
// Svedberg relation when that changed the buoyancy.
void ConvertToExperimentalConditions(TXLAWindow*) {
    TInhomogeneousSolvent& is = InhomogeneousSolvent;
    const TInhomogeneousSolvent::TStandardConversion& c = is.StandardConversion;
    if (c.bByMass) UnpackParameterVector();
    const double buoyancyStandard = 1 - double(fVbarRho);
    SetModelValue(fBufferDensity, is.fSolventDensity);
    if (is.bSedimentingCosolute) SetModelValue(fVbar, is.fSolventVbar); // and fVbarRho
    const auto massBack = [&](float M) {
        if (!(M > 0)) return M;
        if (fVbarRho == c.fVbarRho) return M / c.fMFactor;
        return M * float(MolarMassFactor(1 / c.dSFactor, 1 / c.dDFactor, buoyancyStandard, 1 - double(fVbarRho)));
    };
    for (int i = 1; i <= nSpecies; ++i) {
        if (HoldsSpeciesMorD(i))
            SetModelValue(pfMorD[i], c.bByMass ? massBack(pfMorD[i]) : float(pfMorD[i] / c.dDFactor));
        if (HoldsSpeciesS(i)) SetModelValue(pfS[i], float(pfS[i] / c.dSFactor));
    }
    SetModelValue(fBufferViscosity, is.fSolventRelViscosity);
    is.bStandardConditions = 0;
    PackParameterVector();
}

void TXLAWindow::CmInhomogeneousSolvent() {
    RunDensgradDialog(this);
}
