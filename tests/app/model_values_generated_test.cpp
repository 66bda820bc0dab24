// Tests generated over the models of the Model menu, not picked: the menu table is walked, so that a model added
// later is covered too. For each model the cases are found, not listed: every field of its Parameters dialog
// (the resource's own control table) is written through the dialog, and every command that writes model values
// is run, and the model values of ModelValueNames that change are the (model, value) cases. Then Run: the Run
// unpacks the parameter vector, so a value written to a home it does not read is undone by it; each case must
// hold after the Run what was written, and the Parameters dialog must show after the Run what it showed before.
// One Run serves all the values a round wrote.
#include <chrono>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <set>
#include <sstream>

#include "app/parameters_command.h"
#include "fitting/continuous_model_state.h"
#include "fitting/discrete_geometry.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "lamm/lamm_settings.h"
#include "lamm/solver_state.h"
#include "lamm_variants/inhomogeneous_solvent.h"
#include "model_choices_fixture.h"
#include "numerics/polling.h"
#include "platform/polling.h"
#include "resources/resources.h"
#include "tests/app/model_command_switches.h"
#include "tests/app/model_menu_items.h"
#include "tests/app/synthetic_scans.h"

namespace {

// The command items of the "Model" popup of the full-analysis menu.
std::vector<TModelItem> ModelMenuItems() { return ModelMenuItems(MENU_1); }

// ---- the model values ----

std::string ValueName(const TModelValueName& v) {
    if (v.pszName) return v.pszName;
    return std::string(v.pszArray) + "[" + std::to_string(v.nIndex) + "]";
}
float ValueOf(const TModelValueName& v) {
    switch (v.cType) {
    case 'f':
        return *static_cast<const float*>(v.pValue);
    case 'i':
        return float(*static_cast<const int*>(v.pValue));
    default:
        return float(*static_cast<const uint8_t*>(v.pValue));
    }
}
std::vector<float> ModelValues() {
    std::vector<float> values;
    for (const TModelValueName& v : ModelValueNames())
        values.push_back(ValueOf(v));
    return values;
}
bool Same(float a, float b) {
    return a == b || (std::isnan(a) && std::isnan(b)) || std::fabs(a - b) <= 1e-6f * std::fmax(1.f, std::fabs(a));
}

// What one writer wrote: the value's index in ModelValueNames, the writer and the value the program held right
// after the writer.
struct TWritten {
    std::string sWriter;
    float fValue;
};

// A round of writers followed by one Run.
class TRound {
  public:
    explicit TRound(std::string name) : sName(std::move(name)) {}
    // Runs the writer and takes the model values it changed as cases (a later writer of the same value
    // replaces the case).
    std::vector<std::size_t> Write(const std::string& writer, const std::function<void()>& action) {
        const std::vector<float> before = ModelValues();
        action();
        const std::vector<float> after = ModelValues();
        std::vector<std::size_t> changed;
        for (std::size_t i = 0; i < after.size(); ++i)
            if (!Same(before[i], after[i])) {
                written[i] = {writer, after[i]};
                changed.push_back(i);
            }
        return changed;
    }
    // After the Run: every value written holds what the writer left, unless the Run itself solves it.
    void CheckAfterRun(bool (*solvedByRun)(std::size_t)) const {
        const std::vector<float> now = ModelValues();
        const auto& names = ModelValueNames();
        for (const auto& [i, w] : written) {
            if (solvedByRun(i)) continue;
            EXPECT_TRUE(Same(now[i], w.fValue)) << sName << ": " << ValueName(names[i]) << " written " << w.fValue
                                                << " by " << w.sWriter << ", the Run left " << now[i];
        }
    }
    std::size_t Cases() const { return written.size(); }
    std::string sName;
    std::map<std::size_t, TWritten> written;
};

std::string Format(double v) {
    char sz[32];
    std::snprintf(sz, sizeof sz, "%.6g", v);
    return sz;
}

enum class TData { Velocity, LightScattering, Electrophoresis };

class TModelValuesTest : public TModelChoicesRunTest, public ::testing::WithParamInterface<TModelItem> {
  protected:
    void SetUp() override {
        // as a fresh program: every model value, the regularization and radial resolution, the meniscus and
        // bottom ranges and the optimiser's state that another model's test changed
        ResetModelValuesToStart();
        ResetPreferenceValues();
        ResetFitState();
        ResetLammSolverSettings();
        ResetLammSolverState();
        ResetDiscreteGeometry();
        ResetContinuousModelState();
        TModelChoicesRunTest::SetUp();
        bCheckTimeStamps = false;
    }
    void TearDown() override {
        TModelChoicesRunTest::TearDown();
        ResetModelCommandSwitches(); // the electrophoresis reader and the time offset
    }
    // ---- data ----
    // Four scans of one species (dDataS S of 50 kDa) at 600 s intervals in a cell from 6.0 to
    // 7.2 cm, 46 points every 0.02 cm from 6.0 to 6.9 cm (short of the pile-up at the bottom), loaded by Load New
    // Files; meniscus and bottom set to the cell's.
    void LoadVelocityScans(const std::function<void()>& afterFiles = nullptr) {
        const std::vector<std::string> names =
            WriteSyntheticScans(PathOf("v/"), {4, 46, 0.02, dDataS, dDataS * 7.22e-8 / 4, 0.0, 1});
        std::vector<std::string> paths;
        for (const std::string& name : names)
            paths.push_back(PathOf("v/" + name));
        TScript::AnswerOpenFiles(paths);
        TScript::AnswerInput("1"); // every file
        if (afterFiles) {
            afterFiles();
            pWindow->Find(CM_LOAD_NEW_FILES);
            return;
        }
        pWindow->Find(CM_LOAD_NEW_FILES);
        TScript::AnswerDialog(1086, {{989, "6.0"}, {979, "7.2"}}, kIdOk);
        pWindow->Find(CM_SET_MENISCUS_BOTTOM_LIMITS);
    }
    // Three electrophoresis scans (two-number header, intensities) of a boundary at 6.08, 6.11 and 6.14 cm.
    void LoadElectrophoresisScans(const std::function<void()>& afterFiles = nullptr) {
        std::filesystem::create_directories(PathOf("ep"));
        std::vector<std::string> paths;
        for (int i = 1; i <= 3; ++i) {
            std::string text = "ep\nI x " + std::to_string(100 * i) + ".0 530 1\n";
            for (int p = 0; p < 31; ++p) {
                const double r = 6.0 + 0.01 * p;
                const double signal = 0.5 * (1 + std::erf((r - 6.05 - 0.03 * i) / 0.02));
                char line[64];
                std::snprintf(line, sizeof line, "%.4f %.4f 1\n", r, 1000 * std::pow(10.0, -signal));
                text += line;
            }
            const std::string name = "ep/0000" + std::to_string(i) + ".RA1";
            WriteText(name, text);
            paths.push_back(PathOf(name));
        }
        TScript::AnswerOpenFiles(paths);
        TScript::AnswerInput("1");
        if (afterFiles) afterFiles();
        pWindow->Find(CM_LOAD_ELECTROPHORESIS_DATA);
    }
    // A reload: the same files loaded again, the answers queued by afterFiles given after the file choice, and
    // the cell not set again.
    void Reload(TData data, const std::function<void()>& afterFiles) {
        switch (data) {
        case TData::Velocity:
            LoadVelocityScans(afterFiles);
            break;
        case TData::LightScattering:
            break;
        case TData::Electrophoresis:
            LoadElectrophoresisScans(afterFiles);
            break;
        }
    }
    void Load(TData data) {
        switch (data) {
        case TData::Velocity:
            LoadVelocityScans();
            break;
        case TData::LightScattering:
            LoadTwoMeasurements();
            break;
        case TData::Electrophoresis:
            LoadElectrophoresisScans();
            break;
        }
    }

