#include "planning/speed_step_optimizer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/scan_set.h"
#include "fitting/annealing.h"
#include "fitting/fit_info.h"
#include "fitting/fit_state.h"
#include "fitting/simplex.h"
#include "lamm/lamm_threads.h"
#include "numerics/held_run.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"
#include "numerics/random.h"
#include "numerics/rewritten_file.h"
#include "numerics/services/paths.h"
#include "numerics/services/preference_values.h"
#include "planning/approach_to_eq_sim.h"
#include "planning/kiva_parameters.h"
#include "planning/kiva_result_plot.h"
#include "planning/kiva_settings.h"
#include "planning/rotor_speed_profile.h"
#include "plot/adhoc_plot.h"
#include "plot/winplot.h"

bool bRmsPenalty = false;
bool bLateRmsPenalty = true;
int nSimplexEvaluations = 0;
char szOptimizationProgress[512] = "";

namespace {

OptimizationTextHook pTextHook = nullptr;
OptimizationPlotHook pPlotHook = nullptr;

float Slot(int i) { return fSimAppEqParams[i].f; }
int StepParamCount() { return fSimAppEqParams[kKivaStepParamCount].n; }

float* NewCopy(int n, const float* src) {
    float* v = vector(1, n);
    for (int i = 1; i <= n; ++i) v[i] = src[i];
    return v;
}

// The objective's rounding rule: multiples of fStepParamScale when it is above 1, else none.
bool Rounding() { return fStepParamScale > 1.f; }

// v plus the active penalties of a simulated plan (h): with bRmsPenalty 10 x its rms deviation at the time
// to equilibrium and, with bLateRmsPenalty, 1000 / eps^2 x the square of a later rise; 1000 x the square of a
// bottom overconcentration above slot 24.
double AddPenalties(double v, const CApproachToEqSim* sim, float eps) {
    const float* rms = sim->pfRmsDeviation;
    int k = sim->iEqIndexRms, last = sim->nTimePoints - 1;
    if (bRmsPenalty && rms && k >= 1 && k <= sim->nTimePoints) {
        v += 10.0 * rms[k];
        if (bLateRmsPenalty && last >= 1 && rms[last] > rms[k] && eps > 0.f) {
            double d = rms[last] - rms[k];
            v += 1000.0 / (static_cast<double>(eps) * eps) * d * d;
        }
    }
    float limit = Slot(kKivaMaxOverconcentration);
    if (limit > 0.f) {
        float B = sim->BottomOverconcentration();
        if (B > limit) v += 1000.0 * (B - limit) * (B - limit);
    }
    return v;
}

// Score of a simulated plan: its time to equilibrium (h) plus the penalties, bent above half of
// kNotReachedScore towards 0.9 kNotReachedScore. A plan whose rms deviation stays at or above eps over the
// whole span scores kNotReachedScore times its closest approach to the target (smallest rms / eps, 1 to 1e4)
// plus the penalties, below half of kFailedPlanScore. So every plan that reaches equilibrium ranks before
// every plan that does not.
double PlanScore(const CApproachToEqSim* sim, float eps) {
    if (sim->bEqReached) {
        double v = AddPenalties(sim->fTimeToEqRms / 3600.0, sim, eps);
        const double knee = 0.5 * kNotReachedScore, room = 0.4 * kNotReachedScore;
        return v > knee ? knee + (v - knee) * room / ((v - knee) + room) : v;
    }
    double closest = HUGE_VAL;
    for (int k = 1; sim->pfRmsDeviation && k <= sim->nTimePoints; ++k)
        closest = std::min(closest, static_cast<double>(sim->pfRmsDeviation[k]));
    double ratio = eps > 0.f ? closest / eps : 1e4;
    double v = AddPenalties(kNotReachedScore * std::clamp(ratio, 1.0, 1e4), sim, eps);
    return std::min(v, 0.5 * kFailedPlanScore);
}

}  // namespace

OptimizationTextHook SetOptimizationTextHook(OptimizationTextHook hook) {
    OptimizationTextHook previous = pTextHook;
    pTextHook = hook;
    return previous;
}

