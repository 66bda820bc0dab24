/*
 * Holds the state the optimisers share, together with a memory of the best point evaluated and the
 * latch that ends a fit. RecordFitEvaluation keeps a point only when it beats the stored one, and
 * TakeBestFitPoint hands that point back at the end. ForgetBestFitPoint therefore has to run
 * before a new fit, or a lower value left from the previous one would block every worse point of
 * the new one.
 */
#include "fitting/fit_state.h"

#include <cmath>
#include <limits>
#include <vector>

#include "numerics/polling.h"

namespace {
// Initial values of the settings that do not start at 0, for the definitions and for ResetFitState.
constexpr char kSaveBestParameters = 1;
constexpr float kSimplexSpread = 0.01f;
constexpr float kSAmaxTemp = 2.0f;
constexpr int kSANumberOfTemps = 10;
constexpr int kSAItMax = 500;
constexpr char kSAFinalML = 1;
constexpr int kAnnealingSeed = -3;
constexpr float kMinMeniscus = 5.8f, kMaxMeniscus = 6.6f;
constexpr float kMinBottom = 7.1f, kMaxBottom = 7.3f;

// The infinite start value lets the first finite evaluation in without a separate test for an
// empty record.
struct TBestFitPoint {
    std::vector<float> p; // 1-based copy: element 0 unused
    double value = std::numeric_limits<double>::infinity();
};
TBestFitPoint BestPoint;
} // namespace

void ForgetBestFitPoint() {
    BestPoint = TBestFitPoint{};
}

void RecordFitEvaluation(const float* p, int n, double value) {
    // NaN needs the isfinite test, because value >= BestPoint.value is false for it and would let
    // it through. A tie keeps the earlier point.
    if (!p || n < 1 || !std::isfinite(value) || value >= BestPoint.value) return;
    // Copies n + 1 floats from p[0] on, so element 0 must be readable although its value is not
    // used.
    BestPoint.p.assign(p, p + n + 1);
    BestPoint.value = value;
}

bool TakeBestFitPoint(float* p, int n, double value) {
    // An empty record has size 0 and fails here, as does a point recorded with another number of
    // parameters.
    if (!p || n < 1 || BestPoint.p.size() != std::size_t(n) + 1) return false;
    // A finite value gives way only to a strictly lower one; a non-finite value gives way to
    // whatever is recorded.
    if (!(BestPoint.value < value) && std::isfinite(value)) return false;
    for (int j = 1; j <= n; ++j)
        p[j] = BestPoint.p[std::size_t(j)];
    return true;
}


char bFitAbort = 0;
char bFitInterrupted = 0;
// bFitRunning is defined with the solver error reports (fitting/lamm_error_report.cpp), which read it.
char bSaveBestParameters = kSaveBestParameters;
int nFitRun = 0;
int nFitStep = 0;
int nFitSim = 0;

float fCurrentRmsd = 0;
float fRmsdPoints = 0;
float fStartRmsd = 0;
float fShownBestRmsd = 0;

float fSimplexSpread = kSimplexSpread;

float SAmaxTemp = kSAmaxTemp;
int nSANumberOfTemps = kSANumberOfTemps;
int nSAItMax = kSAItMax;
char bSAFinalML = kSAFinalML;
char bSAFinalSimplex = 0;
float fSATemperature = kSAmaxTemp;
int idumMarquardt = kAnnealingSeed;

double dLambda = 0;
double dChiSquare = 0;
double dTestRmsd = 0;
double dTestPoints = 0;

float fMinMeniscus = kMinMeniscus, fMaxMeniscus = kMaxMeniscus;
float fMinBottom = kMinBottom, fMaxBottom = kMaxBottom;
float fGridMeniscus = 0, fGridBottom = 0;

bool TakeFitStopRequest(bool bPoll) {
    if (bPoll && KeyPressed()) bAbort = true;
    if (bAbort) {
        // The request moves from bAbort to bFitAbort, which stays set, so later calls return true
        // even without a new key press.
        bAbort = false;
        bFitAbort = 1;
        bFitInterrupted = 1;
    }
    return bFitAbort != 0;
}

void ResetFitState() {
    bFitAbort = 0;
    bFitInterrupted = 0;
    bSaveBestParameters = kSaveBestParameters;
    nFitRun = 0;
    nFitStep = 0;
    nFitSim = 0;

    fCurrentRmsd = 0;
    fRmsdPoints = 0;
    fStartRmsd = 0;
    fShownBestRmsd = 0;

    fSimplexSpread = kSimplexSpread;

    SAmaxTemp = kSAmaxTemp;
    nSANumberOfTemps = kSANumberOfTemps;
    nSAItMax = kSAItMax;
    bSAFinalML = kSAFinalML;
    bSAFinalSimplex = 0;
    fSATemperature = kSAmaxTemp;
    idumMarquardt = kAnnealingSeed;

    dLambda = 0;
    dChiSquare = 0;
    dTestRmsd = 0;
    dTestPoints = 0;

    fMinMeniscus = kMinMeniscus;
    fMaxMeniscus = kMaxMeniscus;
    fMinBottom = kMinBottom;
    fMaxBottom = kMaxBottom;
    fGridMeniscus = 0;
    fGridBottom = 0;
    ForgetBestFitPoint();
}
