// A plain modal prompt built in code: a line of prompt text, one edit field
// and OK and Cancel. OK can be pressed only while the field holds text.
#pragma once

#include <QDialog>
#include <string>

class QLineEdit;
class QLabel;
class QPushButton;

namespace nw {

enum InputBoxResult { kInputBoxFailed = 0, kInputBoxOk = 1, kInputBoxCancel = 2 };

// Whether OK may be pressed for the field's text.
inline bool InputBoxOkEnabled(const std::string &text) { return !text.empty(); }

class CInputBox : public QDialog {
    Q_OBJECT
public:
    explicit CInputBox(QWidget *owner = nullptr);

    // Shows the box modally: 1 after OK (or Enter with text), 2 after Cancel,
    // Escape or the close box. The owner is the application's active window
    // when none is given.
    int Run(QWidget *owner, const std::string &caption, const std::string &prompt, const std::string &initial,
            bool password, int maxLength = 32767);
    // The field's text when the box closed, whichever way it closed.
    std::string GetText() const { return result_; }

    QLineEdit *edit() const { return edit_; }
    QPushButton *okButton() const { return ok_; }
    QPushButton *cancelButton() const { return cancel_; }
    QLabel *promptLabel() const { return prompt_; }

protected:
    void done(int result) override;

private:
    std::string result_;
    QLineEdit *edit_ = nullptr;
    QLabel *prompt_ = nullptr;
    QPushButton *ok_ = nullptr;
    QPushButton *cancel_ = nullptr;
};

}  // namespace nw
