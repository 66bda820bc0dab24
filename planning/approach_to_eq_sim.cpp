// Simulation of the approach to sedimentation equilibrium and its deviation from the equilibrium profile.
#include "planning/approach_to_eq_sim.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "data/scan_set.h"
#include "fitting/lamm_error_report.h"
#include "lamm/fe_integrals.h"
#include "lamm/lamm_ideal.h"
#include "lamm/lamm_settings.h"
#include "lamm/lamm_threads.h"
#include "lamm/solver_state.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/error_box.h"
#include "numerics/held_run.h"
#include "numerics/interpolation.h"
#include "numerics/nrutil.h"
#include "planning/kiva_settings.h"
#include "planning/rotor_speed_profile.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr float kRecordAcceleration =
    280.0f; // rpm/s of the acceleration from rest assumed by time-point records
constexpr double kHistoryStartTime = 100000.0; // s: the initial equilibrium counts as reached long ago
constexpr double kStepStartTime = 1.0;         // s: an initial concentration step is fresh

// a (b^2 - m^2) / (1 - exp(-a (b^2 - m^2))): the bottom concentration of the equilibrium exponential
// exp(a (r^2 - b^2)) for unit loading between m and b, given the span b^2 - m^2 (cm^2); 1 at a = 0.
double EquilibriumBottomFactor(double a, double span) {
    double x = a * span;
    // Near zero the quotient below would be 0 / 0, so the series takes over. Negative x is
    // allowed: x = -1 gives 0.58, x = 2 gives 2.31.
    if (std::fabs(x) < 1e-8) return 1.0 + 0.5 * x;
    return x / (1.0 - std::exp(-x));
}

// A table of rows 1..rows, each a vector(1, n). The pointer table is zero-initialised, so the
// unused row 0 is null. Release it with FreeProfiles and the same rows and n.
float** NewProfiles(int rows, int n) {
    float** m = new float*[rows + 1]();
    for (int i = 1; i <= rows; ++i)
        m[i] = vector(1, n);
    return m;
}

// Nulls the caller's pointer, so a second call does nothing. rows and n must still be the values
// of the allocation, which is why the object's counts may change only after its tables are freed.
void FreeProfiles(float**& m, int rows, int n) {
    if (!m) return;
    for (int i = 1; i <= rows; ++i)
        if (m[i]) free_vector(m[i], 1, n);
    delete[] m;
    m = nullptr;
}

// Each specialisation pairs one element type with the matching nrutil release, accepts null and
// resets the pointer. The general template has no body, so another element type needs a
// specialisation of its own.
template <class T> void FreeArray(T*& v, int n);
template <> void FreeArray(float*& v, int n) {
    if (v) free_vector(v, 1, n);
    v = nullptr;
}
template <> void FreeArray(double*& v, int n) {
    if (v) free_dvector(v, 1, n);
    v = nullptr;
}
template <> void FreeArray(int*& v, int n) {
    if (v) free_ivector(v, 1, n);
    v = nullptr;
}

// Settings common to every solver run of the planning tool: the static finite-element grid ("Claverie") on
// 40 to 160 points, rotor ramps simulated, the step control of the program's Lamm settings.
void ConfigureDiscretization(CLammIdeal* solver, int nGrid) {
    // The grid bounds follow nGrid: 80 gives 40 and 160, and a grid raised by EquilibriumGridSize
    // raises them together. The step-control limits are fixed fractions of dMaxDcOverC, so that
    // one setting scales them all.
    solver->CLSetDiscretization(nGrid / 2, 2 * nGrid, 5.0f, 0, 1e-8, 0, 0, 0, 1.0f, 1, 0, 0, 1e-8, 0.0, 0, 0,
                                bAutoFEAlgorithm, dMaxDcOverC, 0.05 * dMaxDcOverC, 0.2 * dMaxDcOverC,
                                dMaxDcOverC, nGrid, nGrid, 0, 1, 1e-4f, dTruncationLevel, bTruncateGrid, 1.0,
                                2.0, 5.0, 60.0);
}

} // namespace

// All pointers start null, so FreeAll and the destructor work on an object that was never
// configured. The two times to equilibrium stay at -1 until EvaluateDeviationFromEq sets them.
CApproachToEqSim::CApproachToEqSim()
    : fTimeInterval(1800.f), fRadialStep(0.002f), nTimePoints(0), fCompressionFactor(1.f),
      fCompressUntil(0.f), fCompressedUntil(0.f), bTimeCompression(0), nRadii(0), iFirstCompared(0),
      iLastCompared(0), pfRadius(nullptr), pfEquilibrium(nullptr), ppfTotal(nullptr), ppfInitial(nullptr),
      pppfSpecies(nullptr), pnTimeIndex(nullptr), pTimeRecords(nullptr), pInitialRecord(nullptr),
      pHistoryProfile(nullptr), fHistoryTime(0.f), pWindow(nullptr), fCompareFrom(0.f), fCompareTo(0.f),
      fSimMeniscus(6.75f), fSimBottom(7.2f), fSimVbar(0.73f), fSimTemperature(4.0f), fFinalRpm(10000.f),
      nSimSpecies(1), pdConcentration(nullptr), pdS(nullptr), pdD(nullptr), nSolverResult(0),
      nSimGridPoints(80), fEpsilonRms(0.001f), fTimeToEqRms(-1.f), bEqReached(0), fEpsilonMax(0.001f),
      fTimeToEqMax(-1.f), pfTimeSeconds(nullptr), pfTimeHours(nullptr), pfMaxDeviation(nullptr),
      pfRmsDeviation(nullptr), iEqIndexMax(1), iEqIndexRms(1), bSimSteps(0), nSimSteps(0),
      pfSimStepStart(nullptr), pfSimStepRpm(nullptr), pfSimStepAcceleration(nullptr), iSimStepCheckMode(0),
      bStepParamsExponential(1), pfStepParams(nullptr), nStepParams(0) {}

CApproachToEqSim::~CApproachToEqSim() {
    FreeAll();
}

// Leaves pHistoryProfile alone; FreeAll or the next history in SetInitialCondition releases that.
void CApproachToEqSim::FreeInitial() {
    FreeProfiles(ppfInitial, nSimSpecies, nRadii);
    delete[] pInitialRecord;
    pInitialRecord = nullptr;
}

void CApproachToEqSim::FreeEvaluation() {
    FreeArray(pfTimeSeconds, nTimePoints);
    FreeArray(pfTimeHours, nTimePoints);
    FreeArray(pfMaxDeviation, nTimePoints);
    FreeArray(pfRmsDeviation, nTimePoints);
}

// The three arrays share the length nSimSteps, so it is zeroed after they are freed. Clearing
// bSimSteps keeps PrepareRun and the time compression away from the null arrays.
void CApproachToEqSim::FreeSteps() {
    FreeArray(pfSimStepStart, nSimSteps);
    FreeArray(pfSimStepRpm, nSimSteps);
    FreeArray(pfSimStepAcceleration, nSimSteps);
    nSimSteps = 0;
    bSimSteps = 0;
}

