// Each model keeps its own values, through the user's path. Every pair of models of the Model menu, generated
// from the menu table: model A chosen from its command and values typed into its Parameters dialog, model B
// chosen and other values typed into its dialog, then A chosen again: A's dialog shows what it showed when it
// was left, nothing of B's; and B chosen again shows B's. The models that need data of their own kind are
// chosen with those data loaded (the light-scattering models with measurements, electrophoresis c(v) with
// electrophoresis scans); the values of the data (meniscus and bottom, the solvent, the numerical settings of
// the Lamm solution) are neither typed nor compared, and stay with the data. Beside the pairs, which need no
// Run, the Runs of c(s) after light scattering, and the fit information that shows only what its model was
// computed with.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/parameters_command.h"
#include "display/commands/computation_display.h"
#include "display/fit_info_band.h"
#include "distributions/distribution_state.h"
#include "fitting/commands/fit_runner.h"
#include "fitting/fit_info.h"
#include "app/params_box.h"
#include "data/scan_set.h"
#include "fitting/fit_limits.h"
#include "fitting/model_flags.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/hydro/solvent.h"
#include "numerics/services/preference_values.h"
#include "params_fixture.h"
#include "resources/command_ids.h"
#include "resources/resources.h"
#include "tests/app/model_menu_items.h"
#include "tests/data/dls_measurement.h"

