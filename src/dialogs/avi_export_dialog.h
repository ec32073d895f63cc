// The AVI export window ("Export Video to Avi Format"): a plain modal dialog
// with the file name, the codec and the time-stamp choice. On OK it makes
// the file's writer and hands it to the pane's display: a local pane's
// playback then exports its interval, a network display asks the DVR to send
// the interval. Nothing is asked of the DVR without a writer.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

#include "dialogs/avi_export_model.h"

class QLineEdit;
class QComboBox;
class QCheckBox;

namespace nw {

class DialogHost;
class DialogPrompts;
class RecordingsDialogHost;

class CAviExportDlg : public QDialog {
    Q_OBJECT
public:
    CAviExportDlg(QWidget *owner, DialogHost &host, RecordingsDialogHost &recordings, DialogPrompts *prompts);

    // Prepares the window for the pane's display (the default name, the
    // frame statistics): local is set for a pane playing this client's
    // recordings, whose export measured frames over spanMilliseconds. False
    // when the pane has no display.
    bool Prepare(int pane, bool local, int64_t spanMilliseconds, int64_t frames);
    // Prepare, then the modal dialog; true when the export was started.
    bool RunExport(int pane, bool local, int64_t spanMilliseconds, int64_t frames);

    AviExportChoice choice() const;
    void SetChoice(const AviExportChoice &choice);
    // OK: true when the writer was made and handed over (the window closes).
    bool Accept();
    // CANCEL: a running export of the pane is ended.
    void Cancel();

private:
    void Browse();

    DialogHost &host_;
    RecordingsDialogHost &recordings_;
    DialogPrompts *prompts_;
    QLineEdit *name_ = nullptr;
    QComboBox *codec_ = nullptr;
    QCheckBox *timeStamp_ = nullptr;
    int pane_ = -1;
    bool local_ = false;
    int64_t spanMs_ = 0, frames_ = 0;
    int quality_ = kDefaultAviQuality;
};

}  // namespace nw
