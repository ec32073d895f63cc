#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <fstream>

#include "gif_bytes.h"
#include "skinning/animated_picture.h"
#include "skinning/recording_message_boxes.h"
#include "skinning/skin_panel.h"
#include "support/scratch_dir.h"
#include "test_skin.h"

namespace nw {
namespace {

using nwtest::Bytes;
using nwtest::Codes;
using nwtest::Gif;

const Bytes kRedBlue = {255, 0, 0, 0, 0, 255};
// 2 x 2 pixels 0 1 / 1 0, and 2 x 2 all 1 (code 6 is "1 1"), at code size 2.
const Bytes kChecker = Codes({{4, 3}, {0, 3}, {1, 3}, {1, 3}, {0, 4}, {5, 4}});
const Bytes kAllOne = Codes({{4, 3}, {1, 3}, {6, 3}, {1, 3}, {5, 4}});

std::shared_ptr<GifAnimation> Load(const Bytes &bytes) {
    auto a = std::make_shared<GifAnimation>();
    a->LoadBytes(bytes);
    return a;
}

QColor At(const CAnimatedPicture &p, int x, int y) { return p.canvas().pixelColor(x, y); }

TEST(AnimatedPicture, OneFrameStaysStillAndNoFramesMakeNoWindow) {
    QWidget parent;
    EXPECT_EQ(CAnimatedPicture::Create(&parent, 1, Load({'n', 'o', 't', 'g', 'i', 'f'}), 0, 0), nullptr);
    EXPECT_EQ(CAnimatedPicture::Create(&parent, 1, nullptr, 0, 0), nullptr);

    auto *still = CAnimatedPicture::Create(
        &parent, 1, Load(Gif(2, 2, kRedBlue).image(0, 0, 2, 2, 0, {}, 2, kChecker).end()), 5, 6);
    ASSERT_NE(still, nullptr);
    EXPECT_FALSE(still->isVisible());
    EXPECT_EQ(still->GetWindowRect(), QRect(5, 6, 2, 2));
    parent.show();
    still->Show();
    EXPECT_TRUE(still->isVisible());
    EXPECT_FALSE(still->running());
    QImage shot = still->grab().toImage();
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(1, 0), QColor(0, 0, 255));
    still->MoveTo(20, 30);
    EXPECT_EQ(still->GetWindowRect(), QRect(20, 30, 2, 2));
}

TEST(AnimatedPicture, FramesAdvanceByTheirDelaysAndResumeWhereStopped) {
    QWidget parent;
    // Delays 0 (shown 100 ms), 5 (50 ms) and 2 (20 ms).
    auto *p = CAnimatedPicture::Create(&parent, 1,
                                       Load(Gif(2, 2, kRedBlue)
                                                .image(0, 0, 2, 2, 0, {}, 2, kChecker)
                                                .control(0, 5, 0)
                                                .image(0, 0, 2, 2, 0, {}, 2, kAllOne)
                                                .control(0, 2, 0)
                                                .image(0, 0, 2, 2, 0, {}, 2, kChecker)
                                                .end()),
                                       0, 0);
    ASSERT_NE(p, nullptr);
    p->Show();
    ASSERT_TRUE(p->running());
    EXPECT_EQ(p->currentFrame(), 0);
    EXPECT_EQ(p->frameDelay(), 100);
    p->AdvanceFrame();
    EXPECT_EQ(p->currentFrame(), 1);
    EXPECT_EQ(p->frameDelay(), 50);
    EXPECT_EQ(At(*p, 0, 0), QColor(0, 0, 255));
    p->AdvanceFrame();
    EXPECT_EQ(p->frameDelay(), 20);
    p->AdvanceFrame();  // past the last frame: once round, forever
    EXPECT_EQ(p->currentFrame(), 0);
    EXPECT_EQ(p->repeatsDone(), 1);
    EXPECT_TRUE(p->running());
    p->AdvanceFrame();
    p->Hide();
    EXPECT_FALSE(p->running());
    EXPECT_FALSE(p->isVisible());
    p->AdvanceFrame();  // a stopped picture does not move
    EXPECT_EQ(p->currentFrame(), 1);
    p->Show();
    EXPECT_EQ(p->currentFrame(), 1);

    // The timer of the user-interface thread moves the frames on its own.
    QElapsedTimer clock;
    clock.start();
    while (p->currentFrame() == 1 && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(p->currentFrame(), 2);
    EXPECT_GE(clock.elapsed(), 40);
}

TEST(AnimatedPicture, FramesComposeWithTransparencyDisposalAndClipping) {
    QWidget parent;
    const Bytes one = Codes({{4, 3}, {1, 3}, {5, 3}});
    // Frame 0 paints 3 x 2 red (index 0 over a 3 x 2 screen); frame 1 is a
    // 2 x 2 checker at (1, 0) with index 1 transparent: its index-0 pixels
    // are red again and the rest keeps frame 0; it asks to be cleared
    // (disposal 2) before frame 2, a lone blue pixel at (2, 1) reaching past
    // the screen edge.
    auto *p = CAnimatedPicture::Create(
        &parent, 1,
        Load(Gif(3, 2, {255, 0, 0, 0, 0, 255})
                 .image(0, 0, 3, 2, 0, {}, 2, Codes({{4, 3}, {0, 3}, {6, 3}, {6, 3}, {0, 4}, {5, 4}}))
                 .control(0x09, 0, 1)
                 .image(1, 0, 2, 2, 0x80, {0, 255, 0, 9, 9, 9}, 2, kChecker)
                 .image(2, 1, 5, 5, 0, {}, 2, one)
                 .end()),
        0, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->size(), QSize(3, 2));
    for (int x = 0; x < 3; ++x) EXPECT_EQ(At(*p, x, 1), QColor(255, 0, 0));
    p->Show();
    p->AdvanceFrame();
    EXPECT_EQ(At(*p, 0, 0), QColor(255, 0, 0));  // outside the frame
    EXPECT_EQ(At(*p, 1, 0), QColor(0, 255, 0));  // index 0 of the local table
    EXPECT_EQ(At(*p, 2, 0), QColor(255, 0, 0));  // transparent: frame 0 shows
    EXPECT_EQ(At(*p, 1, 1), QColor(255, 0, 0));
    EXPECT_EQ(At(*p, 2, 1), QColor(0, 255, 0));
    p->AdvanceFrame();
    EXPECT_EQ(At(*p, 1, 0).alpha(), 0);  // cleared by frame 1's disposal
    EXPECT_EQ(At(*p, 0, 0), QColor(255, 0, 0));
    EXPECT_EQ(At(*p, 2, 1), QColor(0, 0, 255));

    // A screen announced as 0 x 0 takes the frames' extent.
    GifAnimation empty;
    empty.LoadBytes(Gif(0, 0, kRedBlue).image(1, 1, 2, 2, 0, {}, 2, kChecker).end());
    EXPECT_EQ(AnimationCanvasSize(empty), QSize(3, 3));
    GifAnimation huge;
    huge.LoadBytes(Gif(65535, 65535, kRedBlue).image(0, 0, 2, 2, 0, {}, 2, kChecker).end());
    EXPECT_EQ(AnimationCanvasSize(huge), QSize(CAnimatedPicture::kMaxSide, CAnimatedPicture::kMaxSide));
}

// The skin's animations: one on "MAIN" plays once the skin is loaded, one on
// a panel plays while its panel is shown, and one whose file is missing is
// found by name but never shown.
TEST(AnimatedPicture, SkinAnimationsPlayWithTheirPanels) {
    nwtest::ScratchDir scratch;
    RecordingMessageBoxes boxes;
    const auto dir = scratch.path() / "skin/test";
    nwtest::WriteTestSkin(dir);
    const Bytes gif =
        Gif(2, 2, kRedBlue).image(0, 0, 2, 2, 0, {}, 2, kChecker).image(0, 0, 2, 2, 0, {}, 2, kAllOne).end();
    std::ofstream(dir / "anim.gif", std::ios::binary)
        .write(reinterpret_cast<const char *>(gif.data()), gif.size());
    std::ofstream(dir / "skin.ini", std::ios::app) << "\n[ANIMATEDINFO]\n"
                                                      "1=ANIMATION_BUSY,MAIN,160,5,0,0,anim.gif\n"
                                                      "2=ANIMATION_PAGE,PANEL_A,10,40,99,99,anim.gif\n"
                                                      "3=ANIMATION_NONE,MAIN,0,0,0,0,none.gif\n"
                                                      "4=ANIMATION_FAR,PANEL_A,2147483647,-2147483648,"
                                                      "-2147483648,2147483647,anim.gif\n";
    nwtest::RecordingDialog dialog;
    dialog.SetSkinFile("skin/test/skin.ini");
    dialog.OnInitDialog();
    dialog.show();

    CAnimatedPicture *busy = dialog.FindAnimation("ANIMATION_BUSY");
    CAnimatedPicture *page = dialog.FindAnimation("ANIMATION_PAGE");
    CAnimatedPicture *none = dialog.FindAnimation("ANIMATION_NONE");
    ASSERT_TRUE(busy && page && none);
    EXPECT_EQ(busy->GetWindowRect(), QRect(160, 5, 2, 2));
    EXPECT_EQ(page->GetWindowRect(), QRect(110, 40, 2, 2));  // PANEL_A lies at (100, 0)
    EXPECT_TRUE(busy->isVisible());
    EXPECT_TRUE(busy->running());
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(page->running());
    EXPECT_FALSE(none->isVisible());
    EXPECT_EQ(nwtest::PixelAt(dialog, QPoint(161, 5)), QColor(0, 0, 255));

    dialog.FindPanel("PANEL_A")->Hide(true);
    EXPECT_FALSE(page->isVisible());
    EXPECT_FALSE(page->running());
    EXPECT_TRUE(busy->running());
    dialog.FindPanel("PANEL_A")->Show(true);
    EXPECT_TRUE(page->running());

    // Coordinates at the ends of int are bounded, never overflowed.
    CAnimatedPicture *far = dialog.FindAnimation("ANIMATION_FAR");
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->GetWindowRect(), QRect(1 << 20, -(1 << 20), 2, 2));
    // Ids follow the skin: the animations took one each.
    EXPECT_EQ(page->controlId, busy->controlId + 1);
    EXPECT_EQ(none->controlId, busy->controlId + 2);
    EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
}  // namespace nw