namespace {

enum class TData { kNone, kSedimentation, kLightScattering, kElectrophoresis };

// The command items of the "Model" popup of a menu table, in menu order.
std::vector<int> ModelMenuCommands(const TMenuDef& menu) {
    std::vector<int> commands;
    for (const TModelItem& item : ModelMenuItems(menu))
        commands.push_back(item.nCommand);
    return commands;
}

TData DataOf(int nCommand) {
    switch (nCommand) {
    case CM_DISCRETE_STOKES_RADII:
    case CM_CUMULANTS:
    case CM_DLS_I_RH:
    case CM_DLS_I_D:
    case CM_DLS_I_RH_TIME_COURSE:
        return TData::kLightScattering;
    case CM_ELECTROPHORESIS_CV:
        return TData::kElectrophoresis;
    default:
        return TData::kSedimentation;
    }
}

const TParamsBoxDef* Resource(int nId) {
    for (const TParamsBoxDef& def : ParamsBoxResources())
        if (def.nId == nId) return &def;
    return nullptr;
}

// The edit fields of the dialog; the other controls are check boxes and radio buttons.
bool IsEdit(int nId) {
    static const std::set<int> kEdits = {405, 406, 407, 412, 413, 414, 419, 420, 421, 426,
                                         427, 428, 433, 435, 437, 438, 439, 440, 443};
    return kEdits.count(nId) > 0;
}

// The controls of a resource that show values of the data, not of the model: meniscus and bottom (or the
// length of the linear cell), the numerical settings of the Lamm solution and the signal per mg/ml, and the
// solvent.
bool IsDataValue(int nResource, const TParamsControlDef& c) {
    static const std::set<std::string> kSolvent = {"partial spec. volume", "buffer density",
                                                   "buffer viscosity (Poise)"};
    if (c.nId == 435 || c.nId == 437 || c.nId == 440) return true;
    if ((c.nId == 438 || c.nId == 439) && nResource != 892) return true; // 892: the overlay's values
    if (nResource == 604 && c.nId == 419) return true;                   // vbar beside its fit box
    return kSolvent.count(c.pszLabel) > 0;
}

// Check boxes that are not toggled: they start questions or computations of their own (the nonideal first
// species, the calibration of the scaling law and the fit of its Ks with or without deconvolution).
bool IsLeftAsShown(int nResource, int nId) {
    static const std::set<std::pair<int, int>> kLeft = {{400, 450}, {573, 450}, {888, 425},
                                                        {888, 409}, {888, 416}, {873, 416}};
    return kLeft.count({nResource, nId}) > 0;
}

// The radio groups of the resources that have them (the other check boxes stand alone).
std::vector<std::vector<int>> RadioGroups(int nResource) {
    switch (nResource) {
    case 333:
    case 334:
    case 335:
        return {{447, 448}, {450, 451}};
    case 586:
        return {{449, 448}};
    case 596:
    case 599:
        return {{445, 429, 430, 442, 446}};
    default:
        return {};
    }
}

// An edit's number moved by d (|x| + 1), written as the dialog wrote it (its decimals, or its exponent form);
// where that is too little to show in the decimals written, by 10 d of the last one.
std::string Moved(const std::string& shown, double d) {
    char* end = nullptr;
    const double x = std::strtod(shown.c_str(), &end);
    if (end == shown.c_str() || *end != '\0') return shown; // "buffer": no number
    const std::size_t e = shown.find_first_of("eE");
    const std::size_t dot = shown.find('.');
    const int decimals =
        dot == std::string::npos ? 0 : int((e == std::string::npos ? shown.size() : e) - dot - 1);
    const char* format = e == std::string::npos ? "%.*f" : "%.*e";
    char text[64];
    std::snprintf(text, sizeof text, format, decimals, x + d * (std::fabs(x) + 1));
    if (text == shown)
        std::snprintf(text, sizeof text, format, decimals, x + 10 * d * std::pow(10.0, -decimals));
    return text;
}

class TModelMemoryTest : public TParamsTest {
  protected:
    void SetUp() override {
        TParamsTest::SetUp();
        if (IsSkipped()) return;
        InstallComputationDisplay(); // the services the program installs at start-up
        InstallFitInfoTexts();
        pOtherHandler = TScript::SetFailureHandler(&ReportUnexpected);
        fRadialResolution = 0.003f; // c(s,ff0) asks for pre-averaged data
        bWizardMessages = false;
        // Three absorbance scans of a boundary moving through the cell at 50000 rpm, 20 C.
        for (int i = 1; i <= 3; ++i) {
            std::string text = "boundary\nR 1 20.0 50000 " + std::to_string(600 * i) + " ";
            char line[96];
            std::snprintf(line, sizeof line, "%.4e 280 1\n", 600.0 * i * std::pow(50000 * M_PI / 30, 2));
            text += line;
            for (int k = 0; k <= 60; ++k) {
                const double r = 6.0 + 0.02 * k;
                std::snprintf(line, sizeof line, "%.4f %.5f 0.001\n", r,
                              0.5 + 0.5 * std::tanh((r - 6.3 - 0.15 * i) / 0.05));
                text += line;
            }
            const std::string name = "0000" + std::to_string(i) + ".RA1";
            WriteText(name, text);
            vSedimentationFiles.push_back(PathOf(name));
        }
        // Two light-scattering measurements of 5 nm spheres.
        const double D = 1.38065e-23 * 293.15 / (6 * M_PI * 0.001002 * 5e-9), q = DlsScatteringVector();
        for (int i = 1; i <= 2; ++i) {
            const std::string name = "m" + std::to_string(i) + ".dlsdat";
            WriteText(name, DlsMeasurementText(100 * i,
                                               [&](int, double tau) { return std::exp(-D * q * q * tau); }));
            vLightScatteringFiles.push_back(PathOf(name));
        }
        // Two electrophoresis scans (two-number header).
        WriteText("00001.RA2", "ep1\nI x 100.0 530 1\n 6.0 100 1\n 6.1 10 1\n 6.2 1 1\n 6.3 1 1\n");
        WriteText("00002.RA2", "ep2\nI x 200.0 530 1\n 6.0 1000 1\n 6.1 100 1\n 6.2 10 1\n 6.3 1 1\n");
        vElectrophoresisFiles = {PathOf("00001.RA2"), PathOf("00002.RA2")};
    }
    void TearDown() override {
        if (pOtherHandler) TScript::SetFailureHandler(pOtherHandler);
        bWizardMessages = true;
        bTwoNumberHeader = bElectrophoresisLoad = 0;
        TParamsTest::TearDown();
    }

