#include <QCoreApplication>
#include <QTest>
#include <thread>

#include "dialog_fixtures.h"
#include "dialogs/motion_detection_dlg.h"
#include "pointer_input.h"
#include "skinning/skin_button.h"
#include "skinning/skin_progress.h"

namespace nw {
namespace {

using nwtest::Action;
using nwtest::Bytes;
using nwtest::Cat;
using nwtest::LE32;

struct MotionHost : MotionEditorHost {
    bool WithDisplay(int pane, const std::function<void(CameraDisplay *)> &use) override {
        use(pane == 3 && connected ? display : nullptr);
        return true;
    }
    bool showMotionChecked() override { return checked; }
    void setShowMotionChecked(bool on) override { checked = on; }
    void toggleMotionDisplay(CameraDisplay &) override { ++toggles; }
    CameraDisplay *display = nullptr;
    bool connected = true;
    bool checked = false;
    int toggles = 0;
};

Bytes Region(int32_t size, uint8_t locked, uint8_t sensitivity,
             std::initializer_list<std::array<int32_t, 4>> rects) {
    Bytes b = Cat({LE32(static_cast<int32_t>(rects.size())), LE32(size), Bytes{locked, sensitivity}});
    for (const auto &r : rects) b = Cat({b, LE32(r[0]), LE32(r[1]), LE32(r[2]), LE32(r[3])});
    return b;
}

class MotionEditorDialog : public nwtest::DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        ASSERT_TRUE(std::filesystem::exists(scratch.path() / "skin" / "motion" / "skin.ini"))
            << "the default skin is not built";
        motionHost.display = dvr.display.get();
        dialog =
            std::make_unique<CMotionDetectionDlg>(motionHost, scratch.path().string(), nullptr, &prompts);
    }
    void Pump() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    void ClickButton(const char *name) {
        CSkinDialogButton *b = dialog->FindButton(name);
        ASSERT_NE(b, nullptr) << name;
        nwtest::ClickControl(*b);
    }

    nwtest::DvrDisplay dvr;
    MotionHost motionHost;
    std::unique_ptr<CMotionDetectionDlg> dialog;
};

TEST_F(MotionEditorDialog, RegionsDrawnWithTheMouseReachTheDvrAsPreviewThenApply) {
    dialog->OpenMotionEditor(3);
    ASSERT_TRUE(dialog->shown());
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Motion Detection Dialog");
    EXPECT_EQ(dialog->canvas()->geometry(), QRect(10, 36, 640, 480));
    EXPECT_TRUE(motionHost.checked);  // the editor switched the DVR's motion display on
    EXPECT_EQ(motionHost.toggles, 1);
    EXPECT_TRUE(dialog->isOpenFor(*dvr.display));

    // The DVR answers with its set (on the session thread).
    WireMotionRegionSet sent;
    sent.selected = 0;
    sent.regions.push_back({8, 0, 128, {{10, 20, 30, 40}}});
    std::thread session([&] { dialog->ReceiveMotionRegions(*dvr.display, sent); });
    session.join();
    Pump();
    EXPECT_EQ(dialog->model().set().regions.size(), 1u);
    EXPECT_EQ(dvr.display->motionEditPending.load(), 0);  // what the DVR sent is not sent back

    // A click draws nothing; a drag draws a new region with the bars' values.
    nwtest::LeftDrag(dialog->canvas(), {QPoint(300, 300)});
    nwtest::LeftDrag(dialog->canvas(), {QPoint(200, 150), QPoint(230, 170), QPoint(260, 190)});
    ASSERT_EQ(dialog->model().set().regions.size(), 2u);
    EXPECT_EQ(dialog->model().set().regions[1].rects, (std::vector<MotionRect>{{200, 150, 60, 40}}));
    EXPECT_EQ(dvr.display->motionEditPending.load(), 2);
    EXPECT_TRUE(dialog->FindButton("BUTTON_APPLY")->isEnabled());
    EXPECT_TRUE(dialog->FindButton("BUTTON_UNDO")->isEnabled());
    EXPECT_FALSE(dialog->FindButton("BUTTON_REDO")->isEnabled());

    // The session uploads after its next frame.
    EXPECT_TRUE(dialog->UploadMotionRegions(*dvr.display));
    dvr.display->motionEditPending = 0;

    ClickButton("BUTTON_OK");
    EXPECT_FALSE(dialog->shown());
    EXPECT_EQ(dvr.display->motionEditPending.load(), 1);
    EXPECT_FALSE(motionHost.checked);  // switched off again after a change
    EXPECT_EQ(motionHost.toggles, 2);
    EXPECT_FALSE(dialog->isOpenFor(*dvr.display));
    EXPECT_TRUE(dialog->UploadMotionRegions(*dvr.display));

    const Bytes set = Cat(
        {LE32(2), LE32(1), Region(8, 0, 0x80, {{10, 20, 30, 40}}), Region(8, 0, 0x80, {{200, 150, 60, 40}})});
    EXPECT_EQ(dvr.Sent(), Cat({Action('C', {0x2a, 0x40}), Action('C', {0x36, 0x40}),  // open
                               Action('C', {0x37, 0x40}), set,                        // preview
                               Action('C', {0x36, 0x40}), Action('C', {0x38, 0x40}),  // close
                               Action('C', {0x28, 0x40}), set}));                     // apply
}

