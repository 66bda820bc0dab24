// bench-libs: tolvex_app
// The analysis commands that compute on solver workers while the window shows their progress, each twice, in a
// process of its own that runs the program's main in the scripted mode (offscreen) through the same setup (load,
// model, parameters):
//   <command>Command: the command as a user gives it, timed from a checkpoint before it (the window painted) to
//                     one after it (the window painted with all that the command left to draw), less the paint
//                     that a checkpoint adds ("checkpoint paint (s)");
//   <command>Alone:   the command's computation called directly at that point, on a window of its own that is
//                     never shown, with the drawing of the solver, the fit information and the distribution
//                     runs' status switched off; "paint after (s)" is the paint of the main window that follows.
// Both report the same results, so that they can be seen to compute the same thing. The data: one species (4.5 S,
// 66 kDa, loading 1.0) made by Generate Single, 20 scans 600 s apart every 0.002 cm from 6.0 to 7.2 cm at
// 50 000 rpm with noise 0.003 (fixed seed); two solver and normal-equation workers. The light-scattering time
// course has measurements of its own (WriteLightScatteringMeasurements).
// Pin it to two cores and compare medians:
//   QT_QPA_PLATFORM=offscreen taskset -c 2,3 ./bench_commands --benchmark_repetitions=3
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/txla_app.h"
#include "app/txla_window.h"
#include "bench/child_process.h"
#include "data/cell_limits.h"
#include "data/commands/scan_set_loader.h"
#include "data/commands/synthetic_scan_set.h"
#include "data/file_list.h"
#include "data/scan_set.h"
#include "distributions/commands/conti_fit.h"
#include "distributions/commands/time_course.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_run.h"
#include "distributions/distribution_state.h"
#include "distributions/monte_carlo.h"
#include "distributions/simulation_arrays.h"
#include "equilibrium/per_scan_exponential.h"
#include "fitting/commands/fit_runner.h"
#include "fitting/commands/serial_fit.h"
#include "fitting/fit_info.h"
#include "fitting/fit_limits.h"
#include "fitting/fit_state.h"
#include "fitting/systematic_noise.h"
#include "data/radial_grid.h"
#include "fitting/model_flags.h"
#include "fitting/run_state.h"
#include "fitting/parameter_store.h"
#include "lamm/lamm_services.h"
#include "numerics/hydro/solvent.h"
#include "numerics/polling.h"
#include "numerics/random.h"
#include "numerics/serial_fit_state.h"
#include "platform/polling.h"
#include "platform/scenario.h"
#include "resources/command_ids.h"
#include "platform/script.h"
#include "platform/window.h"
#include "plot/winplot.h"
#include "tests/support/store_access.h"

namespace {

namespace fs = std::filesystem;

unsigned FixedSeed() {
    return 20261214u;
}

// The preferences: two solver and two normal-equation workers, no sounds, no wizard messages.
const char* const kPreferences = "file \"tolvexparams.ini\" \"1\\n0.0010\\n0\\n0\\n0\\n0\\n0\\n1\\n0\\n1\\n0\\n2\\n1\\n1\\n2"
                                 "\\n1.0\\n0\\n99\\n99\\n0\\n\"\n";

constexpr int kScans = 20;

// The answers of Generate Single for the one species, into the files of save (a path in the program folder).
std::string GenerateAnswers(const std::string& save) {
    return "answer box \"GENERATE DATA\" \"Fit with M and s instead D and s?\" yes\n"
           "answer input \"0.002\"\nanswer input \"50000\"\n"
           "answer box \"GENERATE DATA\" \"simulate with rotor acceleration phase?\" no\n"
           "answer input \"600\"\nanswer input \"20\"\nanswer input \"0.003\"\n"
           "answer dialog 306 ok 401=\"1\" 402=\"0\" 403=\"0\" 404=\"0\" 405=\"1.0\" 406=\"66000\" 407=\"4.5\" "
           "434=\"0\" 435=\"6.0\" 437=\"7.2\"\n"
           "answer save \"" + save + "\"\n";
}

// Load New Files of scans first..last of the generated set in the folder "data".
std::string LoadLines(int first = 1, int last = kScans) {
    std::string open = "answer open";
    for (int i = first; i <= last; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, " \"data/%05d.ra0\"", i);
        open += name;
    }
    return open + "\nanswer input \"1\"\ncommand 200\n";
}