    // c(s) chosen with a grid of 20 and run (the nonideal c(s) estimates from its fit).
    void ChooseAndRunCs() {
        pWindow->Find(CM_CONTINUOUS_CS);
        TScript::AnswerDialog(320, {{405, "20"}}, kIdOk);
        pWindow->Find(CM_PARAMETERS);
        Run();
    }
    // Set Radial Resolution at 0.003 cm (c(s,ff0) asks for pre-averaged data), then the files loaded anew at
    // it, so that the grid of every Run, before and after a reload, is the one of that resolution.
    void PreAverage() {
        TScript::AnswerInput("0.003");
        TScript::AnswerBox("", "save as startup default?", kIdNo);
        TScript::AnswerBox("", "need to reload files", kIdNo);
        pWindow->Find(CM_SET_RADIAL_RESOLUTION);
        // the bottom of the cell lies beyond the data: the load notes it, and the cell is set again
        LoadVelocityScans([] { TScript::AnswerBox("LOAD FILES", "lies outside the loaded data", kIdOk); });
        TScript::AnswerDialog(1086, {{989, "6.0"}, {979, "7.2"}}, kIdOk);
        pWindow->Find(CM_SET_MENISCUS_BOTTOM_LIMITS);
    }

    // ---- how each model is chosen ----
    // The data the model needs: light-scattering measurements, electrophoresis scans, else velocity scans.
    static TData DataOf(int nCommand) {
        switch (nCommand) {
        case CM_DISCRETE_STOKES_RADII:
        case CM_CUMULANTS:
        case CM_DLS_I_RH:
        case CM_DLS_I_D:
        case CM_DLS_I_RH_TIME_COURSE:
            return TData::LightScattering;
        case CM_ELECTROPHORESIS_LAMM:
        case CM_ELECTROPHORESIS_CV:
        case CM_ELECTROPHORESIS_LS_GV:
            return TData::Electrophoresis;
        default:
            return TData::Velocity;
        }
    }
    // The steps a model needs before its command: c(s) run first (the nonideal c(s) estimates from its fit),
    // the table of M(s), pre-averaged data (c(s,ff0)).
    void Prepare(int nCommand) {
        switch (nCommand) {
        case CM_NONIDEAL_CS:
            ChooseAndRunCs();
            break;
        case CM_CS_WITH_MS_TABLE:
            WriteText("mofs.dat", "1 10\n10 180\n20 500\n");
            break;
        case CM_CS_FF0:
        case CM_CS_FF0_ONE_DISCRETE:
            PreAverage();
            break;
        default:
            break;
        }
    }
    // The answers to the questions of the model's command.
    static void AnswerModelCommand(int nCommand) {
        const auto tikhonovNote = [] {
            TScript::AnswerBox("ls-g(s)", "Please Note: Switching now to Tikhonov-Phillips Regularization", kIdOk);
        };
        switch (nCommand) {
        case CM_EXTERNAL_LOADING_CELL:
            TScript::AnswerInput("0.05");
            break;
        case CM_CM_INVARIANT_D:
            TScript::AnswerBox("", "distribution will be c(Mbuoyant)", kIdOk);
            break;
        case CM_CM_PRIOR_VBAR:
            for (const char* text : {"0.7", "0.01", "5"})
                TScript::AnswerInput(text);
            TScript::AnswerBox("", "using vbar(M) relationship", kIdOk);
            break;
        case CM_FM_SCALING_LAW:
            TScript::AnswerBox("C(M) POWERLAW", "enter new s(M) power-law calibration?", kIdNo);
            tikhonovNote();
            break;
        case CM_ZONE_CENTRIFUGATION_CS:
        case CM_ELECTROPHORESIS_LS_GV:
            tikhonovNote();
            break;
        case CM_LS_GS:
        case CM_LS_GS_ONE_DISCRETE:
        case CM_ZONE_CENTRIFUGATION_LS_GS:
            tikhonovNote();
            TScript::AnswerBox("", "switching on times from w^2t option", kIdOk);
            break;
        case CM_DISCRETE_STOKES_RADII:
            TScript::AnswerInput("0.01002");
            break;
        case CM_NONIDEAL_CS: // the c(s) run before shows its distribution over s
            TScript::AnswerBox("", "may need to recalculate before integrating distribution data", kIdOk);
            break;
        case CM_VAN_HOLDE_WEISCHET:
            TScript::AnswerBox("Van Holde Weischet Analysis", "van Holde-Weischet for sedimentation?", kIdYes);
            TScript::AnswerInput("2"); // fractions of boundaries that spread over a few points
            TScript::AnswerBox("", "show plot with extrapolation", kIdNo);
            break;
        case CM_EXTRAPOLATE_AREA_FRACTIONS:
            TScript::AnswerBox("ATTENTION", "Please Note: This model has not been fully examined", kIdOk);
            TScript::AnswerBox("", "show plot with extrapolation", kIdNo);
            break;
        default:
            break;
        }
    }
    // The first answer to the model's dialog: a grid of 20 where its field 405 is a resolution, and the settings a
    // model's first Run needs: c(M) with vbar(M) a grid from 1 kDa (the law has no vbar at M = 0),
    // the extrapolation of area fractions groups of two scans (the four scans give two groups), the nonideal
    // c(s) after c(s) an s range (it keeps the c(M) limits its command passes through, 0 to 355 kDa).
    static std::map<int, std::string> SetupFields(int nCommand, int nResource) {
        std::map<int, std::string> fields;
        for (const TParamsControlDef& c : ResourceDef(nResource)->controls)
            if (c.nId == 405 && std::string(c.pszLabel).find("resolution") != std::string::npos) fields[405] = "20";
        switch (nCommand) {
        case CM_NONIDEAL_CS:
            fields[407] = "20";
            break;
        case CM_CM_PRIOR_VBAR:
            fields[406] = "1000";
            break;
        case CM_EXTRAPOLATE_AREA_FRACTIONS:
            fields[420] = "2";
            break;
        default:
            break;
        }
        return fields;
    }
    // The question of the model's first Run: ls-g*(v) judges the v range as an s range.
    static void AnswerFirstRun(int nCommand) {
        if (nCommand == CM_ELECTROPHORESIS_LS_GV)
            TScript::AnswerBox("ERROR", "boundary does not reach left fit limit", kIdYes);
    }

