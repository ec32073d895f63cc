// The "Preset Manager" window (skin "skin/preset/skin.ini"): the presets of
// presets.dat in a list, the selected one's name and description, saving the
// panes' layout as a preset through the "Save New Preset" dialog, deleting a
// preset, and opening one (a worker closes the panes and connects the
// preset's panes again through the main window).
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "dialogs/preset_manager_logic.h"
#include "dialogs/preset_opening.h"
#include "skinning/skin_dialog.h"

class QLineEdit;

namespace nw {

class DialogPrompts;
class CPresetManagerDlg;

constexpr char kPresetSkin[] = "skin/preset/skin.ini";

// What the manager needs of the main window.
class PresetManagerHost {
public:
    virtual ~PresetManagerHost() = default;
    virtual PresetPanes Panes() = 0;
    // Makes the logon prompt before a worker could need it.
    virtual void PrepareLogonPrompt() = 0;
    // The panes as the opening worker reaches them.
    virtual PresetOpenerHost &Opener() = 0;
};

class CSavePresetDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSavePresetDlg(QWidget *parent);
    void Open(CPresetManagerDlg *manager, const std::string &layout, const std::string &name,
              const std::string &description);
    void OnOK();
    void OnCancel() { hide(); }
    QLineEdit *nameEdit() const { return name_; }
    QLineEdit *descriptionEdit() const { return description_; }
    const std::string &layout() const { return layout_; }

private:
    std::string layout_;
    QLineEdit *name_ = nullptr;
    QLineEdit *description_ = nullptr;
    CPresetManagerDlg *manager_ = nullptr;
};

class CPresetManagerDlg : public CSkinDialog {
    Q_OBJECT
public:
    CPresetManagerDlg(QWidget *parent, PresetManagerHost &host, DialogPrompts *prompts,
                      std::string fileName = kPresetFileName);
    ~CPresetManagerDlg() override;

    void ShowPresets();
    void SaveLayoutAsPreset();
    void OpenSelectedPreset();
    void DeleteSelectedPreset();
    // The save dialog's OK: true when the dialog is to close.
    bool SaveNamedPreset(const std::string &layout, const std::string &name, const std::string &description);

    const PresetManagerState &state() const { return state_; }
    CSavePresetDlg &saveDialog() { return *save_; }
    PresetOpening &opening() { return opening_; }
    DialogPrompts &prompts();

    bool OnInitDialog() override;
    void OnSkinLoaded() override;
    void OnButtonClicked(const std::string &name) override;
    void OnListBoxSelChange(const std::string &name) override;

private:
    bool AnyPaneConnected();
    void ShowState();
    void WriteFile();

    PresetManagerHost &host_;
    DialogPrompts *prompts_;
    std::string fileName_;
    CSavePresetDlg *save_ = nullptr;
    PresetManagerState state_;
    PresetOpening opening_;
    bool created_ = false;
};

}  // namespace nw
