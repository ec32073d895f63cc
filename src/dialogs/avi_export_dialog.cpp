/*
 * Asks for the file, codec and time stamp of an export, then starts it on the pane's display.
 * RunExport calls Prepare, which stores the pane and its frame timing, and then runs the modal
 * loop; the OK button calls Accept and closes the window if that succeeds. Accept makes the writer
 * first and then hands it to the display, where saveState tells what kind of export runs. The pane
 * number is kept rather than a display pointer, and each step looks the display up again, since it
 * may have ended while the dialog was open.
 */
#include "dialogs/avi_export_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "connection/camera_display.h"
#include "connection/display_commands.h"
#include "dialogs/dialog_host.h"
#include "dialogs/dialog_prompts.h"
#include "dialogs/recordings_dialog_host.h"
#include "display/video_output.h"
#include "recordings/avi_writer.h"

namespace nw {

CAviExportDlg::CAviExportDlg(QWidget *owner, DialogHost &host, RecordingsDialogHost &recordings,
                             DialogPrompts *prompts)
    : QDialog(owner), host_(host), recordings_(recordings), prompts_(prompts) {
    setWindowTitle("Export Video to Avi Format");
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel("File Name:"), 0, 0);
    name_ = new QLineEdit;
    name_->setObjectName("1105");
    grid->addWidget(name_, 0, 1);
    auto *browse = new QPushButton("Browse");
    grid->addWidget(browse, 0, 2);
    grid->addWidget(new QLabel("Codec:"), 1, 0);
    codec_ = new QComboBox;
    // The four-character code is stored as the item's data; choice and SetChoice work with that,
    // and the text is for display.
    for (const AviCodec &c : AvailableAviCodecs())
        codec_->addItem(QString::fromStdString(AviCodecText(c.fourcc, quality_)), QString(c.fourcc));
    grid->addWidget(codec_, 1, 1, 1, 2);
    timeStamp_ = new QCheckBox("Draw Time Stamp");
    grid->addWidget(timeStamp_, 2, 1);
    auto *ok = new QPushButton("OK");
    auto *cancel = new QPushButton("CANCEL");
    grid->addWidget(ok, 3, 1);
    grid->addWidget(cancel, 3, 2);
    connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
    // A failed Accept leaves the window open, so the user can change the name or codec and try
    // again.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (Accept()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        Cancel();
        reject();
    });
}

bool CAviExportDlg::Prepare(int pane, bool local, int64_t spanMilliseconds, int64_t frames) {
    pane_ = pane;
    local_ = local;
    spanMs_ = spanMilliseconds;
    frames_ = frames;
    bool found = false;
    const IntervalMarks marks = recordings_.Marks();
    host_.WithDisplay(pane, [&](CameraDisplay *d) {
        if (!d) return;
        found = true;
        // Without a start mark (0 seconds) the default name uses the time of the display's current
        // picture.
        const int64_t start = marks.start.seconds != 0 ? marks.start.seconds : d->captureTime.seconds;
        name_->setText(QString::fromStdString(DefaultExportName(d->cameraByte, start)));
        // A network pane measures its own frame timing, which replaces the values passed in; an
        // intervalSum of 2000000 gives 2000 milliseconds. Without a video output the passed values
        // stay.
        if (!local_ && d->videoOutput) {
            const FrameStatistics &s = d->videoOutput->pipeline.stats;
            spanMs_ = s.intervalSum / 1000;
            frames_ = s.frameCount;
        }
    });
    return found;
}

bool CAviExportDlg::RunExport(int pane, bool local, int64_t spanMilliseconds, int64_t frames) {
    if (!Prepare(pane, local, spanMilliseconds, frames)) return false;
    return exec() == QDialog::Accepted;
}

AviExportChoice CAviExportDlg::choice() const {
    AviExportChoice c;
    c.fileName = name_->text().toStdString();
    // With no codec selected the default of AviExportChoice stays.
    if (codec_->currentIndex() >= 0) c.fourcc = codec_->currentData().toString().toStdString();
    c.quality = quality_;
    c.drawTimeStamp = timeStamp_->isChecked();
    return c;
}

void CAviExportDlg::SetChoice(const AviExportChoice &c) {
    name_->setText(QString::fromStdString(c.fileName));
    const int at = codec_->findData(QString::fromStdString(c.fourcc));
    // A codec that is not in the list leaves the present selection alone.
    if (at >= 0) codec_->setCurrentIndex(at);
    timeStamp_->setChecked(c.drawTimeStamp);
}

