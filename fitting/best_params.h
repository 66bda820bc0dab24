// The best-parameter backup file: the current parameters and every setting that defines the model, as a
// number list of 188 numbers, one a line, written "%.9g"; element 0 marks an intermediate save (0) or a
// final one (1). Elements 0-94 must be present; the later ones take their defaults when missing. A number
// that is not finite, a line of more than one number and a switch element of another number than 0 or 1 make
// the file unreadable.
//
// The model code of element 72 (the continuous models, 0 for none) is applied by the Model menu's commands:
// a reader applies the elements before it, runs the model command, and then applies the elements after it.
#pragma once

#include <array>
#include <string>
#include <vector>

constexpr int kBestParamsCount = 188;
constexpr int kBestParamsRequired = 95;

// The file's numbers from the current state. Makes the store's copy of the parameter vector current
// (UnpackParameterVector); with linear concentrations every included concentration counts as floating.
std::array<double, kBestParamsCount> CollectBestParams(int bIntermediate);
// Writes CollectBestParams to path, rewriting the file in place: at every instant the file holds either the
// previous numbers or the new ones, each a complete list (a shorter text first goes in padded with empty lines,
// where the reader stops). The file stays open between writes while it is still the one at path. "Attention:
// could not open <path>" (ShowError) when it cannot be opened, "Attention: could not write <path>" when a
// write fails.
void WriteBestParams(const std::string& path, int bIntermediate);

// The numbers of a number-list file: each line's number, up to the first line without one. False when the
// file cannot be opened ("\nAttention: could not open <path>" by ShowError with bReportMissing), a number is
// not finite ("line N is not a finite number" in *pProblem) or a line holds more than its number ("line N
// holds more than one number (...)": a line break lost).
bool ReadBestParamsNumbers(const std::string& path, std::vector<double>& numbers, bool bReportMissing,
                           std::string* pProblem = nullptr);

// Why the numbers do not fit the layout, empty when they do: an element written as a switch holding
// another number than 0 or 1 ("line N holds X where the switch of element K (0 or 1) belongs: ..."), as when
// a line break was lost or added and the later values moved from their places.
std::string BestParamsLayoutProblem(const std::vector<double>& v);

// Element 72: the continuous model, 0 none, 1 c(s), 2 c(s) with one discrete species, 3 c(s,f/f0), 4 c(s,f/f0)
// with one discrete species, 5 c(s) and 6 c(M) of the scaling law.
constexpr int kContinuousModelCodes = 6;
// Why element 72 cannot be taken over, empty when it can: a number that is not one of the codes 0 to 6 ("element
// 72 (the continuous model) is 2.5, where 0 to 6 are models").
std::string BestParamsModelProblem(const std::vector<double>& v);

// Why the cell geometry of the numbers cannot be taken over, empty when it can: a meniscus, bottom, limit of
// theirs or fit limit in no centrifuge cell (each may be 0, not set), a meniscus not below the bottom, a
// meniscus difference that puts the reference meniscus in no cell, or a loaded scan that ends at or before
// the meniscus or starts at or beyond the bottom. Light-scattering data have no cell.
std::string BestParamsGeometryProblem(const std::vector<double>& v);

// A file read and checked (the layout, the model code, then the geometry): bUsable with its numbers, else the reason it
// cannot be taken over (empty for a
// missing file, which ShowError reported).
struct TBestParamsRead {
    std::vector<double> values;
    std::string sProblem;
    bool bUsable = false;
};
TBestParamsRead ReadBestParams(const std::string& path);

// Apply checked numbers (at least kBestParamsRequired) to the state, before the model command the elements
// 1-71 (species, cell, fit limits, grid, solvent, solver and discrete-model switches), after it those from 73
// on, then the consistency check of the parameters and, for data with full headers, the scan times from
// w^2t (or the recorded times with a ramped rotor).
void ApplyBestParamsBeforeModel(const std::vector<double>& v);
// The Lamm solver the file chose (elements 58, 60 and 61: the automatic choice, the moving frame, the static
// grid). Part of the elements before the model command, and applied again after it: a continuous model's
// command chooses its own solver (the moving frame), and the analysis restored is the one the file saved.
void ApplyBestParamsSolverChoice(const std::vector<double>& v);
void ApplyBestParamsAfterModel(const std::vector<double>& v);
