// The HydroPro launcher: prepares a run of the outside hydrodynamics program on an atomic structure file,
// starts it in a results folder of its own and shows the sedimentation coefficient it found.
#pragma once

#include <string>

// Settings: the name of the HydroPro executable in the program folder and the addresses of its download page,
// its user guide and its publication.
extern std::string szHydroProExecutable; // "hydropro7cmsd.exe"
extern std::string szHydroProDownloadAddress;
extern std::string szHydroProGuideAddress;
extern std::string szHydroProPaperAddress;

// HydroPro's input parameters, kept between runs (the questions show the current values).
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
extern THydroProParameters HydroProParameters;

// The text of "hydropro.dat" for the structure name (without extension); nNsig is the NSIG written (-1
// writes no SIGMIN and SIGMAX lines).
std::string HydroProInputText(const std::string& name, const THydroProParameters& p, int nNsig);

// The first folder of base + name, base + name + "_", base + name + "__", ... that does not exist.
std::string HydroProResultsFolder(const std::string& base, const std::string& name);

// The box text of the results file's text: its error lines (each "***" to the end of its line) under "Error
// Messages:", the line of "Sedimentation coefficient:" when there is one, and the closing remarks.
std::string HydroProResultsText(const std::string& results);
