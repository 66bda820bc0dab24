// CLammNonIdeal: the Lamm equation of one species whose s and D follow a given total-concentration field,
//   s = (1 - ks ctot(r, t)) s0,  D = (1 + kd ctot(r, t)) D0,
// where ctot is not the species' own solution but a table of how the total-concentration boundary moves:
// for each tabulated time, the radius at which each concentration level is reached. Solved with the
// element matrices of the concentration-dependent scheme, one Crank-Nicolson step per time step with the
// coefficients of the field at mid-step.
//
// Use: a template gets the Lamm settings, CLSetNonidealDefaults, SetNonidealityTables and the dump
// switch; lists run through CLRunMTList, whose MultiThreadCLammNonIdeal workers clone the template.
#pragma once

#include <string>

#include "lamm/lamm_ideal.h"

class CLammNonIdeal : public CLammIdeal {
  public:
    CLammNonIdeal();
    explicit CLammNonIdeal(const CLammIdeal& tmpl); // whole configuration, and its own copy of the table
    ~CLammNonIdeal() override;

    // Marks the template nonideal in a tabulated field (log ks, log kd in log10 ml/mg); the table follows.
    void CLSetNonidealDefaults(float logKs, float logKd);
    // rows[1..nTimes] -> radii [1..nLevels]; times [1..nTimes] (s); levels [1..nLevels]; all copied.
    // False (nothing marked loaded, CLSolve then refuses with code 6) when the table cannot be stored.
    bool SetNonidealityTables(int nTimes, int nLevels, const double* const* rows, const double* times,
                              const double* levels, double levelStep, const char* name);
    // Writes the total-concentration profile of every step of equation nEquation (see CLDumpTotal).
    void SetDump(bool on, int equation);

    void CLChooseScheme() override;
    void CLSetupGrid() override;
    void CLStartTimeStepping() override;

    // Total concentration at time t into the nodes' ctot[1..N] (ppdConcDependent[1]).
    void CLTotalConcentrationAt(double t);
    // s_node and D_node at time t from the field.
    void CLCoefficientsAt(double t);

    int nTimes, nLevels;
    double dLevelStep;
    double* pdTable;       // owned block of (nTimes + 3) x (nLevels + 1) doubles, or null
    double** ppdTableRows; // owned [1..nTimes]: R[k][1..nLevels]
    double* pdTableTimes;  // into the block [1..nTimes]
    double* pdTableLevels; // into the block [1..nLevels]
    double* pdTableWork;   // into the block [1..nLevels]: radii at the current time
    bool bTableAllocated;
    std::string sTableName; // prefix of the dump files
    bool bDump;
    int nDumpEquation;
    int nDumpCounter;
    bool bDumpFailed; // a failed dump write: no further dumps in this solve

  private:
    void CLFreeTable();
    bool CLAllocateTable(int times, int levels);
    void CLNonIdealSteps();
    double CLNonIdealStep();
    void CLNonIdealCrankNicolson(double dt);
    void CLDumpTotal();
};
