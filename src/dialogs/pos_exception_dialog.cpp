/*
 * Edits a working copy of the POS exception rules, with the controls serving only as its view.
 * Rules come in through ShowRules, Refresh writes them to the controls, and each click first reads
 * the toggles back before it changes, saves or hides. List edits go to the rules first, and the
 * list box is then refilled from them. A control that the skin lacks is a null pointer, which the
 * code here checks for before use.
 */
#include "dialogs/pos_exception_dialog.h"

#include <QFont>

#include "skinning/message_boxes.h"
#include "skinning/skin_button.h"
#include "skinning/skin_edit.h"
#include "skinning/skin_list_box.h"

namespace nw {

namespace {

// The position in this table is the index into toggles_ and rules_.toggles, so reordering the
// names would tie buttons to other rules.
constexpr const char *kToggleNames[kPosRuleToggles] = {
    "BUTTON_POS_VOID",  "BUTTON_POS_EXCANCEL", "BUTTON_POS_CHANGE",
    "BUTTON_POS_TOTAL", "BUTTON_POS_REFUND",   "BUTTON_POS_CREDIT",
    "BUTTON_POS_CASH",  "BUTTON_POS_NEGATIVE", "BUTTON_POS_ZEROSALE"};

void Fill(CSkinDialogListBox *list, const std::vector<std::string> &lines) {
    if (list == nullptr) return;
    list->ResetContent();
    for (const std::string &line : lines) list->AddString(line);
}

}  // namespace

CPosExceptionDlg::CPosExceptionDlg(QWidget *parent, Saver saver)
    : CSkinDialog(parent), saver_(std::move(saver)) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
}

bool CPosExceptionDlg::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    setWindowTitle("Pos Exception");
    SetSkinFile("skin/exception/skin.ini");
    LoadSkin();
    return true;
}

void CPosExceptionDlg::OnSkinLoaded() {
    FindButton("BUTTON_EXIT", true);
    FindButton("BUTTON_POS_CANCEL", true);
    FindButton("BUTTON_POS_ADD1", true);
    FindButton("BUTTON_POS_ADD2", true);
    FindButton("BUTTON_POS_EXCEPTION_SAVE", true);
    FindButton("BUTTON_POS_RM1", true);
    FindButton("BUTTON_POS_RM2", true);
    for (int k = 0; k < kPosRuleToggles; ++k)
        toggles_[static_cast<size_t>(k)] = FindButton(kToggleNames[k], true);
    strings_ = FindListBox("LIST_BOX_STRINGS", true);
    prices_ = FindListBox("LIST_BOX_PRICES", true);
    stringEdit_ = FindEdit("EDIT_POS_EXCEPTION_STRINGS", true);
    lowEdit_ = FindEdit("EDIT_POS_EXCEPTION_PRICES1", true);
    highEdit_ = FindEdit("EDIT_POS_EXCEPTION_PRICES2", true);
    QFont font("Arial");
    font.setPointSize(8);
    for (CSkinDialogListBox *list : {strings_, prices_})
        if (list != nullptr) list->setFont(font);
    // Controls start from the working copy, so that rules held before the skin was loaded show up
    // too.
    Refresh();
}

void CPosExceptionDlg::Refresh() {
    for (size_t k = 0; k < toggles_.size(); ++k)
        if (toggles_[k] != nullptr) toggles_[k]->SetChecked(rules_.toggles[k] ? 1 : 0);
    Fill(strings_, rules_.stringLines);
    Fill(prices_, rules_.priceLines);
}

void CPosExceptionDlg::TakeToggles() {
    // A rule whose button is missing keeps its value, so saving does not clear it.
    for (size_t k = 0; k < toggles_.size(); ++k)
        if (toggles_[k] != nullptr) rules_.toggles[k] = toggles_[k]->IsChecked();
}

void CPosExceptionDlg::Reset() {
    rules_ = {};
    Refresh();
}

void CPosExceptionDlg::ShowRules(const PosExceptionSpec &spec) {
    rules_ = RulesFromSpec(spec);
    Refresh();
    show();
    raise();
    update();
}

void CPosExceptionDlg::OnButtonClicked(const std::string &name) {
    // Done ahead of the branches because a toggle click changes only the button; without it a save
    // would send the old toggle values.
    TakeToggles();
    if (name == "BUTTON_EXIT" || name == "BUTTON_POS_CANCEL") {
        hide();
    } else if (name == "BUTTON_POS_ADD1") {
        // A refusal comes back as the text to show. A missing edit counts as empty text.
        if (const auto refused = AddExceptionString(rules_, stringEdit_ ? stringEdit_->GetText() : ""))
            Messages().ShowMessage(*refused, "Error");
        Fill(strings_, rules_.stringLines);
    } else if (name == "BUTTON_POS_ADD2") {
        if (const auto refused = AddPriceRange(rules_, lowEdit_ ? lowEdit_->GetText() : "",
                                               highEdit_ ? highEdit_->GetText() : ""))
            Messages().ShowMessage(*refused, "Error");
        Fill(prices_, rules_.priceLines);
    } else if (name == "BUTTON_POS_RM1") {
        // The list position is used as the index into the rule lines, which works because Fill
        // adds them in order. A missing list gives -1.
        RemoveLine(rules_.stringLines, strings_ ? strings_->GetCurSel() : -1);
        Fill(strings_, rules_.stringLines);
    } else if (name == "BUTTON_POS_RM2") {
        RemoveLine(rules_.priceLines, prices_ ? prices_->GetCurSel() : -1);
        Fill(prices_, rules_.priceLines);
    } else if (name == "BUTTON_POS_EXCEPTION_SAVE") {
        // A missing saver and a failed send give the same message. The window stays open and keeps
        // its rules in either case.
        if (!saver_ || !saver_(SpecFromRules(rules_)))
            Messages().ShowMessage("Could not send exception request", "Failed");
    }
}

}  // namespace nw