OptimizationPlotHook SetOptimizationPlotHook(OptimizationPlotHook hook) {
    OptimizationPlotHook previous = pPlotHook;
    pPlotHook = hook;
    return previous;
}

float StepSpeedFromParameters(const float* p, float t, bool round, float q) {
    float finalRpm = Slot(kKivaFinalRpm);
    float th = t / 3600.f, Th = Slot(kKivaOverspeedTime) / 3600.f;
    int N = StepParamCount();
    if (t < 0.f || !p || th > Th) return finalRpm;
    float speed;
    if (bExponentialParams) {
        float tau = std::max(std::fabs(p[1]) * fDecayHoursPerParam, 0.5f);
        int i = 1;
        if (N > 1)
            while (i * Th / (N - 1) < th) ++i;
        float A = i + 1 <= N ? p[i + 1] : 1.f;
        speed = finalRpm * (1.f + A * std::exp(-th / tau));
    } else {
        int i = 1;
        if (N > 0)
            while (i * Th / N < th) ++i;
        float F = i <= N ? p[i] : 1.f;
        speed = finalRpm * F;
    }
    if (round && q > 0.f) speed = q * std::floor(speed / q + 0.5f);
    return std::clamp(speed, 3000.f, 50000.f);
}

bool LoadSpeedStepsForRun(const char* name, int* n, float** t, float** w, float** a) {
    CRotorSpeedProfile profile;
    if (!ReadSpeedFileForRun(name, profile)) return false;
    *n = profile.nSteps;
    *t = NewCopy(*n, profile.pfStartTime);
    *w = NewCopy(*n, profile.pfRpm);
    *a = NewCopy(*n, profile.pfAcceleration);
    return true;
}

bool ParametersToSpeedSteps(const float* p, int* n, float** t, float** w, float** a, bool round, float q) {
    if (bRunGivenSpeedFile) return LoadSpeedStepsForRun(szSpeedProfileFileName.c_str(), n, t, w, a);
    if (bRunGivenSteps) {
        const CApproachToEqSim* tool = pAppEqSimTool;
        if (!tool || !tool->bSimSteps || tool->nSimSteps < 1 || !tool->pfSimStepStart) return false;
        *n = tool->nSimSteps;
        *t = NewCopy(*n, tool->pfSimStepStart);
        *w = NewCopy(*n, tool->pfSimStepRpm);
        *a = NewCopy(*n, tool->pfSimStepAcceleration);
        return true;
    }
    const float stepTime = Slot(kKivaStepTime), overspeed = Slot(kKivaOverspeedTime);
    const float accel = Slot(kKivaAcceleration), decel = Slot(kKivaDeceleration), finalRpm = Slot(kKivaFinalRpm);
    if (!(stepTime > 0.f)) return false;
    // Grid starts below the overspeed time: 2/3 of the step time up to 1 h, the step time up to 3 h, then twice.
    std::vector<float> grid;
    for (float g = 0.f; g < overspeed; g += g < 3600.f ? stepTime * 2.f / 3.f : g < 10800.f ? stepTime : 2.f * stepTime)
        grid.push_back(g);
    if (grid.empty()) grid.push_back(0.f);
    const float threshold = round ? q : 1.f;
    std::vector<float> rt, rw, ra;  // raw steps
    for (std::size_t k = 0; k < grid.size(); ++k) {
        float speed = StepSpeedFromParameters(p, grid[k], round, q), acc = accel;
        if (k > 0) {
            float dt = grid[k] - grid[k - 1], prev = rw.back();
            if (speed > prev) {
                speed = std::min(speed, prev + accel * dt);
            } else if (speed < prev) {
                acc = decel;
                speed = std::max(speed, prev - decel * dt);
            } else {
                acc = 0.f;
            }
        }
        rt.push_back(grid[k]);
        rw.push_back(speed);
        ra.push_back(acc);
    }
    std::vector<float> ot{rt[0]}, ow{rw[0]}, oa{ra[0]};
    for (std::size_t k = 1; k < rt.size(); ++k)
        if (std::fabs(rw[k] - rw[k - 1]) >= threshold) {
            ot.push_back(rt[k]);
            ow.push_back(rw[k]);
            oa.push_back(ra[k]);
        }
    if (overspeed > ot.back()) {
        oa.push_back(finalRpm < ow.back() ? decel : accel);
        ot.push_back(overspeed);
        ow.push_back(finalRpm);
    }
    *n = static_cast<int>(ot.size());
    *t = vector(1, *n);
    *w = vector(1, *n);
    *a = vector(1, *n);
    for (int i = 1; i <= *n; ++i) {
        (*t)[i] = ot[i - 1];
        (*w)[i] = ow[i - 1];
        (*a)[i] = oa[i - 1];
    }
    return true;
}