// Must run while nTimePoints, nRadii and nSimSpecies still describe the old arrays, so
// ConfigureSimulation and CopyFrom call it before they write new counts. These three counts keep
// their values here; the counts of speed steps and step parameters drop to 0.
void CApproachToEqSim::FreeAll() {
    FreeEvaluation();
    FreeSteps();
    FreeInitial();
    if (pppfSpecies) {
        for (int j = 1; j <= nSimSpecies; ++j)
            FreeProfiles(pppfSpecies[j], nTimePoints, nRadii);
        delete[] pppfSpecies;
        pppfSpecies = nullptr;
    }
    FreeProfiles(ppfTotal, nTimePoints, nRadii);
    FreeArray(pfRadius, nRadii);
    FreeArray(pfEquilibrium, nRadii);
    FreeArray(pnTimeIndex, nTimePoints);
    delete[] pTimeRecords;
    pTimeRecords = nullptr;
    delete pHistoryProfile;
    pHistoryProfile = nullptr;
    FreeArray(pdConcentration, nSimSpecies);
    FreeArray(pdS, nSimSpecies);
    FreeArray(pdD, nSimSpecies);
    FreeArray(pfStepParams, nStepParams);
    nStepParams = 0;
}

// Describes one time point of a rotor that starts from rest at time 0 and heads for w. Fields not
// set here keep their content, so the record should come from a zero-initialised array. nRadii
// must be final before the call.
void CApproachToEqSim::FillTimePointRecord(ScanHeader* h, double t, float w, float temperature) const {
    h->cType = 'R';
    h->nCell = 1;
    h->fTemperature = temperature;
    h->fWavelength = 0.f;
    h->nReplicates = 0;
    h->nPoints = nRadii;
    h->bFileTimesValid = 0; // built in memory: a written scan keeps the time of its writing
    h->dAccelerationRate = kRecordAcceleration;
    h->dRecordedTime = h->dTime = t;
    // the rotor accelerated from rest at 280 rpm/s, then ran at w: w^2t = W^2 (t - ta) + W^2 ta / 3
    double ta = w / kRecordAcceleration;
    // During a linear ramp the squared speed averages a third of its final value. For w = 28000
    // the ramp lasts 100 s, so a record at t = 1000 counts 900 s at full speed and a third of 100
    // s.
    if (t >= ta) {
        double W = w * kTwoPi / 60.0;
        h->dOmega2t = (t - ta) * W * W + ta * W * W / 3.0;
    } else {
        // still accelerating at t
        ta = t;
        // The record gets the speed reached so far: 14000 rpm at t = 50 for a target of 28000.
        w = kRecordAcceleration * static_cast<float>(t);
        double W = w * kTwoPi / 60.0;
        h->dOmega2t = W * W * t / 3.0;
    }
    h->fRotorSpeed = w;
    h->dAccelerationDuration = ta;
}

// Sets up species, radii, time points, output tables, records and the target equilibrium;
// SetInitialCondition and RunSimulation depend on it. Unusable input is refused before anything is
// released, so an earlier configuration then survives. The species arrays count from 1 and are
// copied.
bool CApproachToEqSim::ConfigureSimulation(TXLAWindow* window, float maxTimeHours, float bottom,
                                           float meniscus, float compare1, float compare2, int nSpecies,
                                           const float* concentration, const float* s, const float* D,
                                           float vbar, float temperature, float finalRpm) {
    // The negated comparisons refuse NaN too. D has to be positive because the equilibrium
    // exponent divides by it.
    if (!(bottom > meniscus) || !(fRadialStep > 0.f) || !(fTimeInterval > 0.f) || nSpecies < 1 ||
        !concentration || !s || !D)
        return false;
    for (int j = 1; j <= nSpecies; ++j)
        if (!(D[j] > 0.f) || !std::isfinite(s[j]) || !std::isfinite(concentration[j])) return false;
    // This also discards the speed steps and the initial condition, so both have to be set after
    // the configuration. The time compression setting stays.
    FreeAll();

    // 1. species and solvent
    pWindow = window;
    nSimSpecies = nSpecies;
    pdConcentration = dvector(1, nSpecies);
    pdS = dvector(1, nSpecies);
    pdD = dvector(1, nSpecies);
    for (int j = 1; j <= nSpecies; ++j) {
        pdConcentration[j] = concentration[j];
        pdS[j] = s[j];
        pdD[j] = D[j];
    }
    fSimVbar = vbar;
    fSimTemperature = temperature;
    fFinalRpm = finalRpm;

    // 2. time points every fTimeInterval below the maximum time
    double tMax = 3600.0 * maxTimeHours;
    nTimePoints = 0;
    // The loop counts from time 0, but the records start one interval later: 2 hours at 1800 s
    // give four points, at 1800, 3600, 5400 and 7200 s. A maximum time of 0 gives none, and
    // PrepareRun then refuses to run.
    while (static_cast<double>(nTimePoints) * fTimeInterval < tMax)
        ++nTimePoints;

    // 3. geometry and comparison radii
    fSimMeniscus = meniscus;
    fSimBottom = bottom;
    // The two limits may come in either order. One outside the column is moved inside it, so with
    // a meniscus of 6.75 a lower limit of 6.7 becomes 6.76; a limit exactly on the meniscus or the
    // bottom stays.
    fCompareFrom = std::fmin(compare1, compare2);
    fCompareTo = std::fmax(compare1, compare2);
    if (fCompareFrom < meniscus) fCompareFrom = meniscus + 0.01f;
    if (fCompareTo > bottom) fCompareTo = bottom - 0.05f;

    // 4. radii: as many steps as a single-precision running sum from the meniscus needs to reach the bottom
    nRadii = 1;
    // The rounding of the running sum can shift the count by one against a plain division; 6.75 to
    // 7.2 in steps of 0.002 gives about 226 radii.
    for (float sum = meniscus; sum < bottom; sum += fRadialStep)
        ++nRadii;
    pfRadius = vector(1, nRadii);
    // Each radius is computed from its index instead of the running sum, so rounding errors do not
    // pile up along the column.
    for (int i = 1; i <= nRadii; ++i)
        pfRadius[i] = meniscus + static_cast<float>(i - 1) * fRadialStep;
    iFirstCompared = nRadii;
    for (int i = 1; i <= nRadii; ++i)
        if (pfRadius[i] > fCompareFrom) {
            iFirstCompared = i;
            break;
        }
    // The last compared radius is the one before the first radius beyond fCompareTo; without such
    // a radius it is the last of the column.
    iLastCompared = nRadii;
    for (int i = 1; i <= nRadii; ++i)
        if (pfRadius[i] > fCompareTo) {
            iLastCompared = i - 1;
            break;
        }

    // 5. output profiles and the solver's scan list
    ppfTotal = NewProfiles(nTimePoints, nRadii);
    pnTimeIndex = ivector(1, nTimePoints > 0 ? nTimePoints : 1);
    // The identity list makes the solver take every time-point record, in order.
    for (int t = 1; t <= nTimePoints; ++t)
        pnTimeIndex[t] = t;
    pppfSpecies = new float**[nSimSpecies + 1]();
    for (int j = 1; j <= nSimSpecies; ++j)
        pppfSpecies[j] = NewProfiles(nTimePoints, nRadii);

    // 6. time-point records: t = i fTimeInterval at the final speed
    pTimeRecords = new ScanHeader[nTimePoints + 1]();
    for (int i = 1; i <= nTimePoints; ++i)
        FillTimePointRecord(&pTimeRecords[i], static_cast<double>(i) * fTimeInterval, fFinalRpm, temperature);

    // 7. equilibrium at the final speed, summed over the species
    pfEquilibrium = vector(1, nRadii);
    float W = fFinalRpm * static_cast<float>(kTwoPi) / 60.f;
    double m2 = static_cast<double>(meniscus) * meniscus, b2 = static_cast<double>(bottom) * bottom;
    for (int j = 1; j <= nSimSpecies; ++j) {
        // This is omega^2 s / (2 D) with s in units of 1e-13 s. At 10000 rpm W is 1047 rad/s; s =
        // 4 and D = 6e-7 give a = 0.366 per cm^2. Between 6.75 and 7.2 cm the span is 6.28, and
        // the bottom then holds 2.55 times the loaded concentration.
        float a = W * W * static_cast<float>(pdS[j]) * 1e-13f / (2.f * static_cast<float>(pdD[j]));
        double K = pdConcentration[j] * EquilibriumBottomFactor(a, b2 - m2);
        for (int i = 1; i <= nRadii; ++i) {
            double r = pfRadius[i];
            // The species add up in place, so this relies on vector handing out zeroed storage.
            pfEquilibrium[i] += static_cast<float>(K * std::exp(a * (r * r - b2)));
        }
    }
    return true;
}