    // The data a model needs loaded; once electrophoresis scans are loaded (their reader stays), they stand
    // for the sedimentation data.
    void Have(TData data) {
        if (data == TData::kSedimentation && eLoaded == TData::kElectrophoresis) return;
        if (data == eLoaded) return;
        if (data == TData::kLightScattering) {
            TScript::AnswerOpenFiles(vLightScatteringFiles);
            ASSERT_TRUE(pWindow->Find(CM_LOAD_DLS_DATA));
        } else if (data == TData::kSedimentation && !bTwoNumberHeader) {
            TScript::AnswerOpenFiles(vSedimentationFiles);
            TScript::AnswerInput("1"); // every file
            TScript::AnswerBox("CHECK TIME STAMP", "no time stamp information available", kIdNo);
            ASSERT_TRUE(pWindow->Find(CM_LOAD_NEW_FILES));
        } else {
            TScript::AnswerOpenFiles(vElectrophoresisFiles);
            TScript::AnswerInput("1");
            TScript::AnswerBox("CHECK TIME STAMP", "no time stamp information available", kIdNo);
            ASSERT_TRUE(pWindow->Find(CM_LOAD_ELECTROPHORESIS_DATA)); // and its model
            nCurrent = CM_ELECTROPHORESIS_LAMM;
            data = TData::kElectrophoresis;
        }
        Settle("load");
        eLoaded = data;
    }

    // Nothing unexpected but the notices of the regularization and of the scan times that some model changes
    // show (taken as they come), and no answer left over by a step.
    static void ReportUnexpected(const std::string& text) {
        if (text.find("Please Note: Switching now to") == std::string::npos &&
            text.find("times from w^2t option") == std::string::npos)
            ADD_FAILURE() << "unexpected interaction: " << text;
    }
    void Settle(const std::string& step) {
        EXPECT_EQ(TScript::PendingAnswers(), 0) << step << ": " << TScript::PendingAnswersText();
        TScript::ClearTranscript();
    }

    // The model of nCommand chosen from the Model menu, its questions answered; the van Holde-Weischet
    // analysis is given the resolution pszResolution, and the text its question showed is returned.
    std::string Choose(int nCommand, const std::string& resolution = "") {
        Have(DataOf(nCommand));
        const bool bAgain = nCommand == nCurrent;
        if (nCommand == CM_NONIDEAL_CS && !bModelCofS && (bFitTINoise || bFitRINoise)) {
            Choose(CM_CONTINUOUS_CS); // "need to run normal c(s) first"
        }
        switch (nCommand) {
        case CM_EXTERNAL_LOADING_CELL:
            TScript::AnswerInput("0.01");
            break;
        case CM_DISCRETE_STOKES_RADII: {
            char text[32]; // the viscosity as shown, taken unchanged
            const double poise = 10.0 * fBufferViscosity * fWaterViscosity20;
            std::snprintf(text, sizeof text, poise > 0.01 ? "%f" : "%e", poise);
            TScript::AnswerInput(text);
            break;
        }
        case CM_CM_INVARIANT_D:
            if (!bAgain) TScript::AnswerBox("", "distribution will be c(Mbuoyant)", kIdOk);
            break;
        case CM_CM_PRIOR_VBAR:
            if (bAgain) break;
            for (const char* text : {"1.04248", "0.01909", "8"})
                TScript::AnswerInput(text);
            TScript::AnswerBox("", "using vbar(M) relationship", kIdOk);
            break;
        case CM_FM_SCALING_LAW:
            if (!bAgain) TScript::AnswerBox("C(M) POWERLAW", "enter new s(M) power-law calibration?", kIdNo);
            break;
        case CM_VAN_HOLDE_WEISCHET:
            TScript::AnswerBox("Van Holde Weischet Analysis", "for sedimentation?", kIdYes);
            TScript::AnswerInput(resolution);
            if (!bAgain) TScript::AnswerBox("", "show plot with extrapolation", kIdNo);
            break;
        case CM_EXTRAPOLATE_AREA_FRACTIONS:
            if (bAgain) break;
            TScript::AnswerBox("ATTENTION", "has not been fully examined", kIdOk);
            TScript::AnswerBox("", "show plot with extrapolation", kIdNo);
            break;
        default:
            break;
        }
        EXPECT_TRUE(pWindow->Find(nCommand));
        std::string shown;
        for (const TScriptRecord& r : TScript::Records("input"))
            if (r.sText == "enter resolution") shown = r.sDetail;
        Settle("choosing " + std::to_string(nCommand));
        nCurrent = nCommand;
        return shown;
    }

