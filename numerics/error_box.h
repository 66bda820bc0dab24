// The one error box of the numerical library.
//
// Kernels report errors through ShowError; the application installs a handler that shows the box
// (and, for a fatal error, plays the farewell sound and posts quit). Tests install a recorder.
// A fatal ShowError ends the process with std::exit(0) after the handler returns and never returns,
// so a failed computation never continues with a missing result.
#pragma once

void ShowError(const char* text, int fatal); // the one error box

// One command, one error box: while a scope lives (a Run, a Fit), the first non-fatal error is shown and
// the later ones (the same failure met by every kernel or worker of the command) are only counted. Scopes
// nest; the outermost decides. Safe to report from worker threads.
class TErrorBoxScope {
  public:
    TErrorBoxScope();
    ~TErrorBoxScope();
    TErrorBoxScope(const TErrorBoxScope&) = delete;
    TErrorBoxScope& operator=(const TErrorBoxScope&) = delete;
    // Non-fatal errors reported since the outermost scope opened (shown or not).
    int Errors() const;
};

// Whether a box of its own that reports a non-fatal failure may be shown now: always outside a scope, inside
// one only when no error was reported yet (it then counts as the scope's one box, as a ShowError would).
bool AdmitErrorBox();

typedef void (*ErrorBoxHandler)(const char* text, int fatal);

// Installs h; returns the previous handler. nullptr restores the default, which writes the text to stderr.
ErrorBoxHandler SetErrorBoxHandler(ErrorBoxHandler h);