// c(s) from the Model menu on 40 points from 1 to 8 S, f/f0 and meniscus as given, with floats ("1") or not.
std::string CofSLines(const char* ff0, const char* meniscus, const char* floatFf0, const char* floatMeniscus) {
    return std::string("command 275\ncommand 212\nanswer dialog 320 ok 406=\"1\" 407=\"8\" 405=\"40\" 419=\"") + ff0 +
           "\" 416=\"" + floatFf0 + "\" 435=\"" + meniscus + "\" 434=\"" + floatMeniscus + "\" 437=\"7.2\"\n";
}

// The discrete species in the Parameters dialog: s and M of species 1, floating s and M or not.
std::string DiscreteLines(const char* s, const char* m, bool floating) {
    return std::string("key Ctrl+P\nanswer dialog 306 ok 401=\"1\" 403=\"") + (floating ? "1" : "0") + "\" 404=\"" +
           (floating ? "1" : "0") + "\" 405=\"1.0\" 406=\"" + m + "\" 407=\"" + s +
           "\" 434=\"0\" 435=\"6.0\" 437=\"7.2\"\n";
}

double SumOfDistribution() {
    double sum = 0;
    for (int k = 1; pDistribution[1] && k <= nDistributionPoints; ++k)
        sum += pDistribution[1][k];
    return sum;
}

double SumOfSignals() {
    double sum = 0;
    for (int i = 1; i <= nScans; ++i)
        for (int k = 1; k <= pnScanPoints[i]; ++k)
            sum += ppfSignal[i][k];
    return sum;
}

// The sum of all numbers of a text file (0 when it cannot be read).
double SumOfFile(const std::string& path) {
    std::ifstream file(path);
    double sum = 0;
    for (double v; file >> v;)
        sum += v;
    return sum;
}

// The count of numbers of a text file.
double NumbersInFile(const std::string& path) {
    std::ifstream file(path);
    double count = 0;
    for (double v; file >> v;)
        ++count;
    return count;
}

// The sum of the second column of a text file of number pairs (0 when it cannot be read).
double SumOfSecondColumn(const std::string& path) {
    std::ifstream file(path);
    double sum = 0, x = 0, y = 0;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream in(line);
        if (in >> x >> y) sum += y;
    }
    return sum;
}

std::string gFolder; // the program folder of the current run, with its '/'

// The drawing of the solver (progress texts, live curves), of the fit information and of the distribution
// runs' status lines, and the rendering of the panels' plots, do nothing: the computation alone.
void SilenceDrawing() {
    LammServices lamm = GetLammServices();
    lamm.pfnDrawText = [](TXLAWindow*, int, int, const char*) {};
    lamm.pfnDrawCurve = [](TXLAWindow*, CWINPlot*, const float*, const float*, int, unsigned long, int, int) {};
    lamm.pfnDrawCurveDouble = [](TXLAWindow*, CWINPlot*, const double*, const double*, int, unsigned long, int,
                                 int) {};
    SetLammServices(lamm);
    FitInfoServices fitInfo = GetFitInfoServices();
    fitInfo.pfnDrawFitInfo = [](TXLAWindow*) {};
    fitInfo.pfnRedrawDuringFit = [](TXLAWindow*) {};
    SetFitInfoServices(fitInfo);
    DiscreteEvaluationServices.pfnRepaint = [](TXLAWindow*) {};
    DistributionDisplay.pfnRepaint = [](TXLAWindow*) {};
    DistributionDisplay.pfnInvalidate = [](TXLAWindow*) {};
    DistributionDisplay.pfnDrawStatusText = [](TXLAWindow*, int, int, const char*) {};
    // the panels' plots are not laid out and rendered again
    DistributionDisplay.pfnLayoutAndRenderPlots = [] {};
    pfnRenderDataPlot = [](int) {};
    pfnUpdateResidualsPlot = [](int) {};
    pfnUpdateHistogramPlot = [](int) {};
    PerScanExponentialServices.pfnDrawText = [](TXLAWindow*, int, int, const char*) {};
    PerScanExponentialServices.pfnRepaint = [](TXLAWindow*) {};
    bShowSimulationProgress = 0;
}

using TResults = std::vector<std::pair<const char*, std::function<double()>>>;

