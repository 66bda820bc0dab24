// CApproachToEqSim: the approach of a solution column of non-interacting species to sedimentation equilibrium
// under a rotor-speed schedule, and its distance from the equilibrium profile at the final speed.
//
// The object keeps output time points every fTimeInterval s and output radii every fRadialStep cm from
// meniscus to bottom. Each time point has a scan-header record, so that the Lamm solver writes the simulated
// profiles into a [time][radius] matrix exactly as it writes simulated scans of real data. Every species is
// solved for unit loading; the total profile is the concentration-weighted sum. The equilibrium profile of
// species j at angular velocity W is the Boltzmann exponential
//     c_j(r) = K_j exp(a_j (r^2 - b^2)),  a_j = W^2 s_j / (2 D_j),  K_j = a_j c_j (b^2 - m^2) / (1 - exp(-a_j
//     (b^2 - m^2)))
// which holds the loaded mass c_j (b^2 - m^2) / 2 between meniscus m and bottom b.
//
// Use, once per object: construct, ConfigureSimulation, [nSimGridPoints = EquilibriumGridSize],
// [SetInitialCondition], [SetTimeCompression], [SetSimulationSpeedSteps], RunSimulation,
// EvaluateDeviationFromEq, then read the results; delete.
// The object owns every array, both record arrays and the history profile; arrays are 1-based
// (numerics/nrutil.h).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "lamm/lamm_threads.h"
#include "numerics/scan_header.h"

class CRotorSpeedProfile;
class CVector;
class CCurve;
class TXLAWindow;

// Largest grid that EquilibriumGridSize chooses.
constexpr int kMaxEquilibriumGrid = 2000;

class CApproachToEqSim {
  public:
    float fTimeInterval; // spacing of the time points, s (1800)
    float fRadialStep;   // spacing of the radii, cm (0.002)
    int nTimePoints;
    float fCompressionFactor; // time-compression factor f (1)
    float fCompressUntil;     // compression time T0, s
    float fCompressedUntil;   // T0 / f
    char bTimeCompression;
    int nRadii;
    int iFirstCompared;         // first radius above fCompareFrom
    int iLastCompared;          // one before the first radius above fCompareTo
    float* pfRadius;            // [1..nRadii], cm
    float* pfEquilibrium;       // [1..nRadii] equilibrium profile at fFinalRpm, summed over species
    float** ppfTotal;           // [1..nTimePoints][1..nRadii] total simulated profile
    float** ppfInitial;         // [1..nSimSpecies][1..nRadii] initial profile for unit loading; null: uniform
    float*** pppfSpecies;       // [1..nSimSpecies][1..nTimePoints][1..nRadii] profile for unit loading
    int* pnTimeIndex;           // 1, 2, ..., nTimePoints: the solver's scan list
    ScanHeader* pTimeRecords;   // [1..nTimePoints] time-point records
    ScanHeader* pInitialRecord; // [1..1] record of the initial state
    CRotorSpeedProfile* pHistoryProfile; // schedule run before the simulated period (owned)
    float fHistoryTime;                  // time of the initial state, s
    TXLAWindow* pWindow;                 // progress text and error reports (not owned)
    float fCompareFrom, fCompareTo;      // comparison radii, cm
    float fSimMeniscus;                  // cm (6.75)
    float fSimBottom;                    // cm (7.2)
    float fSimVbar;                      // ml/g (0.73)
    float fSimTemperature;               // C (4.0)
    float fFinalRpm;                     // rpm (10000)
    int nSimSpecies;                     // (1)
    double* pdConcentration;             // [1..nSimSpecies] loading concentration
    double* pdS;                         // [1..nSimSpecies] S
    double* pdD;                         // [1..nSimSpecies] cm^2/s
    int nSolverResult;                   // return code of the last solver run
    int nSimGridPoints;                  // nominal finite-element grid size (80)
    float fEpsilonRms;                   // threshold of the rms deviation (0.001)
    float fTimeToEqRms;                  // time to equilibrium by the rms criterion, s (-1)
    char bEqReached;                     // rms below fEpsilonRms at fTimeToEqRms; 0: not in the span (0)
    float fEpsilonMax;                   // threshold of the maximum deviation (0.001)
    float fTimeToEqMax;                  // time to equilibrium by the maximum criterion, s (-1)
    float* pfTimeSeconds;                // [1..nTimePoints]
    float* pfTimeHours;
    float* pfMaxDeviation;        // largest |deviation| from equilibrium over the compared radii
    float* pfRmsDeviation;        // rms deviation over the compared radii
    int iEqIndexMax, iEqIndexRms; // time points of fTimeToEqMax and fTimeToEqRms (1)
    char bSimSteps;               // own speed steps are set
    int nSimSteps;
    float* pfSimStepStart;        // [1..nSimSteps] s
    float* pfSimStepRpm;          // rpm
    float* pfSimStepAcceleration; // rpm/s
    int iSimStepCheckMode;        // speed-check mode handed to the solver with the own steps
    char bStepParamsExponential;  // the step parameters use the exponential parameterization (1)
    float* pfStepParams;          // [1..nStepParams] the optimisation parameters of the own steps
    int nStepParams;

    CApproachToEqSim();
    ~CApproachToEqSim();
    CApproachToEqSim(const CApproachToEqSim&) = delete;
    CApproachToEqSim& operator=(const CApproachToEqSim&) = delete;

    // Replaces this object by a deep copy of other (nothing of an earlier simulation survives).
    void CopyFrom(const CApproachToEqSim* other);

