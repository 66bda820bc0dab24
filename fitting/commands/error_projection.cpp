/*
 * Finds the confidence limits of s and of M or D for species 1, and produces rmsd maps over one or
 * two parameters, by holding the tested parameters fixed and refitting the floating ones at each
 * trial value. The searches and maps call the refit through one replaceable pointer. The default
 * refit starts from the current model state and leaves its result there, so successive trials
 * start from one another. The limit search saves the slots and puts them back; the map functions
 * here do not. An abort travels in bFitAbort: the interrupted refit still returns a value, and the
 * next one returns -1.
 */
#include "fitting/commands/error_projection.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "fitting/commands/best_params_file.h"
#include "fitting/fit_packing.h"
#include "fitting/commands/fit_runner.h"
#include "app/help.h"
#include "app/txla_window.h"
#include "data/scan_set.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/simulation_arrays.h"
#include "fitting/fit_info.h"
#include "fitting/fit_state.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/rmsd_map.h"
#include "fitting/simplex.h"
#include "lamm/lamm_settings.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"
#include "numerics/services/services.h"
#include "platform/dc.h"
#include "platform/dialogs.h"
#include "platform/window.h"

namespace {

constexpr float kRefitFtol = 0.0005f;
// Half-width of the band around the critical rmsd in which a trial counts as the limit, in
// absolute rmsd units.
constexpr float kLimitTolerance = 1e-6f;

// Never null: SetConstrainedRefit puts ConstrainedRefit in place of a null argument.
RefitFunction pfnRefit = &ConstrainedRefit;
int nMapLine = 0; // line of the last progress text, 1..15

// One parameter a search or map holds fixed: its fit-vector slot (1-8), written with the store's value behind
// it, so that the model's settings (the self-association's s, M and K) follow at once.
struct TFixedParameter {
    int slot;

