// The lines of the text files the data writers make, formatted as printf formats them.
#pragma once

#include <string>

// Appends the printf-style formatted text to out, however long it is.
void AppendFormatted(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
