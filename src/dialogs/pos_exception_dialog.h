// The "Pos Exception" window: edits the server's POS exception rules. It
// shows the working copy (PosExceptionRules) it is given after a load and
// hands the rules to its saver; the POS search window does the exchanges on
// its POS connection.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "pos/pos_exception_rules.h"
#include "skinning/skin_dialog.h"

namespace nw {

class CSkinDialogButton;
class CSkinDialogListBox;
class CSkinEdit;

class CPosExceptionDlg : public CSkinDialog {
    Q_OBJECT
public:
    // Sends the rules; false when they could not be sent.
    using Saver = std::function<bool(const PosExceptionSpec &)>;
    CPosExceptionDlg(QWidget *parent, Saver saver);

    bool OnInitDialog() override;
    void OnSkinLoaded() override;
    void OnButtonClicked(const std::string &name) override;

    // A load begins: both lists empty, no toggle checked.
    void Reset();
    // The loaded rules (none: empty), shown in the window.
    void ShowRules(const PosExceptionSpec &spec);

    const PosExceptionRules &rules() const { return rules_; }

private:
    void Refresh();
    void TakeToggles();

    Saver saver_;
    PosExceptionRules rules_;
    std::array<CSkinDialogButton *, kPosRuleToggles> toggles_{};
    CSkinDialogListBox *strings_ = nullptr;
    CSkinDialogListBox *prices_ = nullptr;
    CSkinEdit *stringEdit_ = nullptr;
    CSkinEdit *lowEdit_ = nullptr;
    CSkinEdit *highEdit_ = nullptr;
};

}  // namespace nw