    // ---- the dialog ----
    static const TParamsBoxDef* ResourceDef(int nResource) {
        for (const TParamsBoxDef& d : ParamsBoxResources())
            if (d.nId == nResource) return &d;
        return nullptr;
    }
    static bool ResourceShows(int nResource, int nId) {
        const std::vector<int> ids = EnabledControls(nResource);
        return std::find(ids.begin(), ids.end(), nId) != ids.end();
    }
    // The controls the dialog of the current model lets the user change: those its resource shows enabled.
    // The "calibrate" box of f(M) is an action that asks for a calibration file, not a value.
    static std::vector<int> EnabledControls(int nResource) {
        std::vector<int> ids;
        if (const TParamsBoxDef* def = ResourceDef(nResource))
            for (const TParamsControlDef& c : def->controls)
                if (c.nId >= 401 && c.nId <= 455 && !(c.fStyle & kStyleDisabled) &&
                    std::string(c.pszLabel) != "calibrate")
                    ids.push_back(c.nId);
        return ids;
    }
    // What the Parameters dialog shows now (opened and cancelled).
    std::map<int, std::string> Shown() {
        TScript::AnswerDialog(ParamsBoxResourceForModel(), {}, kIdCancel);
        pWindow->Find(CM_PARAMETERS);
        return DialogControls(TScript::Records("dialog").back());
    }
    // Another text for a control: a check box flipped; a number 3 % smaller (one unit of the last decimal the
    // field shows larger where 3 % is less than that unit, so that the next OK reads back what was written), a whole number of 10 or more
    // one less; a field at 0 takes 1.5 times the positive value of the field in the column before it (the species
    // columns: species of other sizes), else one unit of its last decimal (at most 0.01).
    static std::string Changed(int nId, const std::map<int, std::string>& shown) {
        const std::string text = shown.count(nId) ? shown.at(nId) : "";
        if (!ParamsBoxControlIsEdit(nId)) return text == "1" ? "0" : "1";
        const std::size_t point = text.find('.');
        const int decimals = point == std::string::npos ? 0 : int(text.size() - point - 1);
        const double unit = std::pow(10.0, -decimals);
        double v = std::atof(text.c_str());
        double changed = v == 0 ? std::fmax(unit, 0.01) : v == std::floor(v) && std::fabs(v) >= 10 ? v - 1 : v * 0.97;
        if (v == 0 && nId >= 408 && nId <= 428 && shown.count(nId - 7) && std::atof(shown.at(nId - 7).c_str()) > 0)
            changed = 1.5 * std::atof(shown.at(nId - 7).c_str());
        char sz[48];
        std::snprintf(sz, sizeof sz, "%.*f", decimals, changed);
        if (std::atof(sz) == std::atof(text.c_str())) std::snprintf(sz, sizeof sz, "%.*f", decimals, v + unit);
        return sz;
    }
    // The Parameters dialog of the current model answered with one control changed (and the box of the meniscus
    // and bottom ranges that floating either asks once).
    void WriteControl(int nId, const std::string& text) {
        const int nResource = ParamsBoxResourceForModel();
        TScript::AnswerDialog(nResource, {{nId, text}}, kIdOk);
        AnswerAfterDialog(nResource, nId, text);
        if (AsksRanges(nId, text)) AnswerMeniscusRanges();
        pWindow->Find(CM_PARAMETERS);
    }
    // The questions that the dialog of a model asks after OK, as the control written decides them: the
    // extinctions of the multiple nonideal species with a second and third species loaded.
    static void AnswerAfterDialog(int nResource, int nId, const std::string& text) {
        const auto valueAfter = [&](int nControl, float fNow) {
            return nId == nControl ? float(std::atof(text.c_str())) : fNow;
        };
        const auto flagAfter = [&](int nControl, bool bNow) { return nId == nControl ? text == "1" : bNow; };
        switch (nResource) {
        case 873:
        case 888: {
            bool bFitKs = flagAfter(416, bFitPowerLawKs);
            const bool bFitKb = nResource == 873 ? flagAfter(425, bFitPowerLawKb) : bFitPowerLawKb != 0;
            if (nResource == 888 && flagAfter(409, bNoDiffusionalDeconvolution) && (bFitKs || bFitKb)) {
                TScript::AnswerBox("ATTENTION", "fitting for ks and bs impossible without diffusion deconvolution",
                                   kIdOk);
                bFitKs = false;
            }
            if (bFitKs) TScript::AnswerBox("ATTENTION", "note: fitting ks will make prior calibration invalid", kIdOk);
            break;
        }
        case 319:
        case 320:
        default:
            break;
        }
        // A log-spaced grid from 0 is switched off with a box, and the dialog opens again.
        if (bModelContinuous && flagAfter(424, bLogGrid) && valueAfter(406, fGridMin) <= 0 &&
            ResourceShows(nResource, 424)) {
            TScript::AnswerBox("", "smin = 0 is incompatible with log spacing of grid", kIdOk);
            TScript::AnswerDialog(nResource, {}, kIdOk);
        }
        switch (nResource) {
        case 892:
            if (valueAfter(443, NonidealMultipleParameters[2].fValue) > 0) {
                TScript::AnswerInput("1");
                TScript::AnswerInput("1");
            }
            if (valueAfter(426, NonidealMultipleParameters[6].fValue) > 0) TScript::AnswerInput("1");
            break;
        default:
            break;
        }
    }
    // Whether the OK that writes text into control nId asks the ranges of meniscus and bottom: the first time
    // either floats, and whenever a floated start lies outside its range.
    static bool AsksRanges(int nId, const std::string& text) {
        const bool bMeniscus = nId == 434 ? text == "1" : bFitMeniscus != 0;
        const bool bBottom = nId == 436 ? text == "1" : bFitBottom != 0;
        const float m = nId == 435 ? float(std::atof(text.c_str())) : fMeniscus;
        const float b = nId == 437 ? float(std::atof(text.c_str())) : fBottom;
        const auto outside = [](float v, float lo, float hi) { return lo > 0 && hi > 0 && (v < lo || v > hi); };
        return (!bMeniscusFitWarned && (bMeniscus || bBottom)) ||
               (bMeniscus && outside(m, fMinMeniscus, fMaxMeniscus)) || (bBottom && outside(b, fMinBottom, fMaxBottom));
    }
    // "Set fit limits for meniscus & bottom" as it comes, confirmed without a change.
    void AnswerMeniscusRanges() {
        if (bElectrophoresisGeometry) {
            TScript::AnswerInput(Format(fMeniscus + 0.02f));
            TScript::AnswerInput(Format(fMeniscus - 0.02f));
        } else {
            TScript::AnswerDialog(1086, {}, kIdOk);
        }
    }