void CAviExportDlg::Browse() {
    const QString chosen =
        QFileDialog::getSaveFileName(this, "Save Recorded Video", name_->text(), "Avi Files(*.avi)");
    // An empty result means the user cancelled the file window, so the old name stays.
    if (chosen.isEmpty()) return;
    name_->setText(QString::fromStdString(WithAviExtension(chosen.toStdString())));
    activateWindow();
}

// The checks run from cheap to costly: name, overwrite question, picture size, writer. Up to that
// point a false return has changed nothing on the display.
bool CAviExportDlg::Accept() {
    const AviExportChoice c = choice();
    DialogPrompts &prompts = PromptsOr(prompts_);
    if (c.fileName.empty()) return false;
    // The error_code form does not throw; a path that cannot be examined counts as not existing,
    // and making the writer then reports the trouble.
    std::error_code ec;
    if (std::filesystem::exists(c.fileName, ec) &&
        !prompts.AskYesNo(this, AviOverwriteQuestion(c.fileName), AviOverwriteCaption(c.fileName)))
        return false;
    int width = 0, height = 0;
    host_.WithDisplay(pane_, [&](CameraDisplay *d) {
        if (!d) return;
        width = d->videoOutput ? d->videoOutput->pipeline.pictureWidth : 0;
        height = d->videoOutput ? d->videoOutput->pipeline.pictureHeight : 0;
        // Before a picture has arrived the display's default size stands in; if that is not
        // positive either, or the display is gone, no export starts.
        if (width <= 0 || height <= 0) {
            width = d->defaultWidth;
            height = d->defaultHeight;
        }
    });
    if (width <= 0 || height <= 0) return false;
    std::string error;
    std::unique_ptr<AviWriter> writer = AviWriter::Create(
        ExportWriterSettings(c, width, height, spanMs_, frames_, recordings_.CaptionFont()), &error);
    if (!writer) {
        std::fprintf(stderr, "ERROR: no export writer: %s\n", error.c_str());
        prompts.Message(this, CannotCreateMessage(c.fileName));
        return false;
    }
    // Stays false when the display ended after the size was read; the writer is then still owned
    // here and is destroyed on return.
    bool handed = false;
    const DisplayCommands commands(recordings_.CommandContext());
    const IntervalMarks marks = recordings_.Marks();
    if (!local_) {
        // The display goes live first; the DVR then sends the interval.
        host_.WithDisplay(pane_, [&](CameraDisplay *d) { commands.RequestPlaybackTime(d, 0, 0); });
        // The pause lies between the two WithDisplay calls, not inside one, so the display is
        // looked up afresh after it.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    host_.WithDisplay(pane_, [&](CameraDisplay *d) {
        if (!d) return;
        handed = true;
        d->saveName = c.fileName;
        // 1 marks a local export and 2 one sent by the DVR; Cancel tells them apart by this.
        d->saveState = local_ ? 1 : 2;
        // The writer now belongs to the display. A stamp needs a font, so without one the choice
        // has no effect.
        AttachAviWriter(*d, std::move(writer), c.drawTimeStamp && recordings_.CaptionFont() != nullptr);
        // The request comes after the writer is attached, so the frames it brings find one. It
        // names the bare file: "/video/a.avi" is sent as "a.avi".
        if (!local_)
            commands.sendInterval(d, std::filesystem::path(c.fileName).filename().string(), marks.start,
                                  ExportIntervalEnd(marks.end, d->serverTime), true);
    });
    return handed;
}

void CAviExportDlg::Cancel() {
    host_.WithDisplay(pane_, [&](CameraDisplay *d) {
        if (!d) return;
        // A network export drops from 2 to 0 first; the next test raises this to -1 if a writer is
        // attached, so without a writer it ends at 0.
        if (d->saveState.load() == 2) d->saveState = 0;
        // A local export waits for this window: it ends whether or not a writer was made.
        if (d->aviWriter.load() != nullptr || local_) d->saveState = -1;
    });
    // The marks are switched off even when the pane has no display; their start and end are kept.
    IntervalMarks off = recordings_.Marks();
    off.on = false;
    recordings_.SetMarks(off);
}

}  // namespace nw
