// The fatal-error exit, the diagnostic hooks and the per-pane session log.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace nw {

// Appends the text and a line end to "errors.dat" in the current folder and
// ends the program with status 1 (also when the file cannot be opened).
[[noreturn]] void fatalError(const char *text);

// How fatalError ends the program; tests replace it with one that throws.
// The handler must not return: if it does, the program still ends.
using FatalExitHandler = std::function<void(int status)>;
FatalExitHandler SetFatalExitHandler(FatalExitHandler handler);

// The diagnostic hooks: the session's internal error texts and the video
// output's set-up messages. They are discarded unless a sink is set; the user
// sees none of them.
void debugNote(const char *format, ...) __attribute__((format(printf, 1, 2)));
void logMessage(const char *format, ...) __attribute__((format(printf, 1, 2)));
using DiagnosticSink = std::function<void(const std::string &text)>;
DiagnosticSink SetDiagnosticSink(DiagnosticSink sink);

// True when the file can be opened for reading.
bool FileExists(const char *name);

// The optional per-pane session log: while a file named "useExcessiveDebug"
// exists in the current folder, each network session writes its progress to
// "excessiveDebug<display id>.dat". One log handle per display id.
class SessionLogs {
public:
    static constexpr int kCount = 100;
    SessionLogs() = default;
    ~SessionLogs();
    SessionLogs(const SessionLogs &) = delete;
    SessionLogs &operator=(const SessionLogs &) = delete;

    // At the start of a session: closes the display's earlier log and, when
    // "useExcessiveDebug" exists, creates a new one. True when a log is open.
    bool begin(int displayId);
    bool isOpen(int displayId) const;
    void write(int displayId, const char *format, ...) __attribute__((format(printf, 3, 4)));
    // At the end of a session: writes the result line and closes the log.
    void end(int displayId, int result);

private:
    std::FILE *files_[kCount] = {};
};

// The program's logs.
SessionLogs &ProgramSessionLogs();

}  // namespace nw