struct TCommandCase {
    std::string setup;                      // scenario lines after the preferences: load, model, parameters
    int nCommand = 0;                       // the command
    std::string answers;                    // and the answers it takes
    std::function<bool(TXLAWindow*)> alone; // its computation on a window that is never shown
    TResults results;                       // read after either
    bool bFreshGenerators = false;          // the random generators start again before the command
    std::function<void()> beforeCommand = nullptr; // at the checkpoint before the command (not timed)
};

// Four sedimentation-equilibrium scans of one species (50 kDa, vbar 0.73, in water at 20 C) at 12 000, 15 000,
// 20 000 and 25 000 rpm, 6.9 to 7.2 cm every 0.001 cm, with an offset of their own and a little noise, as
// "eq1.ra1" ... "eq4.ra1".
void WriteEquilibriumScans(const fs::path& folder) {
    const double speeds[] = {12000, 15000, 20000, 25000};
    unsigned noise = 12345;
    for (int i = 0; i < 4; ++i) {
        const fs::path path = folder / ("eq" + std::to_string(i + 1) + ".ra1");
        std::FILE* f = std::fopen(path.c_str(), "w");
        if (!f) return;
        const double w = speeds[i] * M_PI / 30;
        std::fprintf(f, "equilibrium\nR 1 20.0 %.0f %d %.4E 280 1\n", speeds[i], 36000 * (i + 1),
                     w * w * 36000.0 * (i + 1));
        for (int k = 0; k <= 300; ++k) {
            const double r = 6.9 + 0.001 * k;
            noise = noise * 1103515245u + 12345u;
            const double e = (double((noise >> 8) & 0xffff) / 65535.0 - 0.5) * 0.004;
            const double c = 0.5 * std::exp((r * r - 7.05 * 7.05) * 50000 * (1 - 0.73 * 0.9982) * w * w /
                                            (2 * 8.314472e7 * 293.15));
            std::fprintf(f, "%9.4f  %.5E\n", r, c + 0.01 * i + e);
        }
        std::fclose(f);
    }
}

// Light-scattering measurements of a solution that aggregates: 61 measurements 30 s apart from 0 to 1800 s as
// "dls00.dlsdat" ... "dls60.dlsdat", g(2)-1 on 120 lag times from 1e-7 to 1e-1 s (log spaced) at 90 degrees,
// 632.8 nm, in water at 20 C, with coherence factor 0.9 and a little noise. The field autocorrelation is that
// of monomers of 4 nm and of aggregates whose radius grows from 10 to 30 nm while their share of the
// scattered light grows from 0.2 to 0.7.
constexpr int kDlsMeasurements = 61;

void WriteLightScatteringMeasurements(const fs::path& folder) {
    const double q = 4 * M_PI * 1.333 / 632.8e-9 * std::sin(M_PI / 4); // 1/m
    const auto rate = [q](double radiusNm) { // D q^2 (1/s) of a sphere
        return 1.380649e-23 * 293.15 / (6 * M_PI * 0.001002 * radiusNm * 1e-9) * q * q;
    };
    unsigned noise = 4711;
    for (int i = 0; i < kDlsMeasurements; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "dls%02d.dlsdat", i);
        std::FILE* f = std::fopen((folder / name).c_str(), "w");
        if (!f) return;
        const long time = 30L * i;
        const double x = double(time) / 1800.0;
        const double share = 0.2 + 0.5 * x, monomer = rate(4.0), aggregate = rate(10.0 + 20.0 * x);
        std::fprintf(f, "aggregation %02d\nA 20.000000 %ld 1000.00 1.333000 0.010020 90.000000 6.328000e-07\n", i,
                     time);
        for (int k = 0; k < 120; ++k) {
            const double tau = std::pow(10.0, -7 + 6.0 * k / 119);
            const double g1 = (1 - share) * std::exp(-monomer * tau) + share * std::exp(-aggregate * tau);
            noise = noise * 1103515245u + 12345u;
            const double e = (double((noise >> 8) & 0xffff) / 65535.0 - 0.5) * 0.004;
            std::fprintf(f, "   %1.5e  %1.5e \n", tau, 0.9 * g1 * g1 + e);
        }
        std::fclose(f);
    }
}