namespace {

// The trace file of the plan shown or kept, rewritten at every progress line of the optimiser.
TRewrittenFile traceFile(true);

}  // namespace

void WriteStepParamsTrace(const float* p) {
    const int N = StepParamCount();
    if (!p || N < 1) return;
    std::string text;
    char line[64];
    for (int i = 1; i <= N; ++i) {
        const int n = std::snprintf(line, sizeof line, "%f\n", p[i]);
        text.append(line, std::size_t(n));
    }
    traceFile.Write(szTempFolder + "AppEqSimplexSim.txt", text);
}

namespace {

// The simulation of the trial plan p, set up to run: it continues the history of the loaded data. Null when p
// gives no plan (*planned false) or the simulation cannot be set up.
CApproachToEqSim* NewTrialSimulation(float* p, TXLAWindow* window, bool* planned) {
    int n = 0;
    float *t = nullptr, *w = nullptr, *a = nullptr;
    bool round = Rounding();
    *planned = ParametersToSpeedSteps(p, &n, &t, &w, &a, round, round ? fStepParamScale : 1.f);
    if (!*planned) return nullptr;
    CApproachToEqSim* sim = NewPlanningSimulation(window, Slot(kKivaMaxSimTime) / 3600.f, pRotorSpeedProfile);
    if (sim) {
        if (Slot(kKivaCompressionFactor) != 1.f && Slot(kKivaCompressionTime) > 0.f)
            sim->SetTimeCompression(Slot(kKivaCompressionFactor), Slot(kKivaCompressionTime));
        sim->SetSimulationSpeedSteps(n, t, w, a, 2);
    }
    free_vector(t, 1, n);
    free_vector(w, 1, n);
    free_vector(a, 1, n);
    return sim;
}

// The plans of the optimiser's search that the simplex told as likely asked for after the next, and a few
// solved ahead, beside a plan asked for before them, until they are asked for or the search run ends.
struct TPlansAhead {
    struct TSolved {
        std::vector<float> plan; // p[1..N]
        CApproachToEqSim* sim = nullptr;
    };
    static constexpr std::size_t kKept = 4;
    std::vector<std::vector<float>> told;
    std::vector<TSolved> solved; // the oldest first

    static bool Same(const std::vector<float>& plan, const float* p) {
        return p && std::equal(plan.begin(), plan.end(), p + 1, [](float a, float b) {
                   return std::memcmp(&a, &b, sizeof a) == 0; // the same bits
               });
    }
    bool Solved(const float* p) const {
        return std::any_of(solved.begin(), solved.end(), [p](const TSolved& s) { return Same(s.plan, p); });
    }
    // The simulation of p when it was solved ahead, taken; else null.
    CApproachToEqSim* Take(const float* p) {
        for (auto it = solved.begin(); it != solved.end(); ++it)
            if (Same(it->plan, p)) {
                CApproachToEqSim* sim = it->sim;
                solved.erase(it);
                return sim;
            }
        return nullptr;
    }
    // The first plan told that is neither p nor solved, its simulation ready to run beside p's (*plan its
    // parameters p[0..N]); null when there is none or it cannot be set up without a box (it then runs in its
    // turn). What was told is forgotten.
    CApproachToEqSim* TakeTold(const float* p, TXLAWindow* window, std::vector<float>* plan) {
        std::vector<std::vector<float>> list;
        list.swap(told);
        // a plan that continues a history simulates it while it is set up: only in its turn; the species of
        // several are solved beside each other
        if (nLammThreads < 2 || bContinueHistory || fSimAppEqParams[kKivaSpeciesCount].n != 1) return nullptr;
        for (const std::vector<float>& t : list) {
            plan->assign(1, 0.f);
            plan->insert(plan->end(), t.begin(), t.end());
            if (Same(t, p) || Solved(plan->data())) continue;
            bool planned = false;
            THeldRun held;
            CApproachToEqSim* next = NewTrialSimulation(plan->data(), window, &planned);
            if (next && held.Disturbed()) {
                delete next;
                next = nullptr;
            }
            return next;
        }
        return nullptr;
    }
    void Keep(const std::vector<float>& plan, CApproachToEqSim* sim) {
        if (solved.size() == kKept) {
            delete solved.front().sim;
            solved.erase(solved.begin());
        }
        solved.push_back(TSolved{std::vector<float>(plan.begin() + 1, plan.end()), sim});
    }
    void Drop() {
        told.clear();
        for (TSolved& s : solved)
            delete s.sim;
        solved.clear();
    }
};
TPlansAhead plansAhead;

// The simplex's look-ahead: the plans likely asked for after the next.
void TellPlanAhead(const float* next) {
    if (next)
        plansAhead.told.emplace_back(next + 1, next + 1 + StepParamCount());
    else
        plansAhead.told.clear();
}

// The search's plans ahead dropped when it ends (they belong to its settings).
struct TSearchAhead {
    TSearchAhead() { plansAhead.Drop(); }
    ~TSearchAhead() { plansAhead.Drop(); }
};

} // namespace