TEST_F(MotionEditorDialog, TheContextMenuExitAndTheDisplayGoingAway) {
    motionHost.checked = true;  // the motion display was on already
    dialog->OpenMotionEditor(3);
    EXPECT_EQ(motionHost.toggles, 0);
    nwtest::LeftDrag(dialog->canvas(), {QPoint(20, 20), QPoint(80, 60)});
    nwtest::LeftDrag(dialog->canvas(), {QPoint(200, 200), QPoint(240, 260)});
    ASSERT_EQ(dialog->model().set().regions.size(), 2u);
    // A right click in the first region without moving opens the menu.
    std::vector<int> menus;
    dialog->SetMenuRunner([&](const QPoint &) {
        menus.push_back(1);
        return static_cast<int>(kMenuDeleteRegion);
    });
    nwtest::SendMouse(dialog->canvas(), QEvent::MouseButtonPress, QPoint(50, 40), Qt::RightButton,
                      Qt::RightButton);
    nwtest::SendMouse(dialog->canvas(), QEvent::MouseButtonRelease, QPoint(50, 40), Qt::RightButton,
                      Qt::NoButton);
    EXPECT_EQ(menus.size(), 1u);
    ASSERT_EQ(dialog->model().set().regions.size(), 1u);
    EXPECT_EQ(dialog->model().set().regions[0].rects, (std::vector<MotionRect>{{200, 200, 40, 60}}));
    // A right drag moves the rectangle and opens no menu.
    nwtest::SendMouse(dialog->canvas(), QEvent::MouseButtonPress, QPoint(220, 230), Qt::RightButton,
                      Qt::RightButton);
    nwtest::SendMouse(dialog->canvas(), QEvent::MouseMove, QPoint(230, 240), Qt::NoButton, Qt::RightButton);
    nwtest::SendMouse(dialog->canvas(), QEvent::MouseButtonRelease, QPoint(230, 240), Qt::RightButton,
                      Qt::NoButton);
    EXPECT_EQ(menus.size(), 1u);
    EXPECT_EQ(dialog->model().set().regions[0].rects, (std::vector<MotionRect>{{210, 210, 40, 60}}));
    // The cursor over a side.
    nwtest::SendMouse(dialog->canvas(), QEvent::MouseMove, QPoint(250, 240), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(dialog->canvas()->cursor().shape(), Qt::SizeHorCursor);

    // Exit after changes asks; Cancel keeps the editor open.
    prompts.answers = {DialogPrompts::Answer::Cancel};
    dialog->OnButtonClicked("BUTTON_EXIT");
    ASSERT_EQ(prompts.questions.size(), 1u);
    EXPECT_EQ(prompts.questions[0],
              (DialogMessage{"Update the server motion detection properties with the changes you've made?",
                             "Save Changes?"}));
    EXPECT_TRUE(dialog->shown());
    // Apply marks the set as sent: exit then closes at once and asks for the apply upload.
    ClickButton("BUTTON_APPLY");
    EXPECT_EQ(dvr.display->motionEditPending.load(), 1);
    // An edit before the next frame keeps the apply that is waiting.
    nwtest::LeftDrag(dialog->canvas(), {QPoint(400, 400), QPoint(420, 420)});
    EXPECT_EQ(dvr.display->motionEditPending.load(), 1);
    dialog->OnButtonClicked("BUTTON_APPLY");
    dvr.display->motionEditPending = 0;
    dialog->OnButtonClicked("BUTTON_EXIT");
    EXPECT_EQ(prompts.questions.size(), 1u);
    EXPECT_FALSE(dialog->shown());
    EXPECT_EQ(dvr.display->motionEditPending.load(), 1);
    EXPECT_TRUE(motionHost.checked);  // it was on before the editor opened

    // Opened again, the editor closes by itself once the pane loses its display.
    dialog->OpenMotionEditor(3);
    ASSERT_TRUE(dialog->shown());
    motionHost.connected = false;
    QTest::qWait(700);
    EXPECT_FALSE(dialog->shown());
}

TEST_F(MotionEditorDialog, TheBackgroundFrameCrossesFromTheSessionThreadUnderALock) {
    dialog->OpenMotionEditor(3);
    // A blue-first 4 x 2 picture, 4 bytes a pixel: every pixel red.
    std::vector<uint8_t> pixels(4 * 2 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) pixels[i + 2] = 250;
    MotionBlob blob;
    std::thread session([&] {
        for (int i = 0; i < 50; ++i) dialog->setBackgroundFrame(pixels.data(), 4, 2, 4, false, &blob, 1);
    });
    // The GUI thread paints while frames arrive.
    for (int i = 0; i < 20; ++i) {
        dialog->canvas()->grab();
        QCoreApplication::processEvents();
    }
    session.join();
    Pump();
    const QImage background = dialog->background();
    ASSERT_EQ(background.size(), QSize(4, 2));
    EXPECT_EQ(background.pixelColor(3, 1), QColor(250, 0, 0));
    EXPECT_TRUE(dialog->FindButton("BUTTON_ALARM")->IsChecked());
    // Stretched over the whole canvas.
    const QImage shown = dialog->canvas()->grab().toImage();
    EXPECT_EQ(shown.pixelColor(600, 450), QColor(250, 0, 0));
    // Sizes no picture has are not taken.
    dialog->setBackgroundFrame(pixels.data(), -4, 2, 4, false, nullptr, 0);
    dialog->setBackgroundFrame(pixels.data(), 4, 2, 7, false, nullptr, 0);
    EXPECT_EQ(dialog->background().size(), QSize(4, 2));
    dialog->setBackgroundFrame(pixels.data(), 4, 2, 4, true, nullptr, 0);
    Pump();
    EXPECT_EQ(dialog->background().pixelColor(0, 0), QColor(0, 0, 250));
    EXPECT_FALSE(dialog->FindButton("BUTTON_ALARM")->IsChecked());
}

}  // namespace
}  // namespace nw
