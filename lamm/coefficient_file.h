// The coefficient files of the inhomogeneous solvent: number lists (one number per line, coefficient 1
// first) of the cosolute solution's density and viscosity, and of s(c) and D(c) of a nonideal cosolute.
// One check serves every reader of these files: the dialog that chooses them and the solvers that read them
// again at each run.
#pragma once

#include <string>
#include <string_view>

enum TCoefficientFile {
    kDensityCoefficients,
    kViscosityCoefficients,
    kCosoluteSCoefficients,
    kCosoluteDCoefficients
};

// The numbers of a file's text as a new 1-based array (malloc'ed); null and count 0 when it holds no number.
double* ParseCoefficientText(std::string_view text, int* count);
// What is wrong with the relation a coefficient file gives over the cosolute concentrations from 0 to the
// loading (mol/l), the range the cell holds when a run starts: a file without a number, or the first value
// out of its range (a density above 0 and at most 5 g/ml; a viscosity above 0 and at most 1e5 times water's;
// s within +-1e5 S; D above 0 and at most 1 cm^2/s; nothing that is not finite). The text names the file by
// its kind and path; empty when nothing is wrong.
std::string CoefficientFileFault(TCoefficientFile file, const std::string& path, const double* a, int count,
                                 double loading);
// Reads the file at path and checks it at the loading: a new 1-based array (malloc'ed) with *count values
// when nothing is wrong; otherwise null, count 0 and fault says what is wrong (a file that cannot be read:
// "could not open" with the path). Shows nothing.
double* ReadCoefficientFileChecked(TCoefficientFile file, const std::string& path, double loading, int* count,
                                   std::string& fault);