    // The Parameters dialog opened and cancelled: its resource and what it showed (empty without a dialog).
    std::pair<int, std::map<int, std::string>> Look() {
        const int nResource = ParamsBoxResourceForModel();
        if (nResource == 0) return {0, {}};
        TScript::AnswerDialog(nResource, {}, kIdCancel);
        EXPECT_TRUE(pWindow->Find(CM_PARAMETERS));
        const std::vector<TScriptRecord> dialogs = TScript::Records("dialog");
        std::map<int, std::string> shown;
        if (!dialogs.empty()) shown = DialogControls(dialogs.back());
        Settle("looking at dialog " + std::to_string(nResource));
        return {nResource, shown};
    }

    // Values of role 0 or 1 typed into the dialog that shows `shown` the first time: every edit of the model
    // moved, every check box of the model toggled in role 0 and kept in role 1, the next button of each radio
    // group pressed (role 0) or the one after (role 1). OK, with the questions that follow answered.
    void Type(int nResource, const std::map<int, std::string>& shown, int nRole) {
        const TParamsBoxDef* def = Resource(nResource);
        ASSERT_NE(def, nullptr) << nResource;
        const std::vector<std::vector<int>> groups = RadioGroups(nResource);
        const auto inGroup = [&](int nId) {
            for (const auto& group : groups)
                if (std::find(group.begin(), group.end(), nId) != group.end()) return true;
            return false;
        };
        std::map<int, std::string> typed;
        for (const TParamsControlDef& c : def->controls) {
            if ((c.fStyle & kStyleDisabled) || IsDataValue(nResource, c) || !shown.count(c.nId)) continue;
            const std::string& text = shown.at(c.nId);
            if (IsEdit(c.nId)) {
                typed[c.nId] = Moved(text, nRole == 0 ? 0.1 : 0.2);
            } else if (!inGroup(c.nId) && !IsLeftAsShown(nResource, c.nId)) {
                typed[c.nId] = nRole == 0 ? (text == "1" ? "0" : "1") : text;
            }
        }
        for (const auto& group : groups) {
            std::size_t on = 0;
            for (std::size_t i = 0; i < group.size(); ++i)
                if (shown.count(group[i]) && shown.at(group[i]) == "1") on = i;
            const std::size_t chosen = (on + 1 + std::size_t(nRole)) % group.size();
            for (std::size_t i = 0; i < group.size(); ++i)
                typed[group[i]] = i == chosen ? "1" : "0";
        }
        Parameters(nResource, typed);
    }

    // The Parameters dialog answered with these entries and OK, with the questions that follow answered.
    void Parameters(int nResource, std::map<int, std::string> typed) {
        TScript::AnswerDialog(nResource, typed, kIdOk);
        // The multiple nonideal species ask the extinction of the species they load.
        if (nResource == 892) {
            const auto loads = [&](int nId) {
                return typed.count(nId) && std::strtod(typed[nId].c_str(), nullptr) > 0;
            };
            if (loads(443)) TScript::AnswerInput("1"), TScript::AnswerInput("1");
            if (loads(426)) TScript::AnswerInput("1");
        }
        // A floated meniscus or bottom asks for their limits the first time, and whenever outside them.
        const auto floats = [&](int nId, int bNow) {
            return typed.count(nId) ? typed[nId] == "1" : bNow != 0;
        };
        const auto outside = [](float v, float lo, float hi) {
            return lo > 0 && hi > 0 && (v < lo || v > hi);
        };
        const bool bMeniscus = floats(434, bFitMeniscus), bBottom = floats(436, bFitBottom);
        if ((!bMeniscusFitWarned && (bMeniscus || bBottom)) ||
            (bMeniscus && outside(fMeniscus, fMinMeniscus, fMaxMeniscus)) ||
            (bBottom && outside(fBottom, fMinBottom, fMaxBottom))) {
            if (bElectrophoresisGeometry)
                TScript::AnswerInput("0"); // the meniscus' range by default
            else
                TScript::AnswerDialog(1086, {}, kIdOk);
        }
        EXPECT_TRUE(pWindow->Find(CM_PARAMETERS));
        Settle("dialog " + std::to_string(nResource));
    }

    void Run() {
        EXPECT_TRUE(pWindow->Find(CM_RUN));
        Settle("Run");
    }

    // What a model shows as its own after its values were set: its dialog, or the van Holde-Weischet
    // analysis' resolution.
    struct TShown {
        int nResource = 0;
        std::map<int, std::string> controls;
        std::string sResolution;
    };