// Sets the start state from given profiles, from the end of a simulated speed history, or, with
// neither, from a step or an equilibrium at w. A positive historyDuration takes precedence over
// given profiles. The computed profiles are for unit loading; SettleRun applies the concentrations
// later. Radii and species must have been configured.
bool CApproachToEqSim::SetInitialCondition(float w, int nProfiles, int nPoints, const float* radii,
                                           float* const* profiles, const CRotorSpeedProfile* history,
                                           float historyDuration, float stepRadius) {
    if (!pfRadius || nRadii < 1) return false;
    FreeInitial();
    pInitialRecord = new ScanHeader[2]();
    std::snprintf(pInitialRecord[1].szDescription, sizeof pInitialRecord[1].szDescription, "simulated");
    float temperature = fSimAppEqParams[kKivaTemperature].f;
    float speed = w;

    if (profiles) {
        // The previous initial state is already gone here. A refusal leaves ppfInitial null, and
        // PrepareRun then turns down a run that needs it.
        if (nProfiles != nSimSpecies || !radii) return false;
        ppfInitial = NewProfiles(nSimSpecies, nRadii);
        for (int j = 1; j <= nSimSpecies; ++j)
            if (profiles[j]) ResampleCurve(nRadii, pfRadius, ppfInitial[j], nPoints, radii, profiles[j]);
    }

    double m2 = static_cast<double>(fSimMeniscus) * fSimMeniscus;
    double b2 = static_cast<double>(fSimBottom) * fSimBottom;
    if (historyDuration > 0.f) {
        // continue a history: the state reached after historyDuration s of the history profile
        if (nScans > 0 && pScanHeaders && pnScanOrder) speed = pScanHeaders[pnScanOrder[nScans]].fRotorSpeed;
        fHistoryTime = historyDuration;
        delete pHistoryProfile;
        pHistoryProfile = new CRotorSpeedProfile;
        // The steps are copied, so the caller's history need not outlive this call. A history
        // without variable speed leaves the new profile as constructed.
        if (history && history->bVariableSpeed && history->nSteps >= 1)
            pHistoryProfile->CopySpeedSteps(history);
        // Filled before the loop below because SimulateHistoryProfile reads speed, temperature and
        // time from this record.
        FillTimePointRecord(&pInitialRecord[1], fHistoryTime, speed, temperature);
        // Rows resampled from given profiles make way for the vectors SimulateHistoryProfile
        // returns, which this object then owns.
        FreeProfiles(ppfInitial, nSimSpecies, nRadii);
        ppfInitial = new float*[nSimSpecies + 1]();
        for (int j = 1; j <= nSimSpecies; ++j)
            ppfInitial[j] = SimulateHistoryProfile(1.0f, pdS[j], pdD[j]);
    } else if (!profiles) {
        // A step radius at or before the first radius, such as the default 0, means no step: the
        // start is then the equilibrium at w.
        bool step = stepRadius > pfRadius[1];
        fHistoryTime = static_cast<float>(step ? kStepStartTime : kHistoryStartTime);
        ppfInitial = NewProfiles(nSimSpecies, nRadii);
        double omega = w * kTwoPi / 60.0;
        for (int j = 1; j <= nSimSpecies; ++j) {
            double a = omega * omega * pdS[j] * 1e-13 / (2.0 * pdD[j]);
            double C = EquilibriumBottomFactor(a, b2 - m2);
            float* c = ppfInitial[j];
            if (step) {
                // all material beyond the step radius, with short ramps of 0.2, 0.5 and 0.8 of the plateau K
                int k = 1;
                for (int i = 1; i <= nRadii; ++i)
                    if (pfRadius[i] > stepRadius) {
                        k = i;
                        break;
                    }
                double rk2 = static_cast<double>(pfRadius[k]) * pfRadius[k];
                // The plateau is the bottom factor of the whole column divided by that of the part
                // beyond the step. When a step radius is set in the parameters,
                // EvaluateDeviationFromEq rescales each simulated profile to the equilibrium's
                // radial integral.
                double K = C / EquilibriumBottomFactor(a, b2 - rk2);
                for (int i = 1; i <= nRadii; ++i) {
                    // With k = 50 radii 1 to 48 are empty, 49, 50 and 51 hold 0.2 K, 0.5 K and 0.8
                    // K, and the rest hold K. The ramp spares the solver a jump between
                    // neighbouring radii.
                    if (i < k - 1)
                        c[i] = 0.f;
                    else if (i == k - 1)
                        c[i] = static_cast<float>(0.2 * K);
                    else if (i == k)
                        c[i] = static_cast<float>(0.5 * K);
                    else if (i == k + 1)
                        c[i] = static_cast<float>(0.8 * K);
                    else
                        c[i] = static_cast<float>(K);
                }
            } else {
                for (int i = 1; i <= nRadii; ++i) {
                    double r = pfRadius[i];
                    c[i] = static_cast<float>(C * std::exp(a * (r * r - b2)));
                }
            }
        }
    }
    // The step and equilibrium branches have only now settled fHistoryTime; for a history this
    // repeats the same values.
    FillTimePointRecord(&pInitialRecord[1], fHistoryTime, speed, temperature);
    return true;
}