// The generated scans in <base>/data, made once per process.
const fs::path& DataFolder() {
    static const fs::path base = fs::temp_directory_path() / ("tolvex_bench_commands_" + std::to_string(getpid()));
    static const bool made = [] {
        fs::remove_all(base);
        fs::create_directories(base / "gen" / "data");
        WriteEquilibriumScans(base / "gen" / "data");
        WriteLightScatteringMeasurements(base / "gen" / "data");
        return InChild([] {
            SetTimeSeedSource(&FixedSeed);
            ResetCombinedGenerators();
            const std::string text = std::string(kPreferences) + "command 214\n" + GenerateAnswers("data/0000x.RA0") + "expect exit 0\n";
            const TScenarioResult r = RunScenarioText(text, &OwlMain, (base / "gen").string() + "/");
            if (!r.bPassed) std::fprintf(stderr, "%s\n", r.sReport.substr(0, 3000).c_str());
            return r.bPassed;
        });
    }();
    static const fs::path data = made ? base / "gen" / "data" : fs::path();
    static const struct TRemove {
        ~TRemove() {
            std::error_code ec;
            fs::remove_all(base, ec);
        }
    } removeAtExit;
    return data;
}

// A fresh program folder with a copy of the generated scans in "data"; empty when there are none.
std::string FreshProgramFolder() {
    const fs::path& data = DataFolder();
    if (data.empty()) return {};
    const fs::path folder = data.parent_path().parent_path() / "run";
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy(data, folder / "data");
    return folder.string() + "/";
}

// What a child measured: its numbers by name ("seconds" the time of its part) and, on failure, its report.
struct TChildReport {
    bool bPassed = false;
    std::map<std::string, double> values;
    std::string sReport;
};

// Runs body in a child that writes its numbers (name, value on a line) and its report into a file.
TChildReport RunInChild(const std::function<bool(std::map<std::string, double>&, std::string&)>& body) {
    const std::string path = gFolder + "child.txt";
    const bool passed = InChild([&] {
        std::map<std::string, double> values;
        std::string report;
        const bool ok = body(values, report);
        std::FILE* f = std::fopen(path.c_str(), "w");
        if (!f) return false;
        for (const auto& [name, value] : values)
            std::fprintf(f, "%s\t%.17g\n", name.c_str(), value);
        std::fprintf(f, "--\n%s", report.c_str());
        std::fclose(f);
        return ok;
    });
    TChildReport out;
    out.bPassed = passed;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line) && line != "--") {
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos) out.values[line.substr(0, tab)] = std::stod(line.substr(tab + 1));
    }
    std::ostringstream rest;
    rest << file.rdbuf();
    out.sReport = rest.str();
    return out;
}

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point since) {
    return std::chrono::duration<double>(TClock::now() - since).count();
}

// The case of the child and what its checkpoints measure.
const TCommandCase* gCase = nullptr;
std::map<std::string, double> gValues;
TClock::time_point gStart;

void ReadResults() {
    for (const auto& [name, read] : gCase->results)
        gValues[name] = read();
}

// The program after the setup: the command, timed from the checkpoint before it (the window painted) to the one
// after it (the loop has painted what the command left to draw).
int CommandEntry(int argc, char** argv) {
    TScript::QueueCheckpoint([] {
        if (gCase->bFreshGenerators) ResetCombinedGenerators();
        if (gCase->beforeCommand) gCase->beforeCommand();
        gStart = TClock::now();
    });
    TScript::QueueCommand(gCase->nCommand);
    TScript::QueueCheckpoint([] {
        gValues["seconds"] = Seconds(gStart);
        ReadResults();
        gStart = TClock::now();
    });
    // A checkpoint paints the window anew, although the loop has painted what the command left: the time of
    // such a paint alone is taken off.
    TScript::QueueCheckpoint([] {
        const double paint = Seconds(gStart);
        gValues["checkpoint paint (s)"] = paint;
        gValues["seconds"] -= paint;
    });
    return OwlMain(argc, argv);
}

// The program after the setup: the computation alone, on a window of its own that is never shown, with the
// display switched off.
int AloneEntry(int argc, char** argv) {
    TScript::QueueCheckpoint([] {
        auto* window = new TXLAWindow(nullptr, "bench"); // left to the end of the process
        SilenceDrawing();
        if (gCase->bFreshGenerators) ResetCombinedGenerators();
        gStart = TClock::now();
        gValues["failed"] = gCase->alone(window) ? 0 : 1;
        gValues["seconds"] = Seconds(gStart);
        ReadResults();
        gStart = TClock::now();
    });
    // the paint that follows, which the command's time includes
    TScript::QueueCheckpoint([] { gValues["paint after (s)"] = Seconds(gStart); });
    return OwlMain(argc, argv);
}

