// The nonideal c(s) model: every grid point sediments with s = (1 - ks ctot) s0 and D = (1 + kd ctot) D0 in
// the total-concentration field of the sample, which is taken from the measured boundaries (or from the fitted
// curves) as a table of the radius at which each concentration level is reached over time. CContiNonid builds
// that table from the loaded scans; RunNonidcofsSedList solves all kernels in it as one threaded list.
//
// One instance (pCContiNonidSim), built with each grid of the model and deleted by every load of data
// (the scan set's release hook pfnDeleteNonidealWork). User-interface thread only.
#pragma once

class TXLAWindow;

class CContiNonid {
  public:
    CContiNonid(); // bFromData or bFromFit from bNonidealEstimateFromData
    ~CContiNonid();
    CContiNonid(const CContiNonid&) = delete;
    CContiNonid& operator=(const CContiNonid&) = delete;

    bool Allocate(); // the work block for nScans scans; false (bAllocated clear) when it cannot be had
    void Free();
    // Builds the table from the scans (or fits) after removing the fitted systematic noise from the loaded
    // scans; writes "ppBoundaryFracts.dat" and "ppNonIdCtotTable.dat" into the temp folder.
    void FillContiNonidTable();

    char bFromData = 0, bFromFit = 0;
    char bAllocated = 0;
    int nMaxLevels = 50;
    int nTimes = 100;
    int nLevels = 50;
    double dEarlyTimeFactor = 2.0;

    double** ppdLevelRadius = nullptr; // R[1..nScans][1..nLevels], scans in time order
    double** ppdTable = nullptr;       // Q[1..nTimes][1..nLevels]
    double* pdTimes = nullptr;         // T[1..nTimes]
    double* pdLevels = nullptr;        // L[1..nLevels]
    double* pdScratch1 = nullptr;
    double* pdScratch2 = nullptr;

    double dHighest = 0, dLowest = 0, dLevelStep = 0, dLevel = 0;
    double dFirstTime = 0, dLastTime = 0, dTableStep = 0;
    double dSumTD = 0, dSumT2 = 0, dSumT2D = 0, dSumT3 = 0, dSumT4 = 0, dA = 0, dB = 0;
    double dPrevD = 0, dPrevPrevD = 0;
    int nAccepted = 0;

  private:
    double* pdBlock = nullptr;
    int nBlockScans = 0, nBlockRows = 0;
};

extern CContiNonid* pCContiNonidSim;

// Deletes pCContiNonidSim and builds a new one; with the estimate from data, or from the fit when a fit
// exists, allocates and fills its table. False (after an "ERROR" box) when the table cannot be built: no fit
// for the estimate based on the fit, or the block cannot be allocated.
bool CreateContiNonidSim();
// Deletes and nulls pCContiNonidSim (the scan set's release hook).
void DeleteContiNonidSim();

// The kernels pppfKernel[1..n] of the nonideal c(s) model; refuses the inhomogeneous solvent, the buffer
// mismatch and a missing work object with a box and leaves the kernels untouched.
void RunNonidcofsSedList(TXLAWindow* window, int n, const double* s, const double* D, const double* vbar);
// The list of CLammNonIdeal solutions in the table of work; the list runner's code.
int RunMTListFromDataTable(CContiNonid& work, TXLAWindow* window, int n, const double* s, const double* D,
                           const double* vbar);