    // Every control of the current model's dialog written in turn, the edits first, each group in the order of
    // the ids (column by column), each control in a dialog of its own.
    // With keep: a control that writes no value for which keep holds is put back as it was.
    void WriteEveryControl(TRound& round, bool (*keep)(const TModelValueName&) = nullptr) {
        const int nResource = ParamsBoxResourceForModel();
        std::vector<int> controls = EnabledControls(nResource);
        std::sort(controls.begin(), controls.end());
        std::stable_partition(controls.begin(), controls.end(), ParamsBoxControlIsEdit);
        for (int nId : controls) {
            const std::map<int, std::string> shown = Shown();
            const std::string text = Changed(nId, shown);
            mFieldValues[nId] = round.Write("field " + std::to_string(nId) + " = " + text, [&] { WriteControl(nId, text); });
            if (keep && std::none_of(mFieldValues[nId].begin(), mFieldValues[nId].end(),
                                     [&](std::size_t i) { return keep(ModelValueNames()[i]); }))
                WriteControl(nId, shown.at(nId));
            EXPECT_TRUE(TScript::Failures().empty()) << round.sName << ", field " << nId << "\n"
                                                     << TScript::TranscriptText();
            TScript::ClearTranscript();
        }
    }
    // The number fields of the current model's dialog written in turn.
    void WriteEveryEdit(TRound& round) {
        std::vector<int> controls = EnabledControls(ParamsBoxResourceForModel());
        std::sort(controls.begin(), controls.end());
        for (int nId : controls)
            if (ParamsBoxControlIsEdit(nId)) {
                const std::string text = Changed(nId, Shown());
                round.Write("field " + std::to_string(nId) + " = " + text, [&] { WriteControl(nId, text); });
            }
    }
    // ---- the best-parameter backup ----
    // Fit with the meniscus floated.
    void Fit(bool bConfidenceOutOfReach = false) {
        WriteControl(434, "1");
        AnswerRefusalsOfTheRun();
        if (bConfidenceOutOfReach)
            TScript::AnswerBox("ATTENTION", "caught in local minimum or user interrupt at P = ", kIdOk);
        pWindow->Find(CM_FIT);
    }
    // The load of the same scans drops a meniscus or bottom more than 0.1 cm outside them with a word.
    static void AnswerMarkersOutsideTheData() {
        if (bDlsData || nScans < 1) return;
        float lo = ppfRadius[1][1], hi = ppfRadius[1][pnScanPoints[1]];
        for (int i = 2; i <= nScans; ++i) {
            lo = std::min(lo, ppfRadius[i][1]);
            hi = std::max(hi, ppfRadius[i][pnScanPoints[i]]);
        }
        for (const auto& [pszWhat, r] : {std::pair<const char*, float>{"meniscus", fMeniscus}, {"bottom", fBottom}})
            if (r != 0 && (r < lo - 0.1f || r > hi + 0.1f))
                TScript::AnswerBox("LOAD FILES", std::string(pszWhat) + " at ", kIdOk);
    }
    // The model command that the reload of a backup runs asks what it asks when chosen: f(M) the calibration,
    // c(s) the switch to maximum entropy when Tikhonov-Phillips regularization was on (zone c(s)).
    static void AnswerModelCommandOfTheBackup(int nCommand) {
        if (nCommand == CM_FM_SCALING_LAW)
            TScript::AnswerBox("C(M) POWERLAW", "enter new s(M) power-law calibration?", kIdNo);
        if (nCommand == CM_ZONE_CENTRIFUGATION_CS) { // c(s) leaves Tikhonov-Phillips, zone c(s) takes it again
            TScript::AnswerBox("continuous distribution", "Switching now to Maximum Entropy Regularization", kIdOk);
            TScript::AnswerBox("ls-g(s)", "Switching now to Tikhonov-Phillips Regularization", kIdOk);
        }
    }
    // The models the backup keeps: its model switches (the discrete species, the zone species, the nonideal single
    // and multiple species) and the continuous models of element 72 (c(s), c(s) with a discrete component by M,
    // c(s,ff0) with and without it, the general scaling law, f(M)), and zone c(s) (its switches and c(s)).
    static bool BackupKeepsModel(int nCommand) {
        for (int n : {CM_DISCRETE_SPECIES, CM_ZONE_CENTRIFUGATION_SPECIES, CM_NONIDEAL_SINGLE_SPECIES,
                      CM_NONIDEAL_MULTIPLE_SPECIES, CM_CONTINUOUS_CS, CM_CS_ONE_DISCRETE, CM_CS_FF0, CM_CS_FF0_ONE_DISCRETE,
                      CM_CS_SCALING_LAW, CM_FM_SCALING_LAW, CM_ZONE_CENTRIFUGATION_CS})
            if (n == nCommand) return true;
        return false;
    }
    // Whether the backup holds a model value under the current model: the value of a slot it holds (the
    // species block, slots 1-12 and 16-19; meniscus, bottom and baseline 13-15; the spare pair 1 in 20; the
    // lamella 23; the start time 24; the multiple nonideal species 25-34), or one of the values it names (vbar,
    // density, the c(s,ff0) range and resolution, the discrete component, lamella and start time).
    static bool BackupHolds(const TModelValueName& v) {
        const int nSlot = ModelValueSlot(v.pValue);
        if ((nSlot >= 1 && nSlot <= 20) || nSlot == 23 || nSlot == 24 || nSlot >= 25) return true;
        for (const void* p : {static_cast<const void*>(&fVbar), static_cast<const void*>(&fBufferDensity),
                              static_cast<const void*>(&fFf0Min), static_cast<const void*>(&fFf0Max),
                              static_cast<const void*>(&fFf0Count), static_cast<const void*>(&fDiscreteComponentM),
                              static_cast<const void*>(&fDiscreteComponentS), static_cast<const void*>(&fLamellaWidth),
                              static_cast<const void*>(&bFitLamellaWidth), static_cast<const void*>(&fStartTime),
                              static_cast<const void*>(&bFitStartTime)})
            if (p == v.pValue) return true;
        return false;
    }
    // The models whose Run does not read what the commands (fit limits, v*rho, the time offset, t0) or the
    // BRIMLET export (density, viscosity, vbar) write, and why; every other model's Run must change.
    static const char* RunIgnores(int nCommand, bool bBrimlet) {
        switch (nCommand) {
        case CM_DLS_I_D:
        case CM_CUMULANTS:
            return bBrimlet ? "correlation functions fitted in D, which no solvent value converts"
                            : "light scattering has no cell, buoyancy or sedimentation time";
        case CM_DLS_I_RH:
        case CM_DLS_I_RH_TIME_COURSE:
        case CM_DISCRETE_STOKES_RADII:
            return bBrimlet ? nullptr : "light scattering has no cell, buoyancy or sedimentation time";
        case CM_ELECTROPHORESIS_LAMM:
            return "migration has no buoyancy, and the scans' times are their own";
        case CM_ELECTROPHORESIS_LS_GV:
            return bBrimlet ? "migration has no buoyancy or hydrodynamics" : nullptr;
        case CM_LS_GS:
        case CM_ZONE_CENTRIFUGATION_LS_GS:
        case CM_VAN_HOLDE_WEISCHET:
            return bBrimlet ? "apparent s: no solvent value enters" : nullptr;
        case CM_EXTRAPOLATE_AREA_FRACTIONS:
            return bBrimlet ? "apparent s: no solvent value enters"
                            : "its result is the extrapolation plot, which holds no fit or distribution the Run keeps";
        case CM_LS_GS_ONE_DISCRETE:
        case CM_HYBRID_CS_LS_GS:
            return bBrimlet ? "apparent s, and the component whose D the solvent sets has no amplitude in these data"
                            : nullptr;
        case CM_NONIDEAL_SINGLE_SPECIES:
        case CM_NONIDEAL_MULTIPLE_SPECIES:
        case CM_CS_INVARIANT_D:
        case CM_CM_INVARIANT_D:
            return bBrimlet ? "species given by s and D (or buoyant M and D): no solvent value converts them" : nullptr;
        default:
            return nullptr;
        }
    }
    // ---- the other commands ----
    // "Set fit limits for meniscus & bottom" with meniscus and bottom 0.013 and 0.011 cm lower (under the linear
    // geometry of electrophoresis it asks the meniscus range alone).
    void SetMeniscusAndBottom() {
        if (bElectrophoresisGeometry)
            AnswerMeniscusRanges();
        else
            TScript::AnswerDialog(1086, {{989, Format(fMeniscus - 0.013f)}, {979, Format(fBottom - 0.011f)}}, kIdOk);
        pWindow->Find(CM_SET_MENISCUS_BOTTOM_LIMITS);
    }
    void SetVRho(const std::string& vbar, const std::string& density) {
        TScript::AnswerInput(vbar);
        TScript::AnswerInput(vbar);
        TScript::AnswerInput(density);
        pWindow->Find(CM_SET_V_RHO);
    }
    // Export to BRIMLET answered with density, viscosity (relative to water: asked in centipoise) and vbar; the
    // path length and rotor of sedimentation data taken; BRIMLET not launched. f(M) exports nothing.
    void ExportToBrimlet(float fDensity, float fRelativeViscosity, float fVbarAnswer) {
        if (!bModelFofM) {
            TScript::AnswerSaveFile(PathOf("export.xp"));
            TScript::AnswerInput(Format(fDensity));
            TScript::AnswerInput(Format(fRelativeViscosity * 1.002f));
            TScript::AnswerInput(Format(fVbarAnswer));
            if (!bDlsData && !bElectrophoresisData) {
                TScript::AnswerInput("1.2");
                TScript::AnswerInput("4");
            }
            TScript::AnswerBox("", "launch BRIMLET with data?", kIdNo);
        }
        pWindow->Find(CM_EXPORT_TO_BRIMLET);
    }

