/*
 * Ends the program on fatal errors, passes formatted diagnostic texts to a replaceable sink and
 * keeps an optional log file per display id. The exit handler and the sink are function-local
 * statics guarded by one mutex; callers copy them under it and call the copy after unlocking. A
 * session log runs from begin through write to end, and writes to an id with no open log are
 * dropped. SessionLogs takes no lock, so calls for the same id must not overlap.
 */
#include "connection/diagnostics.h"

#include <cstdarg>
#include <cstdlib>
#include <mutex>

namespace nw {

namespace {

std::mutex &hookMutex() {
    static std::mutex m;
    return m;
}

FatalExitHandler &exitHandler() {
    static FatalExitHandler handler;
    return handler;
}

DiagnosticSink &diagnosticSink() {
    static DiagnosticSink sink;
    return sink;
}

void sendToSink(const char *format, va_list args) {
    DiagnosticSink sink;
    {
        std::lock_guard<std::mutex> lock(hookMutex());
        sink = diagnosticSink();
    }
    // The sink runs unlocked, so it may itself log or replace the sink without deadlocking on the
    // mutex.
    if (!sink) return;
    char buffer[1024];
    // Longer texts are cut to 1023 characters plus the terminator.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    sink(buffer);
}

}  // namespace

void fatalError(const char *text) {
    if (std::FILE *f = std::fopen("errors.dat", "a")) {
        std::fprintf(f, "%s\n", text != nullptr ? text : "");
        std::fclose(f);
    }
    FatalExitHandler handler;
    {
        std::lock_guard<std::mutex> lock(hookMutex());
        handler = exitHandler();
    }
    if (handler) handler(1);
    // Reached when no handler is set or the handler returns; one that throws leaves before this.
    std::exit(1);
}

FatalExitHandler SetFatalExitHandler(FatalExitHandler handler) {
    std::lock_guard<std::mutex> lock(hookMutex());
    // The swap leaves the previous handler in the parameter, so the caller gets it back and can
    // restore it later.
    std::swap(exitHandler(), handler);
    return handler;
}

void debugNote(const char *format, ...) {
    va_list args;
    va_start(args, format);
    sendToSink(format, args);
    va_end(args);
}

void logMessage(const char *format, ...) {
    va_list args;
    va_start(args, format);
    sendToSink(format, args);
    va_end(args);
}

DiagnosticSink SetDiagnosticSink(DiagnosticSink sink) {
    std::lock_guard<std::mutex> lock(hookMutex());
    std::swap(diagnosticSink(), sink);
    return sink;
}

bool FileExists(const char *name) {
    std::FILE *f = std::fopen(name, "rb");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

SessionLogs::~SessionLogs() {
    for (std::FILE *&f : files_) {
        if (f != nullptr) std::fclose(f);
        f = nullptr;
    }
}

bool SessionLogs::begin(int displayId) {
    if (displayId < 0 || displayId >= kCount) return false;
    // Without the switch file nothing is created, but a log still open for this id stays in use.
    if (!FileExists("useExcessiveDebug")) return isOpen(displayId);
    if (files_[displayId] != nullptr) {
        std::fclose(files_[displayId]);
        files_[displayId] = nullptr;
    }
    char name[64];
    std::snprintf(name, sizeof name, "excessiveDebug%d.dat", displayId);
    // Mode "wb" empties an existing file, so a new session replaces the id's earlier log.
    files_[displayId] = std::fopen(name, "wb");
    return files_[displayId] != nullptr;
}

bool SessionLogs::isOpen(int displayId) const {
    return displayId >= 0 && displayId < kCount && files_[displayId] != nullptr;
}

void SessionLogs::write(int displayId, const char *format, ...) {
    if (!isOpen(displayId)) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(files_[displayId], format, args);
    va_end(args);
}

void SessionLogs::end(int displayId, int result) {
    if (!isOpen(displayId)) return;
    std::fprintf(files_[displayId], "closing log file, retval=%d\n", result);
    std::fclose(files_[displayId]);
    files_[displayId] = nullptr;
}

SessionLogs &ProgramSessionLogs() {
    static SessionLogs logs;
    return logs;
}

}  // namespace nw