    // Model nCommand chosen and its values of role nRole set.
    void Set(int nCommand, int nRole) {
        const std::string resolution = nRole == 0 ? "31" : "37";
        Choose(nCommand, resolution);
        sResolutionSet = resolution; // a whole number is shown as one
        const auto [nResource, shown] = Look();
        if (nResource == 0) return;
        const auto first =
            mFirstShown.insert({{nCommand, nResource}, shown}).first; // the same values each time
        Type(nResource, first->second, nRole);
    }
    // What model nCommand shows as it is left (a load of another kind of data may have changed it, and the
    // load of electrophoresis scans chooses a model of its own).
    TShown Own(int nCommand) {
        if (nCommand != nCurrent) Choose(nCommand);
        TShown own;
        std::tie(own.nResource, own.controls) = Look();
        if (own.nResource == 0) own.sResolution = sResolutionSet;
        return own;
    }

    // Model nCommand chosen again: it shows `own`, except the values of the data.
    void Expect(int nCommand, const TShown& own, const std::string& what) {
        const std::string shownResolution = Choose(nCommand, own.sResolution);
        if (own.nResource == 0) {
            EXPECT_EQ(shownResolution, own.sResolution) << what;
            return;
        }
        const auto [nResource, shown] = Look();
        ASSERT_EQ(nResource, own.nResource) << what;
        for (const TParamsControlDef& c : Resource(nResource)->controls) {
            if (IsDataValue(nResource, c) || !own.controls.count(c.nId)) continue;
            EXPECT_EQ(shown.count(c.nId) ? shown.at(c.nId) : "<none>", own.controls.at(c.nId))
                << what << ": control " << c.nId << " \"" << c.pszLabel << "\" of dialog " << nResource;
        }
    }

