/*
 * Edits a private copy of a DVR's user table, one line at a time or through the full user editor.
 * Opening copies the records and loads the text fields from the selected line; moving to another
 * line first commits those fields to the remembered line, then loads the new one. The full editor
 * starts from a filled field set and stores nothing until its accept step has passed every check.
 * The selected and remembered lines must stay in step, because a commit writes to the remembered
 * one. The changed flag is only cleared by opening.
 */
#include "dialogs/user_table_editor.h"

#include <algorithm>
#include <cstring>

#include "connection/user_records.h"

namespace nw {

namespace {

constexpr char kMismatch[] = "The password you entered does not match the verify password";
constexpr char kEmptyPassword[] = "Empty passwords are not allowed";
constexpr char kPasswordError[] = "Password Error";
constexpr char kTooLong[] = "Too Long";

// Lengths are counted in bytes, so a name with multi-byte characters reaches the limit sooner.
// Only the first text that is too long is reported.
std::optional<DialogMessage> CheckLengths(const std::string &name, const std::string &password,
                                          const std::string &email) {
    if (name.size() > static_cast<size_t>(kMaxUserNameLength))
        return DialogMessage{"A user name can be at most 49 characters long.", kTooLong};
    if (password.size() > static_cast<size_t>(kMaxUserPasswordLength))
        return DialogMessage{"A password can be at most 49 characters long.", kTooLong};
    if (email.size() > static_cast<size_t>(kMaxUserEmailLength))
        return DialogMessage{"An e-mail address can be at most 99 characters long.", kTooLong};
    return std::nullopt;
}

// The two choices share one number as separate bits: both ticked gives 3, motion alone 2.
int32_t EmailFlags(bool onNetChange, bool onMotion) {
    return (onNetChange ? kEmailOnNetChange : 0) | (onMotion ? kEmailOnMotion : 0);
}

}  // namespace

std::optional<DialogMessage> CheckPasswordPair(const std::string &password, const std::string &verify,
                                               const char *mismatchCaption) {
    // The mismatch is tested first, so the empty-password message appears only when both entries
    // are empty.
    if (password != verify) return DialogMessage{kMismatch, mismatchCaption};
    if (password.empty()) return DialogMessage{kEmptyPassword, kPasswordError};
    return std::nullopt;
}

EditorBoxes EditorBoxesFor(int32_t level, int cameraCount, int audioCount) {
    return {std::clamp(cameraCount, 0, kRightsBoxes), std::clamp(audioCount, 0, kRightsBoxes),
            level == kLevelCustom};
}

bool UserTableEditor::Open(const std::vector<UserRecord> &users, int count, int displayId, int cameraCount,
                           int audioCount, uint32_t privileges) {
    // The stated count may exceed the vector; taking the smaller keeps the copied range inside it,
    // and a negative count fails the next test.
    count = std::min<int>(count, static_cast<int>(users.size()));
    if (count < 2) return false;
    records_.assign(users.begin(), users.begin() + count);
    displayId_ = displayId;
    cameraCount_ = cameraCount;
    audioCount_ = audioCount;
    privileges_ = privileges;
    // A selection left from an earlier opening survives if the new table still has that line;
    // otherwise the first line is taken.
    if (selected_ < 0 || selected_ >= count) selected_ = 0;
    remembered_ = selected_;
    ShowSelected();
    changed_ = false;
    return true;
}

std::vector<std::string> UserTableEditor::Lines() const {
    std::vector<std::string> lines;
    // The name is a fixed-size array, so strnlen stops at its end even when no terminator is
    // stored.
    for (const UserRecord &r : records_) lines.emplace_back(r.name, strnlen(r.name, sizeof r.name));
    return lines;
}

AdminButtons UserTableEditor::buttons() const {
    AdminButtons b;
    // The first two lines can be neither deleted nor switched between levels here, and the same
    // test covers no selection (-1). The upgrade button depends on the privileges given to Open,
    // not on the selected line.
    b.deleteEnabled = b.adminEnabled = selected_ >= 2;
    b.upgradeEnabled = (privileges_ & kPrivilegeUpdateFirmware) != 0;
    return b;
}

void UserTableEditor::ShowSelected() {
    if (selected_ < 0 || selected_ >= count()) return;
    const UserRecord &r = records_[selected_];
    fields.password = fields.verify = std::string(r.password, strnlen(r.password, sizeof r.password));
    // A Custom user shows as admin too, since the box has just two states; CommitSelected
    // therefore keeps Custom whatever the box says.
    fields.admin = r.level != kLevelGuest;
    fields.email = std::string(r.email, strnlen(r.email, sizeof r.email));
    fields.emailOnNetChange = (r.emailFlags & kEmailOnNetChange) != 0;
    fields.emailOnMotion = (r.emailFlags & kEmailOnMotion) != 0;
}

std::optional<DialogMessage> UserTableEditor::CommitSelected() {
    if (auto bad = CheckPasswordPair(fields.password, fields.verify, "ERROR")) return bad;
    if (remembered_ < 0 || remembered_ >= count()) return std::nullopt;
    UserRecord &r = records_[remembered_];
    // The old record is kept because FillUserRecord overwrites r, and both the rights update and
    // the changed test need the earlier values.
    const UserRecord kept = r;
    const std::string name(r.name, strnlen(r.name, sizeof r.name));
    if (auto bad = CheckLengths(name, fields.password, fields.email)) return bad;
    const int32_t level = r.level == kLevelCustom ? kLevelCustom : fields.admin ? kLevelAdmin : kLevelGuest;
    FillUserRecord(r, name, fields.password, level, fields.email,
                   EmailFlags(fields.emailOnNetChange, fields.emailOnMotion));
    if (level != kept.level) {
        // A new level brings that level's rights.
        const UserRights rights = RightsForLevel(level, name, {}, cameraCount_, audioCount_);
        r.cameraMask = static_cast<int32_t>(rights.cameraMask);
        r.audioMask = static_cast<int32_t>(rights.audioMask);
        r.privileges = static_cast<int32_t>(rights.privileges);
    }
    // The masks need no comparison, as this method sets them only along with a new level. The flag
    // is raised but not lowered, so retyping the old password later leaves it set.
    if (r.level != kept.level || r.emailFlags != kept.emailFlags ||
        std::string(r.password) != std::string(kept.password, strnlen(kept.password, sizeof kept.password)) ||
        std::string(r.email) != std::string(kept.email, strnlen(kept.email, sizeof kept.email)))
        changed_ = true;
    return std::nullopt;
}

std::optional<DialogMessage> UserTableEditor::SelectLine(int line) {
    // The commit must come before the selection moves, as the fields still hold the remembered
    // line's text. On failure that text stays as typed so it can be corrected.
    if (auto bad = CommitSelected()) {
        selected_ = remembered_;
        return bad;
    }
    // A line outside the table becomes -1; ShowSelected then leaves the fields alone and later
    // commits write no record.
    selected_ = line >= 0 && line < count() ? line : -1;
    ShowSelected();
    remembered_ = selected_;
    return std::nullopt;
}

UserEditorFields UserTableEditor::BeginAdd(const std::string &proposedPassword) {
    // The flag is raised as soon as the editor starts, even if nothing is stored afterwards.
    changed_ = true;
    UserEditorFields e;
    // An index equal to the count marks a new record: with 3 users it is 3, and AcceptEditor
    // appends there.
    e.index = count();
    e.name = kNewUserName;
    e.password = e.verify = proposedPassword;
    e.level = kLevelGuest;
    // These boxes match what RightsForLevel gives a Guest, so the disabled boxes show the true
    // rights.
    e.boxes.cameras.fill(true);
    e.boxes.audio.fill(true);
    e.boxes.privileges = kPrivilegePlayback;
    return e;
}

std::optional<UserEditorFields> UserTableEditor::BeginEdit() {
    if (selected_ < 0 || selected_ >= count()) return std::nullopt;
    changed_ = true;
    const UserRecord &r = records_[selected_];
    UserEditorFields e;
    e.index = selected_;
    e.name = std::string(r.name, strnlen(r.name, sizeof r.name));
    e.password = e.verify = std::string(r.password, strnlen(r.password, sizeof r.password));
    e.email = std::string(r.email, strnlen(r.email, sizeof r.email));
    e.emailOnMotion = (r.emailFlags & kEmailOnMotion) != 0;
    e.emailOnNetChange = (r.emailFlags & kEmailOnNetChange) != 0;
    // A level outside 0 to 2 is shown as Custom, so its stored masks appear in boxes that can be
    // changed.
    e.level = r.level >= kLevelGuest && r.level <= kLevelCustom ? r.level : kLevelCustom;
    e.boxes = BoxesForRights(static_cast<uint32_t>(r.cameraMask), static_cast<uint32_t>(r.audioMask),
                             static_cast<uint32_t>(r.privileges));
    return e;
}

bool UserTableEditor::DeleteSelected() {
    if (selected_ < 0 || selected_ >= count()) return false;
    changed_ = true;
    records_.erase(records_.begin() + selected_);
    // The remembered line is dropped as well; otherwise the next commit would write the deleted
    // user's fields into the record that moved up into its place.
    selected_ = remembered_ = -1;
    return true;
}

std::optional<DialogMessage> UserTableEditor::DuplicateName(const std::string &name, int except) const {
    for (int i = 0; i < count(); ++i) {
        // The skipped index lets a record keep its own name; -1 matches no index, so every record
        // is compared. Case matters.
        if (i == except) continue;
        const UserRecord &r = records_[i];
        if (std::string(r.name, strnlen(r.name, sizeof r.name)) == name) {
            return DialogMessage{"A user named " + name + " already exists. Please try a different name.",
                                 "Duplicate User"};
        }
    }
    return std::nullopt;
}

// All checks run before StoreUser, so a returned message means the table is untouched.
std::optional<DialogMessage> UserTableEditor::AcceptEditor(const UserEditorFields &e) {
    if (auto bad = CheckPasswordPair(e.password, e.verify, kPasswordError)) return bad;
    if (auto bad = CheckLengths(e.name, e.password, e.email)) return bad;
    // An index past the end is treated as a new record, which has no entry of its own to skip in
    // the name check.
    const int index = std::clamp(e.index, 0, count());
    // A renamed record is checked against the others as well as a new one.
    if (auto bad = DuplicateName(e.name, index == count() ? -1 : index)) return bad;
    // The level is forced into the known range: -1 becomes Guest and 7 becomes Custom.
    const int32_t level = std::clamp<int32_t>(e.level, kLevelGuest, kLevelCustom);
    // Rights are computed from the new name, so renaming an Admin to "admin" also widens its
    // privileges.
    StoreUser(index, e.name, e.password, level, e.email, EmailFlags(e.emailOnNetChange, e.emailOnMotion),
              RightsForLevel(level, e.name, e.boxes, cameraCount_, audioCount_));
    return std::nullopt;
}

void UserTableEditor::StoreUser(int index, const std::string &name, const std::string &password,
                                int32_t level, const std::string &email, int32_t emailFlags,
                                const UserRights &rights) {
    // The append comes before the reference is taken, because growing the vector may move the
    // records.
    if (index == count()) records_.emplace_back();
    UserRecord &r = records_[index];
    FillUserRecord(r, name, password, level, email, emailFlags);
    r.cameraMask = static_cast<int32_t>(rights.cameraMask);
    r.audioMask = static_cast<int32_t>(rights.audioMask);
    r.privileges = static_cast<int32_t>(rights.privileges);
    // When the stored record is the one the window shows, its fields are reloaded; otherwise the
    // next commit would put the old password and e-mail back.
    if (index == remembered_) ShowSelected();
}

}  // namespace nw