    // ---- Run ----
    // What the Run after a round computes compared with the Run before: another result (the round changed the
    // model), the same (the round changed how the model is written, not the model), or either.
    enum class TResult { Changed, Same, Either };
    // The Run after a round: what the round wrote holds after it; the dialog shows what it showed before (once
    // the fields' values are known, those of values the Run solves left out); what the Run computed is compared
    // with the Run before.
    void RunRound(const TRound& round, TResult expected) {
        const bool bCompareDialog = ParamsBoxResourceForModel() != 0 && !mFieldValues.empty();
        const std::map<int, std::string> shownBefore = bCompareDialog ? Shown() : std::map<int, std::string>{};
        Run();
        EXPECT_TRUE(TScript::Failures().empty()) << round.sName << "\n" << TScript::TranscriptText();
        round.CheckAfterRun(SolvedByRun);
        if (bCompareDialog) {
            const std::map<int, std::string> shownAfter = Shown();
            for (const auto& [nId, values] : mFieldValues)
                if (shownBefore.count(nId) && std::none_of(values.begin(), values.end(), SolvedByRun)) {
                    EXPECT_EQ(shownAfter.at(nId), shownBefore.at(nId)) << round.sName << ": field " << nId;
                }
        }
        const std::vector<float> result = RunResult();
        if (expected == TResult::Changed && round.Cases() > 0 && !bRunFailed) {
            EXPECT_GT(Difference(result, vResult), 1e-4) << round.sName << ": the Run computed what it computed before";
        } else if (expected == TResult::Same && !RunDependsOnTheRunBefore()) {
            EXPECT_LT(Difference(result, vResult), 1e-4) << round.sName << ": the Run computed another result";
        }
        vResult = result;
        TScript::ClearTranscript();
    }
    std::vector<float> vResult; // what the last Run computed
    double dDataS = 10; // S of the velocity scans
    std::map<int, std::vector<std::size_t>> mFieldValues; // the model values each field of the dialog writes
    void Run() {
        AnswerRefusalsOfTheRun();
        if (!bModelDlsIRhTime) {
            pWindow->Find(CM_RUN);
            return;
        }
        // The time course waits for a key after each window: "r" runs on. The computation's own polls, for which
        // a key is an interruption, hand the key on.
        pProgramKeyPoll = SetKeyPollHook(&PollHandingTheKeyOn);
        TScript::PressKeyAfterPolls(1, 'R');
        pWindow->Find(CM_RUN);
        SetKeyPollHook(pProgramKeyPoll);
    }
    static inline KeyPollHook pProgramKeyPoll = nullptr;
    static bool PollHandingTheKeyOn() {
        if (!pProgramKeyPoll()) return false;
        if (LastPolledKey() != 'R') return true;
        TScript::PressKeyAfterPolls(1, 'R');
        return false;
    }
    // The refusals with which a Run of some models ends, as the state decides them: c(v) is not implemented, and
    // the nonideal c(s) estimated from a fit needs a fit.
    static void AnswerRefusalsOfTheRun() {
        if (bModelElectrophoresisCofV) TScript::AnswerBox("", "c(v) model not implemented yet", kIdOk);
        if (bModelNonidealCofS && !bNonidealEstimateFromData && !bFitAvailable)
            TScript::AnswerBox("ERROR", "nonideal estimate based on fit needs a fit - run the model first", kIdOk);
    }
    // A Run whose result depends on the Run before: the nonideal c(s), which starts from the fit or the baseline and
    // noise estimates of the Run before.
    static bool RunDependsOnTheRunBefore() { return bModelNonidealCofS != 0; }
    // The largest difference of two results, infinite when their sizes differ.
    static double Difference(const std::vector<float>& a, const std::vector<float>& b) {
        return a.size() == b.size() ? LargestDifference(a, b) : INFINITY;
    }
    // A Run that solves the loading concentrations may leave a negative total on the first included species,
    // which the next Run refuses ("loading concentration < 0"): the user types a positive loading first.
    void KeepLoadingPositive(TRound& round) {
        int first = 0;
        for (int j = kSpeciesCount; j >= 1; --j)
            if (pnSpeciesIncluded[j]) first = j;
        if (!bModelDiscreteSpecies || !bLinearConcentrations || first == 0 || pfConcentration[first] >= 0) return;
        round.Write("a positive loading", [&] { WriteControl(405 + 7 * (first - 1), "1.00000"); });
    }
    // What a Run computed: the fits of every scan, the distribution and the rmsd.
    static std::vector<float> RunResult() {
        std::vector<float> r;
        for (int i = 1; i <= nScans; ++i)
            if (ppfFit && ppfFit[i]) r.insert(r.end(), ppfFit[i] + 1, ppfFit[i] + pnScanPoints[i] + 1);
        for (int j = 1; j <= nDistributionPoints; ++j)
            if (pDistribution[1]) r.push_back(pDistribution[1][j]);
        r.push_back(fCurrentRmsd);
        return r;
    }

