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

#include "numerics/hook_list.h"

struct ScanHeader;
class TXLAWindow; // (not owned) only passed through
class CWINPlot;   // (not owned) only passed through

// pfnDrawText: text at (x, y) in the main window's client coordinates (pixels), as "dt = %f sec  ".
// pfnDrawCurve, pfnDrawCurveDouble: one curve drawn over the live plot's axes (the plot's overlay
//   rendering), played into the main window with the anisotropic mapping of 1400 x 1000 logical units:
//   1-based x[1..n], y[1..n], the colour as 0x00BBGGRR, line style and symbol size.
// pfnWriteScanFile: writes one scan file (path, n, radii and values 1-based, no third column,
//   description, time-stamp tag, header); returns false when it failed (after its own message).
// pfnServeWhileWaiting: called repeatedly on the calling thread while the list runner waits for its
//   workers: serves what the workers queued (boxes, texts, curves).
// pfnReadoutDue: whether the per-step read-outs ("dt = ", "#it = ", "t = ", "ri=") may be drawn now; a
//   true answer starts the next interval. The solvers draw them at the first step of a solve and then only
//   when due; left null, at every step.
#define TOLVEX_LAMM_SERVICES(X)                                                                            \
    X(pfnDrawText, void(TXLAWindow*, int, int, const char*))                                              \
    X(pfnDrawCurve, void(TXLAWindow*, CWINPlot*, const float*, const float*, int, unsigned long, int, int)) \
    X(pfnDrawCurveDouble,                                                                                  \
      void(TXLAWindow*, CWINPlot*, const double*, const double*, int, unsigned long, int, int))            \
    X(pfnWriteScanFile, bool(const char*, int, const float*, const float*, const char*, bool, const ScanHeader*)) \
    X(pfnServeWhileWaiting, void())                                                                         \
    X(pfnReadoutDue, bool())

struct LammServices {
    TOLVEX_LAMM_SERVICES(TOLVEX_DECLARE_HOOK)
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
