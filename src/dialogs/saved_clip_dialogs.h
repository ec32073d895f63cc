// The two saved-clip windows of the main window: the save-interval window
// keeps the marked interval under a name (as a clip on this machine, on the
// DVR, or sent by the DVR to this client) and the saved-clip window lists
// the clips (local or on the DVR) to open or delete one.
#pragma once

#include <string>

#include "connection/timeval.h"
#include "dialogs/clip_dialogs_model.h"
#include "skinning/skin_dialog.h"

namespace nw {

class DialogHost;
class DialogPrompts;
class RecordingsDialogHost;

constexpr char kSaveIntervalSkin[] = "skin/save/skin.ini";
constexpr char kSavedClipSkin[] = "skin/open/skin.ini";

class CSaveIntervalDlg : public CSkinDialog {
    Q_OBJECT
public:
    CSaveIntervalDlg(QWidget *owner, DialogHost &host, RecordingsDialogHost &recordings,
                     DialogPrompts *prompts);
    void ShowSaveInterval(int pane, bool local, const Timeval &start, const Timeval &end);

    bool OnInitDialog() override;
    void OnSkinLoaded() override;
    void OnButtonClicked(const std::string &name) override;
    // What a click on BUTTON_OK does with the typed name.
    void Save(const std::string &name);

private:
    DialogHost &host_;
    RecordingsDialogHost &recordings_;
    DialogPrompts *prompts_;
    bool created_ = false;
    bool local_ = true;
    Timeval start_, end_;
    int pane_ = -1;
};

class CSavedClipDlg : public CSkinDialog {
    Q_OBJECT
public:
    CSavedClipDlg(QWidget *owner, DialogHost &host, RecordingsDialogHost &recordings, DialogPrompts *prompts);
    void ShowClips(int pane, bool local);
    const ClipListState &list() const { return list_; }
    // Selects a line as a click in LIST_FILENAMES does.
    void SelectLine(int line);

    bool OnInitDialog() override;
    void OnSkinLoaded() override;
    void OnButtonClicked(const std::string &name) override;
    void OnListSelChange(const std::string &name) override;

private:
    void ShowList();
    void Open();
    void Delete();

    DialogHost &host_;
    RecordingsDialogHost &recordings_;
    DialogPrompts *prompts_;
    ClipListState list_;
    bool created_ = false;
    bool local_ = true;
    bool shown_ = false;
    int pane_ = -1;
};

}  // namespace nw
