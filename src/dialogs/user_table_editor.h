// The administration window's logic, kept apart from its widgets: the DVR's
// user table being edited, the line whose password and e-mail the window's
// fields show, the checks a commit makes, and the user editor's start and
// accept. The editor works on its own copy of the display's table; the
// window writes the copy back into the display (when the display still
// exists) only on OK, so Cancel, Reboot and Shutdown just drop it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "connection/user_record.h"
#include "dialogs/dialog_message.h"
#include "dialogs/user_rights.h"

namespace nw {

// The longest texts a record holds.
constexpr int kMaxUserNameLength = 49;
constexpr int kMaxUserPasswordLength = 49;
constexpr int kMaxUserEmailLength = 99;

constexpr int32_t kEmailOnNetChange = 1;  // net change or signal loss
constexpr int32_t kEmailOnMotion = 2;

// What the administration window's own fields show for the remembered line.
struct AdminFields {
    std::string password;
    std::string verify;
    std::string email;
    bool admin = false;             // BUTTON_ADMIN
    bool emailOnNetChange = false;  // BUTTON_EMAIL_IP
    bool emailOnMotion = false;     // BUTTON_EMAIL_MOTION
};

// Which of the window's buttons may be used for the selected line.
struct AdminButtons {
    bool deleteEnabled = false;
    bool adminEnabled = false;
    bool upgradeEnabled = false;
};

// The user editor ("Add New User") for one record; index = the table's
// count for a new record.
struct UserEditorFields {
    int index = 0;
    std::string name;
    std::string password;
    std::string verify;
    std::string email;
    bool emailOnMotion = false;
    bool emailOnNetChange = false;
    int32_t level = kLevelGuest;  // the level list's line
    RightsBoxes boxes;
};

// Which of the editor's boxes are shown and whether they may be changed.
struct EditorBoxes {
    int camerasShown = 0;
    int audioShown = 0;
    bool enabled = false;  // only for Custom
};
EditorBoxes EditorBoxesFor(int32_t level, int cameraCount, int audioCount);

constexpr char kNewUserName[] = "new_user";

class UserTableEditor {
public:
    // Takes a copy of the display's table. False (and nothing opened) when
    // it holds fewer than two records.
    bool Open(const std::vector<UserRecord> &users, int count, int displayId, int cameraCount, int audioCount,
              uint32_t privileges);

    const std::vector<UserRecord> &records() const { return records_; }
    int count() const { return static_cast<int>(records_.size()); }
    int displayId() const { return displayId_; }
    int cameraCount() const { return cameraCount_; }
    int audioCount() const { return audioCount_; }
    // The lines of LIST_USER: the names.
    std::vector<std::string> Lines() const;
    // The line selected in LIST_USER and the line the fields belong to (-1 none).
    int selected() const { return selected_; }
    int remembered() const { return remembered_; }
    bool changed() const { return changed_; }
    AdminButtons buttons() const;

    // The window's fields; the window copies what was typed here before a
    // commit and shows them again afterwards.
    AdminFields fields;

    // Fills the fields from the selected line's record (nothing without one).
    void ShowSelected();
    // Checks the fields and writes them into the remembered line's record:
    // the message when the passwords differ, are empty or a text is too long.
    std::optional<DialogMessage> CommitSelected();
    // LIST_USER reports a selection: the fields are committed first; when
    // that fails the message comes back and the selection returns to the
    // remembered line.
    std::optional<DialogMessage> SelectLine(int line);

    // Add and Edit: the editor's start. The fields of a new record start
    // with the proposed password (none unless one is set).
    UserEditorFields BeginAdd(const std::string &proposedPassword);
    std::optional<UserEditorFields> BeginEdit();
    // Removes the selected record; no line is selected afterwards.
    bool DeleteSelected();
    // The editor's OK: the message when it must stay open, else the record
    // is stored (a new one appended) and none.
    std::optional<DialogMessage> AcceptEditor(const UserEditorFields &editor);
    // The message when another record (any but except) has that name.
    std::optional<DialogMessage> DuplicateName(const std::string &name, int except = -1) const;

private:
    void StoreUser(int index, const std::string &name, const std::string &password, int32_t level,
                   const std::string &email, int32_t emailFlags, const UserRights &rights);

    std::vector<UserRecord> records_;
    int displayId_ = -1;
    int cameraCount_ = 0;
    int audioCount_ = 0;
    uint32_t privileges_ = 0;
    int selected_ = -1;
    int remembered_ = -1;
    bool changed_ = false;
};

// The password checks of the two windows.
std::optional<DialogMessage> CheckPasswordPair(const std::string &password, const std::string &verify,
                                               const char *mismatchCaption);

}  // namespace nw
