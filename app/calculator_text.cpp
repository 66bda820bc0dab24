/*
 * Expands the format one conversion at a time, handing each directive and its own value to
 * snprintf, so that one number that cannot be shown leaves the rest of the text intact.
 */
#include "app/calculator_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>

std::string FormatResult(const char* fmt, std::initializer_list<double> values) {
    std::string out;
    const double* next = values.begin();
    for (const char* p = fmt; *p;) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            p += 2;
            continue;
        }
        // one conversion: '%', flags, width, precision, the conversion letter
        const char* q = p + 1;
        while (*q && std::strchr("-+ #0123456789.", *q))
            ++q;
        // A format that ends inside a directive is copied as it stands.
        if (!*q) {
            out += p;
            break;
        }
        std::string directive(p, q);
        const char conversion = *q;
        p = q + 1;
        const bool bHave = next != values.end();
        const double v = bHave ? *next++ : 0.0;
        if (!bHave || !std::isfinite(v)) {
            out += "no result";
            continue;
        }
        char buffer[512];
        if (conversion == 'd' || conversion == 'i') {
            // The limit lies just below the largest 64-bit integer, about 9.22e18, so the cast
            // below stays defined.
            if (std::fabs(v) > 9e18) {
                out += "no result";
                continue;
            }
            // The value is passed as a long long, so "%5d" must become "%5lld".
            directive += "lld";
            std::snprintf(buffer, sizeof buffer, directive.c_str(), static_cast<long long>(std::trunc(v)));
        } else {
            directive += conversion;
            std::snprintf(buffer, sizeof buffer, directive.c_str(), v);
        }
        out += buffer;
    }
    return out;
}
