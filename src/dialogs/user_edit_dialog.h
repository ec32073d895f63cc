// The user editor ("Add New User"): a plain dialog, made in code, that edits
// one account in full: name, password, e-mail with its two notification
// choices, level, the cameras and audio channels the user may use, and the
// privileges. It shows a UserEditorFields and hands the edited one back.
#pragma once

#include <QDialog>
#include <array>
#include <functional>

#include "dialogs/user_table_editor.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace nw {

class CUserEditDlg : public QDialog {
    Q_OBJECT
public:
    // accept gets the edited fields on OK; true when they were taken (the
    // editor then hides), false to keep it open.
    using Accept = std::function<bool(const UserEditorFields &)>;
    CUserEditDlg(QWidget *parent, Accept accept);

    // Fills the controls and shows the editor (modeless).
    void ShowUser(const UserEditorFields &fields, int cameraCount, int audioCount);
    // The controls as the fields they edit.
    UserEditorFields Fields() const;
    // Shows the boxes below the counts and enables them only for Custom.
    void UpdateLevelControls();
    void OnOK();
    void OnCancel() { hide(); }

    QLineEdit *nameEdit() const { return name_; }
    QLineEdit *passwordEdit() const { return password_; }
    QLineEdit *verifyEdit() const { return verify_; }
    QLineEdit *emailEdit() const { return email_; }
    QComboBox *levelList() const { return level_; }
    QCheckBox *cameraBox(int i) const { return cameras_[i]; }
    QCheckBox *audioBox(int i) const { return audio_[i]; }
    // In the order of the privilege bits.
    QCheckBox *privilegeBox(int i) const { return privileges_[i]; }

protected:
    void reject() override { OnCancel(); }

private:
    Accept accept_;
    int index_ = 0;
    int cameraCount_ = 0;
    int audioCount_ = 0;
    QLineEdit *name_ = nullptr;
    QLineEdit *password_ = nullptr;
    QLineEdit *verify_ = nullptr;
    QLineEdit *email_ = nullptr;
    QComboBox *level_ = nullptr;
    QCheckBox *onMotion_ = nullptr;
    QCheckBox *onNetChange_ = nullptr;
    std::array<QCheckBox *, kRightsBoxes> cameras_{};
    std::array<QLabel *, kRightsBoxes> cameraLabels_{};
    std::array<QCheckBox *, kRightsBoxes> audio_{};
    std::array<QLabel *, kRightsBoxes> audioLabels_{};
    std::array<QCheckBox *, kPrivilegeCount> privileges_{};
};

}  // namespace nw