void Report(benchmark::State& state, const TChildReport& r) {
    for (const auto& [name, value] : r.values)
        if (name != "seconds" && name != "failed") state.counters[name] = value;
}

// Each iteration: a fresh program folder and a child that runs the setup, then the command or its computation.
void Measure(benchmark::State& state, const TCommandCase& c, TProgramEntry entry) {
    for (auto _ : state) {
        gFolder = FreshProgramFolder();
        if (gFolder.empty()) {
            state.SkipWithError("cannot generate the scans");
            break;
        }
        const TChildReport r = RunInChild([&](std::map<std::string, double>& values, std::string& report) {
            SetTimeSeedSource(&FixedSeed);
            ResetCombinedGenerators();
            gCase = &c;
            const std::string answers = entry == &CommandEntry ? c.answers : std::string();
            const TScenarioResult s =
                RunScenarioText(kPreferences + c.setup + answers + "expect exit 0\n", entry, gFolder);
            values = gValues;
            const bool ok = s.bPassed && values.count("seconds") && !values["failed"];
            if (!ok) report = s.sReport.substr(0, 6000);
            return ok;
        });
        if (!r.bPassed) {
            state.SkipWithError(("the run failed: " + r.sReport).c_str());
            break;
        }
        state.SetIterationTime(r.values.at("seconds"));
        Report(state, r);
    }
}

// ---- the commands ----

const TResults kCofSRunResults = {{"rmsd", [] { return double(fCurrentRmsd); }},
                                  {"sum of c", [] { return SumOfDistribution(); }}};

const TCommandCase& CofSRun() {
    static const TCommandCase c{LoadLines() + CofSLines("1.3", "6.0", "0", "0"), CM_RUN, "",
                                [](TXLAWindow* w) {
                                    RunContiSed(w);
                                    ScanSetRmsd();
                                    return true;
                                },
                                kCofSRunResults};
    return c;
}

const TCommandCase& CofSFit() {
    static const TCommandCase c{LoadLines() + CofSLines("1.25", "5.995", "1", "1"), CM_FIT, "",
                                [](TXLAWindow* w) { return FitContiModel(w); },
                                {{"evaluations", [] { return double(nFitSim); }},
                                 {"rmsd", [] { return double(fCurrentRmsd); }},
                                 {"meniscus", [] { return double(fMeniscus); }},
                                 {"f/f0", [] { return double(fFrictionalRatio); }}}};
    return c;
}

const TCommandCase& DiscreteRun() {
    static const TCommandCase c{LoadLines() + DiscreteLines("4.4", "60000", false), CM_RUN, "",
                                [](TXLAWindow* w) {
                                    EvaluateDiscreteModel(w);
                                    return true;
                                },
                                {{"rmsd", [] { return ScanSetRmsd(); }}}};
    return c;
}

const TCommandCase& DiscreteFit() {
    static const TCommandCase c{LoadLines() + DiscreteLines("4.0", "50000", true), CM_FIT, "",
                                [](TXLAWindow* w) { return RunFit(w); },
                                {{"evaluations", [] { return double(nFitSim); }},
                                 {"rmsd", [] { return double(fCurrentRmsd); }},
                                 {"s", [] { return double(pfS[1]); }},
                                 {"M", [] { return double(pfMorD[1]); }}}};
    return c;
}

// Generate Single into "sim", after a first one into "setup" that set the species and the cell; the random
// generators start again before it.
const TCommandCase& Generate() {
    static const TCommandCase c{"folder \"sim\"\nfolder \"setup\"\ncommand 214\n" + GenerateAnswers("setup/0000x.RA0"),
                                CM_GENERATE_SINGLE, GenerateAnswers("sim/0000x.RA0"),
                                [](TXLAWindow* w) {
                                    bSpeciesByMolarMass = 1;
                                    UnpackParameterVector();
                                    Writable(fBottom) = 7.2f;
                                    PackParameterVector();
                                    SetDefaultMeniscusBottomLimits();
                                    GenerateSyntheticScanSet(w, 0, 0.002f, 50000, -1, 0.003f, 600, 0, kScans,
                                                             gFolder + "sim/0000x.RA0");
                                    return nScans == kScans;
                                },
                                {{"scans", [] { return double(nScans); }},
                                 {"sum of signals", [] { return SumOfSignals(); }},
                                 {"sum of scan 20", [] { return SumOfSecondColumn(gFolder + "sim/00020.ra0"); }}},
                                true};
    return c;
}