    // The values a Run computes itself or takes from elsewhere: the loading concentrations solved linearly, the
    // baseline solved linearly, the grid of a continuous model read from the file "sdist" (with the log
    // spacing switched off).
    static bool SolvedByRun(std::size_t i) {
        const TModelValueName& v = ModelValueNames()[i];
        if (bModelContinuous && bSGridFromFile) {
            const int nSlot = ModelValueSlot(v.pValue);
            for (const void* p : {static_cast<const void*>(&fGridMin), static_cast<const void*>(&fGridMax),
                                  static_cast<const void*>(&fGridResolution), static_cast<const void*>(&bLogGrid)})
                if (p == v.pValue || (nSlot && nSlot == ModelValueSlot(p))) return true;
        }
        if (v.pValue == &fBaseline) return bFitBaseline != 0;
        for (int j = 1; j <= kSpeciesCount; ++j)
            if (v.pValue == &pfConcentration[j]) return bLinearConcentrations && pnSpeciesIncluded[j];
        return false;
    }
};

} // namespace

// For the model: the values its command writes (with a grid of 20 set where it has one); every control of its
// Parameters dialog; Set fit limits for meniscus & bottom (240), Set v*rho (218), Sedimentation Time Offset (256)
// and Fit t0 (255); Export to BRIMLET (its questions of density, viscosity and vbar); Fit M and s (217). One Run
// after each round.
TEST_P(TModelValuesTest, EveryValueWrittenReachesTheRun) {
    const TModelItem& model = GetParam();
    Load(DataOf(model.nCommand));
    ASSERT_GT(nScans, 0) << TScript::TranscriptText();
    Prepare(model.nCommand);
    ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    TScript::ClearTranscript();

    TRound chosen(model.sText + ", its command");
    chosen.Write("the model command", [&] {
        AnswerModelCommand(model.nCommand);
        pWindow->Find(model.nCommand);
    });
    ASSERT_TRUE(TScript::Failures().empty()) << model.sText << "\n" << TScript::TranscriptText();
    const int nResource = ParamsBoxResourceForModel();
    chosen.Write("Parameters (first grid)", [&] {
        if (nResource == 0) return;
        TScript::AnswerDialog(nResource, SetupFields(model.nCommand, nResource), kIdOk);
        pWindow->Find(CM_PARAMETERS);
    });
    AnswerFirstRun(model.nCommand);
    RunRound(chosen, TResult::Either);

    TRound dialog(model.sText + ", the Parameters dialog");
    WriteEveryControl(dialog);
    RunRound(dialog, TResult::Changed);

    TRound commands(model.sText + ", commands");
    KeepLoadingPositive(commands);
    commands.Write("Set fit limits for meniscus & bottom", [&] { SetMeniscusAndBottom(); });
    commands.Write("Set v*rho", [&] { SetVRho(Format(fVbar * 0.95f), Format(fBufferDensity * 1.02f)); });
    commands.Write("Sedimentation Time Offset", [&] { TimeOffset("300"); });
    commands.Write("Fit t0", [&] { pWindow->Find(CM_FIT_T0); });
    RunRound(commands, RunIgnores(model.nCommand, false) ? TResult::Either : TResult::Changed);

    TRound brimlet(model.sText + ", Export to BRIMLET");
    KeepLoadingPositive(brimlet);
    brimlet.Write("Export to BRIMLET",
                  [&] { ExportToBrimlet(fBufferDensity * 0.99f, fBufferViscosity * 1.1f, fVbar * 1.03f); });
    RunRound(brimlet, RunIgnores(model.nCommand, true) ? TResult::Either : TResult::Changed);

    TRound fitMAndS(model.sText + ", Fit M and s");
    KeepLoadingPositive(fitMAndS);
    fitMAndS.Write("Fit M and s", [&] { pWindow->Find(CM_FIT_M_AND_S); });
    RunRound(fitMAndS, TResult::Same);

    RecordProperty("cases", int(chosen.Cases() + dialog.Cases() + commands.Cases() + brimlet.Cases() +
                                fitMAndS.Cases()));
}

