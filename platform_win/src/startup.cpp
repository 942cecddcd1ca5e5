#include "platform_win/startup.h"

#include <objbase.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace platform_win {

namespace {

void ReopenOnConsole(FILE* stream, int fallbackSource, int target) {
    FILE* reopened = nullptr;
    // Some C runtimes report success and still hand back no stream.
    if (freopen_s(&reopened, "CONOUT$", "w", stream) != 0 || reopened == nullptr) {
        _dup2(fallbackSource, target);
    }
}

} // namespace

ConsoleAttachment AttachOrCreateConsole(const std::function<void()>& resyncEngineStreams) {
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        return ConsoleAttachment::Attached;
    }
    if (!IsDebuggerPresent() || !AllocConsole()) {
        return ConsoleAttachment::None;
    }
    ReopenOnConsole(stdout, _fileno(stdout), 1);
    ReopenOnConsole(stderr, _fileno(stdout), 2);
    std::ios::sync_with_stdio();
    if (resyncEngineStreams) {
        resyncEngineStreams();
    }
    return ConsoleAttachment::Allocated;
}

ComApartment::ComApartment()
    : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))
    , initialized_(SUCCEEDED(result_)) {}

ComApartment::~ComApartment() {
    Uninitialize();
}

void ComApartment::Uninitialize() {
    if (initialized_) {
        CoUninitialize();
        initialized_ = false;
    }
}

} // namespace platform_win
