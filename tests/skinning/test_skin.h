// The small skin the toolkit tests are built on: its skin.ini and skin.ena
// are kept as text beside this file; its pictures are drawn here, one colour
// per look, so a grabbed window shows which look a control draws.
#pragma once

#include <QColor>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <memory>

#include "skinning/recording_message_boxes.h"
#include "skinning/skin_control.h"
#include "skinning/skin_dialog.h"
#include "support/scratch_dir.h"

namespace nwtest {

inline const QColor kMainGrey(128, 128, 128);
inline const QColor kOverGreen(0, 200, 0);
inline const QColor kDownRed(200, 0, 0);
inline const QColor kDisabledDark(40, 40, 40);
inline const QColor kSecondBlue(0, 0, 200);
inline const QColor kPanelMain(200, 200, 0);
inline const QColor kPanelDown(200, 0, 200);
inline const QColor kPanelOver(0, 200, 200);
inline const QColor kThumbWhite(255, 255, 255);
inline const QColor kPressedThumb(255, 255, 0);
inline const QColor kUnpainted(0, 255, 255);
inline constexpr int kSkinWidth = 320;
inline constexpr int kSkinHeight = 180;
// Frame i (from 1) of the shuttle knob.
inline constexpr int kKnobFrames = 5;
inline QColor KnobFrameColour(int frame) { return QColor(40 * frame, 100, 160); }
inline const QColor kKnobDisabled(20, 60, 20);
// The drop-down list's overlay: its right 12 columns are drawn, the rest is
// the transparent key.
inline const QColor kOverlayOrange(255, 128, 0);
inline const QColor kOverlayKey(250, 0, 0);

// Writes the test skin into dir (skin.ini, skin.ena and every picture).
void WriteTestSkin(const std::filesystem::path &dir);
void WritePicture(const std::filesystem::path &path, int w, int h, const QColor &colour);

// A dialog that records every notification as one line: "clicked BUTTON_PLAY".
class RecordingDialog : public nw::CSkinDialog {
public:
    std::vector<std::string> events;
    int skinLoadedCalls = 0;
    std::function<void(const std::string &)> onClick;

    void OnSkinLoaded() override { ++skinLoadedCalls; }
    void OnButtonClicked(const std::string &name) override {
        events.push_back("clicked " + name);
        if (onClick) onClick(name);
    }
    void OnButtonDoubleClicked(const std::string &name) override { events.push_back("double " + name); }
    void OnTextClicked(const std::string &name) override { events.push_back("text " + name); }
    void OnTrackbarChanged(const std::string &name, int code, int position) override {
        events.push_back("trackbar " + name + " " + std::to_string(code) + " " + std::to_string(position));
    }
    void OnProgressChanged(const std::string &name) override { events.push_back("progress " + name); }
    void OnProgressReleased(const std::string &name) override { events.push_back("released " + name); }
    void OnControlMouseMove(const std::string &name, int, int) override { events.push_back("move " + name); }
    void OnEditChanged(const std::string &name) override { events.push_back("edit " + name); }
    void OnEditNotify(const std::string &name, int key) override {
        events.push_back("notify " + name + " " + std::to_string(key));
    }
    void OnDropDown(const std::string &name) override { events.push_back("dropdown " + name); }
    void OnDateTimeChanged(const std::string &name) override { events.push_back("datetime " + name); }
    void OnListSelChange(const std::string &name) override { events.push_back("listsel " + name); }
    void OnListBoxSelChange(const std::string &name) override { events.push_back("boxsel " + name); }
    void OnListBoxDoubleClicked(const std::string &name) override { events.push_back("boxdouble " + name); }
};

// Replaces the first from in the file by to (a test failure when missing).
void Replace(const std::filesystem::path &p, const std::string &from, const std::string &to);

// A test on the test skin in a scratch folder, message boxes recorded.
class SkinFixture : public ::testing::Test {
protected:
    void SetUp() override {
        skinDir = scratch.path() / "skin/test";
        WriteTestSkin(skinDir);
    }
    RecordingDialog &Load() {
        dialog = std::make_unique<RecordingDialog>();
        dialog->SetSkinFile("skin/test/skin.ini");
        dialog->OnInitDialog();
        dialog->show();
        return *dialog;
    }
    QPoint Centre(nw::SkinControl &c) { return c.widget().geometry().center(); }

    ScratchDir scratch;
    nw::RecordingMessageBoxes boxes;
    std::filesystem::path skinDir;
    std::unique_ptr<RecordingDialog> dialog;
};

// Mouse events delivered straight to a widget, as the platform would
// deliver them (moves after a press go to the pressed widget).
void Mouse(QWidget &w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
           Qt::MouseButtons held = Qt::NoButton);
inline void Move(QWidget &w, QPoint pos, Qt::MouseButtons held = Qt::NoButton) {
    Mouse(w, QEvent::MouseMove, pos, Qt::NoButton, held);
}
inline void Press(QWidget &w, QPoint pos) {
    Mouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
}
inline void Release(QWidget &w, QPoint pos) {
    Mouse(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}
void Leave(QWidget &w);

// The colour at a point of the window as painted (controls included);
// kUnpainted where nothing was drawn.
QColor PixelAt(QWidget &window, QPoint p);

}  // namespace nwtest
