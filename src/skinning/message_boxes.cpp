/*
 * Routes messages to the installed object or, when none is set, to a Qt one built on first use.
 * ShowMessage writes to stderr first, so the text is kept even where no box can be shown. The box
 * itself goes through the GUI thread while the caller waits.
 */
#include "skinning/message_boxes.h"

#include <QApplication>
#include <QMessageBox>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "skinning/gui_thread.h"

namespace nw {

namespace {
QtMessageBoxes &QtBoxes() {
    static QtMessageBoxes boxes;
    return boxes;
}
std::atomic<MessageBoxes *> current{nullptr};
}  // namespace

void QtMessageBoxes::ShowMessage(const std::string &text, const std::string &caption) {
    std::fprintf(stderr, "%s\t%s\n", caption.c_str(), text.c_str());
    // A plain QCoreApplication can't show widgets, so the box is skipped.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) == nullptr)
        return;  // no GUI to show it on
    // The wait keeps the captured references to text and caption valid.
    RunOnGuiThreadAndWait([&] {
        QWidget *owner = QApplication::activeWindow();
        QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), QString::fromStdString(text),
                        QMessageBox::Ok, owner);
        box.exec();
    });
}

void QtMessageBoxes::EndProgram(int status) { std::exit(status); }

MessageBoxes &Messages() {
    MessageBoxes *m = current.load();
    return m != nullptr ? *m : QtBoxes();
}

void SetMessageBoxes(MessageBoxes *boxes) { current.store(boxes); }

const std::string &ApplicationTitle() {
    static const std::string title = "Nightwarden";
    return title;
}

}  // namespace nw
