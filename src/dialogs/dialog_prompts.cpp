/*
 * Puts a dialog's questions to the user through modal Qt message boxes and the CInputBox prompt,
 * and turns the button pressed into the interface's own answers. Dialogs reach it through
 * PromptsOr, which falls back to one shared instance when they were given no prompts.
 */
#include "dialogs/dialog_prompts.h"

#include <QMessageBox>

#include "dialogs/input_box.h"

namespace nw {

void QtDialogPrompts::Message(QWidget *owner, const DialogMessage &m) {
    QMessageBox::information(owner, QString::fromStdString(m.caption), QString::fromStdString(m.text));
}

// No is the default button, so pressing Enter out of habit does not confirm; only Yes gives true.
bool QtDialogPrompts::AskYesNo(QWidget *owner, const std::string &text, const std::string &caption) {
    return QMessageBox::warning(owner, QString::fromStdString(caption), QString::fromStdString(text),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

DialogPrompts::Answer QtDialogPrompts::AskYesNoCancel(QWidget *owner, const std::string &text,
                                                      const std::string &caption) {
    switch (QMessageBox::information(owner, QString::fromStdString(caption), QString::fromStdString(text),
                                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                     QMessageBox::Yes)) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    // Escape or closing the box ends here too, so it counts as Cancel and not as No.
    default: return Answer::Cancel;
    }
}

std::optional<std::string> QtDialogPrompts::AskText(QWidget *owner, const std::string &caption,
                                                    const std::string &prompt, const std::string &initial,
                                                    bool password, int maxLength) {
    CInputBox box(owner);
    // An empty result marks a prompt that was not confirmed, which keeps it distinct from an empty
    // text accepted with OK.
    if (box.Run(owner, caption, prompt, initial, password, maxLength) != kInputBoxOk) return std::nullopt;
    return box.GetText();
}

DialogPrompts &PromptsOr(DialogPrompts *given) {
    static QtDialogPrompts qt;
    return given != nullptr ? *given : qt;
}

}  // namespace nw
