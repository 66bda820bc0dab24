#include "numerics/error_box.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

void DefaultErrorBox(const char* text, int fatal) {
    std::fprintf(stderr, "%s\n", text ? text : "");
    std::fflush(stderr);
}

std::atomic<ErrorBoxHandler> gErrorBoxHandler{&DefaultErrorBox};

} // namespace

void ShowError(const char* text, int fatal) {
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