// Save, change every value, "load previous analysis?": the reload gives back every value the best-parameter
// backup holds (the species block of slots 1-12 and 16-19, meniscus, bottom, baseline, spare pair 1, lamella,
// the start time the Run used, the slots of the multiple nonideal species, vbar, density, the c(s,ff0) range and
// the discrete component), the dialog shows what it showed when saved, and the Run computes what it computed
// then. Saved by Update Saved Fit Parameters (827) where that saves (the c(s) kind), else by a Fit of what the
// model floats; the light-scattering load offers no backup. The time offset is off when saved (300 s typed) and
// on at 600 s when changed: it comes back off.
TEST_P(TModelValuesTest, SavedAnalysisComesBackWhole) {
    const TModelItem& model = GetParam();
    if (DataOf(model.nCommand) == TData::LightScattering)
        GTEST_SKIP() << "a light-scattering load offers no saved analysis";
    dDataS = 4; // the discrete species' start, so that a Fit stays near it
    if (model.nCommand == CM_VAN_HOLDE_WEISCHET || model.nCommand == CM_EXTRAPOLATE_AREA_FRACTIONS)
        GTEST_SKIP() << "a boundary analysis has nothing to fit and saves nothing";
    if (model.nCommand == CM_ELECTROPHORESIS_CV) GTEST_SKIP() << "c(v) computes nothing (not implemented)";
    Load(DataOf(model.nCommand));
    ASSERT_GT(nScans, 0) << TScript::TranscriptText();
    Prepare(model.nCommand);
    AnswerModelCommand(model.nCommand);
    pWindow->Find(model.nCommand);
    const int nResource = ParamsBoxResourceForModel();
    if (nResource) {
        TScript::AnswerDialog(nResource, SetupFields(model.nCommand, nResource), kIdOk);
        pWindow->Find(CM_PARAMETERS);
    }
    AnswerFirstRun(model.nCommand);
    Run();
    // The analysis saved: every number of the dialog changed, the offset switched on and off again.
    TRound saved(model.sText + ", saved");
    WriteEveryEdit(saved);
    TimeOffset("300");
    TimeOffset("300");
    ASSERT_FALSE(bSedimentationTimeOffset);
    std::filesystem::remove(szTmpParsPath);
    pWindow->Find(CM_UPDATE_SAVED_FIT_PARAMETERS);
    // the conformational change cannot reach the changed confidence level: maximum entropy says so
    if (!std::filesystem::exists(szTmpParsPath)) Fit(model.nCommand == CM_CS_CONFORMATIONAL_CHANGE);
    ASSERT_TRUE(TScript::Failures().empty()) << saved.sName << "\n" << TScript::TranscriptText();
    if (!std::filesystem::exists(szTmpParsPath)) {
        ASSERT_FALSE(BackupKeepsModel(model.nCommand)) << model.sText << ": nothing saved";
        GTEST_SKIP() << "neither Update Saved Fit Parameters nor Fit writes a backup for this model";
    }
    const std::vector<float> valuesSaved = ModelValues();
    const std::map<int, std::string> shownSaved = nResource ? Shown() : std::map<int, std::string>{};
    const float fStartSaved = SedimentationStartTime();
    Run();
    ASSERT_TRUE(TScript::Failures().empty()) << saved.sName << "\n" << TScript::TranscriptText();
    const std::vector<float> resultSaved = RunResult();
    TScript::ClearTranscript();

    // Every value the backup holds changed (a control that writes nothing the backup holds is put back).
    TRound changed(model.sText + ", changed");
    WriteEveryControl(changed, BackupHolds);
    changed.Write("Sedimentation Time Offset", [&] { TimeOffset("600"); });
    ASSERT_TRUE(TScript::Failures().empty()) << changed.sName << "\n" << TScript::TranscriptText();

    // The same files loaded again, "load previous analysis?" answered Yes.
    Reload(DataOf(model.nCommand), [&] {
        AnswerMarkersOutsideTheData();
        TScript::AnswerBox("", "load previous analysis?", kIdYes);
        AnswerModelCommandOfTheBackup(model.nCommand);
    });
    ASSERT_TRUE(TScript::Failures().empty()) << model.sText << ", reload\n" << TScript::TranscriptText();
    const bool bModelKept = BackupKeepsModel(model.nCommand);
    const std::vector<float> valuesBack = ModelValues();
    const auto& names = ModelValueNames();
    int nBack = 0;
    for (const auto& [i, w] : changed.written) {
        if (!BackupHolds(names[i])) continue;
        ++nBack;
        const float fExpected = names[i].pValue == &fStartTime ? fStartSaved : valuesSaved[i];
        // within 1e-5: the Fit that saves keeps its best values, those in force may be its last step's
        EXPECT_LE(std::fabs(valuesBack[i] - fExpected), 1e-5f * std::fmax(1.f, std::fabs(fExpected))) << model.sText << ": " << ValueName(names[i]) << " saved "
                                                    << fExpected << ", changed to " << w.fValue << " by " << w.sWriter
                                                    << ", reloaded " << valuesBack[i];
    }
    EXPECT_FALSE(bSedimentationTimeOffset) << model.sText;
    RecordProperty("cases", nBack);
    if (!bModelKept) return; // the reload selects the model the file codes: what follows is another model's
    if (nResource) {
        const std::map<int, std::string> shownBack = Shown();
        for (const auto& [nId, values] : mFieldValues)
            if (std::any_of(values.begin(), values.end(), [&](std::size_t i) { return BackupHolds(names[i]); })) {
                // a number within 1e-4: the values the Fit that saves keeps are its best, not its last step's
                const double a = std::atof(shownBack.at(nId).c_str()), b = std::atof(shownSaved.at(nId).c_str());
                EXPECT_TRUE(shownBack.at(nId) == shownSaved.at(nId) || std::fabs(a - b) <= 1e-4 * std::fmax(1.0, std::fabs(b)))
                    << model.sText << ": field " << nId << " shows " << shownBack.at(nId) << ", saved "
                    << shownSaved.at(nId);
            }
    }
    Run();
    EXPECT_TRUE(TScript::Failures().empty()) << model.sText << "\n" << TScript::TranscriptText();
    EXPECT_EQ(SedimentationStartTime(), fStartSaved);
    if (!RunDependsOnTheRunBefore()) {
        EXPECT_LT(Difference(RunResult(), resultSaved), 1e-4) << model.sText << ": the Run computes another result";
    }
}

namespace {

// The files of one experiment read by the load commands: an experiment (xp) file and light-scattering sets.
class TModelFilesTest : public TModelValuesTest {
  protected:
    // The lines of a generated file with each line that begins with a key of lines replaced.
    void ReplaceLines(const std::string& name, const std::map<std::string, std::string>& lines) {
        std::ifstream in(PathOf(name));
        std::string text, line;
        while (std::getline(in, line)) {
            for (const auto& [key, replacement] : lines)
                if (line.size() > key.size() && line.compare(line.size() - key.size(), key.size(), key) == 0)
                    line = replacement + " " + key;
            text += line + "\n";
        }
        in.close();
        WriteText(name, text);
    }
    // The c(s) dialog answered with vbar, density and viscosity (Poise), then Run.
    std::vector<float> RunCsWithSolvent(const char* pszVbar, const char* pszDensity, const char* pszViscosity) {
        TScript::AnswerDialog(320, {{420, pszVbar}, {421, pszDensity}, {426, pszViscosity}}, kIdOk);
        if (AsksRanges(0, "")) AnswerMeniscusRanges();
        pWindow->Find(CM_PARAMETERS);
        Run();
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
        return RunResult();
    }
    // A light-scattering measurement of the spheres of WriteMeasurement whose header gives the solvent's
    // viscosity in Poise: the same decay read with another viscosity.
    void WriteMeasurementWithViscosity(const std::string& name, double radiusNm, long time, const char* pszPoise) {
        WriteMeasurement(name, radiusNm, time);
        std::ifstream in(PathOf(name));
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        const std::size_t at = text.find(" 0.010020 ");
        ASSERT_NE(at, std::string::npos);
        text.replace(at + 1, 8, pszPoise);
        WriteText(name, text);
    }
};

} // namespace