    // Slots 1-4 are M or D of species 1-4 and slots 5-8 their s, so slot 6 is pfS[2]. StoreFlag
    // uses the same split and must stay in step with it.
    const float& Store() const { return slot <= 4 ? pfMorD[slot] : pfS[slot - 4]; }
    const int& StoreFlag() const { return slot <= 4 ? pnFitMorD[slot] : pnFitS[slot - 4]; }
    void Fix() const { SetModelValue(StoreFlag(), 0); }
    void Set(float v) const { SetModelValue(Store(), v); }
    // Reads the fit vector, whereas Set writes the store.
    float Get() const { return pfFitVector[slot]; }
};

const TFixedParameter kSOfSpecies1{5};
const TFixedParameter kMOfSpecies1{1};

// Compares the slots with those of the preceding simplex run. A slot that was 0 counts as moved
// once it exceeds fLammTolerance. A slot above 0.001 must change both by more than 0.001 and by
// more than the relative tolerance: 4.0000 to 4.0005 is settled however tight the tolerance is.
bool SlotsConverged(const std::vector<float>& before) {
    for (int k = 1; k <= kFitVectorSlots; ++k) {
        const float old = before[std::size_t(k)], now = pfFitVector[k];
        const float change = std::fabs(now - old);
        if (old == 0) {
            if (now > fLammTolerance) return false;
        } else if (old > 0.001f && change > 0.001f && change / std::fabs(old) > fLammTolerance) {
            return false;
        }
    }
    return true;
}

// Copies the unused element 0 as well, so the copy has the same 1-based indices as the fit vector.
std::vector<float> SlotValues() {
    return std::vector<float>(pfFitVector, pfFitVector + kFitVectorSlots + 1);
}

void RestoreSlotValues(const std::vector<float>& values) {
    for (int k = 1; k <= kFitVectorSlots; ++k)
        SetSlot(k, values[std::size_t(k)]);
    // The values went into the fit vector; unpacking carries them on to the parameter store.
    UnpackParameterVector();
}

// One side of the limit search (the step loop). x is the next trial value, r the rmsd of the last refit.
// Returns 1 with the limit found, 0 when the side gave up, -1 when a refit was aborted.
int SearchSide(TXLAWindow* pWindow, const TFixedParameter& p, float p0, float step, float c, float x, float h,
               float r, float xRun, float& limit) {
    // The side of the critical value c on which the last refit lies; a change of side is what
    // turns the search round.
    bool above = r > c - kLimitTolerance;
    int refits = 0;
    // If the rmsd handed in is already within the band, no refit is run and the limit is the
    // starting xRun.
    while (r >= c + kLimitTolerance || r <= c - kLimitTolerance) {
        // Giving up leaves limit as the caller set it. The distance is checked before the refit,
        // so no trial runs farther from p0 than the allowed number of steps.
        if (refits >= kLimitSearchMaxRefits || std::fabs(x - p0) > kLimitSearchMaxSteps * std::fabs(step))
            return 0;
        p.Set(x);
        xRun = x;
        r = pfnRefit(pWindow);
        ++refits;
        if (r == -1) return -1;
        // Each crossing of c reverses and halves the step. With c = 0.0100 and h = 0.01, a rmsd of
        // 0.0095 at 4.02 leads to 4.03; 0.0104 there makes h -0.005 and the next trial 4.025;
        // 0.0099 there makes h 0.0025 and the next trial 4.0275.
        if ((above && r < c + kLimitTolerance) || (!above && r > c + kLimitTolerance)) h = -h / 2;
        above = r > c - kLimitTolerance;
        x += h;
    }
    limit = xRun;
    return 1;
}

// Searches the upper side, then the lower one from the same saved slots. False means that a refit
// returned -1; a side that merely gave up still counts as completed, with its limit unchanged. On
// return the slots have their old values, but the parameter remains fixed.
bool ConfidenceLimit(TXLAWindow* pWindow, const TFixedParameter& p, float step, float c, float& lower,
                     float& upper) {
    const std::vector<float> saved = SlotValues();
    p.Fix();
    ScanSetRmsd();
    const float p0 = p.Get();

    bool completed = true;
    {
        float h = step;
        float x = p0 + h;
        // This refit runs with the parameter still at p0; x is only the base for the first trial.
        // For p0 = 4.00 and step 0.01, a rmsd below c makes the first trial 4.02, and one already
        // above c makes it 4.005.
        const float r = pfnRefit(pWindow);
        if (r == -1) {
            completed = false;
        } else {
            if (r > c - kLimitTolerance) h = -h / 2;
            x += h;
            completed = SearchSide(pWindow, p, p0, step, c, x, h, r, p0, upper) >= 0;
        }
    }
    if (completed) {
        // The upper search has moved the other floating parameters too, so the lower side starts
        // again from the saved values.
        RestoreSlotValues(saved);
        p.Fix();
        const float r = pfnRefit(pWindow);
        if (r == -1) {
            completed = false;
        } else {
            float h = -step;
            if (r > c - kLimitTolerance) h = step / 2;
            // Mirrors the upper side: p0 = 4.00 and step 0.01 give a first trial of 3.98, or 3.995
            // when the rmsd at p0 is already above c.
            const float x = p0 - step + h;
            completed = SearchSide(pWindow, p, p0, step, c, x, h, r, p0, lower) >= 0;
        }
    }
    // Reached after an abort as well, so the trial values do not stay in the model.
    RestoreSlotValues(saved);
    p.Fix();
    return completed;
}

// ---- the maps ----

// Saves the tolerance and the live display, tightens the one and clears the other; puts both back and clears
// bFitAbort at the end.
class MapScope {
  public:
    MapScope() : tolerance(fLammTolerance), showProgress(bShowSimulationProgress) {
        // fLammTolerance is also the convergence limit of ConstrainedRefit, so the refits of a map
        // must settle ten times more closely than a single one.
        fLammTolerance = tolerance / 10;
        bShowSimulationProgress = 0;
    }
    ~MapScope() {
        // Cleared only here: while the map runs, a set flag makes ConstrainedRefit return -1 at
        // once for the remaining points.
        bFitAbort = 0;
        bShowSimulationProgress = showProgress;
        fLammTolerance = tolerance;
    }
    // A copy would put the settings back a second time, possibly in the middle of a map.
    MapScope(const MapScope&) = delete;
    MapScope& operator=(const MapScope&) = delete;