long double SpeedStepObjective(float* p, TXLAWindow* window) {
    bool solved = false;
    bool evaluated = false;
    if (CApproachToEqSim* ahead = plansAhead.Take(p)) {
        plansAhead.told.clear();
        delete pAppEqSim;
        pAppEqSim = ahead;
        solved = true;
        evaluated = true;
    } else {
        bool planned = false;
        CApproachToEqSim* sim = NewTrialSimulation(p, window, &planned);
        if (!planned) {
            plansAhead.told.clear();
            return kFailedPlanScore;
        }
        delete pAppEqSim;
        pAppEqSim = sim;
        std::vector<float> plan;
        CApproachToEqSim* next = sim ? plansAhead.TakeTold(p, window, &plan) : nullptr;
        plansAhead.told.clear();
        if (!pAppEqSim) return kFailedPlanScore;
        if (next) {
            // the plan ahead is scored with the deviations from equilibrium found on its worker
            const float eps = Slot(kKivaEpsilon);
            const auto evaluate = [eps](CApproachToEqSim& s) { s.EvaluateDeviationFromEq(eps, eps); };
            bool nextSolved = false;
            solved = CApproachToEqSim::RunSimulationBeside(*pAppEqSim, *next, &nextSolved, evaluate);
            if (nextSolved)
                plansAhead.Keep(plan, next);
            else
                delete next;
        } else {
            solved = pAppEqSim->RunSimulation();
        }
    }
    // A solve cut short by a key has no score: the plan counts as failed, so that the optimiser never keeps
    // it as its best, and the optimisation stops. The key is not left pending for the next plan.
    solved = solved && !bAbort;
    double v = kFailedPlanScore;
    if (solved) {
        const float eps = Slot(kKivaEpsilon);
        if (!evaluated) pAppEqSim->EvaluateDeviationFromEq(eps, eps);
        v = PlanScore(pAppEqSim, eps);
        if (KeyPressed()) bAbort = true;
    }
    if (bAbort) {
        bAbort = false;
        bFitAbort = 1;
    }
    if (!solved) return v;
    if (v < fShownBestRmsd) fShownBestRmsd = static_cast<float>(v);
    return v;
}

