// Leaks of system libraries that the leak checker of the sanitizer build must not report: fontconfig
// keeps its font cache (allocated while Qt measures and draws text) until the process ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}