// Under c(s): an experiment file written by Export to BRIMLET, edited by the other program (density 1.1,
// viscosity twice water's, vbar 0.6, meniscus and bottom floated, the baseline floated) and read by Load New
// Files. The next Run computes with those values, as one with them typed in the Parameters dialog does, and
// after it the dialog still floats meniscus, bottom and baseline (flag 15, not the baseline solved by the
// continuous model).
TEST_F(TModelFilesTest, ExperimentFileValuesReachTheRunOfCs) {
    LoadVelocityScans();
    ASSERT_EQ(nScans, 4) << TScript::TranscriptText();
    ChooseCs(CM_CONTINUOUS_CS, 320);
    const std::vector<float> resultWater = RunCsWithSolvent("0.73000", "1.00000", "0.01002");
    ExportToBrimlet(1.0f, 1.0f, 0.73f);
    ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    ReplaceLines("export.xp", {{"(fBufferDensity)", "1.100000"},
                               {"(fBufferViscosity)", "0.002004"},
                               {"(VBAR)", "0.600000"},
                               {"(blocalAutoVaryBaseline)", "1"},
                               {"(blocalVaryBottom)", "1"},
                               {"(blocalVaryMeniscus)", "1"}});
    TScript::ClearTranscript();

    TScript::AnswerOpenFiles({PathOf("export.xp")});
    AnswerMarkersOutsideTheData(); // the bottom of the cell, 7.2 cm, beyond the scans' 6.9 cm
    pWindow->Find(CM_LOAD_NEW_FILES);
    ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    ASSERT_EQ(nScans, 4);
    ASSERT_EQ(+bModelContinuous, 1);
    Run();
    ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    const std::vector<float> resultFile = RunResult();
    EXPECT_NEAR(fBufferDensity, 1.1f, 1e-6);
    EXPECT_NEAR(fBufferViscosity, 2.0f, 1e-5);
    EXPECT_NEAR(fVbar, 0.6f, 1e-6);
    const std::map<int, std::string> shown = Shown();
    EXPECT_EQ(shown.at(420), "0.60000");
    EXPECT_EQ(shown.at(421), "1.10000");
    EXPECT_EQ(shown.at(426), "0.02004");
    for (int nId : {432, 434, 436})
        EXPECT_EQ(shown.at(nId), "1") << "float box " << nId;
    EXPECT_GT(Difference(resultFile, resultWater), 1e-3) << "the Run computed with water";

    // The same values typed: the same result; water typed: water's.
    EXPECT_LT(Difference(RunCsWithSolvent("0.73000", "1.00000", "0.01002"), resultWater), 1e-4);
    EXPECT_LT(Difference(RunCsWithSolvent("0.60000", "1.10000", "0.02004"), resultFile), 1e-4);
}

// A second light-scattering set loaded while I(Rh) is chosen is analysed with its own viscosity: the same
// decay of 5 nm spheres in water read from files that give twice water's viscosity is that of spheres half
// as large (Stokes-Einstein). I(Rh) chosen again keeps the viscosity of the files loaded.
TEST_F(TModelFilesTest, LightScatteringLoadViscosityReachesTheRunOfItsSet) {
    LoadTwoMeasurements();
    ASSERT_EQ(nScans, 2) << TScript::TranscriptText();
    pWindow->Find(CM_DLS_I_RH);
    ParametersAndRun(333, {{405, "40"}, {406, "1"}, {407, "50"}});
    ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    EXPECT_NEAR(std::log(PeakRadiusNm() / 5.0), 0.0, std::log(1.12)) << PeakRadiusNm();

    WriteMeasurementWithViscosity("c.dlsdat", 5, 100, "0.020040");
    WriteMeasurementWithViscosity("d.dlsdat", 5, 200, "0.020040");
    TScript::AnswerOpenFiles({PathOf("c.dlsdat"), PathOf("d.dlsdat")});
    pWindow->Find(CM_LOAD_DLS_DATA);
    ASSERT_EQ(nScans, 2) << TScript::TranscriptText();
    Run();
    ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    EXPECT_NEAR(std::log(PeakRadiusNm() / 2.5), 0.0, std::log(1.12)) << PeakRadiusNm();

    pWindow->Find(CM_DLS_I_RH);
    Run();
    ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    EXPECT_NEAR(std::log(PeakRadiusNm() / 2.5), 0.0, std::log(1.12)) << PeakRadiusNm();
    EXPECT_NEAR(fBufferViscosity, 2.0f, 1e-5);
}

// Electrophoresis scans whose boundary leaves 6.05 cm at 3 um/s (6.08, 6.11 and 6.14 cm after 100, 200 and
// 300 s, 0.02 cm wide): ls-g*(v) with the meniscus at 6.05 cm peaks at 3 um/s and fits the boundaries better
// than any boundary left at the meniscus (rmsd 0.17); a meniscus 0.03 cm further in puts the boundaries 0.03 cm
// further from it, 3 to 1 um/s faster over the three scans.
TEST_F(TModelFilesTest, ElectrophoresisLsgOfVFindsTheMigrationVelocity) {
    LoadElectrophoresisScans();
    ASSERT_EQ(nScans, 3) << TScript::TranscriptText();
    AnswerModelCommand(CM_ELECTROPHORESIS_LS_GV);
    pWindow->Find(CM_ELECTROPHORESIS_LS_GV);
    auto peak = [] {
        int best = 1;
        for (int j = 2; j <= nDistributionPoints; ++j)
            if (pDistribution[1][j] > pDistribution[1][best]) best = j;
        return pDistribution[0][best];
    };
    TScript::AnswerDialog(323, {{405, "40"}, {406, "0.5"}, {407, "10"}, {435, "6.05"}}, kIdOk);
    pWindow->Find(CM_PARAMETERS);
    // the s-range check of the ls-g*(s) models takes the velocities for s at the scans' 1 rpm
    TScript::AnswerBox("ERROR", "too low - boundary does not reach left fit limit", kIdYes);
    pWindow->Find(CM_RUN);
    ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    EXPECT_NEAR(peak(), 3.0, 0.25); // the grid's spacing
    EXPECT_LT(fCurrentRmsd, 0.1);
    ParametersAndRun(323, {{435, "6.02"}});
    ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    EXPECT_GT(peak(), 3.9);
    EXPECT_LT(peak(), 6.1);
}

// Sedimentation scans loaded by Load New Files after electrophoresis data: c(s) runs on them, not refused as
// a model "not implemented for electrophoresis data".
TEST_F(TModelFilesTest, SedimentationScansAfterElectrophoresisDataRunTheirModel) {
    LoadElectrophoresisScans();
    ASSERT_EQ(nScans, 3) << TScript::TranscriptText();
    pWindow->Find(CM_CONTINUOUS_CS);
    LoadVelocityScans();
    ASSERT_EQ(nScans, 4) << TScript::TranscriptText();
    ParametersAndRun(320, {{405, "20"}, {406, "1"}, {407, "20"}});
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    EXPECT_FALSE(bRunFailed);
    ASSERT_EQ(nDistributionPoints, 20);
    EXPECT_LT(fCurrentRmsd, 0.05); // c(s) at its default f/f0 on one species of 10 S
}

INSTANTIATE_TEST_SUITE_P(ModelMenu, TModelValuesTest, ::testing::ValuesIn(ModelMenuItems()),
                         [](const ::testing::TestParamInfo<TModelItem>& info) {
                             return "Command" + std::to_string(info.param.nCommand);
                         });
