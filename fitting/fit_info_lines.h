// Lines of the fit information whose state the fitting library holds: the vbar line and the text of the
// buffer-mismatch model (fitting/fit_info.h places them).
#pragma once

#include <string>
#include <vector>

// printf into a string (at most 599 characters).
std::string FitInfoLineFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "vbar = %.4f (fix)" or "(floating)" with the inhomogeneous solvent's floating vbar; with the apparent vbar
// both: "vbar = %.4f (fix), apparent vbar = %.4f (fix)" or "(floating)".
std::string FitInfoVbarLine();
// "buffer: <amplitude>, D=.., s=.., Mb=.." of the buffer mismatch, each with "(fl)" when it floats; with the
// meniscus mismatch or the reference buffer also the meniscus difference and the concentration ratio, with
// the reference buffer its D, s and Mb. The amplitude is negative for an excess in the sample.
std::string FitInfoBufferMismatchText();
// The same text in its parts, which FitInfoBufferMismatchText joins with ", ": the sample side ("buffer: ..,
// D=.., s=.., Mb=.."), with the meniscus mismatch or the reference buffer the meniscus difference and ratio,
// with the reference buffer its D, s and Mb. The band breaks its line between them.
std::vector<std::string> FitInfoBufferMismatchParts();
