/*
 * Builds the window for a user's name, password, mail settings and rights, fills it and reads it
 * back. ShowUser puts a set of UserEditorFields into the controls, Fields collects them again, and
 * OnOK hands the result to the accept_ callback. UpdateLevelControls sets which boxes are shown
 * and enabled from the chosen level and the channel counts, so ShowUser stores the counts before
 * it calls it. Closing with OK only hides the window, and a later ShowUser can fill it again.
 */
#include "dialogs/user_edit_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSizePolicy>
#include <QVBoxLayout>
#include <cstring>

namespace nw {

namespace {

// The privilege boxes as the editor lays them out, three to a row, with
// their control ids.
struct PrivilegePlace {
    const char *caption;
    int id;
};
// This order is for the layout only; the bit of each privilege comes from kPrivileges, which is
// matched by caption.
constexpr PrivilegePlace kPrivilegePlaces[kPrivilegeCount] = {
    {"Playback Video", 1056}, {"View System Logs", 1057},   {"Control PTZ Cameras", 1058},
    {"Edit Schedule", 1059},  {"Edit Quality", 1060},       {"Edit Motion", 1061},
    {"Edit Network", 1062},   {"Change System Time", 1063}, {"Delete Files", 1064},
    {"Add/Del Users", 1065},  {"Update Firmware", 1066},    {"Trigger Alarm", 1103},
};

constexpr const char *kAudioLabels[kRightsBoxes] = {"OL", "OR", "1L", "1R", "2L", "2R", "3L", "3R",
                                                    "4L", "4R", "5L", "5R", "6L", "6R", "7L", "7R"};

// The ids run in two pieces, as 1039 to 1041 belong to the name and password fields: box 1 is
// 1038, box 2 is 1042 and box 15 is 1055.
int AudioBoxId(int i) { return i < 2 ? 1037 + i : 1042 + (i - 2); }

// A box or label that keeps its column when hidden, so the shown ones stay
// under their row labels.
template <typename W>
W *KeepPlace(W *w) {
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
    return w;
}

QLineEdit *Edit(QWidget *parent, int id, int maxLength, bool password) {
    auto *e = new QLineEdit(parent);
    e->setMinimumWidth(160);
    e->setObjectName(QString::number(id));
    e->setMaxLength(maxLength);
    if (password) e->setEchoMode(QLineEdit::Password);
    return e;
}

// Captions must match those in kPrivileges letter for letter. One without a match gives 0, the
// place of the first privilege.
int PrivilegeIndex(const char *caption) {
    for (int i = 0; i < kPrivilegeCount; ++i)
        if (std::strcmp(kPrivileges[i].caption, caption) == 0) return i;
    return 0;
}

}  // namespace

CUserEditDlg::CUserEditDlg(QWidget *parent, Accept accept) : QDialog(parent), accept_(std::move(accept)) {
    setObjectName("106");
    setWindowTitle("Add New User");
    // The window does not block its parent, so the outcome is passed on through accept_ and not as
    // a return value.
    setModal(false);
    auto *outer = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    outer->addLayout(top);
    top->addWidget(new QLabel("User Name:", this), 0, 0);
    name_ = Edit(this, 1039, kMaxUserNameLength, false);
    top->addWidget(name_, 0, 1);
    top->addWidget(new QLabel("Password:", this), 1, 0);
    password_ = Edit(this, 1040, kMaxUserPasswordLength, true);
    top->addWidget(password_, 1, 1);
    top->addWidget(new QLabel("Verify:", this), 2, 0);
    verify_ = Edit(this, 1041, kMaxUserPasswordLength, true);
    top->addWidget(verify_, 2, 1);
    top->addWidget(new QLabel("Privileges:", this), 0, 2);
    level_ = new QComboBox(this);
    level_->setObjectName("1102");
    top->addWidget(level_, 0, 3);
    top->addWidget(new QLabel("Email To:", this), 1, 2);
    email_ = Edit(this, 1099, kMaxUserEmailLength, false);
    top->addWidget(email_, 1, 3);
    onMotion_ = new QCheckBox("On Motion", this);
    onMotion_->setObjectName("1100");
    onNetChange_ = new QCheckBox("On Net Change or Signal Loss", this);
    onNetChange_->setObjectName("1101");
    auto *mail = new QHBoxLayout;
    mail->addWidget(onMotion_);
    mail->addWidget(onNetChange_);
    top->addLayout(mail, 2, 3);

    auto *boxes = new QGridLayout;
    outer->addLayout(boxes);
    boxes->addWidget(new QLabel("View Cameras:", this), 0, 0);
    boxes->addWidget(new QLabel("Hear Sound:", this), 2, 0);
    // Each channel takes one column, from column 1 on, since column 0 holds the row labels. The
    // camera box and its number are in rows 0 and 1, the audio box and its label in rows 2 and 3.
    for (int i = 0; i < kRightsBoxes; ++i) {
        cameras_[i] = new QCheckBox(this);
        cameras_[i]->setObjectName(QString::number(1021 + i));
        cameraLabels_[i] = new QLabel(QString::number(i + 1), this);
        cameraLabels_[i]->setObjectName(QString::number(1067 + i));
        cameraLabels_[i]->setAlignment(Qt::AlignHCenter);
        audio_[i] = new QCheckBox(this);
        audio_[i]->setObjectName(QString::number(AudioBoxId(i)));
        audioLabels_[i] = new QLabel(kAudioLabels[i], this);
        audioLabels_[i]->setObjectName(QString::number(1083 + i));
        audioLabels_[i]->setAlignment(Qt::AlignHCenter);
        boxes->addWidget(KeepPlace(cameras_[i]), 0, i + 1, Qt::AlignHCenter);
        boxes->addWidget(KeepPlace(cameraLabels_[i]), 1, i + 1);
        boxes->addWidget(KeepPlace(audio_[i]), 2, i + 1, Qt::AlignHCenter);
        boxes->addWidget(KeepPlace(audioLabels_[i]), 3, i + 1);
    }
    auto *rights = new QGridLayout;
    outer->addLayout(rights);
    for (int place = 0; place < kPrivilegeCount; ++place) {
        const PrivilegePlace &p = kPrivilegePlaces[place];
        auto *box = new QCheckBox(p.caption, this);
        box->setObjectName(QString::number(p.id));
        // Stored in the order of kPrivileges, not by place on screen, so that ShowUser and Fields
        // can pair box i with bit i.
        privileges_[PrivilegeIndex(p.caption)] = box;
        // Three to a row: place 7 goes to row 2, column 1.
        rights->addWidget(box, place / 3, place % 3);
    }
    auto *buttons = new QHBoxLayout;
    outer->addLayout(buttons);
    buttons->addStretch();
    auto *ok = new QPushButton("OK", this);
    ok->setObjectName("1014");
    ok->setDefault(true);
    auto *cancel = new QPushButton("CANCEL", this);
    cancel->setObjectName("1015");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    connect(ok, &QPushButton::clicked, this, &CUserEditDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &CUserEditDlg::OnCancel);
    // Connected after all the boxes are made, because UpdateLevelControls goes through every one
    // of them.
    connect(level_, &QComboBox::currentIndexChanged, this, [this](int) { UpdateLevelControls(); });
}

void CUserEditDlg::ShowUser(const UserEditorFields &f, int cameraCount, int audioCount) {
    // Not shown in the window; it is kept so that Fields can return the same index with the edited
    // values.
    index_ = f.index;
    cameraCount_ = cameraCount;
    audioCount_ = audioCount;
    // Clearing and refilling the list would otherwise run UpdateLevelControls halfway through,
    // before the other controls have their values. The one call further down does it once.
    const QSignalBlocker quiet(level_);
    level_->clear();
    // The position in the list is used as the level number, so the order must agree with the
    // kLevel constants.
    level_->addItems({"Guest", "Admin", "Custom"});
    // A level outside Guest to Custom is shown as Custom.
    level_->setCurrentIndex(f.level >= kLevelGuest && f.level <= kLevelCustom ? f.level : kLevelCustom);
    name_->setText(QString::fromStdString(f.name));
    password_->setText(QString::fromStdString(f.password));
    verify_->setText(QString::fromStdString(f.verify));
    email_->setText(QString::fromStdString(f.email));
    onMotion_->setChecked(f.emailOnMotion);
    onNetChange_->setChecked(f.emailOnNetChange);
    // All boxes are set, including those about to be hidden, so no check mark is left from the
    // user shown before.
    for (int i = 0; i < kRightsBoxes; ++i) {
        cameras_[i]->setChecked(f.boxes.cameras[i]);
        audio_[i]->setChecked(f.boxes.audio[i]);
    }
    for (int i = 0; i < kPrivilegeCount; ++i)
        privileges_[i]->setChecked((f.boxes.privileges & kPrivileges[i].bit) != 0);
    UpdateLevelControls();
    // If the window is already open, show() changes nothing and the next two calls bring it to the
    // front.
    show();
    raise();
    activateWindow();
}

// Reads every box, hidden or disabled ones too, so rights set for channels that are not shown come
// back as they were loaded. The password and its repetition are returned as typed, without being
// compared here.
UserEditorFields CUserEditDlg::Fields() const {
    UserEditorFields f;
    f.index = index_;
    f.name = name_->text().toStdString();
    f.password = password_->text().toStdString();
    f.verify = verify_->text().toStdString();
    f.email = email_->text().toStdString();
    f.emailOnMotion = onMotion_->isChecked();
    f.emailOnNetChange = onNetChange_->isChecked();
    // A combo box with nothing selected reports -1, which is returned as Guest.
    f.level = level_->currentIndex() < 0 ? kLevelGuest : level_->currentIndex();
    for (int i = 0; i < kRightsBoxes; ++i) {
        f.boxes.cameras[i] = cameras_[i]->isChecked();
        f.boxes.audio[i] = audio_[i]->isChecked();
    }
    for (int i = 0; i < kPrivilegeCount; ++i)
        if (privileges_[i]->isChecked()) f.boxes.privileges |= kPrivileges[i].bit;
    return f;
}

// Changes only what can be seen and clicked, not the check marks, so switching to another level
// and back keeps the boxes as they were. The first camerasShown and audioShown channels are
// visible; with 4 cameras shown, boxes 0 to 3 and their labels appear.
void CUserEditDlg::UpdateLevelControls() {
    const EditorBoxes shown = EditorBoxesFor(level_->currentIndex(), cameraCount_, audioCount_);
    for (int i = 0; i < kRightsBoxes; ++i) {
        cameras_[i]->setVisible(i < shown.camerasShown);
        cameraLabels_[i]->setVisible(i < shown.camerasShown);
        audio_[i]->setVisible(i < shown.audioShown);
        audioLabels_[i]->setVisible(i < shown.audioShown);
        cameras_[i]->setEnabled(shown.enabled);
        audio_[i]->setEnabled(shown.enabled);
    }
    // The privilege boxes are always in view and are only enabled or disabled, together with the
    // channel boxes.
    for (QCheckBox *box : privileges_) box->setEnabled(shown.enabled);
}

void CUserEditDlg::OnOK() {
    // The window closes only if the callback returns true. On false, or with no callback set, it
    // stays open with the input intact so that it can be corrected.
    if (accept_ && accept_(Fields())) hide();
}

}  // namespace nw
