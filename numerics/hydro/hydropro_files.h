// The files of a run of the outside hydrodynamics program HydroPro: its input text, the results folder of a
// run and the box text of its results.
#pragma once

#include <string>

// HydroPro's input parameters.
struct THydroProParameters {
    float fAer = 3.2f;            // radius of the atomic elements, Angstrom
    float fNsig = -1.0f;          // number of minibead radii; -1: HydroPro chooses
    float fSigMin = 1.0f;         // smallest minibead radius
    float fSigMax = 2.0f;         // largest minibead radius
    float fTemperature = 293.15f; // K
    float fDensity = 0.99823f;    // g/ml
    float fViscosity = 0.01002f;  // poise
    float fMolarMass = -1.0f;     // Da; -1: from the sequence
    float fVbar = 0.73f;          // ml/g; -1: from the sequence
};
// The closing remark of the HydroPro texts: what the program computes and that its publication is cited.
extern const char* const kHydroProReference;

// The text of "hydropro.dat" for the structure name (without extension); nNsig is the NSIG written (-1
// writes no SIGMIN and SIGMAX lines).
std::string HydroProInputText(const std::string& name, const THydroProParameters& p, int nNsig);

// The first folder of base + name, base + name + "_", base + name + "__", ... that does not exist.
std::string HydroProResultsFolder(const std::string& base, const std::string& name);

// The box text of the results file's text: its error lines (each "***" to the end of its line) under "Error
// Messages:", the line of "Sedimentation coefficient:" when there is one, and the closing remarks.
std::string HydroProResultsText(const std::string& results);
