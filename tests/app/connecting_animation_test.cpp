/*
 * Checks the animation a pane shows while it connects, first as data and then on screen. One test
 * decodes the default skin's file with both GifAnimation and Qt and compares the pixels, Qt being
 * the independent reference. The other takes a pane through ShowConnecting(true) and then
 * ShowConnecting(false).
 */
#include <gtest/gtest.h>

#include <QImageReader>
#include <cstdlib>
#include <filesystem>

#include "app_test_support.h"
#include "skinning/animated_picture.h"
#include "skinning/gif_reader.h"
#include "support/scratch_dir.h"

namespace nw {
namespace {

namespace fs = std::filesystem;

using nwtest::RunFolder;
using OnePane = nwtest::QuietPaneHost;

// The default skin's animation, read by the program's reader, matches frame
// for frame what Qt's own GIF reader makes of the same file.
TEST(ConnectingAnimation, TheDefaultSkinsGifIsAValidAnimation) {
    const fs::path gif = RunFolder() / "skin" / "connecting.gif";
    ASSERT_TRUE(fs::exists(gif)) << "the default skin is not built";
    GifAnimation animation;
    ASSERT_EQ(animation.Load(gif.string()), 12);
    EXPECT_EQ(animation.width, 40);
    EXPECT_EQ(animation.height, 40);

    QImageReader reader(QString::fromStdString(gif.string()), "gif");
    int index = 0;
    for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read(), ++index) {
        // Qt may yield more frames than the program's reader did, so the index is checked before
        // frames[index] is read.
        ASSERT_LT(index, animation.frameCount());
        const GifFrame &f = *animation.frames[index];
        EXPECT_EQ(f.delay, 80);
        ASSERT_EQ(frame.size(), QSize(f.width, f.height));
        int differing = 0;
        for (int y = 0; y < f.height; ++y) {
            for (int x = 0; x < f.width; ++x) {
                uint8_t r, g, b;
                f.Colour(f.Pixel(x, y), r, g, b);
                // qRgb() gives full alpha, so a pixel Qt leaves transparent counts as differing.
                if (frame.pixel(x, y) != qRgb(r, g, b)) ++differing;
            }
        }
        EXPECT_EQ(differing, 0) << "frame " << index;
    }
    // A null image ends the loop on a decoding error too, so the count catches an early stop.
    EXPECT_EQ(index, 12);
}

TEST(ConnectingAnimation, PlaysOverAPaneWhileItConnects) {
    nwtest::ScratchDir dir;
    fs::create_directory_symlink(RunFolder() / "skin", dir.path() / "skin");
    OnePane host;
    PaneFlags flags;
    QWidget window;
    CVideoPanel pane(host, flags, 0, &window);
    pane.UpdatePlacement();
    // Qt reports a child widget as visible only when its parents are shown, so isVisible() below
    // depends on this.
    window.show();
    EXPECT_EQ(pane.connectingAnimation(), nullptr);
    pane.ShowConnecting(true);
    ASSERT_NE(pane.connectingAnimation(), nullptr);
    EXPECT_TRUE(pane.connectingAnimation()->isVisible());
    EXPECT_TRUE(pane.connectingAnimation()->running());
    EXPECT_EQ(pane.connectingAnimation()->GetWindowRect(), QRect(0, 0, 40, 40));
    pane.ShowConnecting(false);
    EXPECT_FALSE(pane.connectingAnimation()->isVisible());
    EXPECT_FALSE(pane.connectingAnimation()->running());
    EXPECT_TRUE(pane.connected());
}

}  // namespace
}  // namespace nw