// Monte Carlo for Distributions, 20 iterations at P 0.68, after a c(s) Run.
const TCommandCase& MonteCarlo() {
    static const TCommandCase c{
        "folder \"mc\"\n" + LoadLines() + CofSLines("1.3", "6.0", "0", "0") + "key Ctrl+R\n", CM_MONTE_CARLO_DISTRIBUTIONS,
        "answer box \"Monte Carlo for Distributions\" \"\" yes\nanswer input \"20\"\nanswer input \"0.68\"\n"
        "answer save \"mc/mc.dat\"\nanswer box \"SET PREFERENCE\" \"\" no\nanswer input cancel\n",
        [](TXLAWindow* w) {
            RunMonteCarloDistributions(w, 20, 0.68f, (gFolder + "mc/mc.dat").c_str(), false);
            EndMonteCarlo(w);
            return true;
        },
        {{"sum of mean", [] { return SumOfSecondColumn(gFolder + "mc/mean.dat"); }},
         {"sum of upper band", [] { return SumOfSecondColumn(gFolder + "mc/lim840.dat"); }}}};
    return c;
}

// Serialize Fit by list.* File over two halves of the scans (and the list that the load writes beside them):
// the c(s) Fit of f/f0 in every set.
const TCommandCase& SerialFit() {
    static const std::string lists = [] {
        std::string text;
        for (int half = 0; half < 2; ++half) {
            text += "file \"data/list." + std::to_string(half + 1) + "\" \"newformat n=1\\n{folder}data\\n";
            for (int i = 1 + 10 * half; i <= 10 + 10 * half; ++i) {
                char name[32];
                std::snprintf(name, sizeof name, "%05d.ra0\\n", i);
                text += name;
            }
            text += "\"\n";
        }
        return text;
    }();
    static const TCommandCase c{
        lists + LoadLines(1, 10) + CofSLines("1.25", "6.0", "1", "0"), CM_SERIALIZE_FIT_BY_LIST,
        "answer box \"SERIALIZE FIT\" \"fit each set?\" yes\n"
        "answer box \"SERIALIZE FIT\" \"restore previous params if available?\" no\n"
        "answer box \"SERIALIZE FIT\" \"overwrite FitRightLim?\" no\n"
        "answer box \"SERIALIZE FIT\" \"WEXAL dfr and c(s)?\" no\n"
        "answer box \"SERIALIZE FIT\" \"with automatic integration?\" no\n",
        [](TXLAWindow* w) {
            TSetParameters p;
            p.fds = CopyFluorescenceDetection();
            p.fRightLimit = fFitRightLim;
            p.bFloatBottom = bFitBottom != 0;
            p.sTemplate = szTmpParsPath;
            bSerialRestoreParams = 0;
            const std::string folder = gFolder + "data/";
            std::vector<std::string> found;
            for (const auto& entry : fs::directory_iterator(folder)) {
                const std::string name = entry.path().filename().string();
                if (name.size() > 5 && name.compare(0, 5, "list.") == 0) found.push_back(name);
            }
            std::sort(found.begin(), found.end());
            for (const std::string& name : found) {
                ReadListFile(w, folder + name);
                bQuietBatch = 1;
                ReloadScanSet(w);
                BuildFileList(0);
                if (nScans < 1) return false;
                ApplySetParameters(w, p);
                RunSetAnalysis(w, true);
            }
            bQuietBatch = 0;
            return true;
        },
        {{"rmsd", [] { return double(fCurrentRmsd); }},
         {"f/f0", [] { return double(fFrictionalRatio); }},
         {"evaluations", [] { return double(nFitSim); }}}};
    return c;
}