  private:
    float tolerance;
    char showProgress;
};

bool ValidRange(TXLAWindow* pWindow, float min, float max, float step) {
    if (MapRangeValid(min, max, step)) return true;
    MessageBox(pWindow, "invalid map range", "ERROR");
    return false;
}

// The grid's min1, max1 and d1 belong to first, and min2, max2 and d2 to second.
struct TMapAxes {
    TFixedParameter first, second;
    TMapGrid grid;
};

// Sets both coordinates, refits, shows the point. The rmsd of the refit.
float EvaluatePoint(TXLAWindow* pWindow, const TMapAxes& a, float x, float y, int row) {
    a.first.Set(x);
    a.second.Set(y);
    const float rmsd = pfnRefit(pWindow);
    ShowMapPoint(pWindow, x, y, rmsd, row);
    return rmsd;
}

void TwoParameterMap(TXLAWindow* pWindow, const std::string& path, const TMapAxes& a, float level, float xStart,
                     float yStart, bool endAtStartColumn) {
    const TMapGrid& g = a.grid;
    if (!ValidRange(pWindow, g.min1, g.max1, g.d1) || !ValidRange(pWindow, g.min2, g.max2, g.d2)) return;
    // A map that cannot fit says so once, not at every point.
    if (!pWindow || !CheckFitPreconditions(pWindow)) return;
    // Comes after the checks, so a refused map leaves the tolerance, the display switch and
    // bFitAbort untouched.
    MapScope scope;
    ResetMapPointLine();
    a.first.Fix();
    a.second.Fix();
    a.first.Set(xStart);
    a.second.Set(yStart);
    const MapPointFunction evaluate = [pWindow, &a](float x, float y, int row) {
        return EvaluatePoint(pWindow, a, x, y, row);
    };
    // Level 0 asks for the whole grid; another level is the rmsd whose contour is followed.
    // endAtStartColumn matters only for the contour.
    if (level == 0)
        WriteFullRmsdMap(path, g, xStart, yStart, evaluate);
    else
        WriteRmsdContour(path, g, level, xStart, yStart, endAtStartColumn, evaluate);
}

} // namespace

// Returns the function that was installed, so that the caller can put it back.
RefitFunction SetConstrainedRefit(RefitFunction refit) {
    const RefitFunction previous = pfnRefit;
    pfnRefit = refit ? refit : &ConstrainedRefit;
    return previous;
}