// The history is handed to the solver as the time points of the history (every fTimeInterval) up to the
// initial record, whose row is the result: with a speed schedule the solver drops diffusion when no output
// time lies before the boundary leaves the compared radii, which a lone record at the end of a long history
// would cause.
float* CApproachToEqSim::SimulateHistoryProfile(float scale, double s, double D) {
    int nRecords = 1;
    // For an interval of 1800 s and a history of 5000 s this gives three records: 1800, 3600 and,
    // in last place, the initial record at 5000.
    while (static_cast<double>(nRecords) * fTimeInterval < fHistoryTime)
        ++nRecords;
    ScanHeader* records = new ScanHeader[nRecords + 1]();
    for (int k = 1; k < nRecords; ++k)
        FillTimePointRecord(&records[k], static_cast<double>(k) * fTimeInterval,
                            pInitialRecord[1].fRotorSpeed, pInitialRecord[1].fTemperature);
    records[nRecords] = pInitialRecord[1];
    int* scanList = ivector(1, nRecords);
    for (int k = 1; k <= nRecords; ++k)
        scanList[k] = k;
    float** out = NewProfiles(nRecords, nRadii);

    // These flags are shared by all solves, so marks left by an earlier one are cleared first.
    LammSolverState.bTridagFailed = 0;
    LammSolverState.bDiscretizationFailed = 0;
    CLammIdeal* solver = new CLammIdeal;
    solver->CLSetModelLoaded();
    solver->CLSetSpecies(s, D, fSimMeniscus, fSimBottom, 1.0, fCompareFrom, fCompareTo);
    solver->CLSetOutput(pWindow, nullptr, records, out, pfRadius, nRadii, nullptr, nullptr, 1, scanList,
                        nRecords, 1, 0, 0, 0, 0.f, 0, 0.f, 0);
    ConfigureDiscretization(solver, nSimGridPoints);
    solver->CLSetTimeStepScale(100.0);
    // The records were filled for a single ramp from rest. Under a speed schedule their w^2t has
    // to come from the schedule, which is read after the profile was handed over.
    if (pHistoryProfile && pHistoryProfile->bVariableSpeed) {
        solver->CLSetRotorSpeedProfile(pHistoryProfile, 0.0);
        for (int k = 1; k <= nRecords; ++k)
            records[k].dOmega2t = solver->speedSchedule.Omega2tAt(records[k].dRecordedTime);
    }
    nSolverResult = solver->CLSolve();
    ReportLammSolverError(pWindow, nSolverResult);
    delete solver;

    // Just the row of the last record is kept, in a vector of its own that passes to the caller;
    // the rows of the earlier records are dropped with out.
    float* profile = vector(1, nRadii);
    for (int i = 1; i <= nRadii; ++i)
        profile[i] = scale * out[nRecords][i];
    FreeProfiles(out, nRecords, nRadii);
    free_ivector(scanList, 1, nRecords);
    delete[] records;
    return profile;
}

// Stores the setting without touching any time; PrepareRun compresses the records and SettleRun or
// ReleaseRun restores them. It must not be called between these, since RestoreTimes reads the same
// fields. f = 5 and T0 = 10000 give fCompressedUntil = 2000. A factor of 1, or a factor or T0 that
// is not positive, switches compression off.
void CApproachToEqSim::SetTimeCompression(float f, float T0) {
    if (f != 1.f && T0 > 0.f && f > 0.f) {
        bTimeCompression = 1;
        fCompressionFactor = f;
        fCompressUntil = T0;
        fCompressedUntil = T0 / f;
    } else {
        bTimeCompression = 0;
    }
}

// Copies the arrays, which count from 1. The old steps are freed first, so n < 1 or a null array
// simply switches the steps off, and the arguments must not be this object's own arrays.
void CApproachToEqSim::SetSimulationSpeedSteps(int n, const float* t, const float* w, const float* a,
                                               int checkMode) {
    FreeSteps();
    if (n < 1 || !t || !w || !a) return;
    nSimSteps = n;
    pfSimStepStart = copy_vector(t, n);
    pfSimStepRpm = copy_vector(w, n);
    pfSimStepAcceleration = copy_vector(a, n);
    iSimStepCheckMode = checkMode;
    bSimSteps = 1;
}

// Time compression runs the early part of the time axis f times faster: record times and step starts below T0
// are divided by f (accelerations multiplied by f), later ones move back by T0 - T0/f; w^2t follows.
void CApproachToEqSim::CompressTimes() {
    // shift is negative for f > 1. With T0 = 10000 and f = 5 it is -8000: a record at 12000 moves
    // to 4000 and one at 5000 to 1000. Both rules send T0 itself to 2000, so the order of the
    // records is kept.
    double f = fCompressionFactor, T0 = fCompressUntil, shift = T0 / f - T0;
    for (int i = 1; i <= nTimePoints; ++i) {
        ScanHeader& h = pTimeRecords[i];
        if (h.dRecordedTime >= T0) {
            // The time taken out was spent at the record's speed, so w^2t changes by that time
            // multiplied by W^2.
            double W = h.fRotorSpeed * kTwoPi / 60.0;
            h.dRecordedTime += shift;
            h.dTime += shift;
            h.dOmega2t += shift * W * W;
        } else {
            // Multiplying the acceleration by f and dividing its duration by f leaves the speed at
            // the end of the ramp unchanged.
            h.dAccelerationRate *= f;
            h.dRecordedTime /= f;
            h.dTime /= f;
            h.dAccelerationDuration /= f;
            h.dOmega2t /= f;
        }
    }
    for (int i = 1; bSimSteps && i <= nSimSteps; ++i) {
        if (pfSimStepStart[i] >= T0) {
            pfSimStepStart[i] += static_cast<float>(shift);
        } else {
            pfSimStepStart[i] = static_cast<float>(pfSimStepStart[i] / f);
            pfSimStepAcceleration[i] = static_cast<float>(pfSimStepAcceleration[i] * f);
        }
    }
}

