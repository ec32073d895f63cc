#include <gtest/gtest.h>

#include <QImage>
#include <climits>

#include "skinning/picture.h"

namespace nw {
namespace {

TEST(CutBitmap, LooksBeyondTheSourceStayBlackAndBounded) {
    QImage source(40, 30, QImage::Format_RGB32);
    source.fill(QColor(10, 20, 30));
    struct Cut {
        int left, top, right, bottom;
        QSize size;
    } cuts[] = {
        {30, 20, 50, 40, QSize(20, 20)},                     // within the source's size: as asked
        {-10, 0, 10, 10, QSize(20, 10)},                     // before the source
        {0, 0, 1 << 20, 10, QSize(40, 10)},                  // far longer than the source
        {-(1 << 20), 0, 1 << 20, 5, QSize(kMaxCutSide, 5)},  // before it, by more than any screen
    };
    for (const Cut &c : cuts) {
        QImage look;
        CutBitmap(look, source, c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(look.size(), c.size) << c.left << "," << c.top;
    }
    QImage look;
    CutBitmap(look, source, 30, 20, 50, 40);
    EXPECT_EQ(look.pixelColor(5, 5), QColor(10, 20, 30));
    EXPECT_EQ(look.pixelColor(15, 15), QColor(0, 0, 0));
}

}  // namespace
}  // namespace nw
