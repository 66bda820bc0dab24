// Numbers in the text files of the program: read as decimal numbers, written as the C conversions "%f", "%e"
// and "%g" do in the "C" locale, whatever locale the user interface has set.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Skips white space (blanks, tabs, line ends) from p, then reads one decimal number: an optional sign,
// digits with an optional decimal point, an optional exponent ("7.1", "-6.97e-2", "+.25", "06000").
// Hexadecimal forms, "inf" and "nan" are not numbers, nor is a number run on into a digit, a point, an 'x' or
// an unfinished exponent ("0x10", "1.2.3", "1e"); any other character may follow it (";", ",", a blank, a
// unit: "12abc" reads 12). A magnitude beyond the
// range of the type is not a number; one below it reads as 0. On success p is moved past the number and true
// returned; on failure p is left after the white space.
bool ScanFloat(const char*& p, const char* end, float& value);
bool ScanDouble(const char*& p, const char* end, double& value);

// The values of a settings file of one number per line. Every line that is not blank gives one value: its
// leading number (as ScanFloat reads it), or not-a-number when it does not begin with one, so that a damaged
// line costs only its own value and the lines after it keep their places. The list ends with the last line
// that holds a number (a text without one gives an empty list).
std::vector<float> ReadSettingLines(std::string_view text);

// Moves p past the next line end (or to end).
void SkipRestOfLine(const char*& p, const char* end);

// Number of lines of a text: its line ends, plus one for a last line without a line end; an empty text counts
// as one line.
int CountTextLines(std::string_view text);

std::string FormatFixed(double value);    // as "%f"
std::string FormatExponent(double value); // as "%e"
std::string FormatGeneral(double value);  // as "%g"

// The whole file in text, the one way a reader takes a file by its path. False, text empty, when the path names
// a folder (refused before it is opened: reading a folder fails, through a stream by an exception), or the file
// cannot be opened or read; the reason then in *problem: kPathIsAFolder, kFileCannotBeOpened or "the file
// cannot be read".
inline constexpr const char* kPathIsAFolder = "it is a folder, not a file";
inline constexpr const char* kFileCannotBeOpened = "the file cannot be opened";
bool ReadWholeFile(const char* path, std::string& text, std::string* problem = nullptr);
// "could not open <path>", followed by ": it is a folder, not a file" when that was ReadWholeFile's problem.
std::string CouldNotOpenText(const char* path, const std::string& problem);