// Undoes CompressTimes and has to run exactly once for each call of it. The branches now split at
// Tc, the compressed T0: with the same numbers 4000 lies above 2000 and returns to 12000, while
// 1000 returns to 5000. Step values pass through float and may come back with a rounding
// difference.
void CApproachToEqSim::RestoreTimes() {
    double f = fCompressionFactor, T0 = fCompressUntil, shift = T0 / f - T0, Tc = fCompressedUntil;
    for (int i = 1; i <= nTimePoints; ++i) {
        ScanHeader& h = pTimeRecords[i];
        if (h.dRecordedTime >= Tc) {
            double W = h.fRotorSpeed * kTwoPi / 60.0;
            h.dRecordedTime -= shift;
            h.dTime -= shift;
            h.dOmega2t -= shift * W * W;
        } else {
            h.dAccelerationRate /= f;
            h.dRecordedTime *= f;
            h.dTime *= f;
            h.dAccelerationDuration *= f;
            h.dOmega2t *= f;
        }
    }
    for (int i = 1; bSimSteps && i <= nSimSteps; ++i) {
        if (pfSimStepStart[i] >= Tc) {
            pfSimStepStart[i] -= static_cast<float>(shift);
        } else {
            pfSimStepStart[i] = static_cast<float>(pfSimStepStart[i] * f);
            pfSimStepAcceleration[i] = static_cast<float>(pfSimStepAcceleration[i] / f);
        }
    }
}

// Prepares, solves and settles one run. False means a refused preparation or a positive solver
// result; nSolverResult tells which, with kLammInvalidSettings for a refusal.
bool CApproachToEqSim::RunSimulation() {
    TPreparedRun run;
    if (!PrepareRun(run)) return false;
    const TLammList list = List(run);
    nSolverResult = CLRunMTList(list.pTemplate, list.count, list.s, list.D, list.vbar, list.pppfOutput,
                                list.radii, list.nRadii, list.scanRadii, list.scanRadiiCounts, list.nInitial,
                                list.initialRadii, list.initialValues);
    return FinishRun(run);
}

// Solves a and, if possible, b along with it. The return value speaks for a alone; *solvedB says
// whether b was solved completely. If it was not, b's times are back on the real axis and it can
// run in its turn.
bool CApproachToEqSim::RunSimulationBeside(CApproachToEqSim& a, CApproachToEqSim& b, bool* solvedB,
                                           const std::function<void(CApproachToEqSim&)>& thenB) {
    *solvedB = false;
    // lists of several equations have workers of their own
    if (nLammThreads < 2 || a.nSimSpecies != 1 || b.nSimSpecies != 1) return a.RunSimulation();
    TPreparedRun runA, runB;
    {
        // The hold ends with this block, before a is prepared, so it does not cover a's set-up.
        THeldRun held; // b's set-up shows nothing: a box it meets is met again when b runs in its turn
        if (!b.PrepareRun(runB) || held.Disturbed()) {
            // Works for both reasons: after a refusal there is no solver and nothing happens;
            // after a disturbed set-up the solver is deleted and the times are restored.
            b.ReleaseRun(runB);
            return a.RunSimulation();
        }
    }
    if (!a.PrepareRun(runA)) {
        b.ReleaseRun(runB);
        return false;
    }
    // b's run settled on its worker, as FinishRun would settle it after a whole solve (nothing to report)
    const auto settleB = [&b, &runB, &thenB] {
        // Settling marks runB as restored, so ReleaseRun further down does not restore a second
        // time. thenB sees b with its totals summed and its times on the real axis.
        b.SettleRun(runB);
        if (thenB) thenB(b);
    };
    bool wholeB = false;
    a.nSolverResult = CLRunMTListBeside(a.List(runA), b.List(runB), &wholeB, settleB);
    const bool okA = a.FinishRun(runA);
    // After settleB there is just the solver left to delete; if b was not finished, its times are
    // restored here too.
    b.ReleaseRun(runB);
    *solvedB = wholeB;
    return okA;
}

// The list holds pointers into this object and into run.vbar, so both must stay in place while it
// is used. Every species gets the same vbar; the extra element is the unused index 0. Without an
// initial condition the last three entries are 0 or null.
TLammList CApproachToEqSim::List(TPreparedRun& run) {
    run.vbar.assign(std::size_t(nSimSpecies) + 1, double(fSimVbar));
    return TLammList{run.pSolver,
                     nSimSpecies,
                     pdS,
                     pdD,
                     run.vbar.data(),
                     pppfSpecies,
                     pfRadius,
                     nRadii,
                     nullptr,
                     nullptr,
                     run.bInitial ? nRadii : 0,
                     run.bInitial ? pfRadius : nullptr,
                     run.bInitial ? ppfInitial : nullptr};
}

// Checks the configuration, compresses the times and builds the solver for species 1, which List
// passes on as the template for all species. After success the run must reach ReleaseRun, directly
// or through FinishRun. After a refusal just nSolverResult and the run itself have changed.
bool CApproachToEqSim::PrepareRun(TPreparedRun& run) {
    run = TPreparedRun{};
    if (!pfRadius || !pppfSpecies || nTimePoints < 1) {
        nSolverResult = kLammInvalidSettings;
        return false;
    }
    run.bInitial = KivaNeedsInitialCondition();
    if (run.bInitial && !ppfInitial) {
        // an initial state is called for but was not set: no simulation from an undefined start
        nSolverResult = kLammInvalidSettings;
        return false;
    }
    // Placed after the last refusal on purpose: ReleaseRun does nothing for a run without a
    // solver, so times compressed before a refusal would stay compressed.
    if (bTimeCompression) CompressTimes();

    nSolverResult = 0;
    LammSolverState.bTridagFailed = 0;
    LammSolverState.bDiscretizationFailed = 0;
    CLammIdeal* solver = new CLammIdeal;
    solver->CLSetModelLoaded();
    solver->CLSetSpecies(pdS[1], pdD[1], fSimMeniscus, fSimBottom, 1.0, fCompareFrom, fCompareTo);
    solver->CLSetOutput(pWindow, nullptr, pTimeRecords, pppfSpecies[1], pfRadius, nRadii, nullptr, nullptr, 1,
                        pnTimeIndex, nTimePoints, 1, 0, 0, 0, 0.f, 0, 0.f, 0);
    ConfigureDiscretization(solver, nSimGridPoints);
    if (run.bInitial && !solver->CLLoadInitialDistribution(nRadii, pfRadius, ppfInitial[1]))
        ShowError("\n\aAttention: error loading initial distribution to CLammIdeal", 0);
    solver->CLSetTimeStepScale(100.0);
    // The steps are handed over after CompressTimes, so they lie on the same time axis as the
    // records.
    if (bSimSteps)
        solver->CLCheckRotorSpeeds(nSimSteps, pfSimStepStart, pfSimStepRpm, pfSimStepAcceleration,
                                   iSimStepCheckMode);
    run.pSolver = solver;
    return true;
}

bool CApproachToEqSim::FinishRun(TPreparedRun& run) {
    const bool ok = SettleRun(run);
    ReleaseRun(run);
    return ok;
}