// Returns the rmsd reached, -1 when an abort was already pending, or 0 without a window or when
// the fit's preconditions fail. A caller has to tell these two values from a real rmsd.
float ConstrainedRefit(TXLAWindow* pWindow) {
    if (bFitAbort) return -1;
    nFitRun = 0;
    if (!pWindow || !CheckFitPreconditions(pWindow)) return 0;
    bFitAbort = 0;
    nFitStep = 0;
    WriteFitInfo(pWindow);

    // Every floating value takes a position, the corrections packed before the slots included.
    const int n = PackFitParameters(0, nullptr);
    // With nothing left to float, the rmsd of one model evaluation is the answer.
    if (n == 0) {
        EvaluateDiscreteModel(pWindow);
        if (bAbort) {
            bAbort = false;
            // Hands the evaluation's abort on to the fit flag; this call still returns its rmsd,
            // and the next refit returns -1.
            bFitAbort = 1;
        }
        return float(ScanSetRmsd());
    }

    // Rows 1 to n+1 are the vertices and columns 1 to n the parameters; the bounds given to
    // free_matrix and free_vector must match these.
    float** simplex = matrix(1, n + 1, 1, n);
    float* values = vector(1, n + 1);
    int evaluations = 0;
    // The first vertex is the current state, which is why each trial continues from the result of
    // the one before.
    PackFitParameters(n, simplex[1]);
    float bestValue = 0;
    std::vector<float> bestSlots;
    std::vector<float> bestVertex;
    TSimplexRestartSteps steps = DiscreteSimplexRestartSteps();
    steps.firstRowsDownward = false;
    // Decides whether another simplex restart is needed: both the rmsd and the slots must have
    // settled since the previous call. It also records the latest value, slots and vertex, which
    // the code after the simplex uses.
    steps.settled = [&](float value, const float* vertex, bool first) {
        const float change = std::fabs(value - bestValue);
        // An old best of 0 cannot be compared relatively: the change itself must be within the tolerance.
        const bool valueConverged =
            bestValue == 0 ? change <= fLammTolerance : change / std::fabs(bestValue) <= fLammTolerance;
        // The test of first must come before SlotsConverged, because bestSlots is still empty on
        // the first call and would be indexed out of range.
        const bool converged = !first && valueConverged && SlotsConverged(bestSlots);
        bestValue = value;
        bestSlots = SlotValues();
        bestVertex.assign(vertex + 1, vertex + n + 1);
        return converged;
    };
    RestartedSimplex(pWindow, simplex, values, n, kRefitFtol, &SimplexSim, &evaluations,
                     InstalledSimplexVertexHook(), steps);

    bestVertex.insert(bestVertex.begin(), 0.0f); // 1-based
    // The abort is set aside for the one evaluation that brings the model to the best vertex, then
    // merged back, so an abort from before or during that evaluation reaches the next refit.
    const char aborted = bFitAbort;
    bFitAbort = 0; // the evaluation at the best vertex must run
    SimplexSim(bestVertex.data(), pWindow);
    bFitAbort = char(bFitAbort || aborted);
    free_matrix(simplex, 1, n + 1, 1, n);
    free_vector(values, 1, n + 1);
    // Saved as a final result, not an intermediate one. The backup file then holds this
    // constrained fit, including the trial value of the fixed parameter.
    TmpSaveBestParams(pWindow, 0);
    return bestValue;
}

bool ConfidenceLimitS(TXLAWindow* pWindow, float step, float criticalRmsd, float& lower, float& upper) {
    return ConfidenceLimit(pWindow, kSOfSpecies1, step, criticalRmsd, lower, upper);
}

// The slot holds D instead of M when bSpeciesByMolarMass is 0; step and limits are then in units
// of D.
bool ConfidenceLimitM(TXLAWindow* pWindow, float step, float criticalRmsd, float& lower, float& upper) {
    return ConfidenceLimit(pWindow, kMOfSpecies1, step, criticalRmsd, lower, upper);
}

void ResetMapPointLine() {
    nMapLine = 0;
}