namespace {

std::vector<float> vPlottedPlan;           // the plan of the live plot drawn last
const CAdHocPlot* pPlottedPlot = nullptr;  // that plot, while it is still the planning tool's time-course plot

// The live plot of the plan p[1..N]: simulated again, its rms difference to equilibrium (magenta) and its speed
// course scaled onto the difference axis (blue) against time in hours, in the auxiliary plot's rectangle.
// The simplex reports its best vertex at every iteration; while that is the plan already shown (and no paint
// has rebuilt the plot since), it is neither simulated nor drawn again.
void ShowProgressPlot(const float* p, int N, TXLAWindow* window) {
    std::vector<float> plan(p + 1, p + N + 1);
    if (plan == vPlottedPlan && pPlottedPlot && pPlottedPlot == KivaOwnedAdHocPlot()) return;
    float* q = NewCopy(N, p);
    SpeedStepObjective(q, window);
    free_vector(q, 1, N);
    const CApproachToEqSim* sim = pAppEqSim;
    if (!sim || sim->nTimePoints < 1 || !sim->pfTimeHours || !sim->pfRmsDeviation) return;

    CAdHocPlot* adhoc = new CAdHocPlot;
    int n = sim->nTimePoints;
    adhoc->AddSeries(n, NewCopy(n, sim->pfTimeHours), NewCopy(n, sim->pfRmsDeviation));
    int m = 0;
    float *hours = nullptr, *rpm = nullptr;
    if (sim->SpeedTimeCourse(&m, &hours, &rpm)) {
        float scale = fRpmAxisMax > 0.f ? fDiffAxisMax / fRpmAxisMax : 0.f;
        for (int i = 1; i <= m; ++i) rpm[i] *= scale;
        adhoc->AddSeries(m, hours, rpm);
    }
    CWINPlot* plot = adhoc->pPlot;
    plot->SetRect(kKivaPanelTop, kKivaPanelLeft, kKivaPanelBottom,
                  fRpmAxisMax > 0.f ? kKivaPanelRightWithSpeedScale : kKivaPanelRight);
    plot->SetRange(0.f, Slot(kKivaMaxSimTime) / 3600.f, 0.f, fDiffAxisMax);
    plot->SetXLabel("time (h)");
    plot->SetYLabel("difference to eq");
    if (fRpmAxisMax > 0.f) plot->SetRightScale(0.f, fRpmAxisMax / 1000.f, kRotorSpeedScaleTitle);
    plot->SetCurveColor(0, 0xff00ff);
    plot->SetCurveColor(1, 0xf00000);
    plot->Render();
    SetKivaAdHocPlot(adhoc);
    vPlottedPlan = plan;
    pPlottedPlot = adhoc;
    if (pPlotHook) pPlotHook(window, plot);
}

}  // namespace

long double FinalPlanValue(float* p, TXLAWindow* window) {
    WriteStepParamsTrace(p);
    const KeyPollHook previous = SetKeyPollHook(nullptr);
    const long double v = SpeedStepObjective(p, window);
    SetKeyPollHook(previous);
    return v;
}

float PlanHours(float* p, TXLAWindow* window) {
    const long double score = FinalPlanValue(p, window);
    if (score >= kFailedPlanScore || !pAppEqSim || pAppEqSim->fTimeToEqRms < 0.f) return kFailedPlanScore;
    if (!pAppEqSim->bEqReached) return static_cast<float>(score);
    return pAppEqSim->fTimeToEqRms / 3600.f;
}

bool ShowOptimizationProgress(float value, const float* p, TXLAWindow* window) {
    const int N = StepParamCount();
    if (value <= fShownBestRmsd) {
        fShownBestRmsd = value;
        if (p && N >= 1) ShowProgressPlot(p, N, window);
    }
    bool round = Rounding();
    float om0 = StepSpeedFromParameters(p, 0.f, round, round ? fStepParamScale : 1.f);
    bool annealing = fStepParamScale < 100.f && bAlgorithmAnnealing && fSATemperature > 0.f;
    char head[128], time[32];
    if (value >= kNotReachedScore && value < kFailedPlanScore)
        std::snprintf(time, sizeof time, "not reached");
    else
        std::snprintf(time, sizeof time, "%.3f h", value);
    if (annealing)
        std::snprintf(head, sizeof head, "(SA T = %f, %d) %02d: %s | om(0)=%.0f", fSATemperature, nFitRun,
                      nSimplexEvaluations, time, om0);
    else
        std::snprintf(head, sizeof head, "(%d) %02d: %s | om(0)=%.0f", nFitRun, nSimplexEvaluations, time,
                      om0);
    std::string line = head;
    char item[64];
    auto add = [&](float x) {
        std::snprintf(item, sizeof item, " | %f", x);
        line += item;
    };
    if (bExponentialParams) {
        std::snprintf(item, sizeof item, " | decay-time = %.1f h", std::fabs(p[1]) * fDecayHoursPerParam);
        line += item;
        if (N == 7) {
            for (int i = 2; i <= 7; ++i) add(p[i]);
        } else {
            add(N >= 2 ? p[2] : 0.f);
            line += " | ...";
            add(p[N]);
        }
    } else {
        add(N >= 2 ? p[2] : p[1]);
        line += " | ...";
        add(p[N]);
        line += "  ";
    }
    std::snprintf(szOptimizationProgress, sizeof szOptimizationProgress, "%s", line.c_str());
    WriteStepParamsTrace(p);
    if (pTextHook) pTextHook(window, szOptimizationProgress);
    bool key = KeyPressed();
    if (key) bFitAbort = 1;
    return key;
}

