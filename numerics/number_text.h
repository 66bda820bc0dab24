// Numbers in the text files of the program, read and written as the C conversions "%f", "%e" and "%g" do in
// the "C" locale, whatever locale the user interface has set.
#pragma once

#include <string>
#include <string_view>

// Skips white space (blanks, tabs, line ends) from p, then reads one number in any form that the C "%f"
// conversion accepts (sign, decimals, exponent, inf, nan, hexadecimal). On success p is moved past it and
// true returned; a magnitude beyond the float range gives +-infinity, one below it 0. On failure p is left
// after the white space.
bool ScanFloat(const char*& p, const char* end, float& value);
bool ScanDouble(const char*& p, const char* end, double& value);

// Moves p past the next line end (or to end).
void SkipRestOfLine(const char*& p, const char* end);

// Number of lines of a text: its line ends, plus one for a last line without a line end; an empty text counts
// as one line.
int CountTextLines(std::string_view text);

std::string FormatFixed(double value);    // as "%f"
std::string FormatExponent(double value); // as "%e"
std::string FormatGeneral(double value);  // as "%g"

// The whole file in text; false when it cannot be opened or read.
bool ReadWholeFile(const char* path, std::string& text);