void ShowMapPoint(TXLAWindow* pWindow, float first, float second, float rmsd, int row) {
    // Cycles through 15 text lines, at heights 30 to 310, so the sixteenth point is drawn at the
    // place of the first.
    nMapLine = nMapLine >= 15 ? 1 : nMapLine + 1;
    if (!pWindow) return;
    const int length = std::snprintf(nullptr, 0, "%d: (%.2f , %.2f) %f", row, double(first), double(second),
                                     double(rmsd));
    // The first snprintf only measures. The second is given size() + 1 because its terminating
    // zero falls on the string's own terminator.
    std::string text(std::size_t(length > 0 ? length : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, "%d: (%.2f , %.2f) %f", row, double(first), double(second),
                  double(rmsd));
    TClientDC dc(*pWindow);
    dc.TextOut(350, 20 * nMapLine + 10, text);
}

void ChiSquareMapS1S2(TXLAWindow* pWindow, const std::string& path, float s1Min, float s1Max, float s1Step,
                      float s2Min, float s2Max, float s2Step, float level, float s1Start, float s2Start) {
    const TMapAxes axes{{5},
                        {6},
                        {s1Min, s1Max, s1Step, s2Min, s2Max, s2Step}};
    TwoParameterMap(pWindow, path, axes, level, s1Start, s2Start, true);
}

void ChiSquareMapSM(TXLAWindow* pWindow, const std::string& path, float sMin, float sMax, float sStep, float mMin,
                    float mMax, float mStep, float level, float sStart, float mStart) {
    const TMapAxes axes{kSOfSpecies1, kMOfSpecies1, {sMin, sMax, sStep, mMin, mMax, mStep}};
    TwoParameterMap(pWindow, path, axes, level, sStart, mStart, false);
}

// The values of lg K go into slot 3, the M or D slot of species 3. With a single axis the second
// coordinate is ignored and shown as 0.
void ChiSquareMapK(TXLAWindow* pWindow, const std::string& path, float lgKMin, float lgKMax, float lgKStep) {
    if (!ValidRange(pWindow, lgKMin, lgKMax, lgKStep)) return;
    if (!pWindow || !CheckFitPreconditions(pWindow)) return;
    MapScope scope;
    ResetMapPointLine();
    const TFixedParameter k{3};
    k.Fix();
    WriteRmsdProfile(path, lgKMin, lgKMax, lgKStep, [pWindow, &k](float x, float, int row) {
        k.Set(x);
        const float rmsd = pfnRefit(pWindow);
        ShowMapPoint(pWindow, x, 0, rmsd, row);
        return rmsd;
    });
}

// ---- the commands ----

namespace {

constexpr const char* kErrorOfSCaption = "calculate error in s";
constexpr const char* kErrorOfMCaption = "calculate error in M";

void ErrorOfParameter(TXLAWindow* pWindow, bool bS) {
    if (OfferHelpInsteadOfCommand(pWindow)) return;
    // The index arrays are read below to count the points, so the command ends quietly without
    // them.
    if (nScans == 0 || !pnFitLeftIndex || !pnFitRightIndex) return;
    const char* caption = bS ? kErrorOfSCaption : kErrorOfMCaption;
    float level = 0, step = 0;
    if (!AskPositiveFloatInWindow(pWindow, level, 0.683f, true, "confidence level", caption)) return;
    const float offered = bS ? 0.01f : (bSpeciesByMolarMass ? 100.0f : 0.01f);
    if (!AskPositiveFloatInWindow(pWindow, step, offered, true, bS ? "test interval for s" : "test interval for M",
                                  caption))
        return;
    const char* question =
        bS ? "are current parameters best fit? \nuncheck s (first component only), but float all other unknowns"
           : "are current parameters best fit? \nuncheck M (first component only), but float all other unknowns";
    if (MessageBox(pWindow, question, caption, TBoxButtons::YesNo, TBoxIcon::Question) != kIdYes) return;

    ShowWaitCursor();
    long points = 0;
    // Both fit limits are included: indices 10 to 20 count as 11 points.
    for (int i = 1; i <= nScans; ++i)
        points += pnFitRightIndex[i] - pnFitLeftIndex[i] + 1;
    // Built on the current rmsd as the minimum, which is why the user is first asked whether the
    // parameters are the best fit.
    const float critical = float(CriticalRmsd(fCurrentRmsd, level, points));
    const float value = bS ? pfFitVector[5] : pfFitVector[1];
    float lower = 0, upper = 0;
    if (bS)
        ConfidenceLimitS(pWindow, step, critical, lower, upper);
    else
        ConfidenceLimitM(pWindow, step, critical, lower, upper);
    ShowArrowCursor();

    // The three formats must take the same four numbers in the same order, as one argument list
    // serves them all.
    const char* format = bS ? "s = %.3f [%.3f, %.3f] S\n(critical rmsd value is %f)"
                            : (bSpeciesByMolarMass ? "M = %.0f [%.0f, %.0f] Da\n(critical rmsd value is %f)"
                                                   : "D = %.3f [%.3f, %.3f] 1e-7 cm^2/sec\n(critical rmsd value is %f)");
    const int length =
        std::snprintf(nullptr, 0, format, double(value), double(lower), double(upper), double(critical));
    std::string text(std::size_t(length > 0 ? length : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, format, double(value), double(lower), double(upper),
                  double(critical));
    MessageBox(pWindow, text, caption);
}

} // namespace

void TXLAWindow::CmErrorOfS() {
    ErrorOfParameter(this, true);
}

void TXLAWindow::CmErrorOfM() {
    ErrorOfParameter(this, false);
}