void SetPlanningSpecies(float maxSimTime, int nSpecies, const float* loading, const float* s, const float* D) {
    KivaParam* p = fSimAppEqParams;
    int old = p[kKivaSpeciesCount].n;
    for (int slot : {kKivaS, kKivaD, kKivaConcentration})
        if (p[slot].p) free_vector(static_cast<float*>(p[slot].p), 1, old);
    p[kKivaMaxSimTime].f = maxSimTime;
    p[kKivaSpeciesCount].n = nSpecies;
    p[kKivaS].p = NewCopy(nSpecies, s);
    p[kKivaD].p = NewCopy(nSpecies, D);
    p[kKivaConcentration].p = NewCopy(nSpecies, loading);
    fBestTimeToEq = 0.f;
    if (!pfBestStepParams) AllocateBestStepParams(StepParamCount());
}

namespace {

void ShowVertex(TXLAWindow* window, float* vertex, int, float value) {
    fBestTimeToEq = value;
    ShowOptimizationProgress(value, vertex, window);
}

// Start simplex around p[1..N]: row 1 = p, other rows spread by 15 % Gaussian deviates.
void StartSimplex(float** simplex, const float* p, int N) {
    for (int j = 1; j <= N; ++j) simplex[1][j] = p[j];
    for (int i = 2; i <= N + 1; ++i)
        for (int j = 1; j <= N; ++j) {
            float x = p[j] + GaussianDeviate(0.15f * p[j]);
            if (std::fabs(x) < 0.15f) x += GaussianDeviate(0.15f);
            if (j == 1 && x < fMinFirstStepParam) x = fMinFirstStepParam;
            simplex[i][j] = x;
        }
}

// y[i] = the objective of row i of the simplex, for rows N + 1 down to 1 (upward: 1 up to N + 1), each with
// the row after it told ahead.
void EvaluateRows(float** simplex, float* y, int N, bool upward, TXLAWindow* window) {
    for (int k = 1; k <= N + 1; ++k) {
        const int row = upward ? k : N + 2 - k, after = upward ? row + 1 : row - 1;
        TellPlanAhead(k <= N ? simplex[after] : nullptr);
        y[row] = static_cast<float>(SpeedStepObjective(simplex[row], window));
    }
}

int LowestRow(const float* y, int N) {
    int best = 1;
    for (int i = 2; i <= N + 1; ++i)
        if (y[i] < y[best]) best = i;
    return best;
}

void SpeedStepNelderMead(TXLAWindow* window, float** simplex, float* y, int N, float ftol) {
    NelderMeadLookingAhead(window, simplex, y, N, ftol, SpeedStepObjective, &nSimplexEvaluations, ShowVertex,
                           TellPlanAhead);
    plansAhead.Drop(); // a plan solved ahead that the run did not ask for
}

}  // namespace

