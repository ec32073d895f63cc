#include "dialogs/dialog_prompts.h"

#include <QApplication>
#include <QMessageBox>

namespace nw {

ChoiceAnswer MessageBoxChoicePrompt::Ask(const std::string &text, const std::string &caption) {
    const QMessageBox::StandardButton b = QMessageBox::information(
        QApplication::activeWindow(), QString::fromStdString(caption), QString::fromStdString(text),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
    if (b == QMessageBox::Yes) return ChoiceAnswer::Yes;
    if (b == QMessageBox::No) return ChoiceAnswer::No;
    return ChoiceAnswer::Cancel;
}

}  // namespace nw
