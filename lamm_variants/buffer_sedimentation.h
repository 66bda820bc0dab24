// The simulation of the buffer mismatch (lamm_variants/buffer_mismatch.h): one buffer component, one side of
// the cell, sedimenting with constant s and D on a uniform grid of 200 points, stepped by the Crank-Nicolson
// kernel of lamm_variants/uniform_kernel.h under an adaptive time step, started from a uniform loading and
// recorded at every scan time:
//   while bSubtractBufferFromData is set: subtracted from the data of the scan;
//   with a continuous model: into the kernel column of the current grid point;
//   without linear amplitudes and noise: added to the fit of the scan;
//   else: into the signal of the buffer species (slot nSpecies) on the common grid.
// The sample side replaces what it records into a kernel column or species signal, the reference side adds.
//
// One program-wide instance; user-interface thread only.
#pragma once

#include "lamm_variants/uniform_kernel.h"

class TXLAWindow;

constexpr int kBufferGridSize = 200;

struct TBufferSimulation {
    // ---- the side being simulated (set by SetupBufferSedimentation, or by a test) ----
    double dLoading = 0; // c0, signal units
    double dD = 0;       // cm^2/s
    double dS = 0;       // S
    double dStart = 0;   // cm, meniscus of the side
    double dEnd = 0;     // cm, bottom
    double dSign = 1;    // +1 or -1: the signal of the side is sign x c
    bool bReplace = true; // the side replaces (sample) or adds (reference) in kernel columns and species signals

    // ---- run state ----
    int bTridagFailed = 0;          // the kernel met a zero pivot
    int bDiscretizationFailed = 0;  // the step control gave up (negative values kept coming back)
    int bAllocationFailed = 0;
    CUniformLammKernel kernel{&bTridagFailed};
    double dTime = 0;        // s
    double dTimeStep = 1;    // s, the next step
    double dRotorSpeed = 0;  // rpm of the current step
    bool bAccelerating = false;
    double dAccelerationEnd = 0, dAccelerationRate = 0, dFinalRotorSpeed = 0;
    double dMaxStepAccelerating = 10;
    double dNextScanTime = 0;
    bool bLimitToScan = false; // the step must not pass dNextScanTime
    int iPosition = 1;         // position in scan order of the next scan to record
    int nSteps = 0;
    double dMaxTimeStep = 1000;
    int nNegativeRetries = 0;
    bool bRunning = false;
    int nRecorded = 0;         // scans recorded in this run
};
extern TBufferSimulation BufferSimulation;

// One run for the side set in BufferSimulation; the scans are recorded as the run reaches them. After the
// equilibrium stop the final profile goes into every remaining scan. A zero pivot ends the run with the
// error sound and "singular tridiagonal matrix in buffer sedimentation!"; a failed allocation or step
// control with "buffer sedimentation simulation failed"; both mark the evaluation failed
// (LammSolverState.bDiscretizationFailed). In a quiet batch the boxes become nSerialFitState codes.
void SimulateBufferSide(TXLAWindow* window);

// Steps 1 to 4 of a run: arrays, grid, uniform loading, rotor speed and acceleration, the first scan, the
// matrices and dtMax. False when there is nothing to run (no scans, or no loading on the reference side) or
// the arrays cannot be made. A sample side without loading runs no step: every scan receives 0.
bool StartBufferSide();
// One adaptive step; returns the step's largest relative change.
double BufferAdaptiveStep();
// The buffer signal of the scan just reached, delivered as the class comment says; a key press ends the run.
void RecordBufferScans();

// The buffer simulations of one model evaluation: nothing when the model refuses the buffer (it is then
// switched off quietly); D or Mb derived; the sample side, then the reference side when there is one. The
// loading is the buffer signal dBufferSignal; with a continuous model whose buffer signal floats it is 1 (the
// distribution solves the signal as the amplitude of that kernel column).
void SetupBufferSedimentation(TXLAWindow* window);

// Codes of nSerialFitState for the failures in a quiet batch.
constexpr int kSerialFitBufferSingular = 31;
constexpr int kSerialFitBufferFailed = 32;