bool OptimizeSpeedStepsSimplex(TXLAWindow* window) {
    if (fStepParamScale < 100.f && bAlgorithmAnnealing && fSATemperature > 0.f)
        return OptimizeSpeedStepsAnnealing(window);
    const int N = StepParamCount();
    if (N < 1) return true;
    if (!pfBestStepParams) AllocateBestStepParams(N);
    float** simplex = matrix(1, N + 1, 1, N);
    float* y = vector(1, N + 1);
    StartSimplex(simplex, pfBestStepParams, N);
    TSearchAhead ahead;
    EvaluateRows(simplex, y, N, false, window);
    bFitAbort = 0;
    nFitRun = 0;
    bFitRunning = 1;
    fShownBestRmsd = fLastObjective;
    nSimplexEvaluations = 0;
    bRmsPenalty = true;
    SpeedStepNelderMead(window, simplex, y, N, 1e-5f);
    int lo = LowestRow(y, N);
    for (int j = 1; j <= N; ++j) pfBestStepParams[j] = simplex[lo][j];
    float f = y[lo];
    for (int restart = 0; restart < kMaxSimplexRestarts && !bFitAbort; ++restart) {
        StartSimplex(simplex, pfBestStepParams, N);
        EvaluateRows(simplex, y, N, true, window);
        SpeedStepNelderMead(window, simplex, y, N, 1e-5f);
        lo = LowestRow(y, N);
        // Relative change of the value (absolute where the old best is 0) and of every parameter.
        bool converged = f != 0.f ? std::fabs(y[lo] - f) / std::fabs(f) <= 1e-5f : std::fabs(y[lo]) <= 1e-5f;
        for (int j = 1; j <= N && converged; ++j) {
            float now = simplex[lo][j], before = pfBestStepParams[j];
            converged = now != 0.f ? std::fabs(now - before) / std::fabs(now) <= 1e-4f : std::fabs(before) <= 1e-4f;
        }
        for (int j = 1; j <= N; ++j) pfBestStepParams[j] = simplex[lo][j];
        f = y[lo];
        if (converged) break;
    }
    bFitRunning = 0;
    bFitAbort = 0;
    bRmsPenalty = false;
    fBestTimeToEq = static_cast<float>(FinalPlanValue(pfBestStepParams, window));
    free_matrix(simplex, 1, N + 1, 1, N);
    free_vector(y, 1, N + 1);
    return true;
}

bool OptimizeSpeedStepsAnnealing(TXLAWindow* window) {
    const int N = StepParamCount();
    if (N < 1) return true;
    if (!pfBestStepParams) AllocateBestStepParams(N);
    fSATemperature = SAmaxTemp;
    bFitAbort = 0;
    nFitRun = 0;
    bFitRunning = 1;
    WriteFitInfo(window);
    fShownBestRmsd = fLastObjective;
    float** simplex = matrix(1, N + 1, 1, N);
    float* y = vector(1, N + 1);
    float* pb = vector(1, N);
    StartSimplex(simplex, pfBestStepParams, N);
    TSearchAhead ahead;
    EvaluateRows(simplex, y, N, false, window);
    for (int j = 1; j <= N; ++j) pb[j] = simplex[1][j];
    float yb = y[LowestRow(y, N)];
    idumMarquardt = -3;
    ran1(&idumMarquardt);
    bRmsPenalty = true;
    for (int k = 0; k < nSANumberOfTemps && !bFitAbort; ++k) {
        ++nFitRun;
        fSATemperature = AnnealingScheduleTemperature(k, nSANumberOfTemps, SAmaxTemp);
        int budget = nSAItMax;
        nSimplexEvaluations = 0;
        AnnealingSimplexWithProgress(fSATemperature, window, simplex, y, N, pb, &yb, 0.0005f, SpeedStepObjective,
                                     &budget, ShowVertex);
        if (budget > 0) break;
    }
    bFitRunning = 0;
    bFitAbort = 0;
    bRmsPenalty = false;
    fBestTimeToEq = static_cast<float>(FinalPlanValue(pb, window));
    for (int j = 1; j <= N; ++j) pfBestStepParams[j] = pb[j];
    free_matrix(simplex, 1, N + 1, 1, N);
    free_vector(y, 1, N + 1);
    free_vector(pb, 1, N);
    fSATemperature = 0.f;
    OptimizeSpeedStepsSimplex(window);
    fSATemperature = SAmaxTemp;
    return true;
}

void OptimizeSpeedStepsInTwoPasses(TXLAWindow* window) {
    for (float scale : {1.0f, 100.0f}) {
        fStepParamScale = scale;
        OptimizeSpeedStepsSimplex(window);
        bFitAbort = 0;
        bAbort = false;
    }
}
