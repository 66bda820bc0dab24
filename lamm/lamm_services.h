// What the Lamm solver hands to the program around it: progress text, live curves, simulated scan
// files, the folder of its diagnostics logs, and the calling thread's service while it waits for
// solver workers.
//
// The solver never draws or pumps events itself. The application installs these hooks once at
// start-up (before any solve); tests install recorders. A hook left null does nothing. Hooks may be
// called from solver worker threads (the application forwards such calls to the user-interface
// thread, which serves them in ServeWhileWaiting).
#pragma once

#include <string>

struct ScanHeader;
class TXLAWindow; // (not owned) only passed through
class CWINPlot;   // (not owned) only passed through

struct LammServices {
    // Text at (x, y) in the main window's client coordinates (pixels), as "dt = %f sec  ".
    void (*pfnDrawText)(TXLAWindow* window, int x, int y, const char* text) = nullptr;
    // One curve drawn over the live plot's axes (the plot's overlay rendering), played into the main
    // window with the anisotropic mapping of 1400 x 1000 logical units: 1-based x[1..n], y[1..n], the
    // colour as 0x00BBGGRR, line style and symbol size.
    void (*pfnDrawCurve)(TXLAWindow* window, CWINPlot* plot, const float* x, const float* y, int n,
                         unsigned long rgb, int style, int symbolSize) = nullptr;
    void (*pfnDrawCurveDouble)(TXLAWindow* window, CWINPlot* plot, const double* x, const double* y, int n,
                               unsigned long rgb, int style, int symbolSize) = nullptr;
    // Writes one scan file (radii and values 1-based, no third column); returns false when it failed
    // (after its own message).
    bool (*pfnWriteScanFile)(const char* path, int n, const float* radii, const float* values,
                             const char* description, bool tagged, const ScanHeader* header) = nullptr;
    // Called repeatedly on the calling thread while the list runner waits for its workers: serves what
    // the workers queued (boxes, texts, curves).
    void (*pfnServeWhileWaiting)() = nullptr;
};

// Installs the hooks (copied); returns nothing. Call before any solve starts.
void SetLammServices(const LammServices& services);
const LammServices& GetLammServices();

// Folder of the diagnostics logs "debug_t%d.txt" and "MTdebug_t%d.txt" (the program's temp folder);
// "temp" until set. Set before any solve starts.
void SetLammLogFolder(const std::string& folder);
std::string LammLogPath(const char* fileName); // folder + "/" + fileName

// Appends text unchanged to the log at path; truncates it first when bTruncate. A failure shows
// "\n\aAttention: could not open %s to write debugging info" (not fatal) and returns false.
bool AppendLammLog(const std::string& path, const char* text, bool bTruncate);
