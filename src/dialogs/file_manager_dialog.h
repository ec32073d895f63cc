// The "File Manager" window: the recordings of one camera (the DVR's list of
// a connected pane, else the local recordings) with their durations; a
// recording is played, exported, deleted (where the user may) or checked
// against its watermark on a worker thread.
#pragma once

#include <string>
#include <vector>

#include "dialogs/file_manager_model.h"
#include "skinning/skin_dialog.h"

namespace nw {

class DialogHost;
class DialogPrompts;
class RecordingsDialogHost;

constexpr char kFileManagerSkin[] = "skin/filemanager/skin.ini";
constexpr char kFileListNotReadyText[] =
    "The list of recorded files is still downloading and is therefore incomplete.  You will need to wait a "
    "moment before all available files are visible.";

class CFileManagerDlg : public CSkinDialog {
    Q_OBJECT
public:
    CFileManagerDlg(QWidget *owner, DialogHost &host, RecordingsDialogHost &recordings,
                    DialogPrompts *prompts, const LocalCalendar &calendar);
    ~CFileManagerDlg() override;

    // For the pane's display (-1: the local recordings) and camera.
    void ShowFileManager(int pane, int camera, bool show);
    void FillFileList();
    int OpenRecordedFile();
    void SaveRecordedFile();
    void DeleteRecordedFile();
    void StartWatermarkVerification();
    void CloseFileManager();
    void UpdateFileButtons();
    void SelectLine(int line);
    // Selects the last recording that starts before t (the last one when
    // none does); false when the list is empty.
    bool SelectRecordingBefore(const Timeval &t);

    const KeyEventList &entries() const { return list_; }
    const std::vector<std::string> &lines() const { return lines_; }
    int selected() const { return selected_; }
    const FileButtons &buttons() const { return buttons_; }
    WatermarkJob &watermarkJob() { return job_; }
    bool shown() const { return shown_; }

    bool OnInitDialog() override;
    void OnSkinLoaded() override;
    void OnButtonClicked(const std::string &name) override;
    void OnListBoxSelChange(const std::string &name) override;
    void OnListBoxDoubleClicked(const std::string &name) override;

private:
    bool Selected(RecordedFileEntry &entry) const;
    void RemoveSelectedLine();

    DialogHost &host_;
    RecordingsDialogHost &recordings_;
    DialogPrompts *prompts_;
    const LocalCalendar &calendar_;
    KeyEventList list_;
    std::vector<std::string> lines_;
    int selected_ = -1;
    int pane_ = -1;
    int camera_ = 0;
    bool network_ = false;
    bool shown_ = false;
    bool created_ = false;
    FileAccess access_;
    FileButtons buttons_;
    WatermarkJob job_;
};

}  // namespace nw
