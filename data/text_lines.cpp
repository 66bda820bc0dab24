/*
 * Measures the formatted text with one vsnprintf pass, then writes it into the string grown to
 * exactly that length.
 */
#include "data/text_lines.h"

#include <cstdarg>
#include <cstdio>

void AppendFormatted(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring pass uses up its argument list, so the writing pass needs its own.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n > 0) {
        const size_t at = out.size();
        // One byte extra for the terminating zero, cut off again below.
        out.resize(at + size_t(n) + 1);
        std::vsnprintf(out.data() + at, size_t(n) + 1, format, args);
        out.resize(at + size_t(n));
    }
    va_end(args);
}