// Turns solver output into results: the unit profiles are weighted with the concentrations and
// summed, then the times are restored. Concentrations 0.5 and 1.5 with values 2 and 1 give a total
// of 2.5. The solver stays in place for ReleaseRun, and the sum is formed even when the solver
// reports an error.
bool CApproachToEqSim::SettleRun(TPreparedRun& run) {
    ReportLammSolverError(pWindow, nSolverResult);

    for (int t = 1; t <= nTimePoints; ++t)
        for (int i = 1; i <= nRadii; ++i) {
            double sum = 0.0;
            for (int j = 1; j <= nSimSpecies; ++j)
                sum += pdConcentration[j] * pppfSpecies[j][t][i];
            ppfTotal[t][i] = static_cast<float>(sum);
        }

    // One run can pass through both SettleRun and ReleaseRun. The flag limits it to one
    // restoration; a second would stretch the times by f again.
    if (bTimeCompression && !run.bRestored) RestoreTimes();
    run.bRestored = true;
    return nSolverResult <= 0;
}

void CApproachToEqSim::ReleaseRun(TPreparedRun& run) {
    // No solver means the run was refused or is already released, so repeated calls do no harm.
    if (!run.pSolver) return;
    if (bTimeCompression && !run.bRestored) RestoreTimes();
    run.bRestored = true;
    delete run.pSolver;
    run.pSolver = nullptr;
}

// Compares every simulated total with the equilibrium between the two comparison radii and looks
// for the first time within each threshold. It needs a settled run, because it reads ppfTotal and
// the restored record times. bEqReached follows the rms criterion alone.
void CApproachToEqSim::EvaluateDeviationFromEq(float epsRms, float epsMax) {
    fEpsilonRms = epsRms;
    fEpsilonMax = epsMax;
    FreeEvaluation();
    if (nTimePoints < 1 || !ppfTotal) return;
    pfTimeSeconds = vector(1, nTimePoints);
    pfTimeHours = vector(1, nTimePoints);
    pfMaxDeviation = vector(1, nTimePoints);
    pfRmsDeviation = vector(1, nTimePoints);

    float qEq = WeightedRadialIntegral(pfEquilibrium);
    bool normalize = fSimAppEqParams[kKivaInitialStepRadius].f > fSimAppEqParams[kKivaMeniscus].f;
    for (int t = 1; t <= nTimePoints; ++t) {
        float g = 1.f; // scale of a simulated column whose loaded mass differs from the equilibrium's
        // An initial step need not carry the same amount as the equilibrium, so each profile is
        // scaled to it: integrals of 2.0 against 2.5 give g = 1.25. An integral that is not
        // positive leaves g at 1.
        if (normalize) {
            float q = WeightedRadialIntegral(ppfTotal[t]);
            if (q > 0.f) g = qEq / q;
        }
        pfTimeSeconds[t] = static_cast<float>(pTimeRecords[t].dRecordedTime);
        pfTimeHours[t] = pfTimeSeconds[t] / 3600.f;
        double maxDev = 0.0, sum2 = 0.0;
        int count = 0;
        for (int i = 1; i <= nRadii; ++i) {
            if (!(pfRadius[i] > fCompareFrom && pfRadius[i] < fCompareTo)) continue;
            double e = g * ppfTotal[t][i] - pfEquilibrium[i];
            maxDev = std::max(maxDev, std::fabs(e)); // inline; as fmax, a deviation that is no number passes
            sum2 += e * e;
            ++count;
        }
        pfMaxDeviation[t] = static_cast<float>(maxDev);
        // If no radius lies inside the limits, the deviation is set to 0 instead of dividing by 0.
        pfRmsDeviation[t] = count > 0 ? static_cast<float>(std::sqrt(sum2 / count)) : 0.f;
    }

    // the first time point below the threshold, else the last one simulated (equilibrium not reached)
    iEqIndexRms = iEqIndexMax = nTimePoints;
    bEqReached = 0;
    for (int k = 1; k <= nTimePoints; ++k)
        if (pfRmsDeviation[k] < epsRms) {
            iEqIndexRms = k;
            bEqReached = 1;
            break;
        }
    // The last point needs no test, since it is already the default index. The rms search above
    // includes it because it also has to set bEqReached.
    for (int k = 1; k <= nTimePoints - 1; ++k)
        if (pfMaxDeviation[k] < epsMax) {
            iEqIndexMax = k;
            break;
        }
    fTimeToEqRms = pfTimeSeconds[iEqIndexRms];
    fTimeToEqMax = pfTimeSeconds[iEqIndexMax];
}

// On linear elements the steady state of M dc/dt = K c (static_grid.cpp) carries no flux through any element
// [p, q]: s w^2 int r^2 c dr = D (c_q - c_p) int r dr / h over the element, with c linear in it. So
//     c_q / c_p = ((p + q) / 2 + 2a A_p) / ((p + q) / 2 - 2a A_q),   2a = s w^2 / D,
//     A_p = h (3p^2 + 2pq + q^2) / 12,  A_q = h (p^2 + 2pq + 3q^2) / 12,
// which tends to exp(a (q^2 - p^2)) as h -> 0; the amount sum w_i c_i (node weights) is the loaded one,
// c (b^2 - m^2) / 2. Near a steep bottom the error of this profile and of its linear resampling onto the
// radii fall with h^2.
double CApproachToEqSim::EquilibriumGridError(int nGrid) const {
    // With missing data the result is 0, which EquilibriumGridSize takes as no need to refine.
    if (nGrid < 2 || !pfRadius || !pfEquilibrium || !pdS || !pdD || !pdConcentration || nRadii < 1)
        return 0.0;
    const int N = nGrid;
    const double m = fSimMeniscus, b = fSimBottom, h = (b - m) / (N - 1);
    const double W = fFinalRpm * kTwoPi / 60.0;
    std::vector<double> r(N + 1), w(N + 1), c(N + 1);
    for (int i = 1; i <= N; ++i)
        r[i] = m + (i - 1) * h;
    for (int i = 1; i <= N; ++i)
        w[i] = fe_node_weight(r.data(), N, i);
    std::vector<float> total(nRadii + 1, 0.f);
    for (int j = 1; j <= nSimSpecies; ++j) {
        const double twoA = W * W * pdS[j] * 1e-13 / pdD[j];
        // log c_i from the meniscus, then scaled to the loaded amount
        c[1] = 0.0;
        // Logarithms are summed instead of multiplying ratios, because the concentration range of
        // a steep species can exceed that of a double.
        for (int i = 1; i < N; ++i) {
            const double p = r[i], q = r[i + 1], half = 0.5 * (p + q);
            const double up = half + twoA * h * (3 * p * p + 2 * p * q + q * q) / 12.0;
            const double down = half - twoA * h * (p * p + 2 * p * q + 3 * q * q) / 12.0;
            // For short elements down is about r (1 - twoA h r / 2), so it fails once twoA h r
            // reaches about 2; at r = 7.2 and h = 0.0057 that is twoA near 49. The infinite result
            // makes EquilibriumGridSize double the grid.
            if (!(up > 0.0) || !(down > 0.0)) return HUGE_VAL; // too coarse for this exponential
            c[i + 1] = c[i] + std::log(up / down);
        }
        // Subtracting the largest logarithm keeps each exponential at or below 1, so none
        // overflows. The common factor this removes is made good by scale.
        const double top = *std::max_element(c.begin() + 1, c.end());
        double amount = 0.0;
        for (int i = 1; i <= N; ++i) {
            c[i] = std::exp(c[i] - top);
            amount += w[i] * c[i];
        }
        // Unit loading between 6.75 and 7.2 cm corresponds to an amount of 3.14.
        const double scale = pdConcentration[j] * 0.5 * (b * b - m * m) / amount;
        for (int i = 1; i <= N; ++i)
            c[i] *= scale;
        AddResampledCurveFromDouble(nRadii, pfRadius, total.data(), N, r.data(), c.data());
    }
    double sum2 = 0.0;
    int count = 0;
    for (int i = 1; i <= nRadii; ++i) {
        // The same strict limits as in EvaluateDeviationFromEq, so the error can be measured
        // against the same rms threshold.
        if (!(pfRadius[i] > fCompareFrom && pfRadius[i] < fCompareTo)) continue;
        const double e = static_cast<double>(total[i]) - pfEquilibrium[i];
        sum2 += e * e;
        ++count;
    }
    return count > 0 ? std::sqrt(sum2 / count) : 0.0;
}

