// Locale-independent reading of decimal numbers from text.
//
// The readers of the program's text files (scan files, speed-step files, method files) parse numbers with
// these helpers rather than strtod/sscanf, so that a decimal comma of the user's locale can never change what
// a file means. A number is an optional sign followed by a decimal floating-point text ("7.1",
// "-6.97000E-002", "06000", "2.1840E10"); hexadecimal forms, "inf" and "nan" are not numbers.
#pragma once

#include <string_view>

// Reads the number at the start of text (no leading blanks are skipped). On success stores it in *value, the
// number of characters used in *used (may be null) and returns true; returns false (outputs untouched) when
// text does not begin with a number or the number is not finite in double precision.
bool ParseLeadingNumber(std::string_view text, double* value, size_t* used);

// The value of a whitespace-separated word as a scan-file field: its leading number, 0 when it has none.
double WordValue(std::string_view word);

// Splits off the next word of text (words are separated by blanks, tabs, line breaks); returns an empty view
// at the end of the text and advances text past the word.
std::string_view NextWord(std::string_view& text);

// Converts a double to int32 by truncation toward zero; 0 when it lies outside the int32 range.
int TruncateToInt(double value);

// Converts a double to float; 0 when its magnitude exceeds the float range (so a field never becomes
// infinite).
float ToFloatOrZero(double value);