// The per-scan exponential model of the equilibrium scans: the Fit of the molar mass from 45 kDa.
const TCommandCase& EquilibriumFit() {
    static const TCommandCase c{
        "answer open \"data/eq1.ra1\" \"data/eq2.ra1\" \"data/eq3.ra1\" \"data/eq4.ra1\"\ncommand 515\n"
        "answer box \"Error\" \"could not open\" ok\n" // the scans change speed, and no speed steps are given
        "command 284\nkey Ctrl+P\nanswer dialog 306 ok 401=\"1\" 403=\"1\" 406=\"45000\"\n"
        "answer box \"\" \"switching off TI noise\" ok\n",
        CM_FIT, "",
        [](TXLAWindow* w) {
            FitPerScanExponentialModel(w);
            return true;
        },
        {{"evaluations", [] { return double(EqFitEvaluations()); }},
         {"rmsd", [] { return ScanSetRmsd(); }},
         {"M", [] { return double(pfMorD[1]); }}}};
    return c;
}

// ---- the light-scattering I(Rh,t) time course ----

// The time course waits for a key after the first window; the user presses "r" there, and it runs on through
// the other windows without waiting. The key, due at the next poll of the keyboard, must reach that wait and
// not the polls of the computation, for which any key is an interruption: a poll of the computation (they come
// through the key poll hook, the waits read the keyboard themselves) that it falls on hands it on to the poll
// after and reports no key.
KeyPollHook gProgramKeyPoll = nullptr;

bool PollHandingTheKeyOn() {
    if (!gProgramKeyPoll()) return false;
    if (LastPolledKey() != 'R') return true;
    TScript::PressKeyAfterPolls(1, 'R');
    return false;
}

void PressRAtTheFirstWait() {
    gProgramKeyPoll = SetKeyPollHook(&PollHandingTheKeyOn);
    TScript::PressKeyAfterPolls(1, 'R');
}

// The computation of the time course's Run: its windows without the display of each window's distribution and
// without the waits for keys.
bool TimeCourseAlone(TXLAWindow* w) {
    return nScans >= 2 && SolveTimeCourseWindows(w, nullptr);
}

// Load the measurements (command 298), choose Continuous I(Rh,t)-Time-Course, 100 radii from 1 to 50 nm and
// windows of 2 min (15 windows), Run with "r" pressed at the first wait. Both write the series files beside the
// measurements; their sums are reported.
const TCommandCase& TimeCourse() {
    static const std::string load = [] {
        std::string open = "answer open";
        for (int i = 0; i < kDlsMeasurements; ++i) {
            char name[40];
            std::snprintf(name, sizeof name, " \"data/dls%02d.dlsdat\"", i);
            open += name;
        }
        return open + "\ncommand 298\n";
    }();
    static const TCommandCase c{
        load + "command 522\nkey Ctrl+P\nanswer dialog 335 ok 405=\"100\" 406=\"1\" 407=\"50\" 416=\"0\" 419=\"2\"\n",
        CM_RUN, "",
        &TimeCourseAlone,
        {{"windows", [] { return NumbersInFile(gFolder + "data/times.dat"); }},
         {"sum of times", [] { return SumOfFile(gFolder + "data/times.dat"); }},
         {"sum of sizes", [] { return SumOfFile(gFolder + "data/sizes.dat"); }},
         {"sum of c", [] { return SumOfDistribution(); }}},
        false,
        &PressRAtTheFirstWait};
    return c;
}

#define TOLVEX_COMMAND_PAIR(Name)                                                                            \
    void BM_##Name##Command(benchmark::State& state) { Measure(state, Name(), &CommandEntry); }             \
    BENCHMARK(BM_##Name##Command)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();               \
    void BM_##Name##Alone(benchmark::State& state) { Measure(state, Name(), &AloneEntry); }                 \
    BENCHMARK(BM_##Name##Alone)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

TOLVEX_COMMAND_PAIR(CofSRun)
TOLVEX_COMMAND_PAIR(CofSFit)
TOLVEX_COMMAND_PAIR(DiscreteRun)
TOLVEX_COMMAND_PAIR(DiscreteFit)
TOLVEX_COMMAND_PAIR(Generate)
TOLVEX_COMMAND_PAIR(MonteCarlo)
TOLVEX_COMMAND_PAIR(SerialFit)
TOLVEX_COMMAND_PAIR(EquilibriumFit)
TOLVEX_COMMAND_PAIR(TimeCourse)

} // namespace