// Enlarges the grid until its own steady-state error is at most a quarter of the rms threshold, so
// that the discretization does not hide the approach to equilibrium. The cap kMaxEquilibriumGrid
// may end the search before the target is met. A threshold that is not positive keeps the starting
// size.
int CApproachToEqSim::EquilibriumGridSize(float epsRms) const {
    int n = std::min(nSimGridPoints, kMaxEquilibriumGrid);
    const double target = 0.25 * epsRms;
    if (!(target > 0.0)) return n;
    for (int tries = 0; tries < 20 && n < kMaxEquilibriumGrid; ++tries) {
        const double e = EquilibriumGridError(n);
        if (e <= target) break;
        // the error falls with the square of the element length
        const double grow = std::isfinite(e) ? std::sqrt(e / target) : 2.0;
        // n points make n - 1 elements, hence the correction by 1. From n = 80 an error of four
        // times the target gives grow = 2 and next = 159.
        const double next = std::ceil(1.0 + (n - 1) * grow);
        // The cap is tested in double precision, before the conversion, so a huge next never
        // reaches the int. Taking at least n + 1 guarantees progress when grow is close to 1.
        n = next >= kMaxEquilibriumGrid ? kMaxEquilibriumGrid : std::max(n + 1, static_cast<int>(next));
    }
    return n;
}

// The integral of v r dr for v linear between equally spaced radii; the two end radii have weights
// of their own. Radii 1, 2, 3 with v = 1 give 4/6 + 2 + 8/6 = 4, which is (9 - 1) / 2.
float CApproachToEqSim::WeightedRadialIntegral(const float* v) const {
    if (!v || !pfRadius || nRadii < 2) return 0.f;
    int n = nRadii;
    float d = pfRadius[2] - pfRadius[1];
    float sum = (3.f * pfRadius[1] + d) * d / 6.f * v[1];
    for (int i = 2; i <= n - 1; ++i)
        sum += d * pfRadius[i] * v[i];
    sum += (3.f * pfRadius[n] - d) * d / 6.f * v[n];
    return sum;
}

// The highest total at the last radius over all time points, relative to the equilibrium there:
// 3.0 against 2.5 gives 1.2. The result is 0 when profiles are missing or the equilibrium value is
// 0.
float CApproachToEqSim::BottomOverconcentration() const {
    if (!ppfTotal || !pfEquilibrium || nRadii < 1) return 0.f;
    float largest = 0.f;
    for (int t = 1; t <= nTimePoints; ++t)
        largest = std::fmax(largest, ppfTotal[t][nRadii]);
    return pfEquilibrium[nRadii] != 0.f ? largest / pfEquilibrium[nRadii] : 0.f;
}

// Draws the speed schedule as a polyline: rest at time 0, two nodes for the start and end of each
// later ramp, and a final node that extends the last speed. On success the caller owns both arrays
// of 2n + 1 nodes.
bool CApproachToEqSim::SpeedTimeCourse(int* pnNodes, float** ppfHours, float** ppfRpm, CVector* pHoursView,
                                       CVector* pRpmView, CCurve* pCurve) const {
    if (!pnNodes || !ppfHours || !ppfRpm) return false;
    int n = nSimSteps > 0 ? nSimSteps : 1;
    int m = 2 * n + 1;
    // Node 1 is never assigned, and without steps just the last time is, so the polyline relies on
    // vector returning zeros.
    float* t = vector(1, m);
    float* w = vector(1, m);
    if (bSimSteps && nSimSteps >= 1) {
        const float* ts = pfSimStepStart;
        const float* ws = pfSimStepRpm;
        const float* as = pfSimStepAcceleration;
        t[2] = ws[1] / as[1];
        w[2] = ws[1];
        for (int i = 2; i <= n; ++i) {
            t[2 * i - 1] = ts[i];
            w[2 * i - 1] = ws[i - 1];
            // The magnitude gives a slowing step a positive duration too. A step from 10000 to
            // 20000 rpm at 3600 s with 280 rpm/s has its nodes at 3600 and 3635.7 s.
            t[2 * i] = ts[i] + std::fabs(ws[i] - ws[i - 1]) / as[i];
            w[2 * i] = ws[i];
        }
        w[m] = ws[n];
    }
    // Without records the last plateau ends at one and a half times the end of the last ramp.
    t[m] = (pTimeRecords && nTimePoints >= 1) ? static_cast<float>(pTimeRecords[nTimePoints].dRecordedTime)
                                              : 1.5f * t[2 * n];
    for (int i = 1; i <= m; ++i)
        t[i] /= 3600.f;
    *pnNodes = m;
    *ppfHours = t;
    *ppfRpm = w;
    if (pHoursView) pHoursView->Wrap(t, m, 1);
    if (pRpmView) pRpmView->Wrap(w, m, 1);
    if (pCurve && pHoursView && pRpmView) {
        // The two views come from the caller, so the curve is marked as not owning them.
        pCurve->pX = pHoursView;
        pCurve->pY = pRpmView;
        pCurve->bOwnsVectors = 0;
    }
    return true;
}

