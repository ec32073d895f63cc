// The time ruler drawn offscreen from a fixed navigator state: its bars,
// ticks and frame mark sampled as pixels, and the mouse: a click on a
// recording selects it and asks its dialog to play from the clicked time, a
// drag moves the centre, a narrow bar zooms in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <ctime>
#include <fstream>

#include "skinning/ruler_wnd.h"
#include "skinning/skin_dialog.h"
#include "support/scratch_dir.h"
#include "support/zone_scope.h"

namespace nw {
namespace {

const QColor kBarColour(10, 200, 40);
const QColor kLook(230, 230, 230);

class FakeSource : public RulerSource {
public:
    RulerPicture picture;
    bool busy = false;
    std::vector<std::string> calls;
    bool RulerSnapshot(RulerPicture &p) override {
        if (busy) return false;
        p = picture;
        return true;
    }
    void RulerDragTo(const Timeval &t) override {
        picture.centre = t;
        calls.push_back("drag " + std::to_string(t.seconds));
    }
    void RulerZoomIn() override { calls.push_back("in"); }
    void RulerZoomOut() override { calls.push_back("out"); }
    void RulerZoomAt(int x) override { calls.push_back("zoom at " + std::to_string(x)); }
    void RulerRecordingClicked(int index) override { calls.push_back("clicked " + std::to_string(index)); }
    void RulerScheduleClicked(int index) override { calls.push_back("schedule " + std::to_string(index)); }
    void RulerSelectionCleared() override { calls.push_back("cleared"); }
    void RulerMarkersMoved(const Timeval &, const Timeval &) override { calls.push_back("markers"); }
    void RulerPointerAt(const Timeval &) override {}
    void RulerShowItemText(int, int) override {}
};

class TimeDialog : public CSkinDialog {
public:
    std::vector<std::string> selected;
    void OnRulerTimeSelected(const std::string &name, int seconds, int microseconds) override {
        selected.push_back(name + " " + std::to_string(seconds) + "." + std::to_string(microseconds));
    }
};

void WritePicture(const std::string &path, int w, int h, const QColor &c) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "JPG", 100));
}

// A ruler 380 wide (pixel step 1): band from x 10, 360 wide; bars 4..25,
// time band 28..39, ticks from 42.
RulerLine Line() {
    RulerLine l;
    l.name = "RULER_FILE";
    l.rect = QRect(0, 0, 380, 66);
    l.bandLeft = 10;
    l.bandWidth = 360;
    l.barTop = 4;
    l.barHeight = 22;
    l.timeTop = 28;
    l.timeHeight = 12;
    l.tickTop = 42;
    l.tickHeight = 20;
    l.tickBaseline = 42;
    l.markerRow = 4;
    l.statusRow = 10;
    l.face = "DejaVu Sans";
    l.cellHeight = 10;
    return l;
}

bool Near(QColor a, QColor b, int d = 30) {
    return std::abs(a.red() - b.red()) <= d && std::abs(a.green() - b.green()) <= d &&
           std::abs(a.blue() - b.blue()) <= d;
}

class RulerWndTest : public ::testing::Test {
protected:
    void SetUp() override {
        WritePicture(dir_.file("fileNormal.jpg"), 16, 22, kBarColour);
        QImage look(380, 66, QImage::Format_RGB32);
        look.fill(kLook);
        ruler_ = new CRulerWnd(&dialog_, &dialog_, QRect(0, 0, 380, 66), Line());
        ruler_->SetImages(dir_.path().string() + "/", look, look);
        std::array<ColourRef, 8> colours{};
        colours[7] = MakeColourRef(0, 200, 0);
        ruler_->SetColors(colours);
        ruler_->SetSource(&source_);
        ruler_->name = "RULER_FILE";
        // Level 4: one hour across, 10 s a pixel; centre at x 10 + 180.
        source_.picture.scale = RulerScale(4, 1);
        source_.picture.centre = Timeval{centre_, 0};
        source_.picture.showRecordings = true;
        TimeNavEntry rec;
        rec.start = Timeval{centre_ - 600, 0};  // x 10 + 120
        rec.end = Timeval{centre_ - 300, 0};    // x 10 + 150
        rec.code = kBarRecordingViewed;
        rec.kind = 1;
        rec.eventFlags = 0x04;
        TimeNavEntry narrow = rec;
        narrow.start = Timeval{centre_ + 600, 0};  // x 10 + 240, 50 s: 5 px
        narrow.end = Timeval{centre_ + 650, 0};
        source_.picture.recordings = {rec, narrow};
        source_.picture.hasFrameTime = true;
        source_.picture.frameTime = Timeval{centre_ + 1200, 0};  // x 10 + 300
    }