    // Time points up to maxTimeHours, radii from meniscus to bottom, comparison radii (either order; kept
    // inside meniscus + 0.01 and bottom - 0.05), species (concentration, s in S, D in cm^2/s; 1-based), vbar,
    // temperature (C) and final speed (rpm); computes the equilibrium profile at the final speed. False when
    // the geometry or a species cannot be simulated (bottom not beyond meniscus, no radial step, D not above
    // 0).
    bool ConfigureSimulation(TXLAWindow* window, float maxTimeHours, float bottom, float meniscus,
                             float compare1, float compare2, int nSpecies, const float* concentration,
                             const float* s, const float* D, float vbar, float temperature, float finalRpm);
    // The initial state: given profiles resampled onto the radii (one per species), the state after a history
    // profile of historyDuration s, the equilibrium at speed w, or a concentration step at stepRadius.
    // False when not configured or the number of given profiles differs from the number of species.
    bool SetInitialCondition(float w, int nProfiles, int nPoints, const float* radii, float* const* profiles,
                             const CRotorSpeedProfile* history, float historyDuration, float stepRadius);
    // One species under the history profile up to the initial record's time: a new array [1..nRadii] (owned
    // by the caller, free_vector), scale times the simulated profile.
    float* SimulateHistoryProfile(float scale, double s, double D);
    void SetTimeCompression(float f, float T0);
    // Copies n steps t[1..n], w[1..n], a[1..n] into the own steps handed to the solver with checkMode.
    void SetSimulationSpeedSteps(int n, const float* t, const float* w, const float* a, int checkMode);
    bool RunSimulation(); // true when the solver succeeded
    // a.RunSimulation(), with b's simulation solved ahead beside it when the solver list has two workers or
    // more and both simulate one species (CLRunMTListBeside): *solvedB true when b then holds the result of
    // its own successful RunSimulation. Otherwise b is as before and to be run when wanted: nothing of its
    // run ahead (a box, a stop, a failure) has reached the program.
    // b's results are settled on its worker once it is solved, and thenB (when given) is done with it there.
    static bool RunSimulationBeside(CApproachToEqSim& a, CApproachToEqSim& b, bool* solvedB,
                                    const std::function<void(CApproachToEqSim&)>& thenB = {});
    // Deviations at every time point; the time to equilibrium is the first time point below the threshold,
    // else the last one (bEqReached clear).
    void EvaluateDeviationFromEq(float epsRms, float epsMax);
    // The rms difference over the compared radii between the equilibrium at the final speed that a static
    // finite-element grid of nGrid equal elements holds (resampled onto the radii as the solver does) and the
    // exact equilibrium profile pfEquilibrium: the simulation's own error once it has reached equilibrium.
    // Infinite when the grid cannot hold a monotone equilibrium; 0 when not configured.
    double EquilibriumGridError(int nGrid) const;
    // The grid size for a target rms deviation epsRms: the first size from nSimGridPoints up whose own error
    // at equilibrium (EquilibriumGridError) is at most epsRms / 4, at most kMaxEquilibriumGrid.
    int EquilibriumGridSize(float epsRms) const;
    float BottomOverconcentration() const;
    // Integral of v over the radii weighted by r (trapezoid nodes; the end nodes carry the half intervals).
    float WeightedRadialIntegral(const float* v) const;
    // The speed course of the own steps in hours and rpm: new arrays [1..*pnNodes] owned by the caller; the
    // optional views and curve wrap them without owning them. False when a required output is missing.
    bool SpeedTimeCourse(int* pnNodes, float** ppfHours, float** ppfRpm, CVector* pHoursView = nullptr,
                         CVector* pRpmView = nullptr, CCurve* pCurve = nullptr) const;
    void CompressTimes();
    void RestoreTimes();

    // Fills one time-point record: the cell at time t (s) after an acceleration from rest at 280 rpm/s to w
    // (rpm).
    void FillTimePointRecord(ScanHeader* h, double t, float w, float temperature) const;

  private:
    // A run's solver, configured as the template of its list, and whether it starts from the initial state.
    struct TPreparedRun {
        CLammIdeal* pSolver = nullptr;
        bool bInitial = false;
        bool bRestored = false;   // the times compressed for the run restored
        std::vector<double> vbar; // [1..nSimSpecies], each fSimVbar
    };
    TLammList List(TPreparedRun& run); // the list of the run's equations
    // The steps of RunSimulation before and after its list is solved; false (nSolverResult set) when the
    // simulation cannot run, or when its solver failed.
    bool PrepareRun(TPreparedRun& run);
    bool FinishRun(TPreparedRun& run);
    bool SettleRun(TPreparedRun& run); // FinishRun but for the solver: its failure reported, species summed
    void ReleaseRun(TPreparedRun& run); // the times restored, the solver deleted
    void FreeAll();
    void FreeEvaluation();
    void FreeSteps();
    void FreeInitial();
};

// The planning tool's simulation of the planning parameters (fSimAppEqParams), as the constant-speed
// reference and every trial plan use it: time points up to maxHours; bottom, meniscus, comparison radii,
// species, vbar and temperature of slots 9 to 19; equilibrium at the final speed (slot 0). Its initial state,
// in this order of precedence: with bContinueHistory the state after history (may be null: rest) run for
// slot 5 s, at speed slot 1; the equilibrium at slot 1 when that is above 0; a concentration step at radius
// slot 12 when it lies beyond the meniscus, at speed slot 0; else uniform loading. The grid is the one whose
// own error at equilibrium stays within a quarter of the target rms deviation (slot 20, EquilibriumGridSize).
// No own steps, no time compression. Returns a new object (the caller deletes it), or null when the
// parameters cannot be simulated.
CApproachToEqSim* NewPlanningSimulation(TXLAWindow* window, float maxHours,
                                        const CRotorSpeedProfile* history);