// Copies array by array, so the two objects can be freed independently; pWindow remains a shared
// pointer. The order matters: the old arrays go while the old counts hold, and new counts are set
// before the arrays sized by them.
void CApproachToEqSim::CopyFrom(const CApproachToEqSim* other) {
    // Copying an object onto itself would free its own source first.
    if (!other || other == this) return;
    FreeAll();
    fTimeInterval = other->fTimeInterval;
    fRadialStep = other->fRadialStep;
    nTimePoints = other->nTimePoints;
    fCompressionFactor = other->fCompressionFactor;
    fCompressUntil = other->fCompressUntil;
    fCompressedUntil = other->fCompressedUntil;
    bTimeCompression = other->bTimeCompression;
    nRadii = other->nRadii;
    iFirstCompared = other->iFirstCompared;
    iLastCompared = other->iLastCompared;
    nSimSpecies = other->nSimSpecies;
    pfRadius = copy_vector(other->pfRadius, nRadii);
    pfEquilibrium = copy_vector(other->pfEquilibrium, nRadii);
    if (other->ppfTotal) {
        ppfTotal = new float*[nTimePoints + 1]();
        for (int t = 1; t <= nTimePoints; ++t)
            ppfTotal[t] = copy_vector(other->ppfTotal[t], nRadii);
    }
    if (other->ppfInitial) {
        ppfInitial = new float*[nSimSpecies + 1]();
        for (int j = 1; j <= nSimSpecies; ++j)
            ppfInitial[j] = copy_vector(other->ppfInitial[j], nRadii);
    }
    if (other->pppfSpecies) {
        pppfSpecies = new float**[nSimSpecies + 1]();
        for (int j = 1; j <= nSimSpecies; ++j) {
            if (!other->pppfSpecies[j]) continue;
            pppfSpecies[j] = new float*[nTimePoints + 1]();
            for (int t = 1; t <= nTimePoints; ++t)
                pppfSpecies[j][t] = copy_vector(other->pppfSpecies[j][t], nRadii);
        }
    }
    if (other->pnTimeIndex) {
        pnTimeIndex = ivector(1, nTimePoints > 0 ? nTimePoints : 1);
        for (int t = 1; t <= nTimePoints; ++t)
            pnTimeIndex[t] = other->pnTimeIndex[t];
    }
    if (other->pTimeRecords) {
        pTimeRecords = new ScanHeader[nTimePoints + 1]();
        // Copies bytes, with the unused element 0 included, so ScanHeader has to stay trivially
        // copyable.
        std::memcpy(pTimeRecords, other->pTimeRecords,
                    sizeof(ScanHeader) * static_cast<size_t>(nTimePoints + 1));
    }
    if (other->pInitialRecord) {
        pInitialRecord = new ScanHeader[2]();
        std::memcpy(pInitialRecord, other->pInitialRecord, sizeof(ScanHeader) * 2);
    }
    if (other->pHistoryProfile) {
        pHistoryProfile = new CRotorSpeedProfile;
        pHistoryProfile->CopySpeedSteps(other->pHistoryProfile);
    }
    fHistoryTime = other->fHistoryTime;
    pWindow = other->pWindow;
    fCompareFrom = other->fCompareFrom;
    fCompareTo = other->fCompareTo;
    fSimMeniscus = other->fSimMeniscus;
    fSimBottom = other->fSimBottom;
    fSimVbar = other->fSimVbar;
    fSimTemperature = other->fSimTemperature;
    fFinalRpm = other->fFinalRpm;
    pdConcentration = copy_dvector(other->pdConcentration, nSimSpecies);
    pdS = copy_dvector(other->pdS, nSimSpecies);
    pdD = copy_dvector(other->pdD, nSimSpecies);
    nSolverResult = other->nSolverResult;
    nSimGridPoints = other->nSimGridPoints;
    fEpsilonRms = other->fEpsilonRms;
    fTimeToEqRms = other->fTimeToEqRms;
    bEqReached = other->bEqReached;
    fEpsilonMax = other->fEpsilonMax;
    fTimeToEqMax = other->fTimeToEqMax;
    pfTimeSeconds = copy_vector(other->pfTimeSeconds, nTimePoints);
    pfTimeHours = copy_vector(other->pfTimeHours, nTimePoints);
    pfMaxDeviation = copy_vector(other->pfMaxDeviation, nTimePoints);
    pfRmsDeviation = copy_vector(other->pfRmsDeviation, nTimePoints);
    iEqIndexMax = other->iEqIndexMax;
    iEqIndexRms = other->iEqIndexRms;
    // Without steps nothing needs doing, since FreeAll has already cleared bSimSteps and the
    // arrays.
    if (other->bSimSteps)
        SetSimulationSpeedSteps(other->nSimSteps, other->pfSimStepStart, other->pfSimStepRpm,
                                other->pfSimStepAcceleration, other->iSimStepCheckMode);
    bStepParamsExponential = other->bStepParamsExponential;
    nStepParams = other->pfStepParams ? other->nStepParams : 0;
    pfStepParams = copy_vector(other->pfStepParams, nStepParams);
}

// Builds a simulation from the parameter table fSimAppEqParams. The caller owns the result; null
// means the configuration or the initial condition was refused. The start state is picked in a
// fixed order: history, then equilibrium at a positive initial speed, then a step beyond the
// meniscus. If none applies, no initial condition is set.
CApproachToEqSim* NewPlanningSimulation(TXLAWindow* window, float maxHours,
                                        const CRotorSpeedProfile* history) {
    const KivaParam* p = fSimAppEqParams;
    auto slot = [p](int i) { return p[i].f; };
    CApproachToEqSim* sim = new CApproachToEqSim();
    bool ready = sim->ConfigureSimulation(
        window, maxHours, slot(kKivaBottom), slot(kKivaMeniscus), slot(kKivaCompareTo),
        slot(kKivaCompareFrom), p[kKivaSpeciesCount].n, static_cast<const float*>(p[kKivaConcentration].p),
        static_cast<const float*>(p[kKivaS].p), static_cast<const float*>(p[kKivaD].p), slot(kKivaVbar),
        slot(kKivaTemperature), slot(kKivaFinalRpm));
    if (ready) {
        // The grid size needs the radii and the equilibrium from the configuration, and must be
        // known before SetInitialCondition, because simulating a history uses nSimGridPoints too.
        sim->nSimGridPoints = sim->EquilibriumGridSize(slot(kKivaEpsilon));
        if (bContinueHistory)
            ready = sim->SetInitialCondition(slot(kKivaInitialRpm), 0, 0, nullptr, nullptr, history,
                                             slot(kKivaHistoryDuration), 0.f);
        else if (slot(kKivaInitialRpm) > 0.f)
            ready =
                sim->SetInitialCondition(slot(kKivaInitialRpm), 0, 0, nullptr, nullptr, nullptr, 0.f, 0.f);
        else if (slot(kKivaInitialStepRadius) > slot(kKivaMeniscus))
            ready = sim->SetInitialCondition(slot(kKivaFinalRpm), 0, 0, nullptr, nullptr, nullptr, 0.f,
                                             slot(kKivaInitialStepRadius));
    }
    if (!ready) {
        delete sim;
        return nullptr;
    }
    return sim;
}