    std::vector<std::string> vSedimentationFiles, vLightScatteringFiles, vElectrophoresisFiles;
    TData eLoaded = TData::kNone;
    std::string sResolutionSet; // the van Holde-Weischet resolution answered last
    std::map<std::pair<int, int>, std::map<int, std::string>> mFirstShown; // by command and dialog
    TScript::TFailureHandler pOtherHandler = nullptr;
    int nCurrent = CM_DISCRETE_SPECIES;
};

// The lines of the fit information as the band shows them.
std::vector<std::string> BandLines() {
    std::vector<std::string> lines;
    for (const FitInfoLine& line : ShownFitInfoLines())
        lines.push_back(line.text);
    return lines;
}
bool BandShows(const std::string& part) {
    for (const std::string& line : BandLines())
        if (line.find(part) != std::string::npos) return true;
    return false;
}
std::string BandText() {
    std::string text;
    for (const std::string& line : BandLines())
        text += line + "\n";
    return text;
}

// c(s) with its range 0.5 - 10 S in 10 points, P 0.68, f/f0 floated and a floated baseline, run; then
// light-scattering data (their load leaves the meniscus of c(s) fixed) and I(Rh) with P 0.55 and a baseline
// of its own, run; then the scans again and c(s): its dialog shows what c(s) was left with (none of the
// radii, P or baseline of I(Rh)), and the Run computes over 0.5 - 10 S with P 0.68.
TEST_F(TModelMemoryTest, CofSAfterLightScatteringRunsWithItsOwnValues) {
    Choose(CM_CONTINUOUS_CS);
    Parameters(320, {{405, "10"},
                     {406, "0.5"},
                     {407, "10"},
                     {413, "0.68"},
                     {416, "1"},
                     {419, "1.5"},
                     {432, "1"},
                     {435, "5.95"},
                     {437, "7.3"}});
    Run();
    ASSERT_EQ(nDistributionPoints, 10);
    Have(TData::kLightScattering);
    const auto [nResource, left] = Look();
    ASSERT_EQ(nResource, 320);

    Choose(CM_DLS_I_RH);
    Parameters(333, {{405, "9"}, {413, "0.55"}, {432, "1"}, {433, "0.01605"}});
    Run();
    ASSERT_EQ(nDistributionPoints, 9);
    EXPECT_NEAR(fRegularizationLevel, 0.55f, 1e-6f);

    Choose(CM_CONTINUOUS_CS);
    const auto [nResourceBack, back] = Look();
    ASSERT_EQ(nResourceBack, 320);
    for (const TParamsControlDef& c : Resource(320)->controls)
        if (!IsDataValue(320, c)) {
            EXPECT_EQ(back.at(c.nId), left.at(c.nId)) << "control " << c.nId;
        }
    EXPECT_EQ(back.at(406), "0.5");
    EXPECT_EQ(back.at(407), "10.0");
    EXPECT_EQ(back.at(413), "0.68000");
    EXPECT_EQ(back.at(416), "1");
    EXPECT_EQ(back.at(432), "1");
    Run();
    ASSERT_EQ(nDistributionPoints, 10);
    EXPECT_FLOAT_EQ(pDistribution[0][1], 0.5f);
    EXPECT_FLOAT_EQ(pDistribution[0][10], 10.0f);
    EXPECT_NEAR(fRegularizationLevel, 0.68f, 1e-6f);
    EXPECT_TRUE(BandShows("regularization P = 0.68")) << BandText();
}

// The values of the data stay shared: the solvent typed into the c(s) dialog and the meniscus are those of
// c(M) chosen next; the vbar changed there is the one of c(s) chosen again, and of its Run.
TEST_F(TModelMemoryTest, TheValuesOfTheDataStayWithTheData) {
    Choose(CM_CONTINUOUS_CS);
    Parameters(320, {{405, "10"},
                     {406, "0.5"},
                     {407, "10"},
                     {420, "0.70"},
                     {421, "1.01"},
                     {426, "0.0110"},
                     {435, "5.95"},
                     {437, "7.3"}});
    Choose(CM_CONTINUOUS_CM);
    auto [nResource, shown] = Look();
    ASSERT_EQ(nResource, 311);
    EXPECT_EQ(shown.at(420), "0.70000");
    EXPECT_EQ(shown.at(421), "1.01000");
    EXPECT_EQ(shown.at(426), "0.01100");
    EXPECT_EQ(shown.at(435), "5.9500");
    Parameters(311, {{420, "0.75"}});

    Choose(CM_CONTINUOUS_CS);
    std::tie(nResource, shown) = Look();
    ASSERT_EQ(nResource, 320);
    EXPECT_EQ(shown.at(420), "0.75000");
    EXPECT_EQ(shown.at(406), "0.5"); // and its own range
    Run();
    EXPECT_FLOAT_EQ(fVbar, 0.75f);
    EXPECT_FLOAT_EQ(fBufferDensity, 1.01f);
}

// The band shows the values of the model it was computed with: after c(s) with f/f0 1.5 and a fixed baseline
// of 0.02, the van Holde-Weischet analysis shows the baseline it found, the extrapolation of area fractions
// no baseline, and I(Rh) no frictional ratio.
TEST_F(TModelMemoryTest, TheBandShowsOnlyTheValuesOfItsModel) {
    Choose(CM_CONTINUOUS_CS);
    Parameters(320, {{405, "10"},
                     {406, "0.5"},
                     {407, "10"},
                     {416, "0"},
                     {419, "1.5"},
                     {432, "0"},
                     {433, "0.02"},
                     {435, "5.95"},
                     {437, "7.3"}});
    Run();
    ASSERT_TRUE(BandShows("frict ratio = 1.500000")) << BandText();
    ASSERT_TRUE(BandShows("Baseline = 0.020000")) << BandText();

    Choose(CM_VAN_HOLDE_WEISCHET, "10");
    TScript::AnswerBox("Van Holde Weischet Analysis", "resolution was reduced", kIdOk);
    Run();
    EXPECT_FALSE(BandShows("Baseline = 0.020000")) << BandText();
    char line[64];
    std::snprintf(line, sizeof line, "Baseline = %f", double(fBaseline));
    EXPECT_TRUE(BandShows(line)) << BandText();

    // The area fractions of ls-g*(s) have no baseline value: their groups are centred.
    Choose(CM_EXTRAPOLATE_AREA_FRACTIONS);
    Parameters(324,
               {{405, "10"}, {419, "5"}, {416, "1"}, {420, "2"}}); // a frame of two scans slides over three
    Run();
    ASSERT_TRUE(BandShows("rmsd=")) << BandText();
    EXPECT_FALSE(BandShows("Baseline")) << BandText();

    Choose(CM_DLS_I_RH);
    Parameters(333, {{405, "9"}});
    Run();
    ASSERT_TRUE(FitInfoBandShown());
    EXPECT_FALSE(BandShows("frict ratio")) << BandText();
}

// c(M) with vbar(M) computes each grid point with the vbar of its mass; the band shows the vbar the user set,
// not the one of the last grid point computed.
TEST_F(TModelMemoryTest, CofMWithVbarOfMShowsTheUsersVbar) {
    Choose(CM_CM_PRIOR_VBAR);
    ASSERT_EQ(bModelCofMVbarOfM, 1);
    const float vbar = fVbar;
    Run();
    ASSERT_TRUE(BandShows("rmsd=")) << BandText();
    EXPECT_EQ(fVbar, vbar);
    char line[64];
    std::snprintf(line, sizeof line, "vbar = %.4f", double(vbar));
    EXPECT_TRUE(BandShows(line)) << BandText();
}

// The rmsd and the residual statistics of a Run are shown beside the values it was computed with only: a
// value changed in the Parameters dialog or a meniscus moved by "set meniscus+limits" (240) takes them off
// the band until the next Run; the dialog closed with OK and nothing changed leaves them.
TEST_F(TModelMemoryTest, TheRmsdStandsOnlyBesideTheValuesOfItsRun) {
    Choose(CM_DISCRETE_SPECIES);
    const std::map<int, std::string> species = {
        {401, "1"},   {402, "0"}, {403, "0"}, {404, "0"}, {405, "1"},    {406, "65000"},
        {407, "4.3"}, {408, "0"}, {415, "0"}, {422, "0"}, {431, "0"},    {455, "0"},
        {432, "0"},   {433, "0"}, {434, "0"}, {436, "0"}, {435, "5.95"}, {437, "7.3"}};
    Parameters(306, species);
    Run();
    ASSERT_TRUE(BandShows("rmsd=")) << BandText();
    ASSERT_TRUE(BandShows("Runs test")) << BandText();

    Parameters(306, {{407, "4.5"}});
    EXPECT_TRUE(BandShows("s = 4.500")) << BandText();
    EXPECT_FALSE(BandShows("rmsd=")) << BandText();
    EXPECT_FALSE(BandShows("Runs test")) << BandText();
    Run();
    EXPECT_TRUE(BandShows("rmsd=")) << BandText();

    TScript::AnswerDialog(1086, {{989, "5.96"}}, kIdOk);
    EXPECT_TRUE(pWindow->Find(CM_SET_MENISCUS_BOTTOM_LIMITS));
    Settle("240");
    EXPECT_TRUE(BandShows("Meniscus = 5.960000")) << BandText();
    EXPECT_FALSE(BandShows("rmsd=")) << BandText();
    Run();
    EXPECT_TRUE(BandShows("rmsd=")) << BandText();

    Parameters(306, {});
    EXPECT_TRUE(BandShows("rmsd=")) << BandText();
    EXPECT_TRUE(BandShows("Runs test")) << BandText();
}

// Each pair {A, B} of the Model menu's models: A set, B set, A again shows A's values as A was left (after
// the data of B were loaded), B again shows B's. The pairs with electrophoresis c(v) come last: its scans'
// reader stays for the loads after them.
TEST_F(TModelMemoryTest, EachModelOfAPairShowsItsOwnValuesWhenChosenAgain) {
    const std::vector<int> models = ModelMenuCommands(MENU_1);
    ASSERT_GE(models.size(), 30u);
    std::vector<std::pair<int, int>> pairs;
    for (std::size_t a = 0; a < models.size(); ++a)
        for (std::size_t b = a + 1; b < models.size(); ++b)
            pairs.push_back({models[a], models[b]});
    std::stable_partition(pairs.begin(), pairs.end(), [](const std::pair<int, int>& p) {
        return DataOf(p.first) != TData::kElectrophoresis && DataOf(p.second) != TData::kElectrophoresis;
    });
    for (const auto& [a, b] : pairs) {
        const std::string what = std::to_string(a) + " and " + std::to_string(b);
        SCOPED_TRACE(what);
        Set(a, 0);
        Have(DataOf(b));
        const TShown ownA = Own(a);
        Set(b, 1);
        Have(DataOf(a));
        const TShown ownB = Own(b);
        Expect(a, ownA, what + ", " + std::to_string(a) + " again");
        Expect(b, ownB, what + ", " + std::to_string(b) + " again");
        if (HasFailure()) break; // the first pair that fails tells enough
    }
}

} // namespace
