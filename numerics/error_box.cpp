#include "numerics/error_box.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "numerics/held_run.h"

namespace {

void DefaultErrorBox(const char* text, int fatal) {
    std::fprintf(stderr, "%s\n", text ? text : "");
    std::fflush(stderr);
}

std::atomic<ErrorBoxHandler> gErrorBoxHandler{&DefaultErrorBox};

std::mutex gScopeMutex;
int nScopeDepth = 0;  // open TErrorBoxScope objects
int nScopeErrors = 0; // non-fatal errors reported in the outermost scope

// True when the error is to be shown: fatal ones always, others outside a scope or as a scope's first, and
// never while the thread holds its run.
bool Admit(int fatal) {
    if (fatal) return true;
    if (THeldRun::HoldOnThisThread()) return false;
    std::lock_guard<std::mutex> lock(gScopeMutex);
    if (nScopeDepth == 0) return true;
    return nScopeErrors++ == 0;
}

} // namespace

TErrorBoxScope::TErrorBoxScope() {
    std::lock_guard<std::mutex> lock(gScopeMutex);
    if (nScopeDepth++ == 0) nScopeErrors = 0;
}

TErrorBoxScope::~TErrorBoxScope() {
    std::lock_guard<std::mutex> lock(gScopeMutex);
    --nScopeDepth;
}

int TErrorBoxScope::Errors() const {
    std::lock_guard<std::mutex> lock(gScopeMutex);
    return nScopeErrors;
}

bool AdmitErrorBox() {
    return Admit(0);
}

void ShowError(const char* text, int fatal) {
    if (!Admit(fatal)) return;
    ErrorBoxHandler h = gErrorBoxHandler.load();
    h(text ? text : "", fatal);
    if (fatal) {
        std::fflush(nullptr);
        std::exit(0);
    }
}

ErrorBoxHandler SetErrorBoxHandler(ErrorBoxHandler h) {
    return gErrorBoxHandler.exchange(h ? h : &DefaultErrorBox);
}