    void Press(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(ruler_, button, Qt::NoModifier, at);
        QTest::mouseRelease(ruler_, button, Qt::NoModifier, at);
    }

    nwtest::ScratchDir dir_;
    nwtest::ZoneScope zone_{"UTC"};
    TimeDialog dialog_;
    CRulerWnd *ruler_ = nullptr;
    FakeSource source_;
    const int32_t centre_ = 1718150400;  // 12 June 2024 00:00 UTC: a day mark at the centre
};

TEST_F(RulerWndTest, PaintsBarsTicksAndTheFrameMark) {
    const QImage image = ruler_->Render();
    ASSERT_EQ(image.size(), QSize(380, 66));
    // The recording's bar from x 130 to 160 in the bar band.
    EXPECT_TRUE(Near(image.pixelColor(140, 15), kBarColour))
        << image.pixelColor(140, 15).name().toStdString();
    EXPECT_TRUE(Near(image.pixelColor(125, 15), kLook));
    EXPECT_TRUE(Near(image.pixelColor(165, 15), kLook));
    // The frame time's mark in colour 8 below the bar band.
    EXPECT_TRUE(Near(image.pixelColor(310, 50), QColor(0, 200, 0), 10))
        << image.pixelColor(310, 50).name().toStdString();
    // A division line every 60 px from the snapped grid (00:00, 00:10, ...):
    // the one at the centre (x 190) reaches 7 px below the baseline.
    EXPECT_EQ(image.pixelColor(250, 47), QColor(0, 0, 0));
    EXPECT_TRUE(Near(image.pixelColor(253, 47), kLook));
    // Outside the band nothing but the look.
    EXPECT_TRUE(Near(image.pixelColor(3, 15), kLook));
}

TEST_F(RulerWndTest, ShowsItsLastPictureWhileTheNavigatorIsBusy) {
    const QImage before = ruler_->Render();
    source_.picture.recordings.clear();
    source_.busy = true;
    EXPECT_EQ(ruler_->Render(), before);
    source_.busy = false;
    EXPECT_TRUE(Near(ruler_->Render().pixelColor(140, 15), kLook));
}

TEST_F(RulerWndTest, AClickOnARecordingPlaysFromTheClickedTime) {
    Press(QPoint(145, 15));  // axis x 135: 45 s before the bar's end... 10 s a pixel
    ASSERT_EQ(source_.calls.size(), 1u);
    EXPECT_EQ(source_.calls[0], "clicked 0");
    ASSERT_EQ(dialog_.selected.size(), 1u);
    // Axis x 135 at level 4: the visible start (centre - 1800 s) + 1350 s.
    EXPECT_EQ(dialog_.selected[0], "RULER_FILE " + std::to_string(centre_ - 450) + ".0");
    // A narrow bar zooms in at the point; beside every bar the selection clears.
    Press(QPoint(252, 15));
    EXPECT_EQ(source_.calls.back(), "zoom at 242");
    Press(QPoint(60, 15));
    EXPECT_EQ(source_.calls.back(), "cleared");
    EXPECT_EQ(dialog_.selected.size(), 1u);
    Press(QPoint(60, 15), Qt::RightButton);
    EXPECT_EQ(source_.calls.back(), "out");
}

TEST_F(RulerWndTest, DraggingTheTicksMovesTheTime) {
    QTest::mousePress(ruler_, Qt::LeftButton, Qt::NoModifier, QPoint(200, 50));
    QMouseEvent move(QEvent::MouseMove, QPointF(170, 50), QPointF(ruler_->mapToGlobal(QPoint(170, 50))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ruler_, &move);
    QTest::mouseRelease(ruler_, Qt::LeftButton, Qt::NoModifier, QPoint(170, 50));
    // 30 px to the left at 10 s a pixel: 300 s later.
    ASSERT_FALSE(source_.calls.empty());
    EXPECT_EQ(source_.calls.back(), "drag " + std::to_string(centre_ + 300));
}

}  // namespace
}  // namespace nw
