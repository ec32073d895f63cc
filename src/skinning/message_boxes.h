// How the skin toolkit and the windows tell the user of a fault and end the
// program: one small interface, a Qt implementation and a recording fake.
#pragma once

#include <string>

namespace nw {

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Shows a blocking message box with an OK button; callable from any thread
    // (the box itself is shown on the GUI thread).
    virtual void ShowMessage(const std::string &text, const std::string &caption) = 0;
    // Ends the program after a fatal fault. A fake returns, so callers go on
    // safely after calling it.
    virtual void EndProgram(int status) = 0;
};

// QMessageBox on the GUI thread, owned by the program's main window when one is
// set; EndProgram exits the process.
class QtMessageBoxes : public MessageBoxes {
public:
    void ShowMessage(const std::string &text, const std::string &caption) override;
    void EndProgram(int status) override;
};

// The message boxes the toolkit uses; a Qt one until another is set. The
// program sets it once at start, tests set a recording fake.
MessageBoxes &Messages();
void SetMessageBoxes(MessageBoxes *boxes);  // null restores the Qt one

// The caption of the program's own message boxes: its title, not the file
// name of the executable.
const std::string &ApplicationTitle();

// Status with which the program ends after a fatal skin fault.
inline constexpr int kFatalExitStatus = 1;

}  // namespace nw
