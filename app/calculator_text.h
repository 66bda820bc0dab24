// Result texts of the calculators: printf-style formats whose numbers may not be computable.
#pragma once

#include <initializer_list>
#include <string>

// Formats fmt with values, one value per conversion (%f, %e, %g, %d with flags, width and precision; "%%" is
// a percent sign). A value that is not a finite number shows "no result" in place of its conversion; %d
// formats the value's integer part. Conversions beyond the values given show "no result" too.
std::string FormatResult(const char* fmt, std::initializer_list<double> values);
